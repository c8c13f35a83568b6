// brokerage-sim changes a client's passwords as the servers do: the trading password (5101, the
// old one checked, no login password among the common fields) and the fund password (5103, 1 to
// 8 digits). The next login must give the new password and the old one is refused; later
// requests carry the new one. With a state file the change outlives a restart.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "brokerage_sim.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "support/program_folder.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

// One connection of a client; `login` says whether its login check passed.
struct Connection {
    // A refused login is not a test failure here, since several tests expect one; it just leaves
    // `login` false, as a missing answer does. Kind 1 logs in with the trading password and kind 3
    // with the fund password.
    Connection(const ProtocolSettings& settings, uint16_t port, std::string_view client,
               std::string_view password, std::string_view kind = "1")
        : conn(settings, ReaderPolicy::Dispatcher()) {
        EXPECT_TRUE(conn.connectTo(port));
        const auto a = conn.request("5100", LoginRequestBody(client, password, "1.0.0.0001", kind));
        login = a && a->header.ReturnCode() == '0';
    }
    ReaderEvent ask(std::string_view function, const std::string& body) {
        // A missing answer fails the test and yields an empty event, so the caller can go on
        // reading fields.
        const auto a = conn.request(function, body);
        if (!a) ADD_FAILURE() << "no answer to " << function;
        return a.value_or(ReaderEvent{});
    }
    TestTradeClient conn;
    bool login = false;
};

// Converted to UTF-8 so that the text can be searched for the literals in this source and printed
// readably.
std::string Error(const ReaderEvent& a) {
    return GbkToUtf8(a.header.ErrorText());
}

TEST(PasswordChangesSim, TheNextLoginTakesTheNewTradingPasswordAndRefusesTheOld) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    // Stays open for the whole test, to show further down what a change means for a connection
    // logged in before it.
    Connection c(sim.protocol(), sim.tradePort(), "80001", "111111");
    ASSERT_TRUE(c.login);

    struct Refused {
        const char* name;
        std::string body;
        const char* refusal;
    };
    // The body carries the old password in its fifth field and the new one in the sixth; the
    // fourth is 0, where other requests have the password. The second case gives the right
    // password of 80002 but is refused, because the connection belongs to 80001. Nine characters
    // are one too many.
    for (const Refused& x : std::initializer_list<Refused>{
             {"a wrong old password", JoinBody({"0", "", "80001", "0", "111112", "123456", "0"}),
              "旧密码错误"},
             {"another client", JoinBody({"0", "", "80002", "0", "222222", "123456", "0"}),
              "客户不存在或密码错误"},
             {"a new password of nine", JoinBody({"0", "", "80001", "0", "111111", "123456789", "0"}),
              "新密码"},
             {"an empty new password", JoinBody({"0", "", "80001", "0", "111111", "", "0"}), "新密码"},
         }) {
        SCOPED_TRACE(x.name);
        const ReaderEvent a = c.ask("5101", x.body);
        EXPECT_EQ(a.header.ReturnCode(), '1');
        EXPECT_NE(Error(a).find(x.refusal), std::string::npos) << Error(a);
    }
    // After four refusals the old password must still log in, so none of them changed anything.
    EXPECT_TRUE(Connection(sim.protocol(), sim.tradePort(), "80001", "111111").login);

    const ReaderEvent changed = c.ask("5101", JoinBody({"0", "", "80001", "0", "111111", "654321", "0"}));
    ASSERT_EQ(changed.header.ReturnCode(), '0') << Error(changed);
    // The same connection's later requests carry the new password.
    EXPECT_EQ(c.ask("5504", JoinBody({"0", "", "80001", "654321", "", "0"})).header.ReturnCode(), '0');
    // Being logged in is not enough: the old password in a body is refused at once, even on this
    // connection.
    EXPECT_EQ(c.ask("5504", JoinBody({"0", "", "80001", "111111", "", "0"})).header.ReturnCode(), '1');
    // New connections, since it is the login check itself that must have changed.
    EXPECT_FALSE(Connection(sim.protocol(), sim.tradePort(), "80001", "111111").login);
    EXPECT_TRUE(Connection(sim.protocol(), sim.tradePort(), "80001", "654321").login);
    // The fund password stays as it was.
    EXPECT_TRUE(Connection(sim.protocol(), sim.tradePort(), "80001", "222222", "3").login);
}

