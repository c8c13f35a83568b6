// brokerage-sim keeps reserved withdrawals as the servers do: the client's banks (5504), a
// registration (5501) that a query (5502) lists unconfirmed and the brokerage then confirms, a
// draw (5503) with the fund password that takes the money from the funds as a fund-flow movement,
// and a cancellation (5505). With a state file the reservations come back after a restart, also
// on a later trading day. The bodies are written out here field by field, not by the client's
// writers.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brokerage_sim.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "support/program_folder.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

// Takes reservations through their states with requests on a logged-in connection, and looks into
// the order book directly to see the money move. The dates in the bodies are fixed, so the
// simulator's clock starts at kNow in each test. Listing changes state: a reservation is shown
// unconfirmed the first time and counts as confirmed afterwards, so a list() call has to come
// before a draw that should succeed. Field 12 of a listed row tells the state: 0 unconfirmed, 1
// confirmed, 2 drawn, 3 cancelled.
constexpr std::time_t kNow = 1179297000;  // 2007-05-16, local time
// Added to kNow it gives the same hour on 2007-05-17, one day past the valid date of a reservation
// that ends on the 16th.
constexpr std::time_t kDay = 24 * 3600;

// Client 80001 logged in, asking about its reservations.
class Client {
public:
    Client(const ProtocolSettings& settings, uint16_t port) : conn_(settings, ReaderPolicy::Dispatcher()) {
        EXPECT_TRUE(conn_.connectTo(port));
        EXPECT_EQ(ask("5100", LoginRequestBody("80001", "111111")).header.ReturnCode(), '0');
    }
    // Without an answer the test is marked failed and gets an empty event, so the checks that
    // follow can still run.
    ReaderEvent ask(std::string_view function, const std::string& body) {
        const auto a = conn_.request(function, body);
        if (!a) ADD_FAILURE() << "no answer to " << function;
        return a.value_or(ReaderEvent{});
    }
    static std::string head() { return JoinBody({"0", "", "80001", "111111"}); }

    // The date is the day the money is wanted; valid is the last day on which it may be drawn. The
    // default lies so far ahead that a reservation does not expire unless a test asks for it.
    ReaderEvent reserve(std::string_view bank, std::string_view kind, std::string_view date,
                        std::string_view amount, std::string_view valid = "29991231") {
        return ask("5501", head() + JoinBody({"", "0", bank, kind, date, amount, valid, G("备注"), "0"}));
    }
    // The range applies to the day of registration, not to the day the money is wanted:
    // reservations made on the 16th for the 17th and 18th are found under 20070516.
    std::vector<std::string> list(std::string_view from, std::string_view to) {
        const ReaderEvent a = ask("5502", head() + JoinBody({"0", "", from, to, "", "", ""}));
        EXPECT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
        return SplitRecords(a.text);
    }
    // Callers give a positive amount and the body carries it negated, "5000.29" as "-5000.29". The
    // fund password "222222" differs from the login password in head(). The summary text names the
    // account at bank 01 whichever bank is passed.
    ReaderEvent draw(std::string_view serial, std::string_view amount,
                     std::string_view fundPassword = "222222", std::string_view bank = "01") {
        return ask("5503", head() + JoinBody({fundPassword, "0", bank, std::string("-") += amount,
                                            G("周边预约取款：中国工商银行,6222021001000012345"),
                                            "20070516", serial, "0", "", "", "2", "0"}));
    }
    // A reservation is found by its registration date and serial. The amount "5000" is fixed, and
    // a reservation of 100 is cancelled with it too.
    ReaderEvent cancel(std::string_view date, std::string_view serial) {
        return ask("5505", head() + JoinBody({"0", date, serial, "5000"}));
    }

private:
    TestTradeClient conn_;
};

// Error texts arrive in GBK; converted to UTF-8 they can be searched for the literals of this file
// and printed in failure messages.
std::string Error(const ReaderEvent& a) {
    return GbkToUtf8(a.header.ErrorText());
}

