// The answers to the requests of the main window's first tick: bills 5306, agent data 5420 and
// web-bill data 5507 (the last two with nothing in them), with the bodies the system timer and
// the bill page send. Each is a success in the layout the client reads, so that no tick ends on a
// failure.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/gbk.h"
#include "common/new_function.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

constexpr std::time_t kNow = 1179297000;  // 2007-05-16 (a Wednesday), local time
constexpr const char* kLastTradeDate = "20070515";

class StartUpAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        sim.office().setClock([] { return kNow; });
    }
    // A connection logged in as `client`, and the four common fields of its requests.
    std::string login(TestTradeClient& c, std::string_view client, std::string_view password) {
        EXPECT_TRUE(c.connectTo(sim.tradePort()));
        const auto a = c.request("5100", LoginRequestBody(client, password));
        EXPECT_TRUE(a && a->header.ReturnCode() == '0') << client;
        return JoinBody({"0", "", client, password});
    }
    ReaderEvent ask(TestTradeClient& c, std::string_view function, const std::string& body) {
        const auto a = c.request(function, body);
        if (!a) ADD_FAILURE() << "no answer to " << function;
        return a.value_or(ReaderEvent{});
    }

    RunningSim sim;
};

TEST_F(StartUpAnswers, EveryExampleClientGetsItsFirstTickAnswered) {
    struct Client {
        const char* number;
        const char* password;
    };
    for (const Client& cl :
         {Client{"80001", "111111"}, Client{"80002", "222222"}, Client{"80003", "333333"}}) {
        TestTradeClient c(sim.protocol(), ReaderPolicy::Dispatcher());
        const std::string common = login(c, cl.number, cl.password);

        // The day bill of the last trade date: its first page, more to follow.
        const ReaderEvent bill = ask(c, "5306", common + JoinBody({"0", "0", "0", kLastTradeDate}));
        ASSERT_EQ(bill.header.ReturnCode(), '0') << cl.number << GbkToUtf8(bill.header.ErrorText());
        EXPECT_EQ(GetField(bill.text, 1), "1") << cl.number;
        EXPECT_EQ(GetField(bill.text, 2), kLastTradeDate) << cl.number;  // 8 characters: a day bill
        EXPECT_NE(GetField(bill.text, 4), "") << cl.number;

        // No agent, associated client, group or member lines.
        const ReaderEvent agent = ask(c, "5420", common);
        EXPECT_EQ(agent.header.ReturnCode(), '0') << cl.number;
        EXPECT_EQ(agent.text, "") << cl.number;

        // No web-bill data: the empty answer.
        const ReaderEvent web = ask(c, "5507", common + "||||||");
        EXPECT_EQ(web.header.ReturnCode(), '0') << cl.number;
        EXPECT_EQ(web.text, "") << cl.number;
    }
}

TEST_F(StartUpAnswers, BillsOfThePageAnswerAsAskedAndCheckTheClient) {
    TestTradeClient c(sim.protocol(), ReaderPolicy::Dispatcher());
    const std::string common = login(c, "80001", "111111");

    // A month bill keeps its six-character month, which the client reads as a month bill.
    const ReaderEvent month =
        ask(c, "5306", common + JoinBody({"1", "0", "1", "200704", "80001", "111111"}));
    ASSERT_EQ(month.header.ReturnCode(), '0');
    EXPECT_EQ(GetField(month.text, 1), "1");
    EXPECT_EQ(GetField(month.text, 2), "200704");
    EXPECT_EQ(GetField(month.text, 3), "1");

    // The bill of another client named by the query fields, with that client's password.
    const ReaderEvent other =
        ask(c, "5306", common + JoinBody({"0", "0", "0", "20070514", "80002", "222222"}));
    ASSERT_EQ(other.header.ReturnCode(), '0');
    EXPECT_EQ(GetField(other.text, 0), "80002");
    EXPECT_EQ(GetField(other.text, 2), "20070514");

    const ReaderEvent wrong =
        ask(c, "5306", common + JoinBody({"0", "0", "0", "20070514", "80002", "111111"}));
    EXPECT_NE(wrong.header.ReturnCode(), '0');
    EXPECT_EQ(wrong.header.ErrorText(), G("[251002]客户不存在或密码错误"));

    // Without a login nothing is answered.
    TestTradeClient stranger(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(stranger.connectTo(sim.tradePort()));
    for (const char* function : {"5306", "5420", "5507"}) {
        const ReaderEvent a = ask(stranger, function, common + JoinBody({"0", "0", "0", "20070515"}));
        EXPECT_NE(a.header.ReturnCode(), '0') << function;
        EXPECT_EQ(a.header.ErrorText(), G("[251002]请先登录")) << function;
    }
}

}  // namespace