TEST(PasswordChangesSim, AFundPasswordIsOneToEightDigits) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    Connection c(sim.protocol(), sim.tradePort(), "80001", "111111");
    ASSERT_TRUE(c.login);
    // The head carries the trading password; the old and new fund passwords follow it as separate
    // fields.
    const std::string head = JoinBody({"0", "", "80001", "111111"});
    struct Refused {
        const char* name;
        const char* old;
        const char* fresh;
        const char* refusal;
    };
    // The first case offers the trading password as the old fund password, so the two must be kept
    // apart. Letters are refused here, though a trading password may have them, as 7a7a7a does in
    // the next test.
    for (const Refused& x : std::initializer_list<Refused>{
             {"a wrong old fund password", "111111", "1234", "旧资金密码错误"},
             {"a letter", "222222", "12a4", "新密码须为8位以内数字"},
             {"nine digits", "222222", "123456789", "新密码须为8位以内数字"},
             {"empty", "222222", "", "新密码须为8位以内数字"},
         }) {
        SCOPED_TRACE(x.name);
        const ReaderEvent a = c.ask("5103", head + JoinBody({x.old, x.fresh}));
        EXPECT_EQ(a.header.ReturnCode(), '1');
        EXPECT_NE(Error(a).find(x.refusal), std::string::npos) << Error(a);
    }
    // Eight digits, the longest that is allowed.
    const ReaderEvent changed = c.ask("5103", head + JoinBody({"222222", "87654321"}));
    ASSERT_EQ(changed.header.ReturnCode(), '0') << Error(changed);
    EXPECT_FALSE(Connection(sim.protocol(), sim.tradePort(), "80001", "222222", "3").login);
    EXPECT_TRUE(Connection(sim.protocol(), sim.tradePort(), "80001", "87654321", "3").login);
    // Changing the fund password leaves the trading password alone.
    EXPECT_TRUE(Connection(sim.protocol(), sim.tradePort(), "80001", "111111").login);
}

TEST(PasswordChangesSim, AChangedPasswordIsKeptAcrossARestart) {
    ProgramFolder folder;
    // Both starts use the same folder, so the second finds the state the first one left.
    auto start = [&] { return StartWithState(folder, 1179297000); };
    {
        // The inner block ends this simulator, after its connection, before another is started on
        // the same files.
        std::unique_ptr<BrokerageSim> sim = start();
        ASSERT_TRUE(sim);
        Connection c(sim->protocol(), sim->trade().port(), "80001", "111111");
        ASSERT_TRUE(c.login);
        ASSERT_EQ(c.ask("5101", JoinBody({"0", "", "80001", "0", "111111", "7a7a7a", "0"})).header.ReturnCode(), '0');
        // Has to carry the trading password set on the line before; the old one would be refused.
        ASSERT_EQ(c.ask("5103", JoinBody({"0", "", "80001", "7a7a7a", "222222", "31"})).header.ReturnCode(), '0');
        // On disk before the answer left: the log alone brings it back after a kill.
        EXPECT_NE(folder.read("state.txt.log").find("password\t80001\t7a7a7a\t31"), std::string::npos);
    }
    // Started anew from the files: what the logins below accept must have been read back from
    // there.
    std::unique_ptr<BrokerageSim> sim = start();
    ASSERT_TRUE(sim);
    EXPECT_FALSE(Connection(sim->protocol(), sim->trade().port(), "80001", "111111").login);
    EXPECT_TRUE(Connection(sim->protocol(), sim->trade().port(), "80001", "7a7a7a").login);
    EXPECT_TRUE(Connection(sim->protocol(), sim->trade().port(), "80001", "31", "3").login);
    // A client whose password was not changed keeps the one it had.
    EXPECT_TRUE(Connection(sim->protocol(), sim->trade().port(), "80002", "222222").login);
}

}  // namespace
