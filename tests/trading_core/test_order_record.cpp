// The 28-position record of the order answer: reading, statuses by server kind, the order list
// row made from it, and which statuses may be withdrawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "trading/core/entry_draft.h"
#include "trading/core/order_record.h"

namespace {

// A record line in the answer's layout, from its 28 positions.
std::string Line(const std::vector<std::string>& f) {
    // The line gets one '|' per given position and no line end. Fewer than 28 positions make a
    // short record, which the tests for record splitting use on purpose.
    std::string line;
    for (const std::string& s : f) line += s + "|";
    return line;
}

// Each call returns a fresh vector, so a test can overwrite one position without touching the
// others. Some values are picked for their form: 5,000.00 has a thousands separator, position 17
// is empty, and the error message starts with a character whose second GBK byte equals the field
// separator.
std::vector<std::string> SampleFields() {
    return {"20070516",
            "1001",
            "3",
            "SH800001",
            "cu0705",
            "1",
            "2",
            "68500",
            "1200",
            "09:30:05",
            "400",
            "0",
            "5,000.00",
            "7",
            G("部成"),
            "00001001",
            "80002",
            "",
            "137000000.00",
            "5",
            "1",
            "0",
            G("亅价格错误"),
            "1001",
            "0",
            "1",
            "",
            "07"};
}

// Text access returns a position as received, while the number readers return an optional. A value
// that cannot be read is therefore distinct from a real 0.
TEST(OrderRecord, ReadsEveryPositionAndItsNumbers) {
    const OrderRecord r(Line(SampleFields()));
    EXPECT_EQ(r.text(OrderField::Date), "20070516");
    EXPECT_EQ(r.text(OrderField::Code), "cu0705");
    EXPECT_EQ(r.text(OrderField::EntrustTime), "09:30:05");
    EXPECT_EQ(r.text(OrderField::StatusText), G("部成"));
    // A trail byte equal to '|' stays inside its character.
    EXPECT_EQ(r.text(OrderField::ErrorMessage), G("亅价格错误"));
    EXPECT_EQ(r.text(OrderField::PositionStr), "1001");
    EXPECT_EQ(r.text(OrderField::OrderProperty), "07");

    EXPECT_EQ(r.entrustNo(), 1001);
    EXPECT_EQ(r.price(), 68500.0);
    EXPECT_EQ(r.entrustAmount(), 1200);
    EXPECT_EQ(r.businAmount(), 400);
    EXPECT_EQ(r.clientNo(), 80002);
    EXPECT_EQ(r.businBalance(), 137000000.0);
    EXPECT_EQ(r.multiplier(), 5.0);
    // Thousands separators are not part of a number.
    EXPECT_EQ(r.frozenFunds(), std::nullopt);
    // An empty position has no number either; it does not read as 0.
    EXPECT_EQ(r.wholeNumber(OrderField::Unread17), std::nullopt);
}

TEST(OrderRecord, StatusFollowsTheTableOfTheServerKind) {
    std::vector<std::string> f = SampleFields();
    struct Case {
        const char* code;
        const char* older;
        const char* kind2006;
    };
    // The same code means different things by server kind: "7" is 正报 in the older table but 部成 in
    // the 2006 one. Blanks around a code are ignored, as " C " shows, and a code missing from a
    // table gives an empty name instead of a neighbour's.
    for (const Case& c :
         {Case{"7", "正报", "部成"}, Case{"A", "已报", ""}, Case{" C ", "已成", "正报"},
          Case{"8", "待查", "已成"}, Case{"", "", ""}}) {
        // Position 13 holds the status code. The text at position 14 stays 部成 throughout, so the
        // names checked here must come from the code and not from that text.
        f[13] = c.code;
        const OrderRecord r(Line(f));
        EXPECT_EQ(r.statusName("older"), G(c.older)) << c.code;
        EXPECT_EQ(r.statusName("2006"), G(c.kind2006)) << c.code;
    }
}

TEST(OrderRecord, ShortAndMalformedRecordsNeverThrow) {
    // Positions past the end of a short record read as empty text, so their numbers are absent and
    // the status code is '\0'. "x1001" has digits but is not a number as a whole, so it gives
    // none.
    const OrderRecord r("20070516|x1001|3|");
    EXPECT_EQ(r.text(OrderField::ExchType), "3");
    EXPECT_EQ(r.text(OrderField::OrderProperty), "");
    EXPECT_EQ(r.entrustNo(), std::nullopt);
    EXPECT_EQ(r.price(), std::nullopt);
    EXPECT_EQ(r.statusCode(), '\0');
    // 1e400 is beyond the range of a double and counts as no number instead of becoming infinity.
    EXPECT_EQ(OrderRecord("|||||||1e400|").price(), std::nullopt);
    // A whole number drops the decimals instead of rounding: 10.75 gives 10.
    EXPECT_EQ(OrderRecord("|||||||||||||||||||||10.75|").wholeNumber(OrderField::EntrustKind), 10);
}

TEST(OrderRecord, AnswerRecordsEndWithCrLf) {
    // The last of the three records has no CRLF after it, so only the first two are returned, in
    // the order received. A record counts only once its line end is there.
    const std::string a = Line({"20070516", "1002"}) + "\r\n" + Line({"20070516", "1001"}) +
                          "\r\n" + Line({"20070516", "1000"});
    const std::vector<OrderRecord> records = ParseOrderRecords(a);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].entrustNo(), 1002);
    EXPECT_EQ(records[1].entrustNo(), 1001);
    EXPECT_TRUE(ParseOrderRecords("").empty());
}

