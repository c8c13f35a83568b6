// brokerage-sim's bank side through its trade server, with the bodies the transfer page sends:
// the transfer password, the accounts of examples/brokerage-sim.ini, transfers both ways that move
// the bank balance, the futures funds and the fund flow, the bank's balance, the transfer list a
// page at a time, the limits, the refusals that leave every balance as it was, and the journal's
// lines with the passwords masked.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "bank_handlers.h"
#include "brokerage_sim.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "order_book.h"
#include "support/sim_fixture.h"
#include "support/qt_app.h"
#include "support/trade_client.h"

namespace {

// Drives a running sim over a trade connection and checks each answer against the state read
// straight from the bank and the order book behind it. The fixture tests log in once in SetUp,
// then send bodies built on kCommon through ask() and transfer(). The last test starts its own sim
// twice over one folder to see what the state file brings back. Money is held in ten-thousandths,
// so 189999'5000 is 189999.50, while answers carry two decimals. The fixed clock lets the expected
// dates be constants.
constexpr std::time_t kNow = 1179297000;  // 2007-05-16, local time

// Each test gets its own folder, sim and logged-in client, so no transfer carries over into the
// next test. Members are built in the order they stand and destroyed in reverse: the client goes
// before the sim it talks to, and the sim before the folder that holds its files.
class BankTransfersSim : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp, and googletest then skips the test body. The clock and the
    // journal are in place before the first request, so the login too falls under the later search
    // for passwords in the journal.
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        sim.office().setClock([] { return kNow; });
        std::string error;
        ASSERT_TRUE(sim.sim().openJournal(folder.file("journal.txt"), error)) << error;
        ASSERT_TRUE(c.connectTo(sim.tradePort()));
        const auto a = c.request("5100", LoginRequestBody("80001", "111111"));
        ASSERT_TRUE(a && a->header.ReturnCode() == '0');
    }
    // ADD_FAILURE records the failure without leaving the function, which an ASSERT cannot do in
    // one that returns a value. A missing answer becomes an empty ReaderEvent and the test runs
    // on.
    ReaderEvent ask(std::string_view function, const std::string& body) {
        const auto a = c.request(function, body);
        if (!a) ADD_FAILURE() << "no answer to " << function;
        return a.value_or(ReaderEvent{});
    }
    // 5402 of the page: passwords, kind, amount, bank, account, personal id, certificate flag.
    ReaderEvent transfer(std::string_view fund, std::string_view bankPassword,
                         std::string_view kind, std::string_view amount,
                         std::string_view bank = "01",
                         std::string_view account = "6222021001000012345") {
        // Which password counts depends on the kind: money in ("01") and the balance query ("04")
        // go by the bank password, money out ("02") by the fund password, and the tests leave the
        // other one empty. kCommon already ends with a separator, so the fields are simply
        // appended.
        return ask("5402", kCommon + JoinBody({fund, bankPassword, kind, amount, bank, account,
                                             "110101197001011234", "False"}));
    }
    static std::string ok(const ReaderEvent& a) {
        EXPECT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
        return a.text;
    }
    // The account found is dereferenced at once, so `bank` has to be one that client 80001 holds,
    // here "01" or "03".
    Money4 bankBalance(const char* bank = "01") {
        return sim.sim().bank().account(80001, bank)->balance;
    }
    Money4 funds() { return sim.sim().orders().account(80001).balance; }

    const std::string kCommon = JoinBody({"0", "", "80001", "111111"});
    ProgramFolder folder;
    RunningSim sim{folder};
    TestTradeClient c{sim.protocol(), ReaderPolicy::Dispatcher()};
};

