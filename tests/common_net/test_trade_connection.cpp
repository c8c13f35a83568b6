// The trade connection against local servers: direct connects, failed and refused connects,
// time-outs, and the SOCKS 5 handshake against a scripted server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common_net/net_test_support.h"
#include "support/scripted_socks.h"

namespace {

// A listening socket whose accept queue is full: the kernel drops further SYNs, so a connect to
// it neither succeeds nor fails until the client gives up.
class FullBacklogListener {
public:
    // A failed step leaves port_ at 0, and a filler that cannot connect sets it back to 0, so
    // port() != 0 is the sign that the listener is usable. A test has to check it before
    // connecting.
    FullBacklogListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed sin_port lets the kernel choose a free port at bind; getsockname then writes
        // that port back into `a`, which the filler also uses as its destination.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // With a backlog of 0, Linux still queues one finished connection. The filler takes that
        // place and keeps it, because nothing here calls accept and the socket stays open until
        // the destructor.
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) port_ = 0;
    }
    ~FullBacklogListener() {
        if (filler_ >= 0) ::close(filler_);
        if (listener_ >= 0) ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    // -1 marks a socket that was not opened, so the destructor closes only what the constructor
    // got to before an early return.
    int listener_ = -1;
    int filler_ = -1;
    quint16 port_ = 0;
};

class TradeConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApp(); }
};

// ---- direct connections ----

TEST_F(TradeConnectionTest, DirectConnectCarriesDataBothWaysAndClosesWithoutError) {
    // The second round needs a name lookup before the connect, the first does not. Each round gets
    // its own server, so its disconnect count starts afresh.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        EchoServer server;
        TradeConnection c;
        // The recorder is attached before connectTo so that it sees the first event, and being
        // declared after the connection it is destroyed before it.
        EventRecorder r(c);
        ASSERT_TRUE(c.connectTo(host, server.port()));
        // connectTo only starts the attempt; the outcome arrives while waitSettled runs the event
        // loop.
        EXPECT_EQ(c.state(), TradeConnection::State::Connecting);
        ASSERT_TRUE(r.waitSettled());
        EXPECT_EQ(r.events, Events{"connected:0"});
        EXPECT_EQ(c.state(), TradeConnection::State::Connected);

        // The explicit length keeps the embedded NUL: 1 + 3 + 1 + 3 = 8 bytes. The literal is
        // split because "\x01abc" would be read as one long hex escape.
        const std::string packet(
            "\x01"
            "abc\0def",
            8);
        EXPECT_EQ(c.send(packet.data(), int(packet.size())), int(packet.size()));
        ASSERT_TRUE(WaitFor([&] { return r.data.size() >= packet.size(); }));
        EXPECT_EQ(r.data, packet);

        c.close();
        // No event loop turn lies between close() and this check, so "closed:0" has to be reported
        // from inside close() itself.
        EXPECT_EQ(r.events, (Events{"connected:0", "data", "closed:0"}));
        EXPECT_EQ(c.state(), TradeConnection::State::Closed);
        EXPECT_TRUE(WaitFor([&] { return server.disconnected() == 1; }));
        EXPECT_EQ(c.send("x", 1), -1);
    }
}

// send reports all 262144 bytes as taken and close() follows at once, with no event loop turn
// between them. Dropping bytes still waiting to be written would leave the server's count short
// and fail the wait.
TEST_F(TradeConnectionTest, CloseSendsWhatWasWrittenBeforeIt) {
    EchoServer server;
    TradeConnection c;
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", server.port()));
    ASSERT_TRUE(r.waitSettled());
    const std::string big(256 * 1024, 'q');
    ASSERT_EQ(c.send(big.data(), int(big.size())), int(big.size()));
    c.close();
    EXPECT_TRUE(WaitFor([&] { return server.received().size() == big.size(); }));
}

// A connect that started but failed is reported as a pair, "connected" and then "closed", both
// with the same error number. connectTo itself still returns true. The numbers follow Winsock,
// where 10061 is a refused connection.
TEST_F(TradeConnectionTest, RefusedPortGivesConnectedWithErrorThenClosed) {
    TradeConnection c;
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", ClosedPort()));
    // The events come from the event loop, never from inside connectTo.
    EXPECT_TRUE(r.events.empty());
    ASSERT_TRUE(r.waitSettled());
    EXPECT_EQ(r.events, (Events{"connected:10061", "closed:10061"}));
    EXPECT_EQ(c.lastError(), 10061);
    EXPECT_EQ(c.lastErrorText(), SocketErrorText(10061));
    EXPECT_EQ(c.state(), TradeConnection::State::Closed);
}

