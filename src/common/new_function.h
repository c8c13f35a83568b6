#pragma once
// Small text helpers the protocol rests on: fields of '|'-separated row texts, fixed-width
// header texts, strict number reading, money and date formatting.
//
// All texts are GBK byte strings. Lengths and positions count bytes; every scan is double-byte
// aware, with one rule for what a character is: a lead byte 0x81-0xFE takes the next byte with it
// when that byte can be a GBK trail byte (0x40-0xFE except 0x7F). So a trail byte that happens to
// equal a separator ('|' is 0x7C) or an ASCII letter is never treated as one, while a byte outside
// that range after a lead byte (a ',' or a blank, 0x7F, 0xFF) is not taken: it is a character of
// its own and counts as the separator or blank it is, and the lead byte stands alone. A lead
// byte at the very end stands alone too.
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// ---- Plain text -------------------------------------------------------------------------------

// Bytes <= 0x20 removed at both ends; a byte inside a double-byte character is never removed.
std::string TrimStr(std::string_view s);
// The same as a view into s.
std::string_view TrimView(std::string_view s);
// ASCII a-z folded to A-Z; bytes of double-byte characters never change.
std::string UpperCaseAscii(std::string_view s);

// ---- Fields (Index counts from 0) ---------------------------------------------------------------

// Field Index of s; the last field needs no trailing separator; empty when s has fewer fields.
std::string GetField(std::string_view s, int index, char sep = '|');
// The same as a view into s (no allocation).
std::string_view GetFieldView(std::string_view s, int index, char sep = '|');
// s rebuilt with every field followed by sep and field Index replaced by value; empty fields are
// added up to Index when s has fewer. "a|b|" with Index 3 gives "a|b||X|".
std::string SetField(std::string_view s, std::string_view value, int index, char sep = '|');
void SetFieldInPlace(std::string& s, std::string_view value, int index, char sep = '|');
// Position of the first line whose field Index, trimmed and upper-cased, equals value trimmed
// and upper-cased; -1 when there is none.
int FindLineByField(const std::vector<std::string>& list, int index, char sep,
                    std::string_view value);
// Sorts the lines by field Index (commas removed): numerically when every key is a number,
// else byte-wise. Order '1' descending, anything else ascending. A last line holding a total
// ("累计" or "小计") stays last.
void SortLinesByField(std::vector<std::string>& list, int index, char sep, char order);

// ---- Fixed-width texts (widths in bytes; a negative width counts as 0) -------------------------

// s cut to its first width bytes, then pad put in front while it is shorter than width.
std::string PadLeftStr(std::string_view s, char pad, int width);
inline std::string PadLeftStr(std::string_view s, int width) {
    return PadLeftStr(s, ' ', width);
}
// s cut to its first width bytes, then pad appended while it is shorter than width.
std::string PadRightStr(std::string_view s, char pad, int width);
inline std::string PadRightStr(std::string_view s, int width) {
    return PadRightStr(s, ' ', width);
}
// Width and pad swapped by mistake would still compile through the char/int conversions.
std::string PadLeftStr(std::string_view, int, char) = delete;
std::string PadRightStr(std::string_view, int, char) = delete;
// ch put in front of s until it is width long, then cut to its first width bytes
// ("123456", 5 gives "12345").
std::string PadLeftChar(std::string_view s, int width, char ch);
// PadRightStr(s, ' ', width) copied into dest[0..width), no terminator.
void PutFixedText(char* dest, int width, std::string_view s);

// ---- Numbers ----------------------------------------------------------------------------------

// Strict decimal: blanks (<= 0x20) around it, optional sign, digits with at most one '.',
// optional exponent e/E with optional sign and digits. '.' is the point in every locale; no
// "inf", "nan", hex or thousands separators. A value too large for a double is refused; one too
// small reads as 0.
bool TryParseDecimal(std::string_view s, double& out);
// Whole number: blanks around it, optional sign, digits only; false on overflow.
bool TryParseInt(std::string_view s, long long& out);
// s read by TryParseDecimal; def when s is empty or not a number. Never throws.
double SafeStrToFloat(std::string_view s, double def);

std::string RemoveCommas(std::string_view s);
// A ',' before every group of three digits counted from the right, never at the front.
std::string InsertThousandsSep(std::string_view digits);
// |value| with two (or three) decimals, thousands separators, '-' in front when value < 0
// (so -0.001 gives "-0.00"). The number as it reads (15 significant digits) is rounded, an exact
// half away from zero: 1234.125 gives "1,234.13".
std::string FormatMoney(double value, bool threeDecimals);
std::string FormatMoneyStr(std::string_view s, bool threeDecimals);
// Integer part of |value| (fraction dropped), thousands separators, '-' when value < 0.
std::string FormatIntMoney(double value);
// The amount in Chinese capital numerals, GBK bytes ("壹万零伍佰元整"). Above 1e11 the result is
// FormatMoney(|value|, false); below 0.01 it is "零".
std::string MoneyToChineseCapital(double value);
// The larger of a and b; a when they are equal.
double MaxFloat(double a, double b);

// ---- Dates and times (YYYYMMDD, HHMMSS) ---------------------------------------------------------

// The local time of `t` (of now).
std::tm LocalTimeOf(std::time_t t);
std::tm LocalTimeNow();
int TodayAsInt();
int TodayAsInt(const std::tm& local);
int TodayAsInt(std::time_t t);  // t taken as local time
int NowTimeAsInt();
int NowTimeAsInt(const std::tm& local);
int NowTimeAsInt(std::time_t t);
// d read as YYYYMMDD; throws std::invalid_argument when it is not a date of years 1-9999.
std::chrono::year_month_day IntToDate(int d);
// |d| padded with '0' to 8 digits as "2007年05月16日" (GBK); '-' in front when d < 0.
std::string IntDateToChineseText(int d);
// |t| padded with '0' to 6 digits as "09:30:05"; '-' in front when t < 0.
std::string IntTimeToText(int t);
