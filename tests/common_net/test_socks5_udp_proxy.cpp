// The SOCKS 5 UDP socket through a real proxy: danted's UDP relay between the client and
// brokerage-sim's push and quote servers. The notices reach the servers, and returns, notices
// and quotes come back through the association, frame by frame as the intakes take them.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <memory>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/net/socks5_udp_socket.h"
#include "common/new_function.h"
#include "common/push_frames.h"
#include "common/quote_frames.h"
#include "common/udp_frames.h"
#include "support/dante_fixture.h"
#include "support/dante_suite.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"

namespace {

// The simulator looks clients up by number, while the notices carry the same number as text.
constexpr int kClient = 80001;
const std::string kClientNo = std::to_string(kClient);

// Type, size in five digits with leading zeros, then the body: Frame('3', "abc") is "300003abc".
// The size counts bytes, not characters, and the body must stay below 100000 bytes, or the number
// of zeros would wrap around.
std::string Frame(char type, const std::string& body) {
    std::string length = std::to_string(body.size());
    return std::string(1, type) + std::string(5 - length.size(), '0') + length + body;
}

// One proxied channel and what arrived on it, as (data, sender) pairs.
struct Channel {
    // The sender is kept as an endpoint, the form in which the intakes compare it with their
    // server.
    struct Arrival {
        std::string data;
        Ipv4Endpoint from;
    };

    // Success and failure both set settled, so open() has to ask the socket which it was. context
    // is the last member and so destroyed first, which cuts the slots before arrivals and the
    // socket go.
    Channel() {
        QObject::connect(&socket, &TvqUDPSocket::opened, &context, [this] { settled = true; });
        QObject::connect(&socket, &TvqUDPSocket::openFailed, &context, [this] { settled = true; });
        QObject::connect(&socket, &TvqUDPSocket::datagramReceived, &context,
                         [this](const QByteArray& d, const QHostAddress& from, quint16 port) {
                             arrivals.push_back({d.toStdString(), {from.toIPv4Address(), port}});
                         });
    }
    // False either at once, when setActive refuses, or after the proxy's answer. settled is not
    // reset, so a channel is good for one open.
    bool open(quint16 proxyPort) {
        TProxyInfo p;
        p.UseProxy = true;
        p.Host = "127.0.0.1";
        p.Port = proxyPort;
        socket.setProxy(p);
        if (!socket.setActive(true)) return false;
        return PumpUntil([this] { return settled; }) && socket.Active();
    }

    TvqUDPSocket socket;
    bool settled = false;
    std::vector<Arrival> arrivals;
    QObject context;
};

// The suite supplies the proxy as dante_; each test gets a simulator of its own.
class DanteUdpTest : public DanteSuite {
protected:
    void SetUp() override {
        DanteSuite::SetUp();
        // A failed ASSERT only leaves the base SetUp, not this one, so the failure has to be
        // looked for here.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(sim_.ok()) << sim_.error();
    }

    Ipv4Endpoint pushServer() { return {0x7F000001, sim_.pushPort()}; }
    Ipv4Endpoint quoteServer() { return {0x7F000001, sim_.quotePort()}; }

