// brokerage-sim's back-office queries through its trade server: funds 5300, fills 5302,
// holdings 5303 and fund flow 5304, with the bodies the query pages send. Orders are placed in
// the book and filled by setting the price.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "order_book.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

// Works on one simulator from two sides: a test changes the order book, price or clock directly in
// its own process, then reads the result through a logged-in trade connection, so bookkeeping and
// answer format are checked together. QueriesE2E owns the simulator and sets its clock before a
// test adds orders or holdings. Asker logs in as it is built and starts its query bodies with the
// same four fields. The answer text is cut into records by SplitRecords, and GetField reads a
// field counted from 0. Paging tests feed a field of the last record back as the next position.
constexpr std::time_t kNow = 1179297000;  // 2007-05-16 (a Wednesday), local time
// Has to name the same day as kNow, because fills() uses it for both ends of its default date
// range. kNow is 06:30 UTC, so the local date is 16 May in zones from UTC-6 to UTC+14.
constexpr const char* kToday = "20070516";

class Asker {
public:
    Asker(RunningSim& sim, std::string client, std::string password)
        : client_(std::move(client)),
          password_(std::move(password)),
          conn_(sim.protocol(), ReaderPolicy::Dispatcher()) {
        // EXPECT is used because a constructor cannot contain ASSERT, which returns from the
        // function. The login reads client_ and password_, not the parameters, which have been
        // moved from by now.
        EXPECT_TRUE(conn_.connectTo(sim.tradePort()));
        EXPECT_EQ(ask("5100", LoginRequestBody(client_, password_)).header.ReturnCode(), '0');
    }
    // When no answer comes, the failure is recorded and an empty event returned, so the caller can
    // go on reading fields without testing for it.
    ReaderEvent ask(std::string_view function, const std::string& body) {
        const auto a = conn_.request(function, body);
        if (!a) {
            ADD_FAILURE() << "no answer to " << function;
            return {};
        }
        return *a;
    }
    // The query's own fields are appended straight to this string, so it relies on JoinBody ending
    // its last field with a separator too.
    std::string head() const { return JoinBody({"0", "", client_, password_}); }
    // Position "99999999" asks for the first page; for the next one, pass field 16 of the last
    // record received. Mode "0" lists single fills, and "3" sums them by contract and side.
    std::string fills(std::string_view mode = "0", std::string_view position = "99999999",
                      std::string_view from = kToday, std::string_view to = kToday,
                      std::string_view code = "") {
        return text(ask(
            "5302", head() + JoinBody({code, from, to, position, "2", client_, mode, password_})));
    }
    // The two optional fields are told apart by place alone. holdings("4") appends just the
    // position, while holdings("", true) must append an empty position first, so that the "1"
    // asking for combined records lands in the second place.
    std::string holdings(std::string_view position = "", bool combined = false) {
        std::string body = head() + JoinBody({"", "", "", "", "", "1", client_, password_});
        if (!position.empty() || combined) body += JoinBody({position});
        if (combined) body += JoinBody({"1"});
        return text(ask("5303", body));
    }
    std::string funds() { return text(ask("5300", head() + JoinBody({client_, password_}))); }
    // Positions run upward here, from "0", unlike those of fills(), which run downward.
    std::string flows(std::string_view from, std::string_view to, std::string_view position = "0") {
        return text(ask("5304", head() + JoinBody({from, to, position, "1", "", ""})));
    }

private:
    // Checks the return code before handing out the text, so an empty result means a query that
    // succeeded and found nothing. A test that expects a refusal has to call ask() itself.
    static std::string text(const ReaderEvent& a) {
        EXPECT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
        return a.text;
    }
    std::string client_, password_;
    TestTradeClient conn_;
};

class QueriesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        // Set before a test places an order, so that today's fills carry the date kToday, which
        // the default range of fills() asks for.
        sim.office().setClock([] { return kNow; });
    }
    OrderBook& book() { return sim.sim().orders(); }

    // Places an order and moves the price onto it until it has filled.
    void fill(int client, const char* code, char oc, char bs, Price4 price, int64_t hands) {
        OrderBook::Ticket t;
        t.contract = sim.office().contract(code);
        t.openClose = oc;
        t.buySell = bs;
        t.price = price;
        t.hands = hands;
        OrderBook::Refusal why;
        // The book's own order is returned, so the loop below sees its state change without
        // looking it up again. The client number must be one the office knows, since its pointer
        // is dereferenced at once.
        const SimOrder* o = book().place(*sim.office().client(client), t, why);
        ASSERT_NE(o, nullptr) << GbkToUtf8(why.text);
        // One price change is not taken to fill the whole order, so the same price is set again
        // until the state changes. The limit of 100 turns an order that does not fill into a
        // failed check instead of an endless loop.
        for (int i = 0; i < 100 && o->state != OrderState::Filled; ++i)
            sim.office().setLastPrice(code, price);
        ASSERT_EQ(o->state, OrderState::Filled);
    }

    RunningSim sim;
};

