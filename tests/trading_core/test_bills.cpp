// Bills in the trading core: the request bodies byte for byte, the reader of a bill page, the
// bill text as shown, the date checks of the queries and the print files' paths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "trading/core/bills.h"

namespace {

TROperator Op() {
    TROperator op;
    op.ClientNo = 80001;
    op.Password = "111111";
    op.LastTradeDate = "20070515";
    return op;
}

TEST(BillBodies, AreWrittenInTheirLayouts) {
    const TROperator op = Op();
    EXPECT_EQ(BillPageBody(op, BillKind::Day, "0", "20070515", {"80001", "111111"}).text(),
              "0||80001|111111|0|0|0|20070515|80001|111111|");
    EXPECT_EQ(BillPageBody(op, BillKind::Month, "3", "200705", {"80003", "333333"}).text(),
              "0||80001|111111|1|3|1|200705|80003|333333|");
    EXPECT_EQ(BillConfirmBody(op, true, std::nullopt).text(), "0||80001|111111|20070515|True|");
    EXPECT_EQ(BillConfirmBody(op, false, BillClient{"80003", "333333"}).text(),
              "0||80001|111111|20070515|False|80003|333333|");
    EXPECT_EQ(WebBillBody(op).text(), "0||80001|111111|||||||");
    // A typed date that would shift the fields is refused by the sender.
    EXPECT_EQ(BillPageBody(op, BillKind::Day, "0", "2007|0515", {"80001", "111111"})
                  .refusedField(),
              "日期");
}

TEST(BillPageRecord, ReadsTheWholeAnswerWithItsLineBreaks) {
    const BillPageRecord middle("80001|2|20070515|0|line one\r\nline two\r\n|\r\n");
    EXPECT_EQ(middle.kind(), BillKind::Day);
    EXPECT_FALSE(middle.last());
    EXPECT_EQ(middle.nextPage(), "3");
    EXPECT_EQ(middle.text(BillPageField::Text), "line one\r\nline two\r\n");

    const BillPageRecord last("80001|e|200705|1|end\r\n|\r\n");
    EXPECT_EQ(last.kind(), BillKind::Month);
    EXPECT_TRUE(last.last());
    EXPECT_EQ(last.nextPage(), std::nullopt);
}

TEST(BillText, ShowsTheBillWithoutItsPrinterControlsAndBlankRuns) {
    const std::string esc = "\x1b@\x1b" "E\x0e";
    struct Case {
        const char* what;
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {"leading blanks dropped, a run of blanks shrunk to one",
         {"", "  ", "title", "", " ", "\t", "body"},
         {"title", "", "body"}},
        {"a form-feed line dropped without ending a blank run",
         {"a", "", "\x0c", "", "b"},
         {"a", "", "b"}},
        {"a line with printer commands: 30 blanks and the line from its sixth byte",
         {esc + G("客户交易结算日报"), "x"},
         {std::string(30, ' ') + G("客户交易结算日报"), "x"}},
        {"a short command line keeps only its blanks", {"\x1b" "ab", "x"}, {std::string(30, ' '), "x"}},
        {"lines are kept as they are otherwise", {"  a  b  "}, {"  a  b  "}},
    };
    for (const Case& c : cases) EXPECT_EQ(FilterBillLines(c.in), c.out) << c.what;

    EXPECT_TRUE(BlankBill({"", "  "}));
    EXPECT_FALSE(BlankBill({"", "x"}));
}

TEST(BillDates, AreValidCalendarDatesAndMonthsOfTheirLength) {
    struct Case {
        const char* text;
        bool day, month;
    };
    for (const Case& c : {Case{"20070515", true, false}, Case{" 20070515 ", true, false},
                          Case{"2007515", false, false},  // seven digits
                          Case{"20071315", false, false}, Case{"20070230", false, false},
                          Case{"20080229", true, false},  Case{"2007O515", false, false},
                          Case{"", false, false},         Case{"200705", false, true},
                          Case{"200713", false, false},   Case{"200700", false, false},
                          Case{"20075", false, false},    Case{"2007-5", false, false}}) {
        EXPECT_EQ(ValidBillDate(c.text), c.day) << c.text;
        EXPECT_EQ(ValidBillMonth(c.text), c.month) << c.text;
    }
}

TEST(PrintFiles, LieInTheFolderOfAClientNumberOnly) {
    EXPECT_EQ(PrintFilePath("/home/k/", "80001", BillKind::Day), "/home/k/80001/最近帐单.PRN");
    EXPECT_EQ(PrintFilePath("/home/k/", " 80003 ", BillKind::Month),
              "/home/k/80003/最近月帐单.PRN");
    for (const char* client : {"", "..", "../80001", "8000/1", "80001 x", "/etc"})
        EXPECT_EQ(PrintFilePath("/home/k/", client, BillKind::Day), std::nullopt) << client;
    EXPECT_EQ(PrintFileContent({"a", "", G("帐单")}), "a\r\n\r\n" + G("帐单") + "\r\n");
}

}  // namespace
