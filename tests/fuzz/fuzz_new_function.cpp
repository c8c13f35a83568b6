// The field, number and text helpers on arbitrary GBK bytes.
//
// Input: the separator byte, the field index (a signed byte), the sort order byte, then lines
// split at LF: the first line is the row text, the second the value; all lines form the list
// that is searched and sorted.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "fuzz/fuzz_support.h"

namespace {

// The character rule of the helpers, written out again: a lead byte takes the next byte only when
// that byte can be a GBK trail byte (0x40-0xFE except 0x7F).
bool IsTrail(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x40 && u <= 0xFE && u != 0x7F;
}

size_t CharLength(std::string_view s, size_t i) {
    return IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() && IsTrail(s[i + 1])
               ? 2
               : 1;
}

// True when s keeps its characters once a sep is put after it (its last character is not a
// lone lead byte that would take a sep that can be a trail byte) and, unless allowSep, no
// character is sep.
bool WholeCharacters(std::string_view s, char sep, bool allowSep) {
    size_t last = 0;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        if (!allowSep && s[i] == sep) return false;
        last = i;
    }
    return s.empty() || !IsTrail(sep) || CharLength(s, last) == 2 ||
           !IsGbkLeadByte(static_cast<unsigned char>(s[last]));
}

// Fields of s as SetField rebuilds them: a separator at the very end closes the last field and
// starts none.
size_t FieldCount(std::string_view s, char sep) {
    if (s.empty()) return 0;
    size_t n = 1;
    bool endsWithSep = false;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        endsWithSep = s[i] == sep;
        if (endsWithSep) ++n;
    }
    return endsWithSep ? n - 1 : n;
}

bool ContainsAtCharacterStart(std::string_view s, std::string_view needle) {
    size_t i = 0;
    while (i + needle.size() <= s.size()) {
        if (s.substr(i, needle.size()) == needle) return true;
        i += CharLength(s, i);
    }
    return false;
}

void CheckFields(std::string_view row, std::string_view value, int index, char sep) {
    const std::string_view view = GetFieldView(row, index, sep);
    FUZZ_CHECK(GetField(row, index, sep) == view);
    if (index < 0) FUZZ_CHECK(view.empty());
    if (!view.empty())
        FUZZ_CHECK(view.data() >= row.data() &&
                   view.data() + view.size() <= row.data() + row.size());

    const std::string set = SetField(row, value, index, sep);
    std::string inPlace(row);
    SetFieldInPlace(inPlace, value, index, sep);
    FUZZ_CHECK(inPlace == set);
    // On whole characters (and a separator that is no lead byte, so it cannot take the first
    // byte of the field after it) field index reads back as the value and every other field
    // stays.
    if (index < 0 || IsGbkLeadByte(static_cast<unsigned char>(sep)) ||
        !WholeCharacters(row, sep, true) || !WholeCharacters(value, sep, false))
        return;
    FUZZ_CHECK(!set.empty() && set.back() == sep);
    FUZZ_CHECK(GetField(set, index, sep) == value);
    const size_t fields = std::max(FieldCount(row, sep), size_t(index) + 1);
    FUZZ_CHECK(FieldCount(set, sep) == fields);
    for (size_t j = 0; j < fields; ++j)
        if (j != size_t(index))
            FUZZ_CHECK(GetField(set, int(j), sep) == GetField(row, int(j), sep));
}

void CheckList(const std::vector<std::string>& list, std::string_view value, int index, char sep,
               char order) {
    // Found by the folded comparison exactly where trimming and upper-casing both sides match.
    const std::string target = UpperCaseAscii(TrimStr(value));
    int expected = -1;
    for (size_t i = 0; i < list.size() && expected < 0; ++i)
        if (UpperCaseAscii(TrimStr(GetField(list[i], index, sep))) == target) expected = int(i);
    FUZZ_CHECK(FindLineByField(list, index, sep, value) == expected);

    std::vector<std::string> sorted = list;
    SortLinesByField(sorted, index, sep, order);
    std::vector<std::string> a = list, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    FUZZ_CHECK(a == b);
    if (list.empty()) return;

    size_t end = sorted.size();
    const bool total = ContainsAtCharacterStart(list.back(), G("累计")) ||
                       ContainsAtCharacterStart(list.back(), G("小计"));
    if (total) {
        if (list.size() < 2) {
            FUZZ_CHECK(sorted == list);
            return;
        }
        FUZZ_CHECK(sorted.back() == list.back());
        --end;
    }
    std::vector<std::string> keys;
    std::vector<double> numbers;
    bool numeric = true;
    for (size_t i = 0; i < end; ++i) {
        keys.push_back(RemoveCommas(GetField(sorted[i], index, sep)));
        double v = 0;
        if (!TryParseDecimal(keys.back(), v)) numeric = false;
        numbers.push_back(v);
    }
    for (size_t i = 1; i < end; ++i) {
        const size_t lo = order == '1' ? i : i - 1, hi = order == '1' ? i - 1 : i;
        if (numeric)
            FUZZ_CHECK(!(numbers[hi] < numbers[lo]));
        else
            FUZZ_CHECK(!(keys[hi] < keys[lo]));
    }
}

void CheckText(std::string_view s, int width) {
    const std::string_view trimmed = TrimView(s);
    FUZZ_CHECK(TrimStr(s) == trimmed);
    FUZZ_CHECK(TrimView(trimmed) == trimmed);
    if (!trimmed.empty()) FUZZ_CHECK(static_cast<unsigned char>(trimmed.front()) > 0x20);
    const std::string upper = UpperCaseAscii(s);
    FUZZ_CHECK(upper.size() == s.size() && UpperCaseAscii(upper) == upper);

    const size_t w = size_t(std::max(width, 0));
    FUZZ_CHECK(PadLeftStr(s, '0', width).size() == w);
    FUZZ_CHECK(PadRightStr(s, ' ', width).size() == w);
    FUZZ_CHECK(PadLeftChar(s, width, ' ').size() == w);
    if (w > 0) {
        std::string dest(w, '\x7f');
        PutFixedText(dest.data(), width, s);
        FUZZ_CHECK(dest == PadRightStr(s, ' ', width));
    }

    double d = 0;
    if (TryParseDecimal(s, d)) {
        FUZZ_CHECK(std::isfinite(d));
        FUZZ_CHECK(SafeStrToFloat(s, -1.5) == d);
    } else {
        FUZZ_CHECK(SafeStrToFloat(s, -1.5) == -1.5);
    }
    (void)FormatMoneyStr(s, width & 1);
    (void)FormatIntMoney(d);
    (void)MoneyToChineseCapital(d);
    (void)InsertThousandsSep(RemoveCommas(s));
    long long n = 0;
    if (TryParseInt(s, n) && n >= INT32_MIN && n <= INT32_MAX) {
        (void)IntDateToChineseText(int(n));
        (void)IntTimeToText(int(n));
        try {
            (void)IntToDate(int(n));
        } catch (const std::invalid_argument&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(data, size);
    const char sep = static_cast<char>(in.byte());
    const int index = static_cast<int8_t>(in.byte());
    const char order = static_cast<char>(in.byte());

    std::vector<std::string> lines;
    std::string_view rest = in.rest();
    while (!rest.empty()) {
        const size_t lf = rest.find('\n');
        lines.emplace_back(rest.substr(0, lf));
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    }
    const std::string row = lines.empty() ? std::string() : lines[0];
    const std::string value = lines.size() < 2 ? std::string() : lines[1];

    CheckFields(row, value, index, sep);
    CheckList(lines, value, index, sep, order);
    CheckText(row, index);
    return 0;
}
