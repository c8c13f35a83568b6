/*
 * Stateless helpers that cut, rebuild, sort, pad, read and format the GBK texts and the numbers
 * inside them. Two chains run through them: charLen decides where a character starts, and the
 * field, search and case-folding functions step by it; TryParseDecimal reads numbers for sorting
 * and for money given as text, while roundMoney rounds amounts for both the digit form and the
 * Chinese capital form. Texts come in as views and results are returned as new strings, except
 * that the view functions point into the caller's text, which must outlive them. The only data
 * kept between calls are constant GBK words, built on first use.
 */
#include "new_function.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "gbk.h"

namespace {

// No trail byte lies below 0x40, so blanks, commas, points, signs and digits can never be the
// second half of a character. The loops here that go byte by byte for those bytes rest on this.
inline bool isTrailByte(unsigned char c) {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// Length of the character starting at s[i]: 2 for a lead byte followed by a trail byte, else 1.
inline size_t charLen(std::string_view s, size_t i) {
    return (IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
            isTrailByte(static_cast<unsigned char>(s[i + 1])))
               ? 2
               : 1;
}

// First sep at or after from that starts a character; npos when there is none. from must be a
// character start.
size_t findSep(std::string_view s, size_t from, char sep) {
    // Covers a field that starts right at the end of the text, as after the last separator of
    // "a|".
    if (from >= s.size()) return std::string_view::npos;
    // A separator that can be no trail byte (and so no lead byte either) always starts a
    // character: plain search.
    if (!isTrailByte(static_cast<unsigned char>(sep))) return s.find(sep, from);
    // Stepping by whole characters keeps a trail byte from being taken for the separator: in the
    // bytes 0x81 0x7C 0x7C the search for '|' goes from 0 straight to 2 and returns 2.
    for (size_t i = from; i < s.size(); i += charLen(s, i)) {
        if (s[i] == sep) return i;
    }
    return std::string_view::npos;
}

// True when needle occurs in s at a character start.
bool containsAligned(std::string_view s, std::string_view needle) {
    if (needle.empty()) return true;
    // The length is added to i rather than subtracted from s.size(), because the unsigned
    // difference would wrap when needle is longer than s.
    for (size_t i = 0; i + needle.size() <= s.size(); i += charLen(s, i)) {
        if (s.compare(i, needle.size(), needle) == 0) return true;
    }
    return false;
}

inline char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// UpperCaseAscii(TrimView(field)) == upperTarget, without building the folded text.
bool equalsFolded(std::string_view field, std::string_view upperTarget) {
    // Folding never changes the length, so texts of different length cannot match. Equal lengths
    // also keep every index into upperTarget in range.
    if (field.size() != upperTarget.size()) return false;
    size_t i = 0;
    while (i < field.size()) {
        if (charLen(field, i) == 2) {
            // Both bytes of a double-byte character must match exactly; a trail byte such as 0x61
            // looks like 'a' but must not be folded.
            if (field[i] != upperTarget[i] || field[i + 1] != upperTarget[i + 1]) return false;
            i += 2;
        } else {
            if (upperAscii(field[i]) != upperTarget[i]) return false;
            ++i;
        }
    }
    return true;
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string formatFixed(double value, int decimals) {
    // to_chars is locale-free and correctly rounded; 400 bytes hold any double in fixed form.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

// A non-negative amount in fixed form with `decimals` places, rounded as a trader reads money: the
// number as printed with 15 significant digits, an exact half rounded away from zero (1234.125
// gives 1234.13, 1.115 gives 1.12).
std::string roundMoney(double value, int decimals) {
    char buf[64];
    // Fifteen digits hide the binary error of a double: 1.115 is stored slightly off, yet it
    // prints as "1.115", so the half is seen as a half.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, r.ec == std::errc() ? r.ptr : buf);
    // The general form switches to an exponent from 1e15 upward and below 0.0001; such a text has
    // no plain places to cut, so the fixed form takes over.
    if (text.empty() || text.find_first_of("eE") != std::string::npos)
        return formatFixed(value, decimals);  // beyond 15 digits the places hold nothing
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // The first dropped digit alone decides, since the text is already decimal. For 1234.125 with
    // two places the fraction is "125", its digit at index 2 is '5', and "123412" becomes
    // "123413".
    const bool up = fraction.size() > static_cast<size_t>(decimals) && fraction[decimals] >= '5';
    fraction.resize(static_cast<size_t>(decimals), '0');
    std::string digits = whole + fraction;
    if (up) {
        // The carry runs over whole and fraction as one digit string. 999.995 gives "99999", every
        // 9 turns to 0 and a 1 goes in front: "100000", which is split again as "1000.00".
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    // Counted from the right, because a carry may have made the whole part one digit longer.
    const size_t wholeLength = digits.size() - static_cast<size_t>(decimals);
    return decimals > 0 ? digits.substr(0, wholeLength) + "." + digits.substr(wholeLength)
                        : digits;
}

// Decimal digits of a non-negative number, at least minDigits long (padded with '0').
std::string zeroPadded(unsigned long long v, size_t minDigits) {
    std::string digits = std::to_string(v);
    if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    return digits;
}

}  // namespace

// ---- Plain text -------------------------------------------------------------------------------

std::string_view TrimView(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size() && static_cast<unsigned char>(s[begin]) <= 0x20) ++begin;
    // A byte <= 0x20 is never a trail byte, so the end is trimmed byte by byte.
    size_t end = s.size();
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 0x20) --end;
    return s.substr(begin, end - begin);
}

std::string TrimStr(std::string_view s) {
    return std::string(TrimView(s));
}

std::string UpperCaseAscii(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        // Pairs are stepped over as a unit, since trail bytes 0x61 to 0x7A have the same values as
        // a to z.
        if (charLen(out, i) == 2) {
            i += 2;
        } else {
            out[i] = upperAscii(out[i]);
            ++i;
        }
    }
    return out;
}

// ---- Fields -----------------------------------------------------------------------------------

std::string_view GetFieldView(std::string_view s, int index, char sep) {
    if (index < 0) return {};
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        // Each search starts just behind a separator, which is a character start as findSep
        // requires.
        const size_t p = findSep(s, start, sep);
        if (p == std::string_view::npos) return {};
        start = p + 1;
    }
    // start may equal s.size() here, as for field 1 of "a|"; substr accepts that position and
    // gives an empty view.
    const size_t end = findSep(s, start, sep);
    return s.substr(start, end == std::string_view::npos ? s.size() - start : end - start);
}