// The order of the three fills matters: sugar comes last, so it must be listed first, and the
// copper fill at 68600 must come before the one at 68500.
TEST_F(QueriesE2E, FillsAreListedNewestFirstAndSummedByMode) {
    fill(80001, "cu0705", '1', '1', 68500 * kPriceUnit, 2);
    fill(80001, "cu0705", '1', '1', 68600 * kPriceUnit, 3);
    fill(80001, "SR705", '1', '2', 3810 * kPriceUnit, 1);
    Asker a(sim, "80001", "111111");

    const auto detail = SplitRecords(a.fills());
    ASSERT_EQ(detail.size(), 3u);
    EXPECT_EQ(GetField(detail[0], 3), "SR705");
    const std::string& cu = detail[1];
    EXPECT_EQ(GetField(cu, 0), kToday);
    EXPECT_EQ(GetField(cu, 2), "SH800001");
    EXPECT_EQ(GetField(cu, 3), "cu0705");
    EXPECT_EQ(GetField(cu, 4), "1");
    EXPECT_EQ(GetField(cu, 5), "1");
    EXPECT_EQ(GetField(cu, 6), "68600");
    EXPECT_EQ(GetField(cu, 7), "3");
    EXPECT_EQ(GetField(cu, 8), "9.00");  // three hands' fees
    EXPECT_EQ(GetField(cu, 14), "80001");
    // Field 16 is the paging key. A newer fill has the larger key, which is why pages walk down
    // from "99999999".
    EXPECT_GT(std::stoll(GetField(detail[0], 16)), std::stoll(GetField(cu, 16)));

    // The contract filter ignores case: "CU0705" finds both cu0705 fills and leaves out the sugar
    // one.
    EXPECT_EQ(SplitRecords(a.fills("0", "99999999", kToday, kToday, "CU0705")).size(), 2u);
    // By contract and side: the two copper fills in one record at their average price.
    const auto byCode = SplitRecords(a.fills("3"));
    ASSERT_EQ(byCode.size(), 2u);
    // The order of summed records is left open, so the copper one is looked up. Its price is (2 x
    // 68500 + 3 x 68600) / 5 = 68560.
    const std::string& sum = GetField(byCode[0], 3) == "cu0705" ? byCode[0] : byCode[1];
    EXPECT_EQ(GetField(sum, 7), "5");
    EXPECT_EQ(GetField(sum, 6), "68560");
    // Mode "2" keeps the two copper fills apart, so three records remain.
    EXPECT_EQ(SplitRecords(a.fills("2")).size(), 3u);
    EXPECT_TRUE(a.fills("3", "12345").empty()) << "the summed modes have one page";
}

TEST_F(QueriesE2E, FillPagesFollowThePositionAndListEveryFillOnce) {
    for (int i = 0; i < 250; ++i) fill(80001, "SR705", '1', '1', 3810 * kPriceUnit, 1);
    Asker a(sim, "80001", "111111");
    std::set<std::string> seen;
    std::string position = "99999999";
    std::vector<size_t> pages;
    // Six requests are expected; the bound of 8 ends the loop even if the server kept repeating a
    // page.
    for (int page = 0; page < 8; ++page) {
        const auto records = SplitRecords(a.fills("0", position));
        pages.push_back(records.size());
        if (records.empty()) break;
        // Field 15 identifies a fill. insert().second is false for one already seen, so
        // overlapping pages fail here, and the final count of 250 shows that none was skipped.
        for (const std::string& r : records) EXPECT_TRUE(seen.insert(GetField(r, 15)).second);
        position = GetField(records.back(), 16);
    }
    // Ordinary requests ask for 50 records a page.
    EXPECT_EQ(pages, (std::vector<size_t>{50, 50, 50, 50, 50, 0}));
    EXPECT_EQ(seen.size(), 250u);
}