TEST(ReservedWithdrawalsSim, RegisteredListedConfirmedDrawnAndCancelled) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    sim.office().setClock([] { return kNow; });
    Client c(sim.protocol(), sim.tradePort());

    const std::vector<std::string> banks = SplitRecords(c.ask("5504", Client::head() + JoinBody({"", "0"})).text);
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[0], "01|" + G("中国工商银行") + "|6222021001000012345|");

    const ReaderEvent first = c.reserve("01", "0", "20070518", "5000.29");
    ASSERT_EQ(first.header.ReturnCode(), '0') << Error(first);
    const std::string serial = GetField(first.text, 0);
    const ReaderEvent second = c.reserve("03", "0", "20070517", "100");
    ASSERT_EQ(second.header.ReturnCode(), '0') << Error(second);
    const std::string other = GetField(second.text, 0);

    // Nothing has been listed yet, so the reservation is still unconfirmed and even a small draw
    // is refused.
    EXPECT_EQ(c.draw(serial, "10").header.ReturnCode(), '1') << "drawn before its confirmation";
    // Listed as registered first; the brokerage confirms what it has listed.
    std::vector<std::string> rows = c.list("20070516", "20070516");
    ASSERT_EQ(rows.size(), 2u);
    // r refers into rows, so it must not be read once rows is assigned again below.
    const std::string& r = rows[0];
    EXPECT_EQ(GetField(r, 0), serial);
    EXPECT_EQ(GetField(r, 3), "20070516");
    EXPECT_EQ(GetField(r, 5), "0");
    EXPECT_EQ(GetField(r, 6), G("手工转帐"));
    EXPECT_EQ(GetField(r, 7), "01");
    EXPECT_EQ(GetField(r, 8), "20070518");
    // Field 9 is empty while the reservation is open; after the draw it holds the day of the draw.
    EXPECT_EQ(GetField(r, 9), "");
    EXPECT_EQ(GetField(r, 10), "29991231");
    EXPECT_EQ(GetField(r, 11), "5000.29");
    EXPECT_EQ(GetField(r, 12), "0");
    EXPECT_EQ(GetField(r, 13), G("未确认"));
    EXPECT_EQ(GetField(r, 14), G("备注"));
    // The first answer still showed "0", so confirmation takes effect only after the rows have
    // been written; this second call shows it.
    rows = c.list("20070516", "20070516");
    EXPECT_EQ(GetField(rows[0], 12), "1");
    EXPECT_EQ(GetField(rows[0], 13), G("已确认"));
    // Another day's range lists nothing.
    EXPECT_TRUE(c.list("20070517", "20070520").empty());

    OrderBook& book = sim.sim().orders();
    const int64_t before = book.account(80001).balance;
    const ReaderEvent drawn = c.draw(serial, "5000.29");
    ASSERT_EQ(drawn.header.ReturnCode(), '0') << Error(drawn);
    // Money is kept as whole ten-thousandths, so 5000.29 is exactly 50002900 and can be compared
    // without rounding.
    EXPECT_EQ(book.account(80001).balance, before - 50002900);
    const std::vector<const SimFlow*> flows = book.flowsOf(80001);
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows[0]->amount, -50002900);
    EXPECT_EQ(flows[0]->flagName, G("预约取款"));
    EXPECT_EQ(flows[0]->summary, G("周边预约取款：中国工商银行,6222021001000012345"));
    // Drawn once only, and no longer cancelled.
    EXPECT_EQ(c.draw(serial, "1").header.ReturnCode(), '1');
    EXPECT_EQ(c.cancel("20070516", serial).header.ReturnCode(), '1');

    // The second reservation was confirmed by the same listings, so this also shows that a
    // confirmed one can still be cancelled.
    const ReaderEvent cancelled = c.cancel("20070516", other);
    ASSERT_EQ(cancelled.header.ReturnCode(), '0') << Error(cancelled);
    rows = c.list("20070516", "20070516");
    // Drawn and cancelled reservations stay in the list, in their old order.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(GetField(rows[0], 12), "2");
    EXPECT_EQ(GetField(rows[0], 9), "20070516");
    EXPECT_EQ(GetField(rows[1], 12), "3");
    EXPECT_EQ(GetField(rows[1], 13), G("取消"));
    EXPECT_EQ(c.draw(other, "100").header.ReturnCode(), '1');
    // The refused draws left no movement behind: the one successful draw is still the only flow.
    EXPECT_EQ(book.flowsOf(80001).size(), 1u);
}