// The name server answers for an unknown name; where it is slow the time-out must not win.
constexpr int kLookupWaitMs = 30000;

TEST_F(TradeConnectionTest, UnknownHostGivesHostNotFound) {
    TradeConnection c;
    c.setConnectTimeout(kLookupWaitMs);
    EventRecorder r(c);
    // The .invalid top-level domain is reserved and does not resolve, so the lookup has to fail
    // with 11001, host not found.
    ASSERT_TRUE(c.connectTo("no-such-host.invalid", 7000));
    // The test waits 5 seconds longer than the connection's own limit, 35000 ms against 30000 ms,
    // so a lookup that does run into the limit shows up as a wrong event and not as a wait that
    // gave up.
    ASSERT_TRUE(r.waitSettled(kLookupWaitMs + 5000));
    EXPECT_EQ(r.events, (Events{"connected:11001", "closed:11001"}));
}

TEST_F(TradeConnectionTest, ConnectThatHangsEndsWithTimeOut) {
    FullBacklogListener silent;
    // Port 0 would make connectTo refuse to start, as the "no port" case below shows, and no
    // time-out would be tested.
    ASSERT_NE(silent.port(), 0);
    TradeConnection c;
    c.setConnectTimeout(300);
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", silent.port()));
    ASSERT_TRUE(r.waitSettled());
    EXPECT_EQ(r.events, (Events{"connected:10060", "closed:10060"}));
    EXPECT_EQ(c.lastErrorText(), SocketErrorText(10060));
}

TEST_F(TradeConnectionTest, ServerCloseEndsTheConnectionAndKeepsItsLastBytes) {
    EchoServer server("last words", /*closeAfterGreeting=*/true);
    TradeConnection c;
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", server.port()));
    // waitSettled can already return at "connected:0", so the test waits for the closing event by
    // name. A close by the server carries 10054, unlike the 0 of a local close().
    ASSERT_TRUE(WaitFor([&] { return r.has("closed:10054"); }));
    EXPECT_EQ(r.events.front(), "connected:0");
    // The last bytes may have reached the recorder already or still be waiting in the connection;
    // joined in this order they must give the whole greeting in either case.
    EXPECT_EQ(r.data + c.readAll(), "last words");
    EXPECT_EQ(c.state(), TradeConnection::State::Closed);
}

// One connection object goes through a failed attempt and then two rounds of connect and abort.
// Clearing the events lets each round be compared by itself.
TEST_F(TradeConnectionTest, ConnectionIsReusableAfterFailureAndClose) {
    EchoServer server;
    TradeConnection c;
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", ClosedPort()));
    ASSERT_TRUE(r.waitSettled());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        r.events.clear();
        ASSERT_TRUE(c.connectTo("127.0.0.1", server.port()));
        ASSERT_TRUE(r.waitSettled());
        c.abort();
        EXPECT_EQ(r.events, (Events{"connected:0", "closed:0"}));
    }
    // One disconnect for each round; the failed first attempt went to a different port and does
    // not count here.
    EXPECT_TRUE(WaitFor([&] { return server.disconnected() == 2; }));
}

// The silent proxy holds the attempt in the handshake. A close() by the caller then gives
// "closed:0" alone, without the "connected" event that a failed attempt reports first.
TEST_F(TradeConnectionTest, CloseWhileConnectingGivesOnlyClosed) {
    ScriptedSocksServer::Script script;
    script.silent = true;
    ScriptedSocksServer proxy(script);
    TradeConnection c;
    c.setProxy("5", "127.0.0.1", proxy.port(), false, {}, {});
    // The later wait of 300 ms is twice this limit, so a timer left running after close() would
    // have added its events by then.
    c.setConnectTimeout(150);
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", 7000));
    ASSERT_TRUE(WaitFor([&] { return c.state() == TradeConnection::State::ProxyHandshake; }));
    c.close();
    EXPECT_EQ(r.events, Events{"closed:0"});
    EXPECT_EQ(c.state(), TradeConnection::State::Closed);
    // The abandoned attempt's time-out never fires.
    QTest::qWait(300);
    EXPECT_EQ(r.events, Events{"closed:0"});
}

// ---- connects that cannot start ----

