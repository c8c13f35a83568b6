// The SOCKS 5 UDP socket against a scripted proxy of our own: the bytes of the handshake and of
// the datagrams, the refusals of each step, and what the socket lets through from the relay.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/net/socks5_udp_socket.h"
#include "common/socks5_codec.h"
#include "support/qt_app.h"
#include "support/scripted_socks_udp.h"
#include "support/udp_peer.h"

namespace {

using Script = ScriptedSocksUdpServer::Script;
using Events = std::vector<std::string>;

// One delivered datagram in plain types, so that a test can compare its bytes, its sender's
// address as text and its port directly.
struct Received {
    std::string data;
    std::string host;
    int port = 0;
};

// The socket's events in order ("opened", "failed:12006", "error:2:10054") and its datagrams.
class Recorder {
public:
    // The slots hang on context_, so they are disconnected when the recorder goes. The tests
    // declare the recorder after the socket; it is therefore destroyed first, and whatever the
    // socket still emits no longer reaches it.
    explicit Recorder(TvqUDPSocket& s) {
        QObject::connect(&s, &TvqUDPSocket::opened, &context_,
                         [this] { events.push_back("opened"); });
        QObject::connect(&s, &TvqUDPSocket::openFailed, &context_,
                         [this](int e) { events.push_back("failed:" + std::to_string(e)); });
        // The kind comes before the number: "error:2:10054" is kind 2, the lost control
        // connection, and "error:1:10040" is kind 1, a failed send.
        QObject::connect(&s, &TvqUDPSocket::errorOccurred, &context_, [this](int kind, int e) {
            events.push_back("error:" + std::to_string(kind) + ":" + std::to_string(e));
        });
        QObject::connect(
            &s, &TvqUDPSocket::datagramReceived, &context_,
            [this](const QByteArray& data, const QHostAddress& from, quint16 port) {
                // toStdString copies by length, so zero bytes in the data survive.
                datagrams.push_back({data.toStdString(), from.toString().toStdString(), port});
            });
    }
    // Looks through the whole list and not just its end, so an error after "opened" does not undo
    // the outcome. For the same reason it stays true until events is cleared, which a second open
    // has to do before waiting.
    bool settled() const {
        for (const auto& e : events)
            if (e == "opened" || e.rfind("failed:", 0) == 0) return true;
        return false;
    }