std::string GetField(std::string_view s, int index, char sep) {
    return std::string(GetFieldView(s, index, sep));
}

std::string SetField(std::string_view s, std::string_view value, int index, char sep) {
    std::string out;
    out.reserve(s.size() + value.size() + static_cast<size_t>(std::max(index, 0)) + 2);
    int i = 0;
    size_t pos = 0;
    // A text that ends in a separator leaves the loop with pos at its end, so no extra empty field
    // is copied. An unterminated last field leaves by the break and still gets its separator:
    // "a|b" becomes "a|b|".
    while (pos < s.size()) {
        const size_t p = findSep(s, pos, sep);
        const size_t end = p == std::string_view::npos ? s.size() : p;
        out += i == index ? value : s.substr(pos, end - pos);
        out += sep;
        ++i;
        if (p == std::string_view::npos) break;
        pos = p + 1;
    }
    // Runs only when the text had too few fields. For "a|b|" and index 3, i starts at 2: one bare
    // separator is added, then the value and its separator. With a negative index nothing is
    // replaced or added.
    for (; i <= index; ++i) {
        if (i == index) out += value;
        out += sep;
    }
    return out;
}

void SetFieldInPlace(std::string& s, std::string_view value, int index, char sep) {
    // The new text is complete before s is overwritten, so value may be a view into s itself.
    s = SetField(s, value, index, sep);
}