TEST_F(TradeConnectionTest, ConnectRefusesToStartWithAReason) {
    // An empty level means setProxy is not called. proxyPort counts only as zero or not: 1080 is
    // replaced by the scripted server's real port, while 0 is passed on as it is.
    struct Case {
        const char* name;
        std::string host;
        int port;
        std::string level;
        int proxyPort;
        std::string user;
        std::string password;
        int error;
        const char* reason;
    };
    // One more than 255, the largest length that the single length byte of the SOCKS 5 user check
    // can hold.
    const std::string longText(256, 'u');
    const std::vector<Case> cases = {
        {"no port", "127.0.0.1", 0, "", 0, "", "", kErrConnectNotStarted, "Socket端口未赋值"},
        {"no address", "", 7000, "", 0, "", "", kErrConnectNotStarted, "Socket地址未赋值"},
        {"port out of range", "127.0.0.1", 70000, "", 0, "", "", kErrConnectNotStarted,
         "端口号无效"},
        {"unknown SOCKS level", "127.0.0.1", 7000, "6", 1080, "", "", kErrConnectNotStarted,
         "代理服务器类型无效"},
        {"no proxy port", "127.0.0.1", 7000, "5", 0, "", "", kErrConnectNotStarted,
         "代理服务器端口无效"},
        {"user too long", "127.0.0.1", 7000, "5", 1080, longText, "pw", kErrProxyAuthTooLong,
         "代理服务器用户名或密码超过255字节"},
        {"password too long", "127.0.0.1", 7000, "5", 1080, "user", longText, kErrProxyAuthTooLong,
         "代理服务器用户名或密码超过255字节"},
    };
    ScriptedSocksServer proxy({});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TradeConnection c;
        if (!k.level.empty())
            c.setProxy(k.level, "127.0.0.1", k.proxyPort ? proxy.port() : 0,
                       !k.user.empty() || !k.password.empty(), k.user, k.password);
        EventRecorder r(c);
        EXPECT_FALSE(c.connectTo(k.host, k.port));
        // A connect that cannot start gives a single "error" event and no connected/closed pair.
        // It is recorded by the time connectTo returns, as the event loop has not run in between.
        EXPECT_EQ(r.events, Events{"error:" + std::to_string(k.error)});
        EXPECT_EQ(c.lastErrorText(), G("通讯连接出错: ") + G(k.reason));
        EXPECT_EQ(c.state(), TradeConnection::State::Closed);
    }
    // The event loop gets 50 ms to bring in a stray connection before the count is compared with
    // 0; checked at once, such a connection could go unnoticed.
    QTest::qWait(50);
    EXPECT_EQ(proxy.connections(), 0);
}

// The second connectTo is refused while the first is still connecting, and the third while it is
// connected. Neither may disturb the running connection.
TEST_F(TradeConnectionTest, SecondConnectWhileBusyIsRefused) {
    EchoServer server;
    TradeConnection c;
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", server.port()));
    EXPECT_FALSE(c.connectTo("127.0.0.1", server.port()));
    EXPECT_EQ(c.lastErrorText(), G("通讯连接出错: Socket已经占用"));
    ASSERT_TRUE(r.waitSettled());
    // The refusal is reported inside the second connectTo, the first attempt's result only from
    // the event loop, hence this order.
    EXPECT_EQ(r.events, (Events{"error:12000", "connected:0"}));
    EXPECT_FALSE(c.connectTo("127.0.0.1", server.port()));
    EXPECT_EQ(c.state(), TradeConnection::State::Connected);
}

// ---- SOCKS 5 against the scripted server ----

struct Socks5Run {
    // Members are destroyed in reverse order: the recorder, then the connection it watches, then
    // the proxy. Holding them by pointer keeps their addresses fixed when the struct is returned,
    // which the recorder needs if it refers to its connection.
    std::unique_ptr<ScriptedSocksServer> proxy;
    std::unique_ptr<TradeConnection> connection;
    std::unique_ptr<EventRecorder> recorder;
};

// Returns once the attempt has settled, whether it connected or failed, so callers judge the
// outcome from the recorded events. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
Socks5Run StartSocks5(const ScriptedSocksServer::Script& script, const std::string& host,
                      bool auth = false, const std::string& user = {},
                      const std::string& password = {}) {
    Socks5Run run;
    run.proxy = std::make_unique<ScriptedSocksServer>(script);
    run.connection = std::make_unique<TradeConnection>();
    run.connection->setProxy("5", "127.0.0.1", run.proxy->port(), auth, user, password);
    run.recorder = std::make_unique<EventRecorder>(*run.connection);
    EXPECT_TRUE(run.connection->connectTo(host, 7001));
    EXPECT_TRUE(run.recorder->waitSettled());
    return run;
}

