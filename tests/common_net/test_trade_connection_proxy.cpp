// The trade connection through a real SOCKS proxy: danted on loopback, without and with the
// user/password check.
#include <pwd.h>
#include <unistd.h>

#include "common/gbk.h"
#include "common_net/net_test_support.h"
#include "support/dante_fixture.h"
#include "support/dante_suite.h"

namespace {

struct Target {
    const char* level;
    const char* host;
};

// Connects through the proxy to `port` and waits for the outcome.
std::vector<std::string> ConnectThrough(TradeConnection& c, EventRecorder& r, const Target& t,
                                        quint16 proxyPort, quint16 port, bool auth = false,
                                        const std::string& user = {},
                                        const std::string& password = {}) {
    // The proxy has to be set before connectTo starts the attempt, and the caller must already
    // have attached `r` to `c`, or the first events would be missed.
    c.setProxy(t.level, "127.0.0.1", proxyPort, auth, user, password);
    EXPECT_TRUE(c.connectTo(t.host, port));
    EXPECT_TRUE(r.waitSettled());
    // The caller gets a copy of the whole event list, so an unexpected extra event makes the
    // comparison fail as well.
    return r.events;
}

// Needs a connected `c` whose recorder holds no data yet, since the data is compared as a whole. A
// failing ASSERT leaves only this function; the calling test goes on.
void ExpectEcho(TradeConnection& c, EventRecorder& r) {
    // Three binary bytes and five characters make 8, with the length given because of the NUL. The
    // literal is split so that the digits of "5100" are not read into the \xff escape.
    const std::string packet(
        "\x01\x00\xff"
        "5100|",
        8);
    ASSERT_EQ(c.send(packet.data(), int(packet.size())), int(packet.size()));
    ASSERT_TRUE(WaitFor([&] { return r.data.size() >= packet.size(); }));
    EXPECT_EQ(r.data, packet);
}

class DanteTest : public DanteSuite {};

TEST_F(DanteTest, ConnectsThroughTheProxyAndCarriesData) {
    for (const Target& t : {Target{"5", "127.0.0.1"}, Target{"5", "localhost"},
                            Target{"4", "127.0.0.1"}, Target{"4", "localhost"}}) {
        SCOPED_TRACE(std::string("SOCKS ") + t.level + " to " + t.host);
        // A new server for each target keeps accepted() == 1 exact: the proxy reached this server
        // once, and earlier rounds do not add to the count.
        EchoServer server;
        TradeConnection c;
        EventRecorder r(c);
        EXPECT_EQ(ConnectThrough(c, r, t, dante_->port(), server.port()), Events{"connected:0"});
        ASSERT_EQ(c.state(), TradeConnection::State::Connected);
        ExpectEcho(c, r);
        EXPECT_EQ(server.accepted(), 1);
        c.close();
        EXPECT_TRUE(WaitFor([&] { return server.disconnected() == 1; }));
    }
}

// SOCKS 5 has a reply code for a refused target, so the client can report 10061. SOCKS 4 has no
// such code, and the same refusal comes out as the general 12001.
TEST_F(DanteTest, RefusedTargetIsReportedThroughTheProxy) {
    const quint16 closed = ClosedPort();
    {
        SCOPED_TRACE("SOCKS 5");
        TradeConnection c;
        EventRecorder r(c);
        EXPECT_EQ(ConnectThrough(c, r, {"5", "127.0.0.1"}, dante_->port(), closed),
                  (Events{"connected:10061", "closed:10061"}));
        EXPECT_EQ(c.lastErrorText(), G("代理服务器报告：目标主机拒绝连接"));
    }
    {
        SCOPED_TRACE("SOCKS 4");
        TradeConnection c;
        EventRecorder r(c);
        EXPECT_EQ(ConnectThrough(c, r, {"4", "127.0.0.1"}, dante_->port(), closed),
                  (Events{"connected:12001", "closed:12001"}));
        EXPECT_EQ(c.lastErrorText(), G("代理服务器拒绝或未能完成连接请求"));
    }
}

// Offering a user check does not demand one: the proxy may choose the method without it, and the
// connection must then work with the name and password unused.
TEST_F(DanteTest, ProxyWithoutUserCheckAcceptsAnOfferedUser) {
    EchoServer server;
    TradeConnection c;
    EventRecorder r(c);
    EXPECT_EQ(ConnectThrough(c, r, {"5", "127.0.0.1"}, dante_->port(), server.port(), true,
                             "anyone", "anything"),
              Events{"connected:0"});
    ExpectEcho(c, r);
}

// danted checks RFC 1929 user names and passwords against the system's accounts: the suite adds
// one for the run.
class DanteUserCheckTest : public ::testing::Test {
protected:
    // Runs once for the suite and leaves its outcome in the static members. An early return leaves
    // dante_ null, and SetUp turns that into a skip or a failure for each test.
    static void SetUpTestSuite() {
        TestApp();
        if (!TemporarySystemUser::CanCreate()) {
            skip_ = "needs root to add a system account for the proxy's user check";
            return;
        }
        user_ = new TemporarySystemUser;
        // The process id keeps the account names of test runs going on at the same time apart.
        userName_ = "kesprx" + std::to_string(::getpid());
        password_ = "Kp-" + std::to_string(::getpid()) + "!x";
        if (!user_->create(userName_, password_, error_)) {
            ADD_FAILURE() << error_;
            return;
        }
        dante_ = new DanteServer;
        if (!dante_->start(DanteServer::Method::Username, error_)) ADD_FAILURE() << error_;
    }
    // The proxy is stopped before the account it checks against is removed. Both pointers may be
    // null, as the set-up can end before creating them.
    static void TearDownTestSuite() {
        if (dante_) {
            EXPECT_TRUE(dante_->stop()) << "danted left running";
        }
        delete dante_;
        dante_ = nullptr;
        if (user_) {
            user_->remove();
            EXPECT_EQ(::getpwnam(userName_.c_str()), nullptr) << "account left behind";
        }
        delete user_;
        user_ = nullptr;
    }
    void SetUp() override {
        // The skip comes first: without the right to add accounts dante_ is null, and the check
        // below would report a failure where a skip is meant.
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(dante_ && dante_->running()) << error_;
    }

