// The 5308 reader and the contracts made from it: which months follow the current one, when the
// year goes on, the one- and two-digit year forms, the parity mark, the "月" of short names, the
// exchange of each record, and records that yield nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "trading/core/answer_records.h"
#include "trading/core/contract_codes.h"

namespace {

// Lays out the seven positions of one record and ends each with '|', the last included. No CR LF
// is added, so a test that joins records must put it between them itself.
std::string Record(const char* exchange, const char* prefix, const char* name, const char* months,
                   const char* count, const char* mark, const char* format) {
    return G(exchange) + "|" + prefix + "|" + G(name) + "|" + months + "|" + count + "|" + G(mark) +
           "|" + format + "|";
}

// The rows come out of codeRow() in GBK and are turned back to UTF-8, so the expected tables can
// stay plain literals and a failed comparison prints readable text. The order of the contracts is
// kept and is part of what is compared.
std::vector<std::string> Rows(const std::vector<ContractCode>& codes) {
    std::vector<std::string> rows;
    for (const ContractCode& c : codes) rows.push_back(GbkToUtf8(c.codeRow()));
    return rows;
}

TEST(ContractCodeRecord, NamesThePositionsAndReadsMonthsAndCount) {
    // The blank before 3 does not spoil the number, while the empty item between the two commas
    // adds no month. So "1, 3,,x,5" gives four entries, not five.
    const ContractCodeRecord r(Record("郑州", "SR", "白糖", "1, 3,,x,5", "4", "区分", "3"));
    EXPECT_EQ(r.text(ContractCodeField::Exchange), G("郑州"));
    EXPECT_EQ(r.text(ContractCodeField::Prefix), "SR");
    EXPECT_EQ(r.text(ContractCodeField::VarietyName), G("白糖"));
    // Empty items are skipped, a non-number counts as 0.
    EXPECT_EQ(r.months(), (std::vector<int>{1, 3, 0, 5}));
    EXPECT_EQ(r.count(), 4);
    EXPECT_TRUE(r.yearMarked());
    EXPECT_TRUE(r.oneYearDigit());

    // Takes the other branch of each reader: an empty month list, a count that is no number and so
    // reads as 0, no parity mark, and a date format of "4" where the first record had "3".
    const ContractCodeRecord other(Record("大连", "a", "豆一", "", "many", "", "4"));
    EXPECT_TRUE(other.months().empty());
    EXPECT_EQ(other.count(), 0);
    EXPECT_FALSE(other.yearMarked());
    EXPECT_FALSE(other.oneYearDigit());
    // A short record leaves the missing positions empty.
    const ContractCodeRecord shortRecord(G("上海") + "|cu");
    EXPECT_EQ(shortRecord.text(ContractCodeField::Prefix), "cu");
    EXPECT_TRUE(shortRecord.text(ContractCodeField::DateFormat).empty());
}

// One row of the generation table: a record, the current year and month, and the contract rows
// expected in UTF-8. An empty rows list means that the record must yield no contract.
struct GenerationCase {
    const char* what;
    std::string record;
    int year, month;
    std::vector<std::string> rows;
};

// Contracts start with the current month itself and run on into later years until the count is
// reached. With months 1,3,5, count 5 and March 2026, January has passed, so 2603 and 2605 come
// first and 2701, 2703 and 2705 fill the rest. Format "4" writes two year digits and "3" one: May
// 2009 gives SR905, and January 2100 gives CF0001 or CF001.
TEST(ContractCodes, ComingMonthsFromTheCurrentDate) {
    const GenerationCase cases[] = {
        {"May of 09, one year digit",
         Record("郑州", "SR", "白糖", "1,3,5,7,9,11", "4", "", "3"),
         2009,
         5,
         {"SR905|白糖05月", "SR907|白糖07月", "SR909|白糖09月", "SR911|白糖11月"}},
        {"December: the next year's months",
         Record("大连", "m", "豆粕", "1,3,5", "3", "", "4"),
         2026,
         12,
         {"m2701|豆粕01月", "m2703|豆粕03月", "m2705|豆粕05月"}},
        {"March, count 5: this year's 3 and 5, then next year's",
         Record("上海", "cu", "铜", "1,3,5", "5", "", "4"),
         2026,
         3,
         {"cu2603|铜03月", "cu2605|铜05月", "cu2701|铜01月", "cu2703|铜03月", "cu2705|铜05月"}},
        {"three-character name: no 月",
         Record("中金", "IF", "沪深三", "6", "1", "", "4"),
         2026,
         5,
         {"IF2606|沪深三06"}},
        {"parity mark: next year's contracts get the other mark",
         Record("大连", "a", "豆", "1,11", "3", "区分", "4"),
         2027,
         10,
         {"a2711|豆单11月", "a2801|豆双01月", "a2811|豆双11月"}},
        {"the year after 99 is 00",
         Record("郑州", "CF", "棉花", "1,5", "2", "", "4"),
         2099,
         3,
         {"CF9905|棉花05月", "CF0001|棉花01月"}},
        {"one year digit after 99",
         Record("郑州", "CF", "棉花", "1", "1", "", "3"),
         2099,
         3,
         {"CF001|棉花01月"}},
        {"no months: none", Record("郑州", "SR", "白糖", ",,", "4", "", "3"), 2026, 5, {}},
        {"count 0: none", Record("郑州", "SR", "白糖", "1,3", "0", "", "3"), 2026, 5, {}},
    };
    for (const GenerationCase& c : cases) {
        // Puts the case's description into a failure message, since the compared rows alone do not
        // tell which table entry failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rows(ContractCodesOf(ContractCodeRecord(c.record), c.year, c.month)), c.rows);
    }
}

TEST(ContractCodes, AnswerRecordsInOrderWithTheirExchangeAndRows) {
    // Four records give only three contracts: the last one lacks its CR LF and is not read. The
    // record with the unlisted exchange is kept, so it holds index 1 and the financial one moves
    // to index 2.
    const std::string answer = Record("大连", "m", "豆粕", "9", "1", "", "4") + "\r\n" +
                               Record("火星", "X", "某", "9", "1", "", "4") + "\r\n" +
                               Record("中金", "IF", "沪深", "9", "1", "", "4") + "\r\n" +
                               Record("郑州", "SR", "白糖", "9", "1", "", "3");  // no CR LF
    const std::vector<ContractCode> codes = ContractCodesOfAnswer(answer, 2026, 8);
    // Must stop the test on a wrong size, because the lines below index up to codes[2].
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].exchange, ContractExchange::Dalian);
    EXPECT_EQ(codes[1].exchange, ContractExchange::None);  // listed, but on no quote tab
    EXPECT_EQ(codes[2].exchange, ContractExchange::Financial);
    // A fresh quote row carries just the code and the name; the quote columns after them hold "-"
    // and still end with '|'.
    EXPECT_EQ(codes[2].quoteRow(), G("IF2609|沪深09月|-|-|-|-|-|-|-|-|-|-|-|-|"));
}

}  // namespace

