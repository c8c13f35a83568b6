// The direct UDP channel: its listening port, and the errors its socket reports.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUdpSocket>
#include <string>
#include <vector>

#include "mainform/udp_channel.h"
#include "support/qt_app.h"
#include "support/udp_peer.h"

namespace {

// What a channel reports, in order ("datagram:hello", "receiveError:10061", "channelError").
struct Reports {
    explicit Reports(UdpChannel& channel) {
        QObject::connect(&channel, &UdpChannel::datagram, &context,
                         [this](const QByteArray& data, const QHostAddress&, quint16) {
                             seen.push_back("datagram:" + data.toStdString());
                         });
        QObject::connect(&channel, &UdpChannel::receiveError, &context, [this](int error) {
            seen.push_back("receiveError:" + std::to_string(error));
        });
        QObject::connect(&channel, &UdpChannel::channelError, &context,
                         [this](const QString&) { seen.push_back("channelError"); });
    }
    std::vector<std::string> seen;
    QObject context;
};

// Another program on the machine holds the port: the channel listens one port up (or further),
// as the login's probes do, and the ports it tried on the way are no error.
TEST(DirectUdpChannel, TakenPortMovesUp) {
    TestApp();
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0));
    DirectUdpChannel channel;
    Reports reports(channel);
    std::string error;
    ASSERT_TRUE(channel.open(taken.localPort(), error)) << error;
    EXPECT_GT(channel.localPort(), taken.localPort());
    EXPECT_TRUE(channel.isReady());

    DirectUdpChannel bad;
    EXPECT_FALSE(bad.open(70000, error));
    EXPECT_FALSE(error.empty());

    // Nothing further up: the open fails, and the opener is the one to tell it.
    QUdpSocket last;
    last.bind(QHostAddress::AnyIPv4, 65535);
    DirectUdpChannel top;
    Reports topReports(top);
    EXPECT_FALSE(top.open(65535, error));
    TestApp().processEvents();
    EXPECT_TRUE(reports.seen.empty());
    EXPECT_TRUE(topReports.seen.empty());
}

// A datagram sent to a port where nothing listens comes back as the system's "port
// unreachable"; the channel's next read event carries it, once, and reading goes on.
TEST(DirectUdpChannel, TheErrorOfASentDatagramComesWithTheNextReadEvent) {
    TestApp();
    DirectUdpChannel channel;
    Reports reports(channel);
    std::string error;
    ASSERT_TRUE(channel.open(0, error)) << error;
    quint16 closed = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        closed = probe.localPort();
    }
    ASSERT_TRUE(channel.sendText("127.0.0.1", closed, "x"));
    ASSERT_TRUE(PumpUntil([&] { return !reports.seen.empty(); }));
    EXPECT_EQ(reports.seen, std::vector<std::string>{"receiveError:10061"});

    UdpPeer peer;
    for (const char* text : {"hello", "again"}) {
        ASSERT_TRUE(peer.sendTo(channel.localPort(), text));
        ASSERT_TRUE(PumpUntil([&] {
            return reports.seen.back() == std::string("datagram:") + text;
        })) << reports.seen.back();
    }
    // A failed send is the sender's to see, not an error of the channel.
    EXPECT_FALSE(channel.sendText("127.0.0.1", 0, "x"));
    EXPECT_FALSE(channel.sendText("no.such.host", closed, "x"));
    EXPECT_FALSE(channel.sendText("127.0.0.1", closed, std::string(70000, 'x')));  // too large
    TestApp().processEvents();
    EXPECT_EQ(reports.seen,
              (std::vector<std::string>{"receiveError:10061", "datagram:hello", "datagram:again"}));
}

}  // namespace
