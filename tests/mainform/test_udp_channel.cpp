// The direct UDP channel's listening port.
#include <gtest/gtest.h>

#include <QUdpSocket>

#include "mainform/udp_channel.h"
#include "support/qt_app.h"

namespace {

// Another program on the machine holds the port: the channel listens one port up (or further),
// as the login's probes do.
TEST(DirectUdpChannel, TakenPortMovesUp) {
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0));
    DirectUdpChannel channel;
    std::string error;
    ASSERT_TRUE(channel.open(taken.localPort(), error)) << error;
    EXPECT_GT(channel.localPort(), taken.localPort());
    EXPECT_TRUE(channel.isReady());

    DirectUdpChannel bad;
    EXPECT_FALSE(bad.open(70000, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