// The first page's position is "99999999" on any day: a key counted from a fixed day outgrew it
// in May 2027, and the fill query then listed nothing.
TEST_F(QueriesE2E, FillPagesListEveryFillOnAnyDay) {
    for (const char* day : {"20270518", "20270519", "20311231", "20990615"}) {
        // A simulator of its own for each day keeps the fills and their keys from mixing. The
        // fixture's fill() works on sim, so the order is placed by hand below.
        RunningSim later;
        ASSERT_TRUE(later.ok());
        std::tm local{};
        local.tm_year = std::atoi(day) / 10000 - 1900;
        // "20270518" gives year 127 (counted from 1900), month 4 (counted from 0) and day 18. With
        // tm_isdst at -1, mktime finds out itself whether summer time applies.
        local.tm_mon = std::atoi(day) / 100 % 100 - 1;
        local.tm_mday = std::atoi(day) % 100;
        local.tm_hour = 10;
        local.tm_isdst = -1;
        const std::time_t at = std::mktime(&local);
        // at is copied into the clock because it is declared after later and so is destroyed
        // before it.
        later.office().setClock([at] { return at; });
        for (int i = 0; i < 60; ++i) {
            OrderBook::Ticket t;
            t.contract = later.office().contract("SR705");
            t.openClose = '1';
            t.buySell = '1';
            t.price = 3810 * kPriceUnit;
            t.hands = 1;
            OrderBook::Refusal why;
            const SimOrder* o = later.sim().orders().place(*later.office().client(80001), t, why);
            ASSERT_NE(o, nullptr) << GbkToUtf8(why.text);
            for (int n = 0; n < 100 && o->state != OrderState::Filled; ++n)
                later.office().setLastPrice("SR705", t.price);
        }
        Asker a(later, "80001", "111111");
        std::set<std::string> seen;
        std::string position = "99999999";
        std::vector<size_t> pages;
        for (int page = 0; page < 4; ++page) {
            // The range must be given, since the defaults of fills() stand for kToday.
            const auto records = SplitRecords(a.fills("0", position, day, day));
            pages.push_back(records.size());
            if (records.empty()) break;
            for (const std::string& r : records) EXPECT_TRUE(seen.insert(GetField(r, 15)).second);
            position = GetField(records.back(), 16);
        }
        EXPECT_EQ(pages, (std::vector<size_t>{50, 10, 0})) << day;
        EXPECT_EQ(seen.size(), 60u) << day;
    }
}

TEST_F(QueriesE2E, PastDaysAreMadeOnceAndKept) {
    Asker a(sim, "80001", "111111");
    // 2007-05-11 (Friday) to 05-15: three weekdays before today, two fills each.
    const std::string first = a.fills("0", "99999999", "20070511", "20070515");
    const auto records = SplitRecords(first);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(GetField(records[0], 0), "20070515");
    EXPECT_EQ(GetField(records.back(), 0), "20070511");
    // The same text again shows that the made-up fills of past days are stored, not drawn anew for
    // each query.
    EXPECT_EQ(a.fills("0", "99999999", "20070511", "20070515"), first);
    EXPECT_TRUE(a.fills("0", "99999999", "20070512", "20070513").empty()) << "a weekend";

    // Fund flow: oldest first, paged by the key of the last record.
    book().addFlow(80001, "1", G("入金"), 5000 * kPriceUnit, G("银行转入"));
    const auto flows = SplitRecords(a.flows("20070514", kToday));
    ASSERT_EQ(flows.size(), 3u);
    EXPECT_EQ(GetField(flows[0], 0), "20070514");
    EXPECT_EQ(GetField(flows[2], 0), kToday);
    EXPECT_EQ(GetField(flows[2], 3), "5000.00");
    // Fields 7 and 8 are the balance before and after the movement: 1000000 + 5000 = 1005000.
    EXPECT_EQ(GetField(flows[2], 7), "1000000.00");
    EXPECT_EQ(GetField(flows[2], 8), "1005000.00");
    EXPECT_EQ(GetField(flows[0], 5), GetField(flows[0], 9));
    // Field 9 is the key to page by. The record that has this key is not sent again, so two of the
    // three remain.
    const auto rest = SplitRecords(a.flows("20070514", kToday, GetField(flows[0], 9)));
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0], flows[1]);
}

