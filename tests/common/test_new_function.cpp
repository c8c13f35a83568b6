/*
 * Checks text and number helpers for separated records: reading and replacing fields, finding and
 * sorting lines, fixed-width padding, parsing and formatting amounts, and integer dates and times.
 * Texts are GBK, so many cases place a separator or letter value in the second byte of a
 * character, where it must be left alone. Sorting builds on the other helpers' rules: keys are
 * fields, commas are ignored, and the order is numeric only if all keys parse as numbers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"

namespace {

using Lines = std::vector<std::string>;

// ---- Fields -----------------------------------------------------------------------------------

struct GetFieldCase {
    std::string text;
    // Counts from zero. Negative values are allowed and find nothing.
    int index;
    char sep;
    std::string expected;
};

TEST(NewFunctionFieldTest, GetFieldReadsFieldsDoubleByteAware) {
    // A closing separator is followed by one more, empty field. An index out of range gives an
    // empty text as well, so the result alone does not tell a missing field from an empty one.
    const std::vector<GetFieldCase> cases = {
        {"a|b|c", 0, '|', "a"},
        {"a|b|c", 2, '|', "c"},
        {"a|b|c|", 2, '|', "c"},
        {"a|b|c|", 3, '|', ""},
        {"a|b", 7, '|', ""},
        {"", 0, '|', ""},
        {"a||c", 1, '|', ""},
        {"|b", 0, '|', ""},
        {"a|b", -1, '|', ""},
        {"a,b,c", 1, ',', "b"},
        // The second byte of a double-byte character equal to the separator does not split.
        {"x\x81\x7Cy|z|", 0, '|', "x\x81\x7Cy"},
        {"x\x81\x7Cy|z|", 1, '|', "z"},
        {"\xB0\xA1|\x81\x7C|\xB0\xA1", 2, '|', "\xB0\xA1"},
        // A lead byte at the very end has no partner; the text is still read to its end.
        {"a|\x81", 1, '|', "\x81"},
        // A lead byte takes only a trail byte (0x40-0xFE but 0x7F); a separator outside that
        // range right after it still separates, one inside it does not.
        {"\x81,b", 0, ',', "\x81"},
        {"\x81,b", 1, ',', "b"},
        {"\x81?x?y", 1, '?', "x"},
        {"\x81@x@y", 0, '@', "\x81@x"},
        {"\x81@x@y", 1, '@', "y"},
        {"\xB0\x7F"
         "c",
         1, '\x7F', "c"},
        {"\xB0\xFF"
         "c",
         0, '\xFF', "\xB0"},
        {"\xB0\xFF"
         "c",
         1, '\xFF', "c"},
        {"\xB0\xFE|c", 1, '\xFE', ""},
        {"\xB0\xFE|c", 0, '|', "\xB0\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " #" + std::to_string(c.index));
        EXPECT_EQ(GetField(c.text, c.index, c.sep), c.expected);
        // The view variant must give the same fields as the copying one.
        EXPECT_EQ(GetFieldView(c.text, c.index, c.sep), c.expected);
    }
}

TEST(NewFunctionFieldTest, GetFieldViewPointsIntoTheText) {
    const std::string row = "5301|IF2406|3801.2|";
    const std::string_view v = GetFieldView(row, 1);
    EXPECT_EQ(v, "IF2406");
    // "IF2406" starts after the five bytes of "5301|". The view refers to the row's own memory, so
    // it is valid only while the row lives unchanged.
    EXPECT_EQ(v.data(), row.data() + 5);
}

struct SetFieldCase {
    std::string text;
    std::string value;
    int index;
    std::string expected;
};

TEST(NewFunctionFieldTest, SetFieldRebuildsEveryFieldWithSeparator) {
    // The text is rebuilt with a separator after each field, so "a|b" gains a closing one: "X|b|".
    // An index past the end fills the gap with empty fields: setting index 3 in "a|b|" gives
    // "a|b||X|".
    const std::vector<SetFieldCase> cases = {
        {"a|b|", "X", 1, "a|X|"},   {"a|b|", "X", 3, "a|b||X|"},
        {"a|b", "X", 0, "X|b|"},    {"a||c|", "X", 2, "a||X|"},
        {"", "X", 0, "X|"},         {"", "X", 2, "||X|"},
        {"a|b|c|", "", 1, "a||c|"}, {"\x81\x7C|b|", "X", 1, "\x81\x7C|X|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " #" + std::to_string(c.index));
        EXPECT_EQ(SetField(c.text, c.value, c.index), c.expected);
        // The in-place variant works on a copy, so the table row stays as it is and both results
        // can be compared with it.
        std::string inPlace = c.text;
        SetFieldInPlace(inPlace, c.value, c.index);
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(NewFunctionFieldTest, FindLineByFieldTrimsAndFoldsAsciiOnly) {
    const Lines list = {
        "1|abc|",
        "2| Abd \t|",
        "3|\x81\x61|",  // trail byte 'a' must not fold to 'A'
        "4|\x81\x41|",
    };
    // The result is the line's index, not the number in its first field. Both sides are trimmed
    // and upper-cased, so "ABD" matches " Abd \t".
    EXPECT_EQ(FindLineByField(list, 1, '|', "ABD"), 1);
    EXPECT_EQ(FindLineByField(list, 1, '|', "  abc "), 0);
    EXPECT_EQ(FindLineByField(list, 1, '|', "\x81\x41"), 3);
    EXPECT_EQ(FindLineByField(list, 1, '|', "\x81\x61"), 2);
    EXPECT_EQ(FindLineByField(list, 0, '|', "4"), 3);
    // The whole field has to match; a common beginning is not enough.
    EXPECT_EQ(FindLineByField(list, 1, '|', "ab"), -1);
    // An empty key must not count as found when there are no lines.
    EXPECT_EQ(FindLineByField({}, 0, '|', ""), -1);
}

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(NewFunctionTextTest, TrimStrKeepsDoubleByteCharacters) {
    // Control characters such as 0x01 are trimmed like blanks. A cut must not split a character:
    // in "\x81\x40\x20" the pair stays whole and only the blank goes.
    const std::vector<TextCase> cases = {
        {"  ab c \t\r\n", "ab c"},
        {"", ""},
        {" \x01 ", ""},
        {"\xB0\xA1 ", "\xB0\xA1"},
        // 0x20 after a lead byte is no trail byte: it is a blank, and the lead byte stands alone.
        {" \x81\x20", "\x81"},
        {"\x81\x20 \x20", "\x81"},
        {" \x81\x40\x20", "\x81\x40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TrimStr(c.input), c.expected);
    }
}

TEST(NewFunctionTextTest, UpperCaseAsciiLeavesTrailBytes) {
    // Only single-byte letters change. In "a\x81\x61z" the outer letters are raised, while 0x61
    // belongs to the character begun by 0x81 and stays.
    const std::vector<TextCase> cases = {
        {"abc xyz", "ABC XYZ"},       {"if2406", "IF2406"},       {"\x81\x61", "\x81\x61"},
        {"a\x81\x61z", "A\x81\x61Z"}, {"\xB0\xA1q", "\xB0\xA1Q"}, {"\xE0\xFF", "\xE0\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(UpperCaseAscii(c.input), c.expected);
    }
}

// ---- Sorting ----------------------------------------------------------------------------------

TEST(NewFunctionSortTest, NumericKeysWithTotalLineKeptLast) {
    const std::string total = G("累计") + "|1545|";
    Lines list = {"a|300|", "b|1,200|", "c|45|", total};
    // Mode '2' sorts upwards and '1' downwards. "1,200" counts as 1200 and so comes after 300, but
    // its line keeps the comma.
    SortLinesByField(list, 1, '|', '2');
    EXPECT_EQ(list, (Lines{"c|45|", "a|300|", "b|1,200|", total}));

    // Upwards the total's 1545 would be last anyway. Downwards it would come first, so this order
    // proves that the line is held in place.
    SortLinesByField(list, 1, '|', '1');
    EXPECT_EQ(list, (Lines{"b|1,200|", "a|300|", "c|45|", total}));
}

TEST(NewFunctionSortTest, SubtotalLineAloneIsLeftAlone) {
    // With the total line set aside, nothing is left to sort.
    Lines list = {G("小计") + "|5|"};
    const Lines before = list;
    SortLinesByField(list, 1, '|', '2');
    EXPECT_EQ(list, before);

    Lines empty;
    SortLinesByField(empty, 0, '|', '1');
    EXPECT_TRUE(empty.empty());
}

TEST(NewFunctionSortTest, TotalLineElsewhereIsSortedWithTheRest) {
    // The label protects a line only in the last position. Here it comes first, so its key 9 is
    // sorted with 5 and 1.
    const std::string total = G("小计") + "|9|";
    Lines list = {total, "a|5|", "b|1|"};
    SortLinesByField(list, 1, '|', '2');
    EXPECT_EQ(list, (Lines{"b|1|", "a|5|", total}));
}

TEST(NewFunctionSortTest, OneNonNumericKeyMakesTheSortTextual) {
    Lines list = {"x|300|", "y|1,200|", "z|abc|"};
    SortLinesByField(list, 1, '|', '2');
    // Text order of the comma-free keys: "1200" < "300" < "abc".
    EXPECT_EQ(list, (Lines{"y|1,200|", "x|300|", "z|abc|"}));

    // Keys outside the strict grammar ("inf", empty) are text as well.
    Lines special = {"p|inf|", "q|10|", "r|9|"};
    SortLinesByField(special, 1, '|', '2');
    EXPECT_EQ(special, (Lines{"q|10|", "r|9|", "p|inf|"}));
}

TEST(NewFunctionSortTest, TextKeysCompareBytesUnsigned) {
    // GBK bytes are above 0x7F and sort after ASCII; signed chars would put them first.
    Lines list = {"\xB0\xA1|", "z|", "A|", "a|"};
    SortLinesByField(list, 0, '|', '2');
    EXPECT_EQ(list, (Lines{"A|", "a|", "z|", "\xB0\xA1|"}));
}

TEST(NewFunctionSortTest, NumericKeysCompareAsNumbers) {
    // The key " 7 " is read without its blanks and "1e2" as 100, but the lines themselves stay
    // unchanged.
    Lines list = {"-3.5|", "1e2|", " 7 |", "-10|", "0.25|"};
    SortLinesByField(list, 0, '|', '2');
    EXPECT_EQ(list, (Lines{"-10|", "-3.5|", "0.25|", " 7 |", "1e2|"}));
}

TEST(NewFunctionSortTest, ManyRowsEndUpOrdered) {
    Lines list;
    for (int i = 0; i < 20000; ++i) {
        // 7919 shares no factor with 20000, so each key from 0 to 19999 occurs exactly once. The
        // product stays below 2^31.
        const int key = (i * 7919) % 20000;
        list.push_back("r" + std::to_string(i) + "|" + InsertThousandsSep(std::to_string(key)) +
                       "|");
    }
    SortLinesByField(list, 1, '|', '1');
    ASSERT_EQ(list.size(), 20000u);
    for (size_t i = 0; i < list.size(); ++i) {
        // Going downwards, row i must hold 19999 - i. The default -1 is no possible key, so a
        // field that fails to parse is noticed.
        ASSERT_EQ(SafeStrToFloat(RemoveCommas(GetField(list[i], 1)), -1), 19999.0 - i) << i;
    }
}

// ---- Fixed-width texts ------------------------------------------------------------------------

TEST(NewFunctionPadTest, PaddingAndCutting) {
    // A text that is too long is cut at its end even when padding is on the left. A width of zero
    // or less gives an empty text.
    EXPECT_EQ(PadLeftChar("123456", 5, ' '), "12345");
    EXPECT_EQ(PadLeftChar("0", 5, ' '), "    0");
    EXPECT_EQ(PadLeftChar("", 3, '0'), "000");
    EXPECT_EQ(PadLeftChar("12", 0, ' '), "");
    EXPECT_EQ(PadLeftStr("ab", '0', 4), "00ab");
    EXPECT_EQ(PadLeftStr("abcdef", 4), "abcd");
    EXPECT_EQ(PadRightStr("1", 5), "1    ");
    EXPECT_EQ(PadRightStr("123456", '#', 4), "1234");
    EXPECT_EQ(PadRightStr("ab", '#', -2), "");
}

TEST(NewFunctionPadTest, PutFixedTextFillsExactlyWidthBytes) {
    char buf[8];
    // The filler shows whether bytes beyond the width are touched. None may be, not even by a
    // terminating NUL.
    std::memset(buf, 'Z', sizeof buf);
    PutFixedText(buf, 5, "1");
    EXPECT_EQ(std::string(buf, 8), "1    ZZZ");

    PutFixedText(buf, 4, "123456");
    // The fifth byte is still the blank from the first call, because this call writes only four.
    EXPECT_EQ(std::string(buf, 8), "1234 ZZZ");
}

// ---- Numbers ----------------------------------------------------------------------------------

struct DecimalCase {
    std::string text;
    double expected;  // kDefault when the text is not a number
};
// No case has this as its real value, since the test takes "equal to the default" as "must not
// parse".
constexpr double kDefault = -99.5;

TEST(NewFunctionNumberTest, SafeStrToFloatReadsPlainDecimalsOnly) {
    // Accepted are a sign, digits with an optional point, and an exponent that has digits. At
    // least one digit must stand before the exponent, so "5." and "+.5" are numbers and "." is
    // not. Too small a value becomes 0, while too large a value is refused.
    const std::vector<DecimalCase> cases = {
        {" 3.5 ", 3.5},      {"-2", -2},
        {"1e3", 1000},       {"+.5", 0.5},
        {"5.", 5},           {"1E-2", 0.01},
        {"-0.000", 0},       {"007", 7},
        {"1e+2", 100},       {"1e-999", 0},
        {"", kDefault},      {"   ", kDefault},
        {"inf", kDefault},   {"nan", kDefault},
        {"0x10", kDefault},  {"1,000", kDefault},
        {".", kDefault},     {"-", kDefault},
        {"1e", kDefault},    {"1e+", kDefault},
        {"1.2.3", kDefault}, {"--1", kDefault},
        {"12a", kDefault},   {"1 2", kDefault},
        {"1e999", kDefault}, {"\xA3\xB1", kDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SafeStrToFloat(c.text, kDefault), c.expected);
        double out = 123;
        EXPECT_EQ(TryParseDecimal(c.text, out), c.expected != kDefault);
    }
    // 0 and -0 compare equal, so the sign has to be tested separately.
    EXPECT_TRUE(std::signbit(SafeStrToFloat("-0", 1)));
}

struct IntCase {
    std::string text;
    bool ok;
    long long expected;
};

TEST(NewFunctionNumberTest, TryParseIntTakesSignAndDigitsOnly) {
    // The limits are those of a signed 64-bit integer: 9223372036854775807 is read, one more is
    // refused. Decimals and exponents are refused even when the value is whole.
    const std::vector<IntCase> cases = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+7", true, 7},
        {"  120 ", true, 120},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"-9223372036854775808", true, -9223372036854775807LL - 1},
        {"9223372036854775808", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+-5", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"0x1", false, 0},
        {"1 2", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        long long out = 555;
        EXPECT_EQ(TryParseInt(c.text, out), c.ok);
        // 555 must survive a failed parse, so callers can preset a default in the output variable.
        EXPECT_EQ(out, c.ok ? c.expected : 555);
    }
}

TEST(NewFunctionNumberTest, ThousandsSeparatorsAndCommas) {
    const std::vector<TextCase> cases = {
        {"1234567", "1,234,567"}, {"123", "123"}, {"1234", "1,234"},
        {"123456", "123,456"},    {"", ""},       {"0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Groups are counted from the right, and a text of three digits or fewer gets no comma.
        EXPECT_EQ(InsertThousandsSep(c.input), c.expected);
        EXPECT_EQ(RemoveCommas(c.expected), c.input);
    }
}

struct MoneyCase {
    double value;
    bool threeDecimals;
    std::string expected;
};

TEST(NewFunctionNumberTest, FormatMoney) {
    // The sign survives rounding to zero, hence "-0.00". Rounding can add a digit and with it a
    // comma, as 999.999 becomes "1,000.00". Values such as 1.115 have no exact binary form, so the
    // rounding must go by the decimal number as written.
    const std::vector<MoneyCase> cases = {
        {-0.001, false, "-0.00"},
        {1234567.5, false, "1,234,567.50"},
        {0, false, "0.00"},
        {999.999, false, "1,000.00"},
        {-1234.5, false, "-1,234.50"},
        {1234.5678, true, "1,234.568"},
        {0.29, false, "0.29"},
        {3500.2, false, "3,500.20"},
        {1e15, false, "1,000,000,000,000,000.00"},
        // Exact halves go away from zero, as the number reads.
        {1234.125, false, "1,234.13"},
        {-1234.125, false, "-1,234.13"},
        {1.115, false, "1.12"},
        {0.285, false, "0.29"},
        {9999.995, false, "10,000.00"},
        {2.0005, true, "2.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatMoney(c.value, c.threeDecimals), c.expected);
    }
    EXPECT_EQ(FormatMoneyStr(" -1234.5", false), "-1,234.50");
    // A text that is no number counts as zero and still gets the requested decimals.
    EXPECT_EQ(FormatMoneyStr("abc", true), "0.000");
}

TEST(NewFunctionNumberTest, FormatIntMoneyDropsTheFraction) {
    EXPECT_EQ(FormatIntMoney(2.9), "2");
    // The fraction is cut toward zero; rounding down would give -1,235.
    EXPECT_EQ(FormatIntMoney(-1234.5), "-1,234");
    EXPECT_EQ(FormatIntMoney(1234567.999), "1,234,567");
    EXPECT_EQ(FormatIntMoney(0), "0");
    EXPECT_EQ(FormatIntMoney(1e15), "1,000,000,000,000,000");
}

TEST(NewFunctionNumberTest, MaxFloatPrefersFirstWhenEqual) {
    EXPECT_EQ(MaxFloat(1, 2), 2);
    EXPECT_EQ(MaxFloat(2, 1), 2);
    // Only the sign bit tells which of two equal zeros was returned.
    EXPECT_TRUE(std::signbit(MaxFloat(-0.0, 0.0)));
    EXPECT_FALSE(std::signbit(MaxFloat(0.0, -0.0)));
}

struct CapitalCase {
    double value;
    std::string expectedUtf8;
};

TEST(NewFunctionNumberTest, MoneyToChineseCapital) {
    // A skipped place inside the number is read as 零, as in 10500 with no thousands, but zeros at
    // the end are not, so 10000000 is just 壹仟万元整. 整 closes an amount without 分. The units run up
    // to 1e11; 2e11 is past them and comes back as an ordinary money text.
    const std::vector<CapitalCase> cases = {
        {10500, "壹万零伍佰元整"},
        {100000000.5, "壹亿元零伍角整"},
        {10000000, "壹仟万元整"},
        {100000000, "壹亿元整"},
        {100500000, "壹亿零伍拾万元整"},
        {1005000000, "壹拾亿零伍佰万元整"},
        {100000, "壹拾万元整"},
        {500000, "伍拾万元整"},
        {100010000, "壹亿零壹万元整"},
        {10.5, "壹拾元零伍角整"},
        {0.29, "贰角玖分"},
        {0.285, "贰角玖分"},  // rounded as FormatMoney shows it
        {1234.125, "壹仟贰佰叁拾肆元壹角叁分"},
        {-1.05, "负壹元零伍分"},
        {1e11, "壹仟亿元整"},
        {0.005, "零"},
        {-0.001, "零"},
        {2e11, "200,000,000,000.00"},
        {-2e11, "200,000,000,000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedUtf8);
        // The result is GBK; converting it keeps failure messages readable.
        EXPECT_EQ(GbkToUtf8(MoneyToChineseCapital(c.value)), c.expectedUtf8);
    }
}

// ---- Dates and times --------------------------------------------------------------------------

TEST(NewFunctionDateTest, ClockValuesFromAGivenTime) {
    std::tm t{};
    t.tm_year = 2007 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 16;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_sec = 5;
    // -1 lets mktime find out itself whether daylight saving time applies.
    t.tm_isdst = -1;
    EXPECT_EQ(TodayAsInt(t), 20070516);
    EXPECT_EQ(NowTimeAsInt(t), 93005);

    // mktime reads the fields as local time, so the overloads for time_t must convert back in the
    // same zone to give the same numbers.
    const std::time_t when = std::mktime(&t);
    EXPECT_EQ(TodayAsInt(when), 20070516);
    EXPECT_EQ(NowTimeAsInt(when), 93005);

    const int before = TodayAsInt(std::time(nullptr));
    const int today = TodayAsInt();
    // The clock is read before and after, so the test also holds if midnight passes between the
    // calls.
    EXPECT_TRUE(today == before || today == TodayAsInt(std::time(nullptr)));
    const int now = NowTimeAsInt();
    EXPECT_GE(now, 0);
    // A tm second may be 60 for a leap second, hence the limit above 235959.
    EXPECT_LE(now, 235960);
}

TEST(NewFunctionDateTest, IntToDate) {
    using namespace std::chrono;
    EXPECT_EQ(IntToDate(20070516), year_month_day(year(2007), May, day(16)));
    EXPECT_EQ(IntToDate(20240229), year_month_day(year(2024), February, day(29)));
    // An integer has no leading zeros, so 10101 is year 1, month 01, day 01.
    EXPECT_EQ(IntToDate(10101), year_month_day(year(1), January, day(1)));
    // Rejected are days and months missing from the calendar, year 0 (101 would be January 1 of
    // it), more than eight digits, and negative numbers.
    for (int bad : {20230229, 20071301, 20070500, 20070532, 0, 101, 123456789, -20070516}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(IntToDate(bad), std::invalid_argument);
    }
}

TEST(NewFunctionDateTest, DateAndTimeTexts) {
    EXPECT_EQ(GbkToUtf8(IntDateToChineseText(20070516)), "2007年05月16日");
    // The year is padded to four digits, so 70516 splits into 7, 05 and 16. A negative number
    // keeps its sign in front, and its digits are split as if positive.
    EXPECT_EQ(GbkToUtf8(IntDateToChineseText(70516)), "0007年05月16日");
    EXPECT_EQ(GbkToUtf8(IntDateToChineseText(-20070516)), "-2007年05月16日");
    // The digits are split in pairs from the right: 93005 gives 9, 30 and 05, each padded to two.
    // 0 is midnight, and -5 is five seconds with the sign in front.
    EXPECT_EQ(IntTimeToText(93005), "09:30:05");
    EXPECT_EQ(IntTimeToText(0), "00:00:00");
    EXPECT_EQ(IntTimeToText(235959), "23:59:59");
    EXPECT_EQ(IntTimeToText(-5), "-00:00:05");
}

}  // namespace