    RunningSim sim_;
};

TEST_F(DanteUdpTest, ReturnsAndNoticesComeBackThroughTheRelay) {
    Channel returns;
    ASSERT_TRUE(returns.open(dante_->port())) << returns.socket.lastErrorText() << dante_->log();
    ASSERT_TRUE(returns.socket.SendText(LoginInNotice(kClientNo), "127.0.0.1", sim_.pushPort()));
    // The login notice tells the push server where the client is. Until it has arrived there is no
    // endpoint to push to.
    ASSERT_TRUE(PumpUntil([&] { return sim_.sim().push().endpoint(kClient).has_value(); }));

    PushIntake intake;
    intake.setServer(pushServer());
    std::vector<std::string> records;
    // Counts the arrivals already fed, so that no datagram goes into the intake twice however
    // often take() runs.
    size_t fed = 0;
    auto take = [&] {
        for (; fed < returns.arrivals.size(); ++fed) {
            const auto& a = returns.arrivals[fed];
            for (const PushRecord& r : intake.feed(a.data, a.from, true).records)
                records.push_back(static_cast<char>(r.type) + r.record);
        }
    };

    const std::string filled = "1001,,SH,7,cu0705,B,O,68520,2,,80001,EX1,,,,0,,,,,8";
    const std::string accepted = "1002,,SH,,cu0705,B,O,68520,1,,80001,EX2,,,,0,,,,,2";
    ASSERT_TRUE(sim_.office().push(kClient, '3', filled));
    // The same return twice, then one split over two datagrams, then a notice.
    const std::string frame = Frame('3', accepted);
    ASSERT_TRUE(sim_.sim().push().sendDatagram(kClient, frame));
    ASSERT_TRUE(sim_.sim().push().sendDatagram(kClient, frame));
    // The cut after 7 bytes leaves the type, the five digits of the size and one byte of the body
    // in the first datagram. The intake must hold that back until the rest comes.
    ASSERT_TRUE(sim_.sim().push().sendDatagram(kClient, Frame('3', filled).substr(0, 7)));
    ASSERT_TRUE(sim_.sim().push().sendDatagram(kClient, Frame('3', filled).substr(7)));
    ASSERT_EQ(sim_.sim().push().sendNoticeToAll(G("系统维护")), 1);
    // One datagram from the office, two equal ones, two halves and the notice make 6.
    ASSERT_TRUE(PumpUntil([&] { return returns.arrivals.size() == 6; }));
    take();
    EXPECT_EQ(returns.arrivals[0].from, pushServer());
    // Five frames give four records: the repeat of accepted is dropped and counted. filled comes a
    // second time after another record, and is kept.
    EXPECT_EQ(records, (std::vector<std::string>{"3" + filled, "3" + accepted, "3" + filled,
                                                 "8" + G("系统维护") + "|"}));
    EXPECT_EQ(intake.duplicateCount(), 1);
    EXPECT_EQ(intake.foreignCount(), 0);

    ASSERT_TRUE(returns.socket.SendText(LogOutNotice(kClientNo), "127.0.0.1", sim_.pushPort()));
    ASSERT_TRUE(PumpUntil([&] { return !sim_.sim().push().endpoint(kClient).has_value(); }));
}

TEST_F(DanteUdpTest, QuotesAndCombinationQuotesComeBackThroughTheRelay) {
    Channel quotes;
    ASSERT_TRUE(quotes.open(dante_->port())) << quotes.socket.lastErrorText() << dante_->log();
    ASSERT_TRUE(quotes.socket.SendText(QuoteLoginNotice(kClientNo, "cu0705,a0705,"), "127.0.0.1",
                                       sim_.quotePort()));
    ASSERT_TRUE(PumpUntil([&] { return !sim_.sim().quote().subscribers().empty(); }));
    // The address the server saw the login come from, needed below to send a handmade datagram the
    // same way back.
    const QuoteServer::Subscriber subscriber = sim_.sim().quote().subscribers().front();

    // Two moves of both contracts, then a datagram of a combination and a quote together.
    sim_.office().setPriceStep([](const SimContract&) { return 1; });
    sim_.office().movePrices();
    sim_.office().movePrices();
    const std::string combination = "SP a0705&m0705,2,x,x,x,10,3,x,12,4,x";
    const std::string extra = "m0705,2310,2310,2312";
    ASSERT_TRUE(
        sim_.sim().quote().sendDatagram(subscriber.address, subscriber.port,
                                        Frame('9', combination + "&legs") + Frame('0', extra)));
    // Two moves of two contracts give 4 datagrams, and the handmade one, with two frames in it, is
    // the fifth.
    ASSERT_TRUE(PumpUntil([&] { return quotes.arrivals.size() == 5; }));

    QuoteIntake intake;
    intake.setServer(quoteServer());
    QuoteQueues q;
    for (const auto& a : quotes.arrivals) intake.feed(a.data, a.from, false, q);
    EXPECT_EQ(intake.foreignCount(), 0);
    // The newest record of each contract, in the order of their last arrival.
    ASSERT_EQ(q.QuoteQueue.size(), 3u);
    const std::string cu = *q.QuoteQueue.find("cu0705");
    EXPECT_EQ(GetFieldView(cu, 3, ','), "68520");  // two ticks of 10 up
    EXPECT_EQ(GetFieldView(*q.QuoteQueue.find("a0705"), 3, ','), "2787");
    EXPECT_EQ(q.QuoteQueue.records().back(), extra);
    // The record ends before "&legs", although the "&" inside the contract's name is kept.
    EXPECT_EQ(q.ArbiQuoteQueue.records(), std::vector<std::string>{combination});
    // The cache keeps the name and fields 6, 7, 9 and 10 of the combination: 10, 3, 12 and 4.
    EXPECT_EQ(q.CombineQuoteCache.records(), std::vector<std::string>{"SP a0705&m0705,10,3,12,4,"});

    ASSERT_TRUE(quotes.socket.SendText(QuoteLogOutNotice(kClientNo, "cu0705,a0705,"), "127.0.0.1",
                                       sim_.quotePort()));
    ASSERT_TRUE(PumpUntil([&] { return sim_.sim().quote().subscribers().empty(); }));
}

TEST_F(DanteUdpTest, ALongSubscriptionGoesOutWhole) {
    Channel quotes;
    ASSERT_TRUE(quotes.open(dante_->port())) << quotes.socket.lastErrorText() << dante_->log();
    std::string codes;
    int count = 0;
    while (codes.size() < 30000) codes += "c" + std::to_string(count++) + ",";
    // The loop stops at exactly 30000 bytes with 5185 codes, so 5186 are expected with this one.
    // The comma at the end must not count as another, empty code.
    codes += "cu0705,";
    ASSERT_TRUE(
        quotes.socket.SendText(QuoteLoginNotice(kClientNo, codes), "127.0.0.1", sim_.quotePort()));
    ASSERT_TRUE(PumpUntil([&] { return !sim_.sim().quote().subscribers().empty(); }));
    EXPECT_EQ(sim_.sim().quote().subscribers().front().codes.size(),
              static_cast<size_t>(count) + 1);
}

// Runs outside the suite because it needs a proxy with UDP switched off, and so has to set up the
// application object itself.
TEST(DanteUdpRefusalTest, AProxyThatRefusesUdpSaysSoWithItsNumber) {
    TestApp();
    DanteServer dante;
    std::string error;
    ASSERT_TRUE(dante.start(DanteServer::Method::None, error, /*udpAssociate=*/false)) << error;
    Channel channel;
    EXPECT_FALSE(channel.open(dante.port()));
    // Shows that open() failed on the outcome of the open and not because setActive refused or the
    // wait ran out.
    EXPECT_TRUE(channel.settled);
    EXPECT_EQ(channel.socket.state(), TvqUDPSocket::State::Closed);
    EXPECT_EQ(channel.socket.lastError(), 2);  // not allowed by the rules
    EXPECT_EQ(channel.socket.lastErrorText(), G("代理服务器不支持UDP!错误码是2"));
    EXPECT_TRUE(dante.stop());
}

}  // namespace