namespace {

// The rows the contracts give are code rows; anything else read back from a file is not.
TEST(ContractCodeRows, OnlyCodeAndNameOfAContractAreACodeRow) {
    for (const ContractCode& c : ContractCodesOfAnswer(
             Record("郑州", "SR", "白糖", "1,3,5,7,9,11", "6", "区分", "3") + "\r\n" +
                 Record("中金", "IF", "沪深300", "1,2,3,4,5,6,7,8,9,10,11,12", "2", "", "4") +
                 "\r\n",
             2027, 11)) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(IsContractCodeRow(c.codeRow()));
    }
    struct Case {
        const char* name;
        std::string line;
    };
    const Case refused[] = {
        {"no name field", "SR705"},
        {"an empty name", "SR705|"},
        {"an extra field", G("SR705|白糖05月|x")},
        {"a quote row", G("SR705|白糖05月|-|-|-|-|-|-|-|-|-|-|-|-|")},
        {"no prefix", G("0705|白糖05月")},
        {"no date part", G("SR|白糖05月")},
        {"five digits", G("SR07051|白糖05月")},
        {"month 13", G("SR713|白糖13月")},
        {"month 00", G("SR700|白糖00月")},
        {"a comma in the code", G("SR7,05|白糖05月")},
        {"a blank in the code", G(" SR705|白糖05月")},
        {"a NUL byte", std::string("SR705|\xB0\xD7\0x", 9)},
        {"a control character", G("SR705|白糖\x01" "05月")},
        {"a cut GBK character", std::string("SR705|05\xD4")},
        {"a 200 kB name", "SR705|" + std::string(200 * 1024, 'A')},
        {"a long prefix", G("ABCDEFGHI705|白糖05月")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsContractCodeRow(c.line));
    }
}

}  // namespace