// The SOCKS 5 address types are 1 for IPv4, 3 for a name and 4 for IPv6. The name must reach the
// proxy as text, which leaves its lookup to the proxy.
TEST_F(TradeConnectionTest, Socks5RequestNamesTheTargetByItsKind) {
    struct Case {
        std::string host;
        uint8_t type;
        std::string seenHost;
    };
    for (const Case& k : std::vector<Case>{{"127.0.0.1", 1, "127.0.0.1"},
                                           {"trade.example.test", 3, "trade.example.test"},
                                           {"::1", 4, "::1"}}) {
        SCOPED_TRACE(k.host);
        Socks5Run run = StartSocks5({}, k.host);
        EXPECT_EQ(run.recorder->events, Events{"connected:0"});
        // Version 5, one method offered, method 0 (no user check). The length is given because the
        // last byte is a NUL.
        EXPECT_EQ(run.proxy->seen().greeting, std::string("\x05\x01\x00", 3));
        EXPECT_EQ(run.proxy->seen().addressType, k.type);
        EXPECT_EQ(run.proxy->seen().host, k.seenHost);
        EXPECT_EQ(run.proxy->seen().port, 7001);
        EXPECT_FALSE(run.proxy->seen().authAsked);
    }
}

TEST_F(TradeConnectionTest, Socks5RepliesSplitIntoSingleBytesAreJoined) {
    ScriptedSocksServer::Script script;
    script.method = 0x02;
    script.user = G("交易员");
    script.password = "pa:ss";
    script.byteByByte = true;
    // A bound address of type 3 is a name with a length byte in front, so the client learns where
    // the reply ends only after reading that byte, which here arrives alone.
    script.boundType = 3;
    Socks5Run run = StartSocks5(script, "127.0.0.1", true, G("交易员"), "pa:ss");
    EXPECT_EQ(run.recorder->events, Events{"connected:0"});
    // With a user set, two methods are offered: 0 for no check and 2 for user and password. The
    // script picks 2.
    EXPECT_EQ(run.proxy->seen().greeting, std::string("\x05\x02\x00\x02", 4));
    EXPECT_EQ(run.proxy->seen().user, G("交易员"));
    EXPECT_EQ(run.proxy->seen().password, "pa:ss");

    EXPECT_EQ(run.connection->send("ping", 4), 4);
    ASSERT_TRUE(WaitFor([&] { return run.recorder->data == "ping"; }));
    EXPECT_EQ(run.proxy->seen().data, "ping");
}

TEST_F(TradeConnectionTest, BytesAfterTheSocks5ReplyBelongToTheStream) {
    // The length of the reply depends on the bound address: 10 bytes for type 1, 22 for type 4,
    // and 7 plus the name's length for type 3. A miscount would swallow stream bytes or pass reply
    // bytes on as data.
    for (uint8_t bound : {1, 3, 4}) {
        SCOPED_TRACE(int(bound));
        ScriptedSocksServer::Script script;
        script.boundType = bound;
        script.afterReply = std::string("\x01hello\0", 7);
        Socks5Run run = StartSocks5(script, "127.0.0.1");
        ASSERT_TRUE(WaitFor([&] { return run.recorder->data.size() >= 7; }));
        EXPECT_EQ(run.recorder->events, (Events{"connected:0", "data"}));
        EXPECT_EQ(run.recorder->data, script.afterReply);
    }
}

// 0xFF is the server's answer that no offered method suits it, and 0x01 is a method the client did
// not offer. The same error number has two texts, depending on whether a user check was offered.
TEST_F(TradeConnectionTest, Socks5DemandsForUserCheckThatCannotBeMet) {
    struct Case {
        const char* name;
        uint8_t method;
        bool auth;
        int error;
        const char* text;
    };
    for (const Case& k : std::vector<Case>{
             {"method 2 without a user", 0x02, false, kErrProxyNoMethod,
              "代理服务器要求用户验证，请设置用户名和密码"},
             {"no method without a user", 0xFF, false, kErrProxyNoMethod,
              "代理服务器要求用户验证，请设置用户名和密码"},
             {"no method with a user", 0xFF, true, kErrProxyNoMethod,
              "代理服务器不接受所提供的验证方式"},
             {"unknown method", 0x01, false, kErrProxyProtocol, "代理服务器应答格式错误"},
         }) {
        SCOPED_TRACE(k.name);
        ScriptedSocksServer::Script script;
        script.method = k.method;
        // The user and password are passed in all cases; the auth flag alone decides whether they
        // count.
        Socks5Run run = StartSocks5(script, "127.0.0.1", k.auth, "user", "secret");
        const std::string e = std::to_string(k.error);
        EXPECT_EQ(run.recorder->events, (Events{"connected:" + e, "closed:" + e}));
        EXPECT_EQ(run.connection->lastErrorText(), G(k.text));
        EXPECT_FALSE(run.proxy->seen().authAsked);
        EXPECT_FALSE(run.proxy->requestSeen());
    }
}