TEST_F(QueriesE2E, HoldingsAndFundsFollowTheFillsAndThePrice) {
    // Shanghai copper: two hands held from yesterday, three opened today, one of them being
    // closed by a pending close-today order.
    book().addHolding(80001, "cu0705", '1', 2, false, 68000 * kPriceUnit);
    fill(80001, "cu0705", '1', '1', 68500 * kPriceUnit, 3);
    // A sell order at 71900 stays pending because the price is then set to 68700, below its limit.
    // It holds back one of today's hands, so 5 - 1 = 4 can be closed in all and 3 - 1 = 2 of
    // today's.
    OrderBook::Ticket t{sim.office().contract("cu0705"), '4', '2', 71900 * kPriceUnit, 1, '1'};
    OrderBook::Refusal why;
    ASSERT_NE(book().place(*sim.office().client(80001), t, why), nullptr);
    sim.office().setLastPrice("cu0705", 68700 * kPriceUnit);

    Asker a(sim, "80001", "111111");
    const auto holds = SplitRecords(a.holdings());
    ASSERT_EQ(holds.size(), 1u);
    const std::string& h = holds[0];
    EXPECT_EQ(GetField(h, 0), "3");
    EXPECT_EQ(GetField(h, 1), "SH800001");
    EXPECT_EQ(GetField(h, 2), "cu0705");
    EXPECT_EQ(GetField(h, 3), "1");
    EXPECT_EQ(GetField(h, 4), "68300");  // (2 x 68000 + 3 x 68500) / 5
    EXPECT_EQ(GetField(h, 5), "5");
    EXPECT_EQ(GetField(h, 7), "4");          // total closable
    EXPECT_EQ(GetField(h, 10), "2");         // today's closable
    EXPECT_EQ(GetField(h, 11), "10000.00");  // (68700 - 68300) x 5 hands x 5
    EXPECT_EQ(GetField(h, 13), "1");

    const std::string f = a.funds();
    ASSERT_EQ(SplitRecords(f).size(), 1u);
    const double equity = SafeStrToFloat(GetField(f, 1), 0);
    EXPECT_EQ(GetField(f, 0), "1000000.00");
    EXPECT_DOUBLE_EQ(equity, 1000000 - 9 + 10000);  // fees of three hands, the profit
    // The margin is taken from the answer, so no rate is fixed here; only the relation available =
    // equity - margin is checked.
    const double margin = SafeStrToFloat(GetField(f, 4), 0);
    EXPECT_DOUBLE_EQ(SafeStrToFloat(GetField(f, 2), 0), equity - margin);
    EXPECT_EQ(GetField(f, 5), "10000.00");
    EXPECT_EQ(GetField(f, 11), "9.00");
    EXPECT_FALSE(GetField(f, 12).empty());
    // A lower price turns the same field negative: (68100 - 68300) x 5 hands x 5 = -5000.
    sim.office().setLastPrice("cu0705", 68100 * kPriceUnit);
    EXPECT_EQ(GetField(a.funds(), 5), "-5000.00");
}

TEST_F(QueriesE2E, HoldingsPageOn2006AndCombineOnOlderServers) {
    for (const char* code : {"SR705", "CF705", "a0705", "m0705", "al0705"})
        book().addHolding(80001, code, '1', 1, false, sim.office().contract(code)->last);
    // The two sides of one contract are separate holdings, so SR705 gives two records and the
    // total is 5 + 1 = 6.
    book().addHolding(80001, "SR705", '2', 1, true, sim.office().contract("SR705")->last);
    Asker a(sim, "80001", "111111");
    EXPECT_EQ(SplitRecords(a.holdings()).size(), 6u);
    // The position is the number of the last record already received, counted from 1: after "4"
    // come records 5 and 6, and field 13 carries that number.
    const auto second = SplitRecords(a.holdings("4"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(GetField(second[1], 13), "6");

    book().addHolding(80002, "a0705", '1', 3, false, 2785 * kPriceUnit);
    book().addHolding(80002, "a0705", '2', 2, true, 2790 * kPriceUnit);
    Asker older(sim, "80002", "222222");
    EXPECT_EQ(SplitRecords(older.holdings()).size(), 2u);
    const auto combined = SplitRecords(older.holdings("", true));
    ASSERT_EQ(combined.size(), 1u);
    // Both sides share one record: 3 hands bought at 2785 and 2 sold at 2790. Field 7 is copied
    // from the answer itself, so its value is not checked.
    EXPECT_EQ(combined[0], "a0705|0|2|3|2|2785|2790|" + GetField(combined[0], 7) + "|2|");
}

TEST_F(QueriesE2E, QueriesForOthersNeedTheirPassword) {
    Asker a(sim, "80001", "111111");
    // The head still carries the login of 80001; the two fields after it name the client asked
    // about and that client's password.
    const ReaderEvent r = a.ask("5300", a.head() + JoinBody({"80002", "wrong"}));
    EXPECT_EQ(r.header.ReturnCode(), '1');
    EXPECT_EQ(r.header.ErrorText(), G("[251002]客户不存在或密码错误"));
    EXPECT_EQ(a.ask("5300", a.head() + JoinBody({"80002", "222222"})).header.ReturnCode(), '0');
}

}  // namespace
