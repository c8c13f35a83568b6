#pragma once
// The server's short codes turned into the texts shown in lists and messages (and back), the
// names of the function numbers, socket error texts and a few small helpers of the quote pages.
// Every text returned is GBK.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Exchange code "1".."4" to its name; "未知" otherwise.
std::string ExchangeName(std::string_view code);
// Like ExchangeName after every 'F' is removed ("F3" works too); an unknown code gives itself
// without its 'F's.
std::string ExchangeNameOfCode(std::string_view code);

// "1" 买入, anything else 卖出.
std::string BuySellText(std::string_view code);
// "买入" gives "1", anything else "2".
std::string BuySellCode(std::string_view text);
// "1" 开仓, anything else 平仓.
std::string OpenCloseText(std::string_view code);
// "开仓" gives "1", "平仓" "2", anything else "4".
std::string OpenCloseCode(std::string_view text);
// "1" 套保, anything else 投机.
std::string HedgeText(std::string_view code);

// Time condition '0'..'7'; empty for other codes.
std::string TimeConditionText(char code);
// Volume condition '0'..'4'; empty for other codes.
std::string VolumeConditionText(char code);
// Order kind: "A".."E" by text, otherwise the code read as a whole number (0 when it is not one).
std::string OrderKindText(std::string_view code);
// Price type: "A".."E" by text, otherwise the code read as a whole number (0 when it is not one).
std::string OrderPriceTypeText(std::string_view code);
// Order status of one code character; server kind "2006" has its own table. Empty when unknown.
std::string EntrustStatusText(char code, std::string_view serverKind);

// "跨品种" or "跨期" for a spread kind ("SPD", "IPS", "跨期", "跨品种"); a kind of "-" or "0" is
// derived from the letters of the two contract codes (different letters: inter-commodity).
std::string SpreadKindText(std::string_view kind, std::string_view code1, std::string_view code2);

// The text of a WinSock error number, followed by the number.
std::string SocketErrorText(int number);

// The Chinese name of a function number; "未定义[number]" when the number has none.
std::string FunctionName(int number);
// The same for a number given as text; a text that is not a whole number gives "未定义[text]".
std::string FunctionName(std::string_view number);

inline std::string IfThenStr(bool cond, std::string_view a, std::string_view b) {
    return std::string(cond ? a : b);
}
// The first byte of s; '\0' for an empty text.
inline char FirstChar(std::string_view s) {
    return s.empty() ? '\0' : s.front();
}

// For a version a.b.c.dddd: the character at position 5 times 10000 plus the four characters at
// positions 7-10 as a number (3.0.8.1110 gives 81110); 0 when empty or either part is no number.
int VersionBuildNumber(std::string_view version);

// Position of the smallest / largest value, the first one on ties; -1 for an empty array.
int MinIndex(std::span<const int64_t> values);
int MaxIndex(std::span<const int64_t> values);

// With a '.', trailing '0's and then a trailing '.' are removed ("12.500" -> "12.5",
// "12.0" -> "12"); without one the text is unchanged.
std::string TrimZeros(std::string_view s);

// YYYYMM to the year followed by the month without its leading zero (200705 -> "20075").
// Throws std::invalid_argument when the number is not six digits or the month is not 01-12.
std::string CheckYearMonth(int yyyymm);
// YYYYMMDD to a date. Throws std::invalid_argument when the number is not eight digits or the
// month or day is impossible.
std::chrono::year_month_day IntToDateChecked(int yyyymmdd);

// Currency formulas of the arbitrage quote lists. Arguments are amount texts (four decimals; a
// text that is not an amount counts as 0); the result is the amount as text without trailing
// zeros ("12.5", "3", "-0.25").
// The larger of c and a - b.
std::string MaxOfLimitAndRest(std::string_view a, std::string_view b, std::string_view c);
// The smaller of c and a - b.
std::string MinOfLimitAndRest(std::string_view a, std::string_view b, std::string_view c);
// With r = a - b and m = min(d, e): m when c < r, m + f when c = r, f when c > r.
std::string PickAmountByLimit(std::string_view a, std::string_view b, std::string_view c,
                              std::string_view d, std::string_view e, std::string_view f);
// With r = a - b and m = min(d, e): f when c < r, m + f when c = r, m when c > r.
std::string PickAmountByLimitRev(std::string_view a, std::string_view b, std::string_view c,
                                 std::string_view d, std::string_view e, std::string_view f);
