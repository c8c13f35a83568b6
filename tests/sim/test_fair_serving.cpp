// The trade server serves its clients fairly: a client's many buffered requests are taken a few a
// turn, a client that never reads its answers is no longer read once they pile up (and holds up
// no one), a half-sent packet is closed after the idle time, and a request that inflates beyond
// the limit is refused without holding up the others.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk.h"
#include "common/inflate.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "support/fakes/manual_clock.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

// A request as the client packs it.
std::string Packet(ProgramContext& ctx, std::string_view function, std::string_view body) {
    ctx.Operator.RequestFunction = std::string(function);
    ctx.Operator.RequestBody = std::string(body);
    std::string buf, error;
    int len = 0;
    EXPECT_TRUE(PackRequest(ctx, buf, len, error)) << error;
    return buf;
}

// A request whose body is `plain` deflated, not enciphered.
std::string CompressedPacket(ProgramContext& ctx, std::string_view function,
                             std::string_view plain) {
    std::string packet = Packet(ctx, function, "x");
    std::string header = packet.substr(0, kKestrionHeader.size);
    const std::string body = DeflateZlib(plain, 9);
    EXPECT_LE(body.size(), 99999u);
    header[5] = '1';   // compressed
    header[19] = '0';  // plain
    header.replace(kKestrionHeader.bodyLength, 5, PadLeftStr(std::to_string(body.size()), 5));
    return header + body;
}

// A client of its own socket that sends what the system takes and reads only when told.
class RawClient {
public:
    explicit RawClient(const ProtocolSettings& settings)
        : reader_(settings, ReaderPolicy::Dispatcher()) {
        ctx_.Protocol = settings;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }

    // `buffers`: the system's send and receive buffers asked for (0: its defaults).
    bool connectTo(uint16_t port, int buffers = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (buffers > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffers, sizeof buffers);
            ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffers, sizeof buffers);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    ProgramContext& context() { return ctx_; }

    // Sends as much of `bytes` from `offset` as the system takes now; the new offset.
    size_t sendSome(std::string_view bytes, size_t offset) {
        while (offset < bytes.size()) {
            const ssize_t n =
                ::send(fd_, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
            if (n <= 0) break;
            offset += static_cast<size_t>(n);
        }
        return offset;
    }

    // Reads what has arrived; false once the server has closed.
    bool poll() {
        char buf[65536];
        while (true) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                reader_.feed(std::string_view(buf, static_cast<size_t>(n)),
                             [this](ReaderEvent& e) { events_.push_back(e); });
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
            return false;
        }
    }
    const std::vector<ReaderEvent>& events() const { return events_; }

private:
    ProgramContext ctx_;
    PacketReader reader_;
    int fd_ = -1;
    std::vector<ReaderEvent> events_;
};

class FairServing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.ok()); }

    // Serves the event loop once, as the servers' own turns come.
    static void Turn() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

    RunningSim sim;
};