// The steps build on each other: the list, the limits and the journal checked at the end count
// exactly the transfers made before. Bank "01" starts at 200000.00; 10000.50 in leaves it
// 189999.50, and 4000 back out makes it 193999.50, while the funds end 6000.50 higher.
TEST_F(BankTransfersSim, TransfersMoveTheBankBalanceTheFundsAndTheFundFlow) {
    // The fund password is 222222. The second request sends the login password in its place, which
    // must not pass for it.
    EXPECT_EQ(ask("5102", kCommon + "222222").header.ReturnCode(), '0');
    EXPECT_EQ(ask("5102", kCommon + "111111").header.ErrorText(), G("[252001]资金密码错误"));

    const std::vector<std::string> accounts = SplitRecords(ok(ask("5401", kCommon)));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0], JoinBody({"01", "6222021001000012345", "110101197001011234",
                                   G("中国工商银行"), "1", "0", "0", "235959", "0", "235959", "0",
                                   "0", ""}));
    EXPECT_EQ(GetField(accounts[1], 4), "0");  // no bank password for "01" at this bank

    const Money4 startFunds = funds();
    const std::string in = ok(transfer("", "123456", "01", "10000.5"));
    EXPECT_EQ(bankBalance(), 189999'5000);
    EXPECT_EQ(funds(), startFunds + 10000'5000);
    const std::string out = ok(transfer("222222", "", "02", "4000"));
    EXPECT_EQ(bankBalance(), 193999'5000);
    EXPECT_EQ(funds(), startFunds + 6000'5000);
    const auto flows = sim.sim().orders().flowsOf(80001);
    // The flows run oldest first and may hold entries from before this test, so the two transfers
    // are addressed from the end. Money out is a negative amount, and `after` is the balance once
    // that entry is applied.
    ASSERT_GE(flows.size(), 2u);
    EXPECT_EQ(flows[flows.size() - 2]->amount, 10000'5000);
    EXPECT_EQ(flows.back()->amount, -4000'0000);
    EXPECT_EQ(flows.back()->after, funds());
    // The balance query travels as a transfer of amount 0. It moves nothing, yet it gets a number
    // and becomes the third entry of the list below.
    const std::string balance = ok(transfer("", "123456", "04", "0"));
    EXPECT_EQ(funds(), startFunds + 6000'5000);

    // Newest first; the balance query's summary names the balance, and every transfer is done.
    const std::string query = kCommon + JoinBody({"222222", "01", "20070516", "20070516"});
    // 999999999 lies above every number given so far, so the list starts at the newest entry.
    const std::vector<std::string> listed =
        SplitRecords(ok(ask("5403", query + JoinBody({"999999999", "2"}))));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(GetField(listed[0], 1), GetField(balance, 0));
    EXPECT_EQ(GetField(listed[0], 9), G("银行余额：193999.50"));
    EXPECT_EQ(GetField(listed[1], 1), GetField(out, 0));
    EXPECT_EQ(GetField(listed[2], 1), GetField(in, 0));
    EXPECT_EQ(JoinBody({GetField(listed[2], 0), GetField(listed[2], 3), GetField(listed[2], 4),
                      GetField(listed[2], 5), GetField(listed[2], 7), GetField(listed[2], 10)}),
              JoinBody({"80001", "01", "10000.50", "01", "20070516", "3"}));
    // The next page starts below the position given.
    const std::vector<std::string> below =
        SplitRecords(ok(ask("5403", query + JoinBody({GetField(out, 0), "2"}))));
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(GetField(below[0], 1), GetField(in, 0));
    // A range that begins one day later leaves out all three entries.
    EXPECT_TRUE(SplitRecords(ok(ask("5403", kCommon + JoinBody({"222222", "01", "20070517", "20070517",
                                                         "999999999", "2"}))))
                    .empty());

    // The limits of the bank named by the bank box, or of the first bank: personal id, single
    // limit, transfers out today, money out today, money moved today.
    EXPECT_EQ(ok(ask("5404", kCommon + G("03 中国农业银行"))),
              JoinBody({"110101197001011234", "0.00", "1", "4000.00", "14000.50"}) + "\r\n");
    // Bank "03" above shows a single limit of 0.00, yet its totals count the transfers made with
    // bank "01": 10000.50 in plus 4000.00 out is 14000.50 moved. The totals are thus the client's,
    // and the single limit is the bank's.
    EXPECT_EQ(GetField(ok(ask("5404", kCommon + "222222")), 1), "50000.00");

    const std::string journal = folder.read("journal.txt");
    // The fund password was sent empty and stays empty between its separators, while the two that
    // were sent become ******. The amount is journalled as it was sent, 10000.5, not in the
    // two-decimal form of the answers.
    EXPECT_NE(journal.find("trade\t80001\t5402\t0||80001|******||******|01|10000.5|01|"),
              std::string::npos);
    // The account and id numbers used here contain none of these strings, so they cannot cause a
    // false hit.
    for (const char* secret : {"111111", "222222", "123456"})
        EXPECT_EQ(journal.find(secret), std::string::npos) << secret;
}

TEST_F(BankTransfersSim, ARefusedTransferMovesNothing) {
    struct Case {
        const char* what;
        const char* fund;
        const char* bankPassword;
        const char* kind;
        const char* amount;
        const char* bank;
        const char* account;
        const char* refusal;
    };
    const char* icbc = "6222021001000012345";
    const char* abc = "6228480010000012345";
    // Each row has one thing wrong, so its refusal points at one check. 50000.01 is a cent over
    // the limit of bank "01" but well within its 200000.00; 80000.01 is a cent more than bank "03"
    // holds. The futures case uses bank "03" because its limit of 0.00 stops nothing, whereas at
    // bank "01" the sum would break the single limit as well. 1.001 would fit in a Money4, but a
    // cent is the smallest amount accepted.
    const Case cases[] = {
        {"bank password", "", "654321", "01", "100", "01", icbc, "[252003]银行密码错误"},
        {"no bank password", "", "", "01", "100", "01", icbc, "[252003]银行密码错误"},
        {"fund password", "111111", "", "02", "100", "01", icbc, "[252001]资金密码错误"},
        {"balance query", "", "", "04", "0", "01", icbc, "[252003]银行密码错误"},
        {"single limit", "", "123456", "01", "50000.01", "01", icbc, "[252007]超过单次可转金额"},
        {"bank short", "", "", "01", "80000.01", "03", abc, "[252005]银行余额不足"},
        {"futures short", "222222", "", "02", "100000000", "03", abc,
         "[252006]期货可取资金不足"},
        {"zero", "", "123456", "01", "0", "01", icbc, "[252004]转帐金额非法"},
        {"fraction of a cent", "", "123456", "01", "1.001", "01", icbc, "[252004]转帐金额非法"},
        {"unknown bank", "", "", "01", "100", "09", icbc, "[252002]没有开通该银行的转帐"},
        {"other account", "", "123456", "01", "100", "01", abc, "[252002]没有开通该银行的转帐"},
        {"unknown kind", "222222", "123456", "03", "100", "01", icbc, "[252008]转帐类型非法"},
    };
    // The balances are taken once and compared after the whole loop, so a mismatch tells that some
    // row moved money but not which one.
    const Money4 startFunds = funds();
    const Money4 icbcBalance = bankBalance("01"), abcBalance = bankBalance("03");
    for (const Case& k : cases) {
        const ReaderEvent a = transfer(k.fund, k.bankPassword, k.kind, k.amount, k.bank, k.account);
        EXPECT_EQ(a.header.ReturnCode(), '1') << k.what;
        EXPECT_EQ(GbkToUtf8(a.header.ErrorText()), k.refusal) << k.what;
    }
    EXPECT_EQ(funds(), startFunds);
    EXPECT_EQ(bankBalance("01"), icbcBalance);
    EXPECT_EQ(bankBalance("03"), abcBalance);
    // A refused request leaves no entry in the list either, not even the balance query.
    EXPECT_TRUE(sim.sim().bank().transfers().empty());
    // The account without a bank password takes a transfer from the bank without one.
    EXPECT_EQ(transfer("", "", "01", "100", "03", abc).header.ReturnCode(), '0');
    EXPECT_EQ(bankBalance("03"), abcBalance - 100'0000);
}

}  // namespace

namespace {

// A sim on `folder` at kNow with its state in `path`; null when it does not start.
std::unique_ptr<BrokerageSim> StartWithState(const ProgramFolder& folder, const std::string& path) {
    TestApp();
    std::string error;
    std::unique_ptr<BrokerageSim> sim = BrokerageSim::Load(folder.path(), error, kSimContractDate);
    if (!sim) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    // Set before the state is opened, so that whatever openState dates or compares by the clock
    // sees 2007-05-16 and not the machine's day.
    sim->backOffice().setClock([] { return kNow; });
    // If openState fails, listen is not tried, and `error` holds the message of the step that
    // failed.
    if (!sim->openState(path, error) || !sim->listen(SimPorts{}, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    // With the timer stopped, no timed price step comes between the requests and the balances
    // compared later.
    sim->priceTimer().stop();
    return sim;
}

TEST(BankTransfersState, TheBalancesAndTheTransfersOutliveARestart) {
    ProgramFolder folder;
    const std::string path = folder.file("state.txt");
    const std::string common = JoinBody({"0", "", "80001", "111111"});
    // Every call makes its own connection and login, since the sim it is given differs before and
    // after the restart. It returns the number of the transfer, or an empty string when no answer
    // came.
    const auto transferIn = [&](BrokerageSim& sim, const char* amount) {
        TestTradeClient c(sim.protocol(), ReaderPolicy::Dispatcher());
        EXPECT_TRUE(c.connectTo(sim.trade().port()));
        EXPECT_TRUE(c.request("5100", LoginRequestBody("80001", "111111")));
        const auto a = c.request("5402", common + JoinBody({"", "123456", "01", amount, "01",
                                                          "6222021001000012345",
                                                          "110101197001011234", "False"}));
        EXPECT_TRUE(a && a->header.ReturnCode() == '0');
        return a ? GetField(a->text, 0) : std::string();
    };
    Money4 funds = 0;
    {
        // This sim lives only in the inner block, so it is gone before the second one opens the
        // same files; `funds` stands outside to carry the figure across.
        std::unique_ptr<BrokerageSim> sim = StartWithState(folder, path);
        ASSERT_TRUE(sim);
        EXPECT_EQ(transferIn(*sim, "1000"), "1");
        funds = sim->orders().account(80001).balance;
        // Answered, the transfer is on disk already.
        const std::string log = folder.read("state.txt.log");
        EXPECT_NE(log.find("transfer\t1\t80001\t20070516\t"), std::string::npos) << log;
        // 1990000000 ten-thousandths are 199000.0000: the opening 200000 less the 1000 just moved.
        EXPECT_NE(log.find("bank\t80001\t01\t1990000000\n"), std::string::npos) << log;
    }
    std::unique_ptr<BrokerageSim> sim = StartWithState(folder, path);
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->bank().account(80001, "01")->balance, 199000'0000);
    EXPECT_EQ(sim->bank().account(80001, "03")->balance, 80000'0000);
    EXPECT_EQ(sim->orders().account(80001).balance, funds);
    ASSERT_EQ(sim->bank().transfers().size(), 1u);
    EXPECT_EQ(sim->bank().transfers()[0].amount, 1000'0000);
    // The numbers go on after those kept.
    EXPECT_EQ(transferIn(*sim, "500"), "2");
    // 500 comes off the restored 199000.00, so new transfers work on the kept balance and not on
    // the ini file's opening one.
    EXPECT_EQ(sim->bank().account(80001, "01")->balance, 198500'0000);
}

}  // namespace