TEST(ReservedWithdrawalsSim, RefusesWhatCannotBeReservedOrDrawn) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    sim.office().setClock([] { return kNow; });
    Client c(sim.protocol(), sim.tradePort());

    struct Reserve {
        const char* name;
        const char* bank;
        const char* kind;
        const char* date;
        const char* amount;
        const char* refusal;
    };
    // The type is spelled out because nested braces alone give the loop nothing to deduce it from.
    // Each row names the refusal it must meet, so being turned down for another reason fails as
    // well.
    for (const Reserve& x : std::initializer_list<Reserve>{
             {"a bank the client has no account at", "09", "0", "20070518", "10", "银行帐号不存在"},
             {"no bank", "0", "3", "20070518", "10", "银行帐号不存在"},
             {"another kind", "01", "1", "20070518", "10", "出金类型非法"},
             {"a day gone", "01", "0", "20070515", "10", "预约日期非法"},
             {"no date", "01", "0", "2007051", "10", "预约日期非法"},
             {"nothing", "01", "0", "20070518", "0", "预约金额非法"},
             {"a part of a cent", "01", "0", "20070518", "0.001", "预约金额非法"},
             {"negative", "01", "0", "20070518", "-5", "预约金额非法"},
         }) {
        SCOPED_TRACE(x.name);
        const ReaderEvent a = c.reserve(x.bank, x.kind, x.date, x.amount);
        EXPECT_EQ(a.header.ReturnCode(), '1');
        EXPECT_NE(Error(a).find(x.refusal), std::string::npos) << Error(a);
    }
    // A refused registration must leave no record behind.
    EXPECT_TRUE(c.list("20070516", "20070516").empty());

    const std::string serial = GetField(c.reserve("01", "0", "20070518", "5000").text, 0);
    // Wanted today and valid until today, which is accepted: only a day before the current one
    // counts as gone.
    const std::string expired =
        GetField(c.reserve("01", "0", "20070516", "10", "20070516").text, 0);
    c.list("20070516", "20070516");  // both confirmed from now on
    // On the 17th the second reservation is past its valid date, while the first is still open, so
    // both can be used in the table below.
    sim.office().setClock([] { return kNow + kDay; });

    struct Draw {
        const char* name;
        // A std::string, unlike the other members, because the serials come from the simulator's
        // answers at run time.
        std::string serial;
        const char* amount;
        const char* password;
        const char* bank;
        const char* refusal;
    };
    // Apart from the last two rows, which change the serial, each row spoils one value of a draw
    // that would otherwise pass. 5000.01 is one cent over the reserved 5000.
    for (const Draw& x : std::initializer_list<Draw>{
             {"the trading password", serial, "10", "111111", "01", "资金密码错误"},
             {"more than reserved", serial, "5000.01", "222222", "01", "取款金额大于预约金额"},
             {"nothing", serial, "0", "222222", "01", "取款金额非法"},
             {"another bank", serial, "10", "222222", "03", "银行与预约不符"},
             {"no such reservation", "999", "10", "222222", "01", "预约记录不存在"},
             {"past its valid date", expired, "10", "222222", "01", "预约记录已过期"},
         }) {
        SCOPED_TRACE(x.name);
        const ReaderEvent a = c.draw(x.serial, x.amount, x.password, x.bank);
        EXPECT_EQ(a.header.ReturnCode(), '1');
        EXPECT_NE(Error(a).find(x.refusal), std::string::npos) << Error(a);
    }
    // More than the funds available.
    sim.sim().orders().addFlow(80001, "2", G("出金"), -sim.sim().orders().account(80001).available() + 1000 * kPriceUnit, "");
    // The movement above leaves exactly 1000.00 available. Both draws are below the 5000 reserved,
    // so only the funds decide: 1000.01 is refused and 1000 goes through. The latter also shows
    // that part of a reservation can be drawn and that earlier refusals did not use it up.
    const ReaderEvent poor = c.draw(serial, "1000.01");
    EXPECT_NE(Error(poor).find("可用资金不足"), std::string::npos) << Error(poor);
    EXPECT_EQ(c.draw(serial, "1000").header.ReturnCode(), '0');
}

TEST(ReservedWithdrawalsSim, ReservationsComeBackAfterARestartOnALaterDay) {
    ProgramFolder folder;
    std::string serial, drawn;
    {
        // The inner block ends the first simulator before the second starts on the same folder.
        // The client is declared later, so it is closed first.
        std::unique_ptr<BrokerageSim> sim = StartWithState(folder, kNow);
        ASSERT_TRUE(sim);
        Client c(sim->protocol(), sim->trade().port());
        serial = GetField(c.reserve("01", "0", "20070518", "5000.29").text, 0);
        drawn = GetField(c.reserve("03", "0", "20070517", "20").text, 0);
        c.list("20070516", "20070516");
        ASSERT_EQ(c.draw(drawn, "20", "222222", "03").header.ReturnCode(), '0');
    }
    std::unique_ptr<BrokerageSim> sim = StartWithState(folder, kNow + kDay);
    ASSERT_TRUE(sim);
    Client c(sim->protocol(), sim->trade().port());
    // The range reaches into the new day, yet the two rows are those registered on the 16th.
    const std::vector<std::string> rows = c.list("20070516", "20070517");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(GetField(rows[0], 0), serial);
    EXPECT_EQ(GetField(rows[0], 11), "5000.29");
    // Already "1" in the first listing after the restart, so the confirmation itself was stored.
    EXPECT_EQ(GetField(rows[0], 12), "1");
    EXPECT_EQ(GetField(rows[0], 14), G("备注"));
    EXPECT_EQ(GetField(rows[1], 12), "2");
    // Drawn on the new day; a new reservation gets the next number.
    EXPECT_EQ(c.draw(serial, "5000.29").header.ReturnCode(), '0');
    // drawn was the last serial given out before the restart, so its number plus one shows that
    // counting goes on and no serial is used twice.
    EXPECT_EQ(GetField(c.reserve("01", "0", "20070520", "1").text, 0),
              std::to_string(std::stoll(drawn) + 1));
}

}  // namespace
