// The plain rules of the query and holdings pages: throttle, history range, status sets,
// average fill price, client part, funds panel and close prefills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/operator_record.h"
#include "trading/core/order_record.h"
#include "trading/core/query_rules.h"

namespace {

// last and has are changed by the call: a pass stores its time, and the next call measures from
// there. 5'999 is 999 after the first query and is refused, while 6'000 is exactly 1000 after it
// and passes. The interval belongs to the call, so 250 is enough for the last one.
TEST(QueryRules, ThrottleLetsAQueryGoOncePerIntervalOfElapsedTime) {
    int64_t last = 0;
    bool has = false;
    EXPECT_TRUE(QueryThrottlePasses(5'000, 1000, last, has));  // the first always goes
    EXPECT_FALSE(QueryThrottlePasses(5'999, 1000, last, has));
    EXPECT_EQ(last, 5'000) << "a refusal keeps the time of the last query";
    EXPECT_TRUE(QueryThrottlePasses(6'000, 1000, last, has));
    EXPECT_TRUE(QueryThrottlePasses(6'250, 250, last, has));  // the page change's quarter
}

// The arguments are start, end and today as day numbers. The order of the checks matters to the
// message given: a start after today is reported first. The span may be 30 days at most, so today
// - 30 is accepted and today - 31 is too long.
TEST(QueryRules, HistoryRangeChecksInOrder) {
    const int64_t today = 1000;
    EXPECT_EQ(CheckHistoryRange(today + 1, today + 1, today), HistoryRangeCheck::StartAfterToday);
    EXPECT_EQ(CheckHistoryRange(today - 1, today - 2, today), HistoryRangeCheck::EndBeforeStart);
    EXPECT_EQ(CheckHistoryRange(today - 31, today, today), HistoryRangeCheck::TooLong);
    EXPECT_EQ(CheckHistoryRange(today - 30, today, today), HistoryRangeCheck::Ok);
}

// The first flag takes out the codes 3 and 4, the second takes out C, and the remaining codes keep
// their order. The results are C strings, so they are compared by content and not by pointer.
TEST(QueryRules, StatusSetsOfTheHideBoxes) {
    EXPECT_STREQ(EntrustStatusSet(false, false), "1234567ABCEF");
    EXPECT_STREQ(EntrustStatusSet(true, false), "12567ABCEF");
    EXPECT_STREQ(EntrustStatusSet(false, true), "1234567ABEF");
    EXPECT_STREQ(EntrustStatusSet(true, true), "12567ABEF");
}

// A 5301 record with filled hands (10), filled value (18) and multiplier (19).
OrderRecord Order(const std::string& filled, const std::string& value, const std::string& mult) {
    // Twenty-eight empty positions, so that a test sees only the three values it passes in and a
    // wrongly read position shows up as an empty one.
    std::vector<std::string> f(28);
    f[10] = filled;
    f[18] = value;
    f[19] = mult;
    std::string line;
    for (const std::string& s : f) line += s + "|";
    return OrderRecord(line);
}

// The average is the filled value over hands times multiplier: 600 / (2 * 10) is 30.00 and 68538 /
// (3 * 5) is 4569.20. The latter guards the cut to hundredths, since a quotient a hair too small
// would be shown as 4569.19. The fallbacks to 1 avoid a division by zero; no filled hands gives
// 0.00 instead.
TEST(QueryRules, AverageFillPrice) {
    struct Case {
        const char *filled, *value, *mult, *shown;
    };
    for (const Case& c :
         {Case{"2", "600", "10", "30.00"}, Case{"0", "600", "10", "0.00"},  // nothing filled
          Case{"3", "1000", "1", "333.33"},                                 // cut, not rounded
          Case{"2", "600", "0", "300.00"},  // a multiplier of 0 counts as 1
          Case{"2", "600", "-5", "300.00"}, Case{"3", "68538", "5", "4569.20"},  // 4569.2 exactly
          Case{"x", "600", "10", "60.00"}}) {  // no number: read as 1 hand
        EXPECT_EQ(FixedTwo(AverageFillPrice(Order(c.filled, c.value, c.mult))), c.shown)
            << c.filled << " " << c.value << " " << c.mult;
    }
}

TEST(QueryRules, ClientPartForAgentsAndOthers) {
    TROperator op;
    op.ClientNo = 1001;
    op.Password = "pw";
    // Each account reads number, name, password, parted by '|'. The agent cases below take both
    // the client numbers and the password from here.
    const std::vector<std::string> accounts = {"1001|A|p1", "1002|B|p2"};
    // Who is not an agent queries with the operator's own number and password; the account list
    // plays no part.
    const QueryClientPart own = MakeQueryClientPart(false, "", accounts, op);
    EXPECT_EQ(own.client, "1001");
    EXPECT_EQ(own.password, "pw");
    // For 全部 the client part is a leading 0 followed by the listed numbers, and the password is
    // absent, not empty. Callers must tell the two apart.
    const QueryClientPart all = MakeQueryClientPart(true, G("全部"), accounts, op);
    EXPECT_EQ(all.client, "0,1001,1002");
    EXPECT_FALSE(all.password.has_value());
    // The choice shows number and name, but only the number "1002" is sent. The password comes
    // from the matching account and not from the operator, whose "pw" would be wrong here.
    const QueryClientPart one = MakeQueryClientPart(true, G("1002 B"), accounts, op);
    EXPECT_EQ(one.client, "1002");
    EXPECT_EQ(one.password, "p2");
}

// The ratio is margin over equity, 950 / 1000 = 95.00%, while the exchange risk is taken
// ready-made from field 12, counted from 0. dropProfitT adds the holding profits to the next pair
// of fields: 7 - 5 and 8 - 6 give "2.00/2.00".
TEST(QueryRules, FundsViewRatiosAndRows) {
    TROperator op;
    op.ServerKind = "2006";
    // Equity 1000, margin 950: 95 % and red; field 12 present.
    FundsView v = MakeFundsView("100|1000|50|40|950|-5|-6|7|8|0|0|3|101|0|", op);
    EXPECT_EQ(v.fundRatio, "95.00%");
    EXPECT_EQ(v.fundRatioColour, TextColour::Red);
    EXPECT_EQ(v.exchRisk, "101.00%");
    EXPECT_EQ(v.exchRiskColour, TextColour::Red);
    EXPECT_EQ(v.holdProfit, "-5.00/-6.00");
    EXPECT_EQ(v.holdProfitColour, TextColour::Green);
    EXPECT_EQ(v.dropProfitT, "2.00/2.00");
    ASSERT_EQ(v.rows.size(), 4u);
    EXPECT_EQ(v.rows[3], G("持仓保证金：|950.00|质押金额：|0.00|手续费：|3.00|"));

    // No field 12 (a record of twelve fields): the exchange ratio reads 0.00%.
    v = MakeFundsView("100|1000|50|40|10|0|0|0|0|0|0|3|", op);
    EXPECT_EQ(v.fundRatio, "1.00%");
    EXPECT_EQ(v.exchRisk, "0.00%");
    // |equity| below 0.001: both read 0.00%, the colour stays.
    v = MakeFundsView("100|0.0001|50|40|10|0|0|0|0|0|0|3|50|0|", op);
    EXPECT_EQ(v.fundRatio, "0.00%");
    EXPECT_EQ(v.exchRisk, "0.00%");
    v = MakeFundsView("100|0|50|40|10|0|0|0|0|0|0|3|50|0|", op);
    EXPECT_EQ(v.fundRatioColour, TextColour::Unchanged);

    // The server kind decides the last pair of the fourth row: the older kind shows the exchange
    // risk where 2006 shows the fee.
    op.ServerKind = "older";
    v = MakeFundsView("100|1000|50|40|10|0|0|0|0|0|0|3|50|0|", op);
    EXPECT_EQ(v.rows[3], G("持仓保证金：|10.00|质押金额：|0.00|交易所风险率：|50.00%|"));
}

// The colour depends on the column and the form of its text. In column 2 a percentage is red only
// above 100, so 100.00% stays blue, and a text without '%' is maroon. In columns 4 and 6 the part
// before the '/' decides: "-0.01/5.00" is green despite the gain after it, and a text without '/'
// is black.
TEST(QueryRules, FundCellColours) {
    EXPECT_EQ(FundCellColour(2, "1,000.00"), TextColour::Maroon);
    EXPECT_EQ(FundCellColour(2, "100.01%"), TextColour::Red);
    EXPECT_EQ(FundCellColour(2, "100.00%"), TextColour::Blue);
    EXPECT_EQ(FundCellColour(4, "1,000.00/-3.00"), TextColour::Red);
    EXPECT_EQ(FundCellColour(6, "-0.01/5.00"), TextColour::Green);
    EXPECT_EQ(FundCellColour(6, "5.00"), TextColour::Black);
    EXPECT_EQ(ProfitColour("0.00"), TextColour::Red);  // 0 + 0.0001 > 0
    // The separator has to be skipped before the sign test, or the text would not read as a
    // number.
    EXPECT_EQ(ProfitColour("-1,000.00"), TextColour::Green);
}

// A holding as 5303 gives it: exchange, code, side and the closable hands of today and in all.
HoldRecord Holding(const char* exchange, const char* buySell, const char* today,
                   const char* total) {
    std::vector<std::string> f(14);
    f[static_cast<int>(HoldField::ExchType)] = exchange;
    f[static_cast<int>(HoldField::Code)] = "cu0705";
    f[static_cast<int>(HoldField::BuySell)] = buySell;
    f[static_cast<int>(HoldField::TodayEnableAmount)] = today;
    f[static_cast<int>(HoldField::TotalEnableAmount)] = total;
    std::string line;
    for (const std::string& field : f) line += field + "|";
    return HoldRecord(line);
}

TEST(QueryRules, ClosePrefillFromAHolding) {
    struct Case {
        const char *bs, *today, *total, *exchange;
        HoldColumn hit;
        const char *buySell, *openClose;
        long long hands;
        const char* amount;
    };
    for (const Case& c : {
             Case{"1", "0", "1500", "1", HoldColumn::Total, "2", "2", 1500, "1000"},
             Case{"2", "3", "5", "1", HoldColumn::Today, "1", "2", 3, "3"},
             Case{"1", "0", "2", "2", HoldColumn::Today, "2", "2", 2, "2"},
             Case{"1", "3", "3", "1", HoldColumn::History, "2", "2", 3, "3"},
             Case{"1", "0", "2", "3", HoldColumn::Today, "2", "2", 2, "2"},
             Case{"1", "3", "5", "3", HoldColumn::Today, "2", "4", 3, "3"},
             Case{"1", "3", "3", "3", HoldColumn::History, "2", "4", 3, "3"},
             Case{"1", "3", "5", "3", HoldColumn::Total, "2", "4", 3, "3"},
             Case{"1", "0", "0", "1", HoldColumn::Total, "2", "2", 0, "0"},
             Case{"1", "1200", "1200", "3", HoldColumn::Today, "2", "4", 1200, "1000"},
             Case{"1", "x", "y", "1", HoldColumn::Total, "2", "2", 0, "0"},
         }) {
        SCOPED_TRACE(std::string(c.exchange) + " " + c.today + " " + c.total);
        const ClosePrefill p = HoldClosePrefill(Holding(c.exchange, c.bs, c.today, c.total), c.hit);
        EXPECT_EQ(p.code, "cu0705");
        EXPECT_EQ(p.buySell, c.buySell);
        EXPECT_EQ(p.openClose, c.openClose);
        EXPECT_EQ(p.hands, c.hands);
        EXPECT_EQ(p.amount, c.amount);
        EXPECT_EQ(p.exchType3, std::string(c.exchange) == "3");
    }
}

// A combined holding: code, today's bought and sold, all bought and sold, ..., exchange.
CombinedHoldRecord Combined(const char* amounts, const char* exchange) {
    return CombinedHoldRecord(std::string("cu0705|") + amounts + "||||" + exchange + "|");
}

TEST(QueryRules, CombinedClosePrefill) {
    auto sell = CombineClosePrefill(Combined("0|2|0|5", "3"), CombineColumn::TotalSell);
    ASSERT_TRUE(sell);
    EXPECT_EQ(sell->openClose, "4");
    EXPECT_EQ(sell->buySell, "1");
    EXPECT_EQ(sell->hands, 2);
    EXPECT_FALSE(sell->exchType3) << "the total columns leave the exchange";
    sell = CombineClosePrefill(Combined("0|0|0|5", "3"), CombineColumn::TotalSell);
    EXPECT_EQ(sell->openClose, "2");
    EXPECT_EQ(sell->hands, 5);
    const auto today = CombineClosePrefill(Combined("4|0|4|0", "3"), CombineColumn::TodayBuy);
    EXPECT_EQ(today->buySell, "2");
    EXPECT_EQ(today->openClose, "4");
    EXPECT_TRUE(today->exchType3);
    EXPECT_FALSE(CombineClosePrefill(Combined("1|1|1|1", "2"), CombineColumn::Other));
}

TEST(QueryRules, RowsOfTheLists) {
    // The codes become words with a blank in front, and the price gets two decimals but no
    // thousands separator, unlike in the holdings row below.
    EXPECT_EQ(
        QueryBusinRow("20070516|3|SH1|cu0705|4|2|68500|3|9.00|x||093005|1002||80001|7|98|", true),
        G("80001|20070516|7|1002|cu0705| 卖出| 平今仓|68500.00|3|093005|SH1|9.00|98|"));
    // The record stops after nine fields; what it lacks becomes an empty column instead of an
    // error.
    EXPECT_EQ(GetField(QueryBusinRow("20070516|3|SH1|cu0705|1|1|1|1|9.00|", false), 11), "");
    EXPECT_EQ(HoldRow("3|SH1|cu0705|2|68300|5|2|4|1000|3|2|-10|-12|6|"),
              G("cu0705| 卖出|2|2|4|5|68,300.00|1,000.00|-10.00|-12.00|SH1|3|"));
    // The reply line carries the side both as a word and as its code, and unlike the list rows it
    // ends with CR LF.
    EXPECT_EQ(HoldReplyLine("3|SH1|cu0705|1|68300|1500|2|1200|1000|3|2|-10|-12|6|"),
              G("cu0705|买入|1|1,200|1,500|2|\r\n"));
    // The client number moves to the front, and the three amounts get two decimals and separators:
    // "5000" becomes "5,000.00".
    EXPECT_EQ(QueryCurrentRow("20070516|1|in|5000|bank|98|80001|100|5100|97|"),
              "80001|20070516|98|1|in|100.00|5,000.00|5,100.00|bank|97|");
}

}  // namespace