int FindLineByField(const std::vector<std::string>& list, int index, char sep,
                    std::string_view value) {
    // The wanted value is folded once, and each line is then compared without allocating. A line
    // with too few fields yields an empty field, so an empty value matches such a line.
    const std::string target = UpperCaseAscii(TrimView(value));
    for (size_t i = 0; i < list.size(); ++i) {
        if (equalsFolded(TrimView(GetFieldView(list[i], index, sep)), target)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SortLinesByField(std::vector<std::string>& list, int index, char sep, char order) {
    if (list.empty()) return;
    static const std::string kCumulative = G("累计");
    static const std::string kSubtotal = G("小计");

    std::string totalLine;
    bool hasTotal = false;
    // The total line is taken out before the keys are built; its field would otherwise be sorted
    // among the others and could turn a numeric sort into a byte-wise one.
    if (containsAligned(list.back(), kCumulative) || containsAligned(list.back(), kSubtotal)) {
        if (list.size() < 2) return;
        totalLine = std::move(list.back());
        list.pop_back();
        hasTotal = true;
    }

    // Each key is cut out and read once; the comparisons work on the prepared keys.
    const size_t n = list.size();
    std::vector<std::string> keys(n);
    std::vector<double> numbers(n);
    bool numeric = true;
    for (size_t i = 0; i < n; ++i) {
        const std::string_view field = GetFieldView(list[i], index, sep);
        std::string& key = keys[i];
        key.reserve(field.size());
        for (char c : field) {
            if (c != ',') key += c;
        }
        // A single key that is no number, an empty one included, switches the whole list to byte
        // order, where "10" comes before "9". Reading stops at that point because numbers is then
        // no longer used.
        if (numeric && !TryParseDecimal(key, numbers[i])) numeric = false;
    }

    // Positions are sorted instead of lines, so lines, keys and numbers stay in step and each line
    // is moved only once at the end.
    std::vector<size_t> perm(n);
    std::iota(perm.begin(), perm.end(), size_t{0});
    if (numeric) {
        // TryParseDecimal refuses "nan", so the numbers compare consistently, as the sort
        // requires.
        std::stable_sort(perm.begin(), perm.end(),
                         [&](size_t a, size_t b) { return numbers[a] < numbers[b]; });
    } else {
        // std::string compares bytes as unsigned char, which is the byte-wise order wanted here.
        std::stable_sort(perm.begin(), perm.end(),
                         [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    }
    // Equal keys keep their input order when ascending; reversing the finished order also reverses
    // them, so they come out last to first when descending.
    if (order == '1') std::reverse(perm.begin(), perm.end());

    std::vector<std::string> sorted;
    sorted.reserve(n + (hasTotal ? 1 : 0));
    for (size_t i : perm) sorted.push_back(std::move(list[i]));
    if (hasTotal) sorted.push_back(std::move(totalLine));
    list = std::move(sorted);
}

// ---- Fixed-width texts ------------------------------------------------------------------------

std::string PadLeftStr(std::string_view s, char pad, int width) {
    const size_t w = static_cast<size_t>(std::max(width, 0));
    // Cutting first guarantees s.size() <= w, without which the unsigned w - s.size() below would
    // wrap.
    s = s.substr(0, w);
    std::string out(w - s.size(), pad);
    out += s;
    return out;
}

std::string PadRightStr(std::string_view s, char pad, int width) {
    const size_t w = static_cast<size_t>(std::max(width, 0));
    std::string out(s.substr(0, w));
    out.append(w - out.size(), pad);
    return out;
}

std::string PadLeftChar(std::string_view s, int width, char ch) {
    const size_t w = static_cast<size_t>(std::max(width, 0));
    std::string out;
    if (s.size() < w) out.assign(w - s.size(), ch);
    out += s;
    // Only ever shortens, because the text has been padded to at least w by now.
    out.resize(w);
    return out;
}

// dest must have room for width bytes, and exactly that many are written, whatever the length of
// s. A width of zero or less leaves dest untouched.
void PutFixedText(char* dest, int width, std::string_view s) {
    if (width <= 0) return;
    const std::string text = PadRightStr(s, ' ', width);
    std::memcpy(dest, text.data(), text.size());
}

// ---- Numbers ----------------------------------------------------------------------------------

bool TryParseDecimal(std::string_view s, double& out) {
    s = TrimView(s);
    size_t i = 0;
    const size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The sign is handled here because from_chars accepts no leading '+'; it is given the text
    // from this position on.
    const size_t numberStart = i;
    // Scanned for the size of the value: significant integer digits, or else the zeros that
    // follow the point before the first significant digit.
    long long intSignificant = 0;
    long long fracLeadingZeros = 0;
    bool seenSignificant = false;
    size_t mantissaDigits = 0;
    while (i < n && isDigit(s[i])) {
        if (s[i] != '0') seenSignificant = true;
        if (seenSignificant) ++intSignificant;
        ++mantissaDigits;
        ++i;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) {
            if (s[i] != '0') seenSignificant = true;
            if (!seenSignificant) ++fracLeadingZeros;
            ++mantissaDigits;
            ++i;
        }
    }
    // Digits on one side of the point are enough: ".5" and "5." pass, while "." or a lone sign is
    // refused.
    if (mantissaDigits == 0) return false;
    long long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        if (i >= n || !isDigit(s[i])) return false;
        while (i < n && isDigit(s[i])) {
            // The cap stops a long run of exponent digits from overflowing: the value stays below
            // ten billion, still far outside the range of a double.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return false;

    // The grammar has been checked above; from_chars reads the unsigned part, locale-free.
    const char* first = s.data() + numberStart;
    const char* last = s.data() + n;
    double value = 0;
    const auto r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ptr != last) return false;
    // from_chars gives the same error for too large and too small, so the decimal exponent of the
    // first significant digit tells them apart. "12e400" gives 400 + 1 = 401 and is refused;
    // "0.001e-400" gives -400 - 3 = -403 and reads as 0.
    if (r.ec == std::errc::result_out_of_range) {
        if (!seenSignificant) {
            value = 0;
        } else {
            const long long magnitude =
                exponent + (intSignificant > 0 ? intSignificant - 1 : -(fracLeadingZeros + 1));
            if (magnitude > 0) return false;  // too large for a double
            value = 0;                        // too small: reads as zero
        }
    } else if (r.ec != std::errc()) {
        return false;
    }
    // out is written only on success, so the caller's value survives a refused text.
    out = negative ? -value : value;
    return true;
}

bool TryParseInt(std::string_view s, long long& out) {
    s = TrimView(s);
    size_t start = 0;
    if (!s.empty() && s[0] == '+') start = 1;
    // from_chars takes a '-' but no '+', hence two positions: start skips only a '+', digitsStart
    // skips either sign. Checking the digits from digitsStart refuses "+-7", which would otherwise
    // reach from_chars as "-7".
    const size_t digitsStart = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (digitsStart >= s.size()) return false;
    for (size_t i = digitsStart; i < s.size(); ++i) {
        if (!isDigit(s[i])) return false;
    }
    long long value = 0;
    const auto r = std::from_chars(s.data() + start, s.data() + s.size(), value);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = value;
    return true;
}

double SafeStrToFloat(std::string_view s, double def) {
    double value = 0;
    return TryParseDecimal(s, value) ? value : def;
}

// Works byte by byte, since a comma can never be half of a double-byte character.
std::string RemoveCommas(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != ',') out += c;
    }
    return out;
}

std::string InsertThousandsSep(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the number of digits left is a multiple of three: for "1234567" at
        // i = 1 (six left) and i = 4 (three left). The text must hold digits only; a sign would be
        // counted too, and "-123" would become "-,123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string FormatMoney(double value, bool threeDecimals) {
    // The absolute value is formatted and the sign put in front afterwards, so rounding goes away
    // from zero on both sides and grouping sees digits only: -1234567.891 gives "-1,234,567.89".
    const std::string text = roundMoney(std::fabs(value), threeDecimals ? 3 : 2);
    const size_t point = text.find('.');
    std::string out = value < 0 ? "-" : "";
    out += InsertThousandsSep(std::string_view(text).substr(0, point));
    if (point != std::string::npos) out += std::string_view(text).substr(point);
    return out;
}

std::string FormatMoneyStr(std::string_view s, bool threeDecimals) {
    return FormatMoney(SafeStrToFloat(s, 0), threeDecimals);
}

std::string FormatIntMoney(double value) {
    std::string out = value < 0 ? "-" : "";
    // trunc comes first because formatFixed rounds: 1999.9 must give "1,999", not "2,000".
    out += InsertThousandsSep(formatFixed(std::trunc(std::fabs(value)), 0));
    return out;
}

std::string MoneyToChineseCapital(double value) {
    const double amount = std::fabs(value);
    if (amount > 1e11) return FormatMoney(amount, false);
    static const std::string kZero = G("零");
    // Written as a negation so that NaN, for which every comparison is false, also ends here.
    if (!(amount >= 0.01)) return kZero;

    // Units by position from the highest digit down to the cents at index 14; 亿 is at 4, 万 at 8
    // and 元 at 12.
    static const std::string kUnits[15] = {G("万"), G("仟"), G("佰"), G("拾"), G("亿"),
                                           G("仟"), G("佰"), G("拾"), G("万"), G("仟"),
                                           G("佰"), G("拾"), G("元"), G("角"), G("分")};
    static const std::string kDigits[10] = {G("零"), G("壹"), G("贰"), G("叁"), G("肆"),
                                            G("伍"), G("陆"), G("柒"), G("捌"), G("玖")};
    static const std::string kNegative = G("负");
    static const std::string kWhole = G("整");

    // Whole cents, rounded as FormatMoney rounds; at most 1e13, so 14 digits.
    std::string cents = roundMoney(amount, 2);
    cents.erase(cents.find('.'), 1);
    // Leading zeros go, but at least one digit stays: 0.05 turns from "005" into "5".
    cents.erase(0, std::min(cents.find_first_not_of('0'), cents.size() - 1));
    // Aligns the last digit with position 14. 10500.00 has the seven digits "1050000", so it
    // starts at position 8, 万.
    const int first = 15 - static_cast<int>(cents.size());
    // Positions left of the first digit read as 0, so the look at positions 5 to 7 below also
    // works for small amounts.
    auto digitAt = [&](int pos) { return pos < first ? 0 : cents[pos - first] - '0'; };

    std::string out = value < 0 ? kNegative : "";
    for (int pos = first; pos <= 14; ++pos) {
        const int d = digitAt(pos);
        if (d != 0) {
            out += kDigits[d];
            out += kUnits[pos];
            continue;
        }
        // A zero names only the units that close a group: 元 and 亿 always (the leading digit
        // is never zero, so a zero there means a higher digit is set), 万 when one of the
        // ten-thousands digits above it is set (壹亿零伍拾万元整, not 壹亿万零伍拾元整).
        const bool tenThousandsSet = digitAt(5) != 0 || digitAt(6) != 0 || digitAt(7) != 0;
        if (pos == 12 || pos == 4 || (pos == 8 && tenThousandsSet)) out += kUnits[pos];
        // A run of zeros is spoken once, just before the next non-zero digit. 1000.05 gives
        // 壹仟元零伍分: the zero at 元 writes only its unit, the one at 角 writes 零.
        if (pos < 14 && digitAt(pos + 1) != 0) out += kZero;
    }
    // The closing word is added only when there are no 分: 0.50 gives 伍角整, while 0.05 gives 伍分.
    if (digitAt(14) == 0) out += kWhole;
    return out;
}

double MaxFloat(double a, double b) {
    // Comparisons with NaN are false, so a is returned when either value is NaN.
    return b > a ? b : a;
}

// ---- Dates and times --------------------------------------------------------------------------

int TodayAsInt(const std::tm& local) {
    // tm_year counts from 1900 and tm_mon from 0: 107, 4 and 16 give 20070516.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

std::tm LocalTimeOf(std::time_t t) {
    std::tm local{};
    // localtime_r fills the caller's own structure, whereas localtime shares one static buffer
    // between calls.
    localtime_r(&t, &local);
    return local;
}

std::tm LocalTimeNow() {
    return LocalTimeOf(std::time(nullptr));
}

int TodayAsInt(std::time_t t) {
    return TodayAsInt(LocalTimeOf(t));
}

int TodayAsInt() {
    // Reads the clock on its own, as NowTimeAsInt() does. Around midnight the two can fall on
    // different days; for a matching pair pass one time_t or tm to both.
    return TodayAsInt(std::time(nullptr));
}

int NowTimeAsInt(const std::tm& local) {
    // Leading zeros are lost in the number: 09:30:05 becomes 93005, and IntTimeToText pads it
    // back.
    return local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

int NowTimeAsInt(std::time_t t) {
    return NowTimeAsInt(LocalTimeOf(t));
}

int NowTimeAsInt() {
    return NowTimeAsInt(std::time(nullptr));
}

std::chrono::year_month_day IntToDate(int d) {
    // Only eight digits carry a year, a month and a day; anything longer or negative would be
    // read from the wrong digits.
    if (d < 0 || d > 99'999'999) {
        throw std::invalid_argument("not a date: " + std::to_string(d));
    }
    const int year = d / 10000;
    const unsigned month = static_cast<unsigned>(d / 100 % 100);
    const unsigned day = static_cast<unsigned>(d % 100);
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                           std::chrono::day{day}};
    // ok() checks the day against the month and leap year, so 20070230 is refused. Shorter numbers
    // read as if padded in front: 10101 is 1 January of year 1.
    if (year < 1 || !date.ok()) {
        throw std::invalid_argument("not a date: " + zeroPadded(static_cast<unsigned>(d), 8));
    }
    return date;
}

std::string IntDateToChineseText(int d) {
    static const std::string kYear = G("年");
    static const std::string kMonth = G("月");
    static const std::string kDay = G("日");
    // Widened before the sign is dropped, because the smallest int has no positive counterpart in
    // int. The digits are not checked as a date: 0 gives 0000年00月00日.
    const long long v = d;
    const std::string digits = zeroPadded(static_cast<unsigned long long>(v < 0 ? -v : v), 8);
    const size_t yearLen = digits.size() - 4;  // a longer number keeps every digit in the year
    std::string out = d < 0 ? "-" : "";
    out.append(digits, 0, yearLen);
    out += kYear;
    out.append(digits, yearLen, 2);
    out += kMonth;
    out.append(digits, yearLen + 2, 2);
    out += kDay;
    return out;
}

std::string IntTimeToText(int t) {
    const long long v = t;
    const std::string digits = zeroPadded(static_cast<unsigned long long>(v < 0 ? -v : v), 6);
    // Minutes and seconds are the last four digits and the hours take the rest: 93005 is padded to
    // "093005" and gives "09:30:05", while 1234567 gives "123:45:67".
    const size_t hourLen = digits.size() - 4;
    std::string out = t < 0 ? "-" : "";
    out.append(digits, 0, hourLen);
    out += ':';
    out.append(digits, hourLen, 2);
    out += ':';
    out.append(digits, hourLen + 2, 2);
    return out;
}
