/*
 * Checks lookups that turn short codes into GBK display texts and back, along with small helpers
 * for versions, dates, indexes and decimal amounts. Most tests walk a table of inputs and stream
 * the input after the expectation, so a failure names its row. Chinese texts are written as UTF-8
 * literals and passed through G() before comparing, because the functions deal in GBK bytes. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"

namespace {

// The expected text stays UTF-8 until G() converts it at the comparison. An empty input is a valid
// case.
struct TextCase {
    std::string input;
    std::string expectedUtf8;
};

TEST(CodeTablesTest, ExchangeNames) {
    // Lookup by name takes another key set than lookup by code below: "F3" is unknown here but
    // gives 上海 there. Unlisted and empty keys give 未知.
    const std::vector<TextCase> byName = {
        {"1", "郑州"}, {"4", "中金"}, {"F3", "未知"}, {"", "未知"}, {"5", "未知"}};
    for (const auto& c : byName) EXPECT_EQ(ExchangeName(c.input), G(c.expectedUtf8)) << c.input;

    // The letter F is dropped before the lookup, so "F1" is looked up as "1". A code without a
    // name comes back without its F: "F5" gives "5", and "FxF" gives "x" because both are removed.
    const std::vector<TextCase> byCode = {{"F3", "上海"}, {"2", "大连"}, {"F1", "郑州"},
                                          {"5", "5"},     {"F5", "5"},   {"FxF", "x"}};
    for (const auto& c : byCode)
        EXPECT_EQ(ExchangeNameOfCode(c.input), G(c.expectedUtf8)) << c.input;
}

TEST(CodeTablesTest, TwoWayTextsAndCodes) {
    EXPECT_EQ(BuySellText("1"), G("买入"));
    EXPECT_EQ(BuySellText("2"), G("卖出"));
    // An empty code is no error; it gives the same text as "2".
    EXPECT_EQ(BuySellText(""), G("卖出"));
    EXPECT_EQ(BuySellCode(G("买入")), "1");
    EXPECT_EQ(BuySellCode(G("卖出")), "2");
    // The reverse lookup expects the text, not the code. "1" is not the text 买入, so it ends up as
    // "2".
    EXPECT_EQ(BuySellCode("1"), "2");

    EXPECT_EQ(OpenCloseText("1"), G("开仓"));
    // Text and code do not round trip here: 平今 becomes "4" below, but "4" reads back as 平仓.
    EXPECT_EQ(OpenCloseText("4"), G("平仓"));
    EXPECT_EQ(OpenCloseCode(G("开仓")), "1");
    EXPECT_EQ(OpenCloseCode(G("平仓")), "2");
    EXPECT_EQ(OpenCloseCode(G("平今")), "4");

    EXPECT_EQ(HedgeText("1"), G("套保"));
    EXPECT_EQ(HedgeText("0"), G("投机"));
}

TEST(CodeTablesTest, ConditionTexts) {
    EXPECT_EQ(TimeConditionText('0'), G("无"));
    EXPECT_EQ(TimeConditionText('5'), G("指定日期前有效"));
    EXPECT_EQ(TimeConditionText('7'), G("本节有效"));
    // Past the listed codes the result is an empty string, not a fallback text.
    EXPECT_EQ(TimeConditionText('8'), "");
    EXPECT_EQ(VolumeConditionText('2'), G("立即成交和撤消"));
    EXPECT_EQ(VolumeConditionText('4'), G("最小数量"));
    EXPECT_EQ(VolumeConditionText('5'), "");
}

TEST(CodeTablesTest, OrderKindAndPriceType) {
    // A leading zero is accepted, so "07" finds a kind, and the letters "A" and "E" have kinds of
    // their own. "10", "-1", "X" and the empty text give 基本订单, the same as "0".
    const std::vector<TextCase> kinds = {{"07", "跨期套利"},        {"X", "基本订单"},
                                         {"0", "基本订单"},         {"9", "期权垂直买权套利"},
                                         {"10", "基本订单"},        {"-1", "基本订单"},
                                         {"A", "期权垂直卖权套利"}, {"E", "期权宽跨式套利"},
                                         {"", "基本订单"},          {"3", "批量定单"}};
    for (const auto& c : kinds) EXPECT_EQ(OrderKindText(c.input), G(c.expectedUtf8)) << c.input;

    const std::vector<TextCase> types = {{"1", "市价单"}, {"07", "组合定单"}, {"8", "限价单"},
                                         {"Z", "限价单"}, {"C", "请求报价"},  {"E", "期权权力放弃"},
                                         {"6", "止损"}};
    for (const auto& c : types)
        EXPECT_EQ(OrderPriceTypeText(c.input), G(c.expectedUtf8)) << c.input;
}

TEST(CodeTablesTest, EntrustStatusByServerKind) {
    // One row holds the answers of both server kinds for the same letter. An empty string means
    // that this kind has no text for it.
    struct Case {
        char code;
        std::string older, kind2006;
    };
    // The same letter can mean different things: '9' is 已查 for the older kind but 废单 for 2006, so
    // passing the wrong kind gives a plausible wrong text. Case counts too: 'A' has a text, 'a'
    // has none.
    const std::vector<Case> cases = {
        {'A', "已报", ""},         {'0', "", "未报"},     {'1', "待撤", "待报"},
        {'3', "部撤", "已报待撤"}, {'9', "已查", "废单"}, {'B', "部成", "未报"},
        {'E', "撤废", ""},         {'F', "废单", ""},     {'G', "转帐", "单腿成交"},
        {'W', "", "待确认"},       {'Z', "", ""},         {'a', "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(EntrustStatusText(c.code, "2005"), G(c.older)) << c.code;
        // A server kind left empty is read like "2005".
        EXPECT_EQ(EntrustStatusText(c.code, ""), G(c.older)) << c.code;
        EXPECT_EQ(EntrustStatusText(c.code, "2006"), G(c.kind2006)) << c.code;
    }
}

TEST(CodeTablesTest, SpreadKind) {
    struct Case {
        std::string kind, code1, code2, expectedUtf8;
    };
    // For "-" and "0" the two contract codes decide: a0705 with a0709 is 跨期, a0705 with m0709 is
    // 跨品种. Blanks around a code are ignored, but letter case is not, so SR705 and sr709 differ.
    // "SPD" and "IPS" decide alone, whatever the codes say. A kind that already is one of the two
    // texts is kept, and an unknown or empty kind gives 跨期.
    const std::vector<Case> cases = {
        {"-", "a0705", "a0709", "跨期"},   {"0", "a0705", "m0709", "跨品种"},
        {"0", " a0705", "a0709 ", "跨期"}, {"-", "SR705", "sr709", "跨品种"},
        {"SPD", "a0705", "m0709", "跨期"}, {"IPS", "a0705", "a0709", "跨品种"},
        {G("跨品种"), "", "", "跨品种"},   {G("跨期"), "", "", "跨期"},
        {"XYZ", "a", "m", "跨期"},         {"", "a", "m", "跨期"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SpreadKindText(c.kind, c.code1, c.code2), G(c.expectedUtf8))
            << c.kind << " " << c.code1 << " " << c.code2;
    }
}

TEST(CodeTablesTest, SocketErrorTextEndsWithNumber) {
    EXPECT_EQ(SocketErrorText(10061), G("连接请求被拒绝，错误号:") + "10061");
    EXPECT_EQ(SocketErrorText(11004), G("没有数据，错误号:") + "11004");
    // A number without its own text gets the general one. The number still follows, with its sign
    // if negative.
    EXPECT_EQ(SocketErrorText(10056), G("连接发生错误，错误号:") + "10056");
    EXPECT_EQ(SocketErrorText(-1), G("连接发生错误，错误号:") + "-1");
}

TEST(CodeTablesTest, FunctionNames) {
    const std::vector<std::pair<int, std::string>> named = {
        {5100, "客户校验"},         {5105, "柜员登录校验"},  {5309, "取合约保证金设置"},
        {5431, "设置代理客户顺序"}, {5455, "检查委托价格2"}, {5507, "取CFMMC查询密码"},
        {5998, "取系统信息"},       {9003, "下载文件"}};
    // Each number is asked for as an int and as a text, so both overloads must agree.
    for (const auto& [n, name] : named) {
        EXPECT_EQ(FunctionName(n), G(name)) << n;
        EXPECT_EQ(FunctionName(std::to_string(n)), G(name)) << n;
    }
    // An undefined number is put between the brackets. 5104 lies in a gap between defined numbers.
    // The text overload also takes "abc" and a number too large for a 32-bit int, and must echo
    // both unchanged.
    EXPECT_EQ(FunctionName(5999), G("未定义[5999]"));
    EXPECT_EQ(FunctionName(98102), G("未定义[98102]"));
    EXPECT_EQ(FunctionName(5104), G("未定义[5104]"));
    EXPECT_EQ(FunctionName("abc"), G("未定义[abc]"));
    EXPECT_EQ(FunctionName("99999999999"), G("未定义[99999999999]"));

    // Every listed number has a name.
    const int listed[] = {
        5100, 5101, 5102, 5103, 5105, 5106, 5200, 5201, 5202, 5203, 5300, 5301, 5302, 5303, 5304,
        5305, 5306, 5307, 5308, 5309, 5401, 5402, 5403, 5404, 5420, 5421, 5422, 5423, 5424, 5425,
        5426, 5427, 5428, 5429, 5430, 5431, 5435, 5436, 5437, 5438, 5439, 5440, 5441, 5442, 5443,
        5444, 5445, 5446, 5447, 5448, 5449, 5450, 5451, 5452, 5453, 5454, 5455, 5456, 5457, 5458,
        5501, 5502, 5503, 5504, 5505, 5506, 5507, 5508, 5509, 5510, 5998, 9001, 9002, 9003};
    const std::string undefined = G("未定义[");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // name begins with the undefined prefix.
    for (int n : listed) EXPECT_NE(FunctionName(n).rfind(undefined, 0), 0u) << n;
}

TEST(CodeTablesTest, SmallHelpers) {
    EXPECT_EQ(IfThenStr(true, "a", "b"), "a");
    EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
    EXPECT_EQ(FirstChar("xyz"), 'x');
    EXPECT_EQ(FirstChar(""), '\0');

    // The last two parts form the number: "8" and "1110" give 81110, "9" and "0002" give 90002. If
    // one is missing or holds a non-digit, the result is 0.
    const std::vector<std::pair<std::string, int>> versions = {
        {"3.0.8.1110", 81110}, {"3.0.9.0002", 90002}, {"", 0},
        {"3.0.x.1110", 0},     {"3.0.8.11a0", 0},     {"3.0.8", 0}};
    for (const auto& [v, n] : versions) EXPECT_EQ(VersionBuildNumber(v), n) << v;

    // Zeros go only after a decimal point, so "100" keeps its two. If no decimals remain, the
    // point goes as well.
    const std::vector<std::pair<std::string, std::string>> zeros = {
        {"12.500", "12.5"}, {"12.0", "12"}, {"100", "100"}, {"0.000", "0"}, {"", ""}};
    for (const auto& [in, out] : zeros) EXPECT_EQ(TrimZeros(in), out) << in;
}

TEST(CodeTablesTest, MinAndMaxIndexTakeTheFirstOnTies) {
    const std::vector<int64_t> v = {5, 2, 9, 2, 9};
    EXPECT_EQ(MinIndex(v), 1);
    EXPECT_EQ(MaxIndex(v), 2);
    // With INT64_MIN as the sole element, a maximum search that starts from that value and looks
    // for something greater would find no index.
    const std::vector<int64_t> one = {INT64_MIN};
    EXPECT_EQ(MinIndex(one), 0);
    EXPECT_EQ(MaxIndex(one), 0);
    // An empty list gives -1, which callers must test before using the result as an index.
    EXPECT_EQ(MinIndex({}), -1);
    EXPECT_EQ(MaxIndex({}), -1);
}

TEST(CodeTablesTest, YearMonthAndDateChecks) {
    // The month loses its leading zero in the result: 200705 becomes "20075", 200712 keeps six
    // digits. The short form is not valid input, as 20075 in the list below throws.
    EXPECT_EQ(CheckYearMonth(200705), "20075");
    EXPECT_EQ(CheckYearMonth(200712), "200712");
    for (int bad : {20075, 2007051, 200713, 200700, -200705})
        EXPECT_THROW(CheckYearMonth(bad), std::invalid_argument) << bad;

    using namespace std::chrono;
    EXPECT_EQ(IntToDateChecked(20080229), year_month_day(year(2008), month(2), day(29)));
    // These fail by digit count, by a day missing from the calendar (2007 is no leap year), by
    // month 13, by day 0 and by sign.
    for (int bad : {2007051, 20070229, 20071301, 20070100, 200705011, -20070501})
        EXPECT_THROW(IntToDateChecked(bad), std::invalid_argument) << bad;
}

// Amounts are decimal texts counted in ten-thousandths. The last check needs a difference of about
// 1.8e19 such units, more than a signed 64-bit integer holds, so the subtraction must run in a
// wider type.
TEST(CodeTablesTest, CurrencyFormulas) {
    struct Case {
        std::string a, b, c, max, min;
    };
    // The functions compare a - b with c. In the first row 20.5 - 8 = 12.5 against 10, so the
    // maximum is 12.5 and the minimum 10. The last row shows rounding to four decimals, with
    // 1.00005 becoming 1.0001.
    const std::vector<Case> limitAndRest = {
        {"20.5", "8", "10", "12.5", "10"},
        {"10", "7", "3.0001", "3.0001", "3"},
        {"0.1", "0.35", "-1", "-0.25", "-1"},
        {"abc", "", "1.25", "1.25", "0"},  // texts that are not amounts count as 0
        {"1.00005", "0", "0", "1.0001", "0"}};
    for (const auto& c : limitAndRest) {
        EXPECT_EQ(MaxOfLimitAndRest(c.a, c.b, c.c), c.max) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(MinOfLimitAndRest(c.a, c.b, c.c), c.min) << c.a << " " << c.b << " " << c.c;
    }

    // 0.3 - 0.1 equals 0.2 exactly in ten-thousandths (not in doubles).
    struct Pick {
        std::string c, forward, reverse;
    };
    const std::vector<Pick> picks = {{"0.1", "4", "1.5"},    // c < a - b
                                     {"0.2", "5.5", "5.5"},  // c = a - b
                                     {"0.3", "1.5", "4"}};   // c > a - b
    // The reverse variant swaps the outcomes of "less" and "greater". On equality both give 5.5,
    // which is none of the three amounts passed in.
    for (const auto& p : picks) {
        EXPECT_EQ(PickAmountByLimit("0.3", "0.1", p.c, "4", "7", "1.5"), p.forward) << p.c;
        EXPECT_EQ(PickAmountByLimitRev("0.3", "0.1", p.c, "4", "7", "1.5"), p.reverse) << p.c;
    }

    // The extremes of the amount range neither overflow nor wrap.
    EXPECT_EQ(MaxOfLimitAndRest("922337203685477", "-922337203685477", "0"), "1844674407370954");
}

}  // namespace