TEST(OrderRecord, ListRowShowsTheRecordAsTheListDoes) {
    // The row turns codes into texts and formats the numbers: "68500" becomes 68,500.00 and "1200"
    // becomes 1,200. The hedge column is an exception and keeps its code "1".
    const OrderListRow row = MakeOrderListRow(OrderRecord(Line(SampleFields())));
    using C = OrderListColumn;
    EXPECT_EQ(row[C::EntrustNo], "1001");
    EXPECT_EQ(row[C::Status], G("部成"));
    EXPECT_EQ(row[C::Code], "cu0705");
    EXPECT_EQ(row[C::Bs], G("卖出"));
    EXPECT_EQ(row[C::Hd], G("开仓"));
    EXPECT_EQ(row[C::Price], "68,500.00");
    EXPECT_EQ(row[C::EntrustAmount], "1,200");
    EXPECT_EQ(row[C::BusinAmount], "400");
    EXPECT_EQ(row[C::Hedge], "1");
    EXPECT_EQ(row[C::PriceType], G("市价单"));
    EXPECT_EQ(row[C::OrderKind], G("跨期套利"));
    EXPECT_TRUE(row.invalid.empty());
    // The joined text fixes the column order and ends every column with '|', including the empty
    // one before 跨期套利. A new or moved column changes this string.
    EXPECT_EQ(row.text(), "1001|" + G("部成") + "|cu0705|" + G("卖出") + "|" + G("开仓") +
                              "|68,500.00|1,200|400|1|3|SH800001|80002|" + G("亅价格错误") +
                              "|1001|" + G("市价单") + "||" + G("跨期套利") + "|");

    struct Code {
        const char* hd;
        const char* text;
    };
    std::vector<std::string> f = SampleFields();
    // "9" is in no open/close table and is shown as it came, so an unexpected code stays visible
    // in the list.
    for (const Code& c : {Code{"2", "平仓"}, Code{"4", "平今仓"}, Code{"9", "9"}}) {
        f[5] = c.hd;
        EXPECT_EQ(MakeOrderListRow(OrderRecord(Line(f)))[C::Hd], G(c.text)) << c.hd;
    }
}