    // Static because the suite's set-up and tear-down are static and the tests share one proxy and
    // one account.
    static inline DanteServer* dante_ = nullptr;
    static inline TemporarySystemUser* user_ = nullptr;
    static inline std::string userName_;
    static inline std::string password_;
    static inline std::string skip_;
    static inline std::string error_;
};

TEST_F(DanteUserCheckTest, RightPasswordConnects) {
    EchoServer server;
    TradeConnection c;
    EventRecorder r(c);
    EXPECT_EQ(ConnectThrough(c, r, {"5", "127.0.0.1"}, dante_->port(), server.port(), true,
                             userName_, password_),
              Events{"connected:0"});
    ExpectEcho(c, r);
}

TEST_F(DanteUserCheckTest, WrongPasswordOrNoUserIsRefused) {
    EchoServer server;
    {
        SCOPED_TRACE("wrong password");
        TradeConnection c;
        EventRecorder r(c);
        // The account exists and only the password differs, by one added character, so the refusal
        // comes from the password check.
        EXPECT_EQ(ConnectThrough(c, r, {"5", "127.0.0.1"}, dante_->port(), server.port(), true,
                                 userName_, password_ + "?"),
                  (Events{"connected:12006", "closed:12006"}));
        EXPECT_EQ(c.lastErrorText(), G("代理服务器用户验证失败：用户名或密码错误"));
    }
    {
        SCOPED_TRACE("no user");
        TradeConnection c;
        EventRecorder r(c);
        // Without the auth argument no user check is offered, so a proxy that insists on one ends
        // the handshake before a password is asked for. This gives 12005 and not 12006.
        EXPECT_EQ(ConnectThrough(c, r, {"5", "127.0.0.1"}, dante_->port(), server.port()),
                  (Events{"connected:12005", "closed:12005"}));
        EXPECT_EQ(c.lastErrorText(), G("代理服务器要求用户验证，请设置用户名和密码"));
    }
    // Neither attempt may get as far as the target; the one server shared by both blocks shows
    // this.
    EXPECT_EQ(server.accepted(), 0);
}

}  // namespace
