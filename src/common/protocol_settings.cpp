/*
 * Reads the protocol values from an ini file and refuses those of the wrong form.
 * LoadProtocolSettings takes the keys in a fixed order and stops at the first bad one, with a
 * message naming file, section and key. The helpers parse hex and decimal strictly, without signs,
 * spaces or prefixes. Values gather in a local copy, so the caller's settings change only after
 * every check has passed.
 */
#include "protocol_settings.h"

#include <string_view>

#include "ini_file.h"

namespace {

constexpr const char* kSection = "Protocol";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly out.size() bytes written as 2 * out.size() hex digits.
template <size_t N>
bool parseHex(std::string_view s, std::array<uint8_t, N>& out) {
    if (s.size() != 2 * N) return false;
    for (size_t i = 0; i < N; ++i) {
        const int hi = hexValue(s[2 * i]);
        const int lo = hexValue(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The high digit comes first: "1F" gives 1 * 16 + 15 = 31. Bytes before a bad digit stay
        // written, so out is usable only after a true result.
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// Decimal digits only, at most `maxDigits` of them.
bool parseDecimal(std::string_view s, size_t maxDigits, uint32_t& out) {
    if (s.empty() || s.size() > maxDigits) return false;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        // No overflow is possible with up to nine digits; the callers allow 5 and 6.
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    out = v;
    return true;
}

bool isPunct(unsigned char c) {
    return c > 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') &&
           !(c >= 'a' && c <= 'z');
}

}  // namespace

bool LoadProtocolSettings(const std::string& path, ProtocolSettings& out, std::string& error) {
    if (!CheckRequiredFile(path, error)) return false;
    IniFile ini(path);
    if (!ini.loaded(&error)) return false;

    // Returns false in every case, so that a check can set the message and leave in one statement.
    auto bad = [&](const char* key, const std::string& why) {
        error = path + ": [" + kSection + "] " + key + " " + why;
        return false;
    };
    // The value of `key`, or false with the error set when the key is missing.
    auto value = [&](const char* key, std::string& v) {
        if (!ini.ValueExists(kSection, key)) return bad(key, "is missing");
        v = ini.ReadString(kSection, key);
        return true;
    };

    ProtocolSettings s;
    std::string v;

    if (!value("BodyKey", v)) return false;
    if (v.size() != s.bodyKey.size())
        return bad("BodyKey", "must be 8 characters (found " + std::to_string(v.size()) + ")");
    for (size_t i = 0; i < v.size(); ++i) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (c < 0x20 || c > 0x7E) return bad("BodyKey", "must be printable ASCII characters");
        s.bodyKey[i] = c;
    }

    if (!value("SubstTable", v)) return false;
    if (v.size() != 2 * s.substTable.size())
        return bad("SubstTable",
                   "must be 512 hex digits (found " + std::to_string(v.size()) + " characters)");
    if (!parseHex(v, s.substTable)) return bad("SubstTable", "is not hexadecimal");
    // The table may only swap bytes in pairs or leave them as they are: if entry 3 is 7, entry 7
    // must be 3. Applying it twice then restores the input.
    for (size_t i = 0; i < s.substTable.size(); ++i)
        if (s.substTable[s.substTable[i]] != i) return bad("SubstTable", "is not its own inverse");

    if (!value("LogMask", v)) return false;
    if (!parseHex(v, s.logMask)) return bad("LogMask", "must be 6 hex digits");

    if (!value("ScrambleAddend", v)) return false;
    // The lower bound also refuses a leading zero: "012345" has six digits but is only 12345.
    if (v.size() != 6 || !parseDecimal(v, 6, s.scrambleAddend) || s.scrambleAddend < 100000)
        return bad("ScrambleAddend", "must be a six-digit number (100000 to 999999)");

    if (!value("ScrambleIncrement", v)) return false;
    // Five digits reach 99999, hence the second test. Leading zeros are allowed here, so "00012"
    // is 12.
    if (!parseDecimal(v, 5, s.scrambleIncrement) || s.scrambleIncrement > 65535)
        return bad("ScrambleIncrement", "must be a number from 0 to 65535");

    if (!value("ScrambleFailMarker", v)) return false;
    if (v.size() != 27)
        return bad("ScrambleFailMarker",
                   "must be 27 characters (found " + std::to_string(v.size()) + ")");
    for (unsigned char c : v)
        if (!isPunct(c)) return bad("ScrambleFailMarker", "must be punctuation characters only");
    s.scrambleFailMarker = v;

    out = s;
    return true;
}