TEST_F(FairServing, ManyBufferedRequestsAreServedAFewATurnBesideAnotherClient) {
    SessionLimits limits = sim.trade().limits();
    limits.requestsPerTurn = 8;
    sim.trade().setLimits(limits);
    // Who asked, in the order the requests are handled.
    std::vector<const SimSession*> handled;
    const SimHandler echo = *sim.trade().handlers().find("5999");
    sim.trade().handlers().add("5999", [&](const SimRequest& r, SimSession& s) {
        handled.push_back(&s);
        return echo(r, s);
    });

    TestTradeClient busy(sim.protocol(), ReaderPolicy::Dispatcher());
    TestTradeClient other(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(busy.connectTo(sim.tradePort()));
    ASSERT_TRUE(other.connectTo(sim.tradePort()));
    std::string many;
    for (int i = 0; i < 200; ++i) many += Packet(busy.context(), "5999", std::to_string(i) + "|");
    ASSERT_TRUE(busy.sendBytes(many));
    ASSERT_TRUE(PumpUntil([&] { return !handled.empty(); }));
    ASSERT_TRUE(other.send("5999", "other|"));

    ASSERT_TRUE(other.waitForEvents(1));
    ASSERT_TRUE(busy.waitForEvents(200));
    EXPECT_EQ(GetField(other.events()[0].text, 0), "other");
    const SimSession* otherSession = handled.back();
    for (size_t i = 0; i < handled.size(); ++i) {
        if (handled[i] != otherSession) continue;
        EXPECT_LE(i, 3u * 8) << "the other client waited for the busy one's whole buffer";
        break;
    }
    // Every one of the busy client's requests was answered, in order.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(GetField(busy.events()[i].text, 0), std::to_string(i));
}

TEST_F(FairServing, AClientThatNeverReadsHoldsUpNoOneAndItsQueuedAnswersStayBounded) {
    constexpr size_t kOutputLimit = 64 << 10;
    // One answer may come on top of the limit: the flood's are about 3 KB.
    constexpr size_t kBound = kOutputLimit + (32 << 10);
    SessionLimits limits = sim.trade().limits();
    limits.outputLimit = kOutputLimit;
    sim.trade().setLimits(limits);
    const SimContract& a0705 = *sim.office().contract("a0705");
    const SimContract& cu0705 = *sim.office().contract("cu0705");

    // The flooder logs in, places orders far from the market, and reads nothing after them.
    RawClient flooder(sim.protocol());
    ASSERT_TRUE(flooder.connectTo(sim.tradePort(), 4096));
    const std::string head = JoinBody({"0", "", "80002", "222222"});
    std::string setup = Packet(flooder.context(), "5100", LoginRequestBody("80002", "222222"));
    for (int i = 0; i < 20; ++i)
        setup += Packet(flooder.context(), "5202",
                        head +
                            JoinBody({"", "", "a0705", "1", "1", PriceText(a0705.limitDown), "1", "0",
                                    "1", "2"}) +
                            "1");
    ASSERT_EQ(flooder.sendSome(setup, 0), setup.size());
    ASSERT_TRUE(PumpUntil([&] {
        flooder.poll();
        return flooder.events().size() == 21;
    }));
    for (const ReaderEvent& e : flooder.events()) ASSERT_EQ(e.header.ReturnCode(), '0');
    const std::string today = std::to_string(TodayAsInt());
    const std::string query =
        Packet(flooder.context(), "5301",
               head + JoinBody({"", today, today, "99999999", "2", "", "0.00", "80002", "222222"}));
    std::string current = query;  // every request of the flood is the same bytes
    size_t offset = 0;
    long long sent = 0;
    auto flood = [&] {
        while ((offset = flooder.sendSome(current, offset)) == current.size()) {
            ++sent;
            offset = 0;
        }
    };

    TestTradeClient trader(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(trader.connectTo(sim.tradePort()));
    size_t peakQueued = 0;
    long long slowest = 0;
    auto ask = [&](std::string_view function, const std::string& body) -> ReaderEvent {
        const size_t before = trader.events().size();
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(trader.send(function, body));
        while (trader.events().size() == before && !trader.closed() && clock.elapsed() < 5000) {
            flood();
            Turn();
            trader.poll();
            peakQueued = std::max(peakQueued, sim.trade().queuedOutputBytes());
        }
        slowest = std::max(slowest, static_cast<long long>(clock.elapsed()));
        EXPECT_LT(clock.elapsed(), 1000) << function << " after " << sent << " flood requests";
        if (trader.events().size() == before) return {};
        return trader.events()[before];
    };

    // The flood is under way before the trader starts.
    for (int i = 0; i < 200; ++i) {
        flood();
        Turn();
    }
    const std::string traderHead = JoinBody({"0", "", "80001", "111111"});
    ASSERT_EQ(ask("5100", LoginRequestBody("80001", "111111")).header.ReturnCode(), '0');
    for (int i = 0; i < 100; ++i) {
        const ReaderEvent placed =
            ask("5202", traderHead +
                            JoinBody({"", "", "cu0705", "1", "1", PriceText(cu0705.limitDown), "1",
                                    "0", "1", "2"}) +
                            "1");
        ASSERT_EQ(placed.header.ReturnCode(), '0') << GbkToUtf8(placed.header.ErrorText());
        const std::string number = GetField(placed.text, 0);
        const ReaderEvent withdrawn = ask("5203", traderHead + JoinBody({number}));
        ASSERT_EQ(withdrawn.header.ReturnCode(), '0') << GbkToUtf8(withdrawn.header.ErrorText());
        EXPECT_EQ(GetField(withdrawn.text, 0), number);
    }
    RecordProperty("slowest_answer_ms", std::to_string(slowest));

    // The flooder did fill its output up to the limit, and was held there.
    SimSession* flooding = nullptr;
    for (SimSession* s : sim.trade().sessions())
        if (s->clientNo() == 80002) flooding = s;
    ASSERT_NE(flooding, nullptr);
    EXPECT_TRUE(flooding->readPaused());
    EXPECT_GE(sim.trade().peakSessionOutput(), kOutputLimit);
    EXPECT_LE(sim.trade().peakSessionOutput(), kBound);
    EXPECT_LE(peakQueued, kBound);
    EXPECT_LE(flooding->heldBytes(), size_t{200} << 10);

    // Once it reads, every request it sent is answered.
    while (offset != 0) {
        if ((offset = flooder.sendSome(current, offset)) == current.size()) {
            ++sent;
            offset = 0;
        }
        Turn();
        flooder.poll();
    }
    const size_t expected = 21 + static_cast<size_t>(sent);
    EXPECT_TRUE(PumpUntil(
        [&] {
            flooder.poll();
            return flooder.events().size() >= expected;
        },
        30000));
    EXPECT_EQ(flooder.events().size(), expected);
    EXPECT_EQ(flooder.events().back().header.ReturnCode(), '0');
    EXPECT_EQ(SplitRecords(flooder.events().back().text).size(), 20u);
}

TEST_F(FairServing, AHalfSentPacketIsClosedAfterTheIdleTime) {
    ManualClock clock;
    sim.trade().setClock(clock);
    SessionLimits limits = sim.trade().limits();
    limits.incompleteMs = 2000;
    limits.loginMs = limits.idleMs = 3'600'000;  // none of these clients logs in or keeps alive
    sim.trade().setLimits(limits);
    std::vector<std::string> log;
    sim.trade().setLog([&](const std::string& line) { log.push_back(line); });
    auto sessionWith = [&](size_t held) {
        return PumpUntil([&] {
            for (SimSession* s : sim.trade().sessions())
                if (s->heldBytes() == held && s->incompleteSince()) return true;
            return false;
        });
    };

    TestTradeClient half(sim.protocol(), ReaderPolicy::Dispatcher());
    TestTradeClient trickle(sim.protocol(), ReaderPolicy::Dispatcher());
    TestTradeClient whole(sim.protocol(), ReaderPolicy::Dispatcher());
    for (TestTradeClient* c : {&half, &trickle, &whole}) ASSERT_TRUE(c->connectTo(sim.tradePort()));
    const std::string packet = Packet(half.context(), "5999", "12345|" + std::string(3000, ' '));
    ASSERT_TRUE(half.sendBytes(packet.substr(0, 1500)));
    ASSERT_TRUE(sessionWith(1500));
    ASSERT_TRUE(whole.request("5999", "1|").has_value());

    // The trickle sends a byte now and then: the time counts from its packet's first byte.
    ASSERT_TRUE(trickle.sendBytes(packet.substr(0, 1)));
    ASSERT_TRUE(sessionWith(1));
    for (size_t i = 1; i < 4; ++i) {
        clock.advance(500);
        ASSERT_TRUE(trickle.sendBytes(packet.substr(i, 1)));
        ASSERT_TRUE(sessionWith(i + 1));
    }
    clock.advance(499);  // the half packet has been held 1999 ms, the trickle's 1999 ms
    sim.trade().closeIdleSessions();
    EXPECT_EQ(sim.trade().sessions().size(), 3u);
    EXPECT_TRUE(log.empty());

    // The server's own timer closes both once the time is up.
    clock.advance(1);
    EXPECT_TRUE(half.waitForClose(2000));
    EXPECT_TRUE(trickle.waitForClose(2000));
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& line : log) {
        EXPECT_NE(line.find("trade: closed 127.0.0.1"), std::string::npos) << line;
        EXPECT_NE(line.find("incomplete packet"), std::string::npos) << line;
    }
    const std::string both = log[0] + "\n" + log[1];
    EXPECT_NE(both.find("an incomplete packet of 1500 bytes held for 2000 ms"), std::string::npos)
        << both;
    EXPECT_NE(both.find("an incomplete packet of 4 bytes held for 2000 ms"), std::string::npos)
        << both;

    // A client whose packets are whole is not idle, however long it waits.
    clock.advance(60000);
    sim.trade().closeIdleSessions();
    const auto again = whole.request("5999", "2|");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(GetField(again->text, 0), "2");
}

TEST_F(FairServing, ARequestThatInflatesBeyondTheLimitIsRefusedWhileOthersAreAnswered) {
    SessionLimits limits = sim.trade().limits();
    limits.inflateLimit = 1 << 20;
    sim.trade().setLimits(limits);
    struct Case {
        size_t inflated;  // bytes of the plain body
        bool answered;
    };
    for (const Case c : {Case{size_t{1} << 20, true}, Case{(size_t{1} << 20) + 1, false},
                         Case{size_t{80} << 20, false}}) {
        SCOPED_TRACE(c.inflated);
        TestTradeClient big(sim.protocol(), ReaderPolicy::Dispatcher());
        TestTradeClient other(sim.protocol(), ReaderPolicy::Dispatcher());
        ASSERT_TRUE(big.connectTo(sim.tradePort()));
        ASSERT_TRUE(other.connectTo(sim.tradePort()));
        std::string plain = "12345|";
        plain.resize(c.inflated, ' ');
        ASSERT_TRUE(big.sendBytes(CompressedPacket(big.context(), "5999", plain)));
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(other.send("5999", "other|"));
        ASSERT_TRUE(other.waitForEvents(1));
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(GetField(other.events()[0].text, 0), "other");

        ASSERT_TRUE(big.waitForEvents(1));
        const ReaderEvent& a = big.events()[0];
        if (c.answered) {
            EXPECT_EQ(a.header.ReturnCode(), '0');
            EXPECT_EQ(GetField(a.text, 0), "12345");
        } else {
            EXPECT_EQ(a.header.ReturnCode(), '1');
            EXPECT_EQ(a.header.ErrorText(), G("请求内容无法读取"));
        }
        // The connection stays and serves the next request.
        const auto next = big.request("5999", "next|");
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(GetField(next->text, 0), "next");
    }
}

TEST_F(FairServing, RequestsSentBeforeTheClientClosedAreStillServed) {
    const SimContract& cu0705 = *sim.office().contract("cu0705");
    TestTradeClient client(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    std::string bytes = Packet(client.context(), "5100", LoginRequestBody("80001", "111111"));
    // More than a turn serves.
    for (int i = 0; i < 40; ++i)
        bytes += Packet(client.context(), "5202",
                        JoinBody({"0", "", "80001", "111111", "", "", "cu0705", "1", "1",
                                PriceText(cu0705.limitDown), "1", "0", "1", "2"}) +
                            "1");
    ASSERT_TRUE(client.sendBytes(bytes));
    client.close();
    EXPECT_TRUE(PumpUntil([&] { return sim.sim().orders().ordersOf(80001).size() == 40; }));
    EXPECT_TRUE(PumpUntil([&] { return sim.trade().sessions().empty(); }));
}

}  // namespace