TEST(OrderRecord, ListRowKeepsNumbersThatAreNoNumbersAsReceived) {
    std::vector<std::string> f = SampleFields();
    // Three positions are spoiled in three ways: text before the digits, no digits at all, and
    // nothing at all.
    f[1] = "No.7";
    f[7] = "n/a";
    f[10] = "";
    const OrderListRow row = MakeOrderListRow(OrderRecord(Line(f)));
    EXPECT_EQ(row[OrderListColumn::EntrustNo], "No.7");
    EXPECT_EQ(row[OrderListColumn::Price], "n/a");
    EXPECT_EQ(row[OrderListColumn::BusinAmount], "");
    EXPECT_EQ(row[OrderListColumn::EntrustAmount], "1,200");
    // The unreadable positions are reported in record order, the empty one among them, while their
    // columns keep the received text. One bad number does not stop the others from being
    // formatted.
    EXPECT_EQ(row.invalid, (std::vector<OrderField>{OrderField::EntrustNo, OrderField::Price,
                                                    OrderField::BusinAmount}));
}

TEST(OrderRecord, OnlyFourStatusesMayBeWithdrawn) {
    // The match is on the exact GBK text. The leading blank in " 已报" below is enough to refuse it,
    // so a caller has to pass the status without padding.
    for (const char* s : {"未报", "已报", "部成", "撤废"}) EXPECT_TRUE(IsWithdrawableStatus(G(s)));
    for (const char* s : {"正报", "已成", "已撤", "部撤", "废单", "待报", " 已报", ""})
        EXPECT_FALSE(IsWithdrawableStatus(G(s))) << s;
}

// The record a row keeps: the codes and hands as received, the row's own thousands separators
// nowhere; a refill of the entry from it carries the hands as a plain number.
TEST(OrderRecord, ListedOrderKeepsCodesAndHandsForTheRefill) {
    // Codes are kept as single characters and hands as numbers. Only the price is formatted here,
    // with two decimals and no thousands separator.
    const ListedOrder o = ListedOrder::Of(OrderRecord(Line(SampleFields())));
    EXPECT_EQ(o.code, "cu0705");
    EXPECT_EQ(o.exchType, '3');
    EXPECT_EQ(o.openClose, '1');
    EXPECT_EQ(o.buySell, '2');
    EXPECT_EQ(o.hedge, '1');
    EXPECT_EQ(o.hands, 1200);
    EXPECT_EQ(o.filled, 400);
    EXPECT_EQ(o.priceText(), "68500.00");
    EXPECT_EQ(MakeOrderListRow(OrderRecord(Line(SampleFields())))[OrderListColumn::EntrustAmount],
              "1,200");

    // The draft turns the character codes back into the strings a ticket uses, and 1200 hands
    // become "1200", not the 1,200 of the row, which is a display form.
    const EntryDraft d = EntryDraft::FromOrder(o);
    EXPECT_EQ(d.from, EntryDraft::From::WithdrawnOrder);
    EXPECT_EQ(d.ticket.code, "cu0705");
    EXPECT_EQ(d.ticket.buySell, "2");
    EXPECT_EQ(d.ticket.openClose, "1");
    EXPECT_EQ(d.amount, "1200");

    // Positions that are no numbers or empty: no hands, no code, the price as received.
    std::vector<std::string> f = SampleFields();
    // Each spoiled position has its own fallback: hands become 0, an empty code becomes '\0' and
    // turns back into an empty string, and a price that is no number keeps its text.
    f[static_cast<int>(OrderField::EntrustAmount)] = "x";
    f[static_cast<int>(OrderField::Price)] = "abc";
    f[static_cast<int>(OrderField::BuySell)] = "";
    const ListedOrder odd = ListedOrder::Of(OrderRecord(Line(f)));
    EXPECT_EQ(odd.hands, 0);
    EXPECT_EQ(odd.buySell, '\0');
    EXPECT_EQ(ListedOrder::Code(odd.buySell), "");
    EXPECT_EQ(odd.priceText(), "abc");
}

}  // namespace