TEST_F(TradeConnectionTest, Socks5WrongPasswordIsReportedAsRefusedUserCheck) {
    ScriptedSocksServer::Script script;
    script.method = 0x02;
    script.user = "user";
    script.password = "right";
    Socks5Run run = StartSocks5(script, "127.0.0.1", true, "user", "wrong");
    EXPECT_EQ(run.recorder->events, (Events{"connected:12006", "closed:12006"}));
    EXPECT_EQ(run.connection->lastErrorText(), G("代理服务器用户验证失败：用户名或密码错误"));
    // After a failed user check the client must not go on to send its connect request.
    EXPECT_FALSE(run.proxy->requestSeen());
}

// Replies 3 to 6 have a matching socket error and take its number, for example 5, connection
// refused, becomes 10061. The others get proxy errors of their own; 9 lies beyond the defined
// replies and counts as a malformed answer.
TEST_F(TradeConnectionTest, Socks5FailureRepliesMapToErrorNumbers) {
    const std::vector<std::pair<uint8_t, int>> cases = {
        {1, kErrProxyFailure},
        {2, kErrProxyNotAllowed},
        {3, 10051},
        {4, 10065},
        {5, 10061},
        {6, 10060},
        {7, kErrProxyUnsupported},
        {8, kErrProxyUnsupported},
        {9, kErrProxyProtocol},
    };
    for (const auto& [reply, error] : cases) {
        SCOPED_TRACE(int(reply));
        ScriptedSocksServer::Script script;
        script.reply = reply;
        script.byteByByte = reply == 5;  // a failure decided on the second byte
        Socks5Run run = StartSocks5(script, "127.0.0.1");
        const std::string e = std::to_string(error);
        EXPECT_EQ(run.recorder->events, (Events{"connected:" + e, "closed:" + e}));
        EXPECT_FALSE(run.connection->lastErrorText().empty());
    }
}

// The proxy accepts the TCP connection and then says nothing, so the time limit has to cover the
// handshake too. The number equals that of a hanging direct connect; only the text names the
// proxy.
TEST_F(TradeConnectionTest, SilentProxyEndsWithTimeOut) {
    ScriptedSocksServer::Script script;
    script.silent = true;
    ScriptedSocksServer proxy(script);
    TradeConnection c;
    c.setConnectTimeout(300);
    c.setProxy("5", "127.0.0.1", proxy.port(), false, {}, {});
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", 7000));
    ASSERT_TRUE(r.waitSettled());
    EXPECT_EQ(r.events, (Events{"connected:10060", "closed:10060"}));
    EXPECT_EQ(c.lastErrorText(), G("代理服务器应答超时"));
    EXPECT_EQ(proxy.connections(), 1);
}

// A plain SOCKS 4 request carries an IPv4 address, so the client looks the name up itself. When
// that fails there is nothing to ask for, and the proxy must see no connection.
TEST_F(TradeConnectionTest, Socks4ResolvesTheTargetBeforeTouchingTheProxy) {
    ScriptedSocksServer proxy({});
    TradeConnection c;
    c.setConnectTimeout(kLookupWaitMs);
    c.setProxy("4", "127.0.0.1", proxy.port(), false, {}, {});
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("no-such-host.invalid", 7000));
    ASSERT_TRUE(r.waitSettled(kLookupWaitMs + 5000));
    EXPECT_EQ(r.events, (Events{"connected:11001", "closed:11001"}));
    EXPECT_EQ(proxy.connections(), 0);
}

TEST_F(TradeConnectionTest, RefusedProxyPortIsReportedAsSuch) {
    TradeConnection c;
    c.setProxy("5", "127.0.0.1", ClosedPort(), false, {}, {});
    EventRecorder r(c);
    ASSERT_TRUE(c.connectTo("127.0.0.1", 7000));
    ASSERT_TRUE(r.waitSettled());
    EXPECT_EQ(r.events, (Events{"connected:10061", "closed:10061"}));
    // The number is the same as for a refused target; the prefix in the text tells the user that
    // it was the proxy that could not be reached.
    EXPECT_EQ(c.lastErrorText(), G("无法连接代理服务器，") + SocketErrorText(10061));
}

}  // namespace