    Events events;
    std::vector<Received> datagrams;

private:
    QObject context_;
};

// Without a user the socket offers the proxy only the method without a check; with one it offers
// the user check too.
TProxyInfo ProxyAt(quint16 port, std::string user = {}, std::string password = {}) {
    TProxyInfo p;
    p.UseProxy = true;
    p.Host = "127.0.0.1";
    p.Port = port;
    p.User = std::move(user);
    p.Password = std::move(password);
    return p;
}

// Opens through the proxy and waits for the outcome.
Events Open(TvqUDPSocket& s, Recorder& r, const TProxyInfo& proxy) {
    // The proxy has to be set before the socket is activated. A true from setActive only means
    // that the open has begun; the outcome comes as an event while PumpUntil runs the loop. These
    // are EXPECTs because ASSERT cannot be used in a function that returns a value.
    s.setProxy(proxy);
    EXPECT_TRUE(s.setActive(true));
    EXPECT_TRUE(PumpUntil([&] { return r.settled(); }));
    return r.events;
}

// Takes ints so that port halves such as s.localPort() >> 8 and values above 127 can be listed
// without a cast each. Zeros are kept, since the string grows byte by byte.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

// The header of a datagram from 127.0.0.1:4000, written out.
const std::string kFromServer = Bytes({0, 0, 0, 1, 127, 0, 0, 1, 0x0F, 0xA0});

// Port 0 lets the system choose a free port. The probe closes on return, so a connect to that port
// is refused as long as nobody else takes it.
quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class Socks5UdpTest : public ::testing::Test {
protected:
    // The application object must exist before the test body makes its sockets, which need its
    // event loop.
    void SetUp() override { TestApp(); }
};

// Follows one association from the greeting to data in both directions, comparing what the proxy
// saw byte by byte.
TEST_F(Socks5UdpTest, AssociatesAndCarriesDatagramsBothWays) {
    ScriptedSocksUdpServer proxy(Script{});
    TvqUDPSocket s;
    Recorder r(s);
    ASSERT_EQ(Open(s, r, ProxyAt(proxy.port())), Events{"opened"});
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(proxy.seen().greeting, Bytes({5, 1, 0}));
    // UDP ASSOCIATE for the bound socket as read back: any address, its port.
    EXPECT_EQ(proxy.seen().associateRequest,
              Bytes({5, 3, 0, 1, 0, 0, 0, 0, s.localPort() >> 8, s.localPort() & 0xFF}));
    EXPECT_EQ(s.relay(), (Ipv4Endpoint{0x7F000001, proxy.relayPort()}));

    ASSERT_TRUE(s.SendText("abc", "10.0.0.1", 2910));
    ASSERT_TRUE(PumpUntil([&] { return !proxy.seen().relayed.empty(); }));
    EXPECT_EQ(proxy.seen().relayed[0],
              Bytes({0, 0, 0, 1, 0x0A, 0, 0, 1, 0x0B, 0x5E, 0x61, 0x62, 0x63}));

    // The data after the header, named by the sender in the header; a bare header has none.
    ASSERT_TRUE(proxy.relaySend(kFromServer + "hello"));
    // Ten bytes of header and nothing more still count as a datagram: it is delivered with empty
    // data, which is why two are awaited.
    ASSERT_TRUE(proxy.relaySend(kFromServer));
    ASSERT_TRUE(PumpUntil([&] { return r.datagrams.size() == 2; }));
    EXPECT_EQ(r.datagrams[0].data, "hello");
    EXPECT_EQ(r.datagrams[0].host, "127.0.0.1");
    EXPECT_EQ(r.datagrams[0].port, 4000);
    EXPECT_EQ(r.datagrams[1].data, "");
}

// Two filters are tested apart: the sender's address, counted by droppedForeign, and the header,
// counted by droppedMalformed.
TEST_F(Socks5UdpTest, OnlyWellFormedDatagramsFromTheRelayGetThrough) {
    ScriptedSocksUdpServer proxy(Script{});
    TvqUDPSocket s;
    Recorder r(s);
    ASSERT_EQ(Open(s, r, ProxyAt(proxy.port())), Events{"opened"});
    const Ipv4Endpoint relay = s.relay();

    // A sender that is not the relay, with a perfect header, is dropped, told, and moves nothing.
    std::vector<int> foreignPorts;
    QObject::connect(&s, &TvqUDPSocket::foreignDatagram,
                     [&](const QHostAddress&, quint16 port) { foreignPorts.push_back(port); });
    UdpPeer stranger;
    // Goes straight to the socket's port and not through the relay. Its header is valid, so only
    // the sender's address can get it dropped.
    ASSERT_TRUE(stranger.sendTo(s.localPort(), kFromServer + "forged"));
    // Each header has one fault. The first is 7 bytes, 8 with the "x", where ten are needed; the
    // last gives the sender as a name (type 3, length 4, "host") and not as an IPv4 address.
    for (const std::string& bad : {Bytes({0, 0, 0, 1, 127, 0, 0}),                 // short
                                   Bytes({0, 1, 0, 1, 127, 0, 0, 1, 0x0F, 0xA0}),  // reserved
                                   Bytes({0, 0, 1, 1, 127, 0, 0, 1, 0x0F, 0xA0}),  // fragment
                                   Bytes({0, 0, 0, 3, 4, 'h', 'o', 's', 't', 0x0F, 0xA0})})
        ASSERT_TRUE(proxy.relaySend(bad + "x"));
    // Sent last on purpose: when it arrives, the four bad ones before it from the same relay have
    // been handled. The stranger's datagram comes from another socket, so it gets a wait of its
    // own.
    ASSERT_TRUE(proxy.relaySend(kFromServer + "good"));
    ASSERT_TRUE(PumpUntil([&] { return !r.datagrams.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return s.droppedForeign() == 1; }));
    EXPECT_EQ(r.datagrams.size(), 1u);
    EXPECT_EQ(r.datagrams[0].data, "good");
    EXPECT_EQ(s.droppedMalformed(), 4);
    EXPECT_EQ(foreignPorts, std::vector<int>{stranger.port()});
    EXPECT_EQ(s.relay(), relay);
    // Sending still goes to the proxy's relay after a stranger has written to the socket.
    ASSERT_TRUE(s.SendText("still", "127.0.0.1", 4000));
    ASSERT_TRUE(PumpUntil([&] { return !proxy.seen().relayed.empty(); }));
}

// The sizes travel in one byte each. 200 and 255 are above 127 and would go wrong if taken as
// signed; 255 is the most that fits. For 200 the request has 1 + 1 + 200 + 1 + 200 = 403 bytes,
// with no padding.
TEST_F(Socks5UdpTest, UserCheckSendsTheCredentialsAtTheirRealSize) {
    for (size_t length : {size_t{1}, size_t{200}, size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string user(length, 'u');
        const std::string password(length, 'p');
        ScriptedSocksUdpServer proxy(Script{.method = 0x02, .user = user, .password = password});
        TvqUDPSocket s;
        Recorder r(s);
        ASSERT_EQ(Open(s, r, ProxyAt(proxy.port(), user, password)), Events{"opened"});
        // With a user set, two methods are offered: 0, no check, and 2, the user check.
        EXPECT_EQ(proxy.seen().greeting, Bytes({5, 2, 0, 2}));
        EXPECT_EQ(proxy.seen().authRequest, Bytes({1, static_cast<int>(length)}) + user +
                                                Bytes({static_cast<int>(length)}) + password);
    }
}

// 256 does not fit in the single size byte, so setActive itself returns false, for the user and
// the password alike, and no event has to be awaited.
TEST_F(Socks5UdpTest, CredentialsOver255BytesAreRefusedBeforeConnecting) {
    ScriptedSocksUdpServer proxy(Script{.method = 0x02});
    for (const auto& [user, password] : {std::pair{std::string(256, 'u'), std::string("p")},
                                         std::pair{std::string("u"), std::string(256, 'p')}}) {
        TvqUDPSocket s;
        Recorder r(s);
        s.setProxy(ProxyAt(proxy.port(), user, password));
        EXPECT_FALSE(s.setActive(true));
        EXPECT_EQ(s.lastErrorText(), G("代理服务器身份验证失败!错误码是12007"));
        EXPECT_EQ(s.state(), TvqUDPSocket::State::Closed);
    }
    // Lets a connection that was started by mistake reach the proxy before the count is checked.
    TestApp().processEvents();
    EXPECT_EQ(proxy.connections(), 0);
}

// script is how the proxy behaves, user and password are what the client is given, and error is
// expected both in the event and inside text.
struct RefusalCase {
    const char* name;
    Script script;
    std::string user;
    std::string password;
    int error;
    const char* text;
};

// The numbers tell the steps apart: 12005 when the chosen method does not suit the client, 12006
// when the check fails, 12003 when the relay is not IPv4. A refusal of the associate command
// passes on the proxy's own reply code, here 7 or 2.
TEST_F(Socks5UdpTest, EveryRefusalEndsTheOpenWithTheSocketClosed) {
    const std::vector<RefusalCase> cases = {
        {"no acceptable method",
         {.method = 0xFF},
         "",
         "",
         12005,
         "代理服务器身份验证失败!错误码是12005"},
        {"no check although a user is set",
         {.method = 0x00},
         "u",
         "p",
         12005,
         "代理服务器身份验证失败!错误码是12005"},
        {"a check although no user is set",
         {.method = 0x02},
         "",
         "",
         12005,
         "代理服务器身份验证失败!错误码是12005"},
        {"wrong password",
         {.method = 0x02, .user = "u", .password = "right"},
         "u",
         "wrong",
         12006,
         "代理服务器身份验证失败!错误码是12006"},
        {"command not supported", {.reply = 0x07}, "", "", 7, "代理服务器不支持UDP!错误码是7"},
        {"not allowed",
         {.reply = 0x02, .byteByByte = true},
         "",
         "",
         2,
         "代理服务器不支持UDP!错误码是2"},
        {"relay not IPv4", {.boundType = 0x04}, "", "", 12003, "代理服务器不支持UDP!错误码是12003"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSocksUdpServer proxy(c.script);
        TvqUDPSocket s;
        Recorder r(s);
        // The whole list is compared, so a second event after the failure would show up too.
        EXPECT_EQ(Open(s, r, ProxyAt(proxy.port(), c.user, c.password)),
                  Events{"failed:" + std::to_string(c.error)});
        EXPECT_EQ(s.lastErrorText(), G(c.text));
        EXPECT_EQ(s.state(), TvqUDPSocket::State::Closed);
        EXPECT_FALSE(s.Active());
        // A failed open leaves no relay behind: the endpoint is back to its default value, and
        // sending is refused.
        EXPECT_EQ(s.relay(), Ipv4Endpoint{});
        EXPECT_FALSE(s.SendText("x", "127.0.0.1", 4000));
    }
}

// With a user set there are three replies to read, for the method, the check and the association,
// and each must be put together from several reads.
TEST_F(Socks5UdpTest, RepliesInSinglesAndARelayNamedAsZerosStillOpen) {
    ScriptedSocksUdpServer proxy(Script{
        .method = 0x02, .user = "u", .password = "p", .relayAsZeros = true, .byteByByte = true});
    TvqUDPSocket s;
    Recorder r(s);
    ASSERT_EQ(Open(s, r, ProxyAt(proxy.port(), "u", "p")), Events{"opened"});
    // 0.0.0.0 stands for the proxy's own address.
    EXPECT_EQ(s.relay(), (Ipv4Endpoint{0x7F000001, proxy.relayPort()}));
}

TEST_F(Socks5UdpTest, ConnectFailuresAndSilenceAreErrorsOfTheOpen) {
    {
        SCOPED_TRACE("nothing listens");
        TvqUDPSocket s;
        Recorder r(s);
        // The refused connect is not known when setActive returns; it arrives later as an event.
        EXPECT_EQ(Open(s, r, ProxyAt(ClosedPort())), Events{"failed:10061"});
        EXPECT_EQ(s.lastErrorText(), G("无法连接到代理服务器，错误码是10061"));
    }
    {
        SCOPED_TRACE("the proxy never answers");
        ScriptedSocksUdpServer proxy(Script{.silent = true});
        TvqUDPSocket s;
        Recorder r(s);
        // Shortens the wait for the silent proxy. The socket is then still waiting for the answer
        // to its greeting, so the timeout is reported with the text of the authentication step.
        s.setOpenTimeout(200);
        EXPECT_EQ(Open(s, r, ProxyAt(proxy.port())), Events{"failed:10060"});
        EXPECT_EQ(s.lastErrorText(), G("代理服务器身份验证失败!错误码是10060"));
        EXPECT_EQ(s.state(), TvqUDPSocket::State::Closed);
    }
    {
        SCOPED_TRACE("no proxy in use");
        TvqUDPSocket s;
        TProxyInfo none = ProxyAt(1080);
        // A proxy that is filled in but not in use makes setActive fail at once.
        none.UseProxy = false;
        s.setProxy(none);
        EXPECT_FALSE(s.setActive(true));
        EXPECT_EQ(s.lastErrorText(), G("建立监听线程发生错误!"));
    }
}

// setActive returns true when the socket already is, or is already becoming, what was asked. The
// second call falls into the running open, the third comes after it, and neither connects again.
TEST_F(Socks5UdpTest, OpeningTwiceOpensOnceAndClosingAClosedSocketDoesNothing) {
    ScriptedSocksUdpServer proxy(Script{});
    TvqUDPSocket s;
    Recorder r(s);
    EXPECT_TRUE(s.setActive(false));
    s.setProxy(ProxyAt(proxy.port()));
    EXPECT_TRUE(s.setActive(true));
    EXPECT_TRUE(s.setActive(true));
    ASSERT_TRUE(PumpUntil([&] { return r.settled(); }));
    EXPECT_TRUE(s.setActive(true));
    EXPECT_EQ(r.events, Events{"opened"});
    EXPECT_EQ(proxy.connections(), 1);

    // Closed and opened again: a new association.
    EXPECT_TRUE(s.setActive(false));
    EXPECT_FALSE(s.Active());
    EXPECT_FALSE(s.SendText("x", "127.0.0.1", 4000));
    // Without this, settled() would find the first "opened" and end the wait before the second
    // open is done.
    r.events.clear();
    EXPECT_TRUE(s.setActive(true));
    ASSERT_TRUE(PumpUntil([&] { return r.settled(); }));
    EXPECT_EQ(r.events, Events{"opened"});
    EXPECT_EQ(proxy.connections(), 2);
}

// The association lives only as long as its TCP connection. When the proxy closes that, the socket
// reports it and closes itself, so later sends fail.
TEST_F(Socks5UdpTest, TheEndOfTheControlConnectionEndsTheAssociation) {
    ScriptedSocksUdpServer proxy(Script{});
    TvqUDPSocket s;
    Recorder r(s);
    ASSERT_EQ(Open(s, r, ProxyAt(proxy.port())), Events{"opened"});
    proxy.closeControl();
    ASSERT_TRUE(PumpUntil([&] { return r.events.size() == 2; }));
    EXPECT_EQ(r.events[1], "error:2:10054");
    EXPECT_EQ(s.state(), TvqUDPSocket::State::Closed);
    EXPECT_FALSE(s.SendText("x", "127.0.0.1", 4000));
}

TEST_F(Socks5UdpTest, SendsUpToTheLargestDatagramAndRefusesBadTargets) {
    ScriptedSocksUdpServer proxy(Script{});
    TvqUDPSocket s;
    Recorder r(s);
    ASSERT_EQ(Open(s, r, ProxyAt(proxy.port())), Events{"opened"});

    const std::string largest(kSocks5UdpMaxData, 'c');
    ASSERT_TRUE(s.SendText(largest, "127.0.0.1", 4000));
    ASSERT_TRUE(PumpUntil([&] { return !proxy.seen().relayed.empty(); }));
    EXPECT_EQ(proxy.seen().relayed[0], kFromServer + largest);

    // One byte more is refused with 10040, and this is also reported as an event.
    EXPECT_FALSE(s.SendText(largest + "c", "127.0.0.1", 4000));
    EXPECT_EQ(s.lastErrorText(), G("发送数据错误!错误号是10040"));
    EXPECT_EQ(r.events.back(), "error:1:10040");

    r.events.clear();
    // Names are not resolved, and the address needs four parts of at most 255. Unlike an oversized
    // send, a bad target gives only false and a text: no event, and the socket stays open.
    for (const char* host : {"localhost", "10.0.0", "10.0.0.256", ""}) {
        EXPECT_FALSE(s.SendText("x", host, 4000)) << host;
        EXPECT_EQ(s.lastErrorText(), G("无效的远程主机地址!"));
    }
    EXPECT_FALSE(s.SendText("x", "127.0.0.1", 0));
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(s.Active());
}

TEST_F(Socks5UdpTest, BufferSizesAreSetOnTheSocket) {
    ScriptedSocksUdpServer proxy(Script{});
    TvqUDPSocket s;
    Recorder r(s);
    EXPECT_EQ(s.SendBufferSize(), 8192);
    EXPECT_TRUE(s.setRecvBufferSize(65536));  // kept until the socket is made
    ASSERT_EQ(Open(s, r, ProxyAt(proxy.port())), Events{"opened"});
    EXPECT_TRUE(s.setSendBufferSize(32768));
    EXPECT_EQ(s.SendBufferSize(), 32768);
    // A refused size leaves the last good one in force, so 32768 and 65536 are still read back
    // below.
    EXPECT_FALSE(s.setSendBufferSize(-1));
    EXPECT_EQ(s.lastErrorText(), G("设置发送缓冲区错误。错误码是10022"));
    EXPECT_EQ(s.SendBufferSize(), 32768);
    EXPECT_FALSE(s.setRecvBufferSize(0));
    EXPECT_EQ(s.lastErrorText(), G("设置接收缓冲区出错。错误码是10022"));
    EXPECT_EQ(s.RecvBufferSize(), 65536);
}

}  // namespace
