/*
 * Turns bytes into hexadecimal digits and back, and applies a repeating three-byte XOR mask.
 */
#include "log_coding.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string StrToHexText(std::string_view s) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(s.size() * 2);
    for (char c : s) {
        // Without the unsigned cast a byte from 0x80 up could be negative and index outside the
        // digits.
        auto b = static_cast<unsigned char>(c);
        r += kDigits[b >> 4];
        r += kDigits[b & 0x0F];
    }
    return r;
}

std::string HexTextToStr(std::string_view s) {
    std::string r;
    r.reserve(s.size() / 2);
    size_t i = 0;
    while (i < s.size()) {
        int high = HexValue(s[i]);
        if (high < 0) {
            ++i;
            continue;
        }
        // "4x1" gives the bytes 0x04 and 0x01: the 'x' is used up with the '4', and the '1' ends
        // the text alone.
        int low = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
        r += static_cast<char>(low < 0 ? high : high * 16 + low);
        i += 2;
    }
    return r;
}

std::string XorMask(std::string_view s, const std::array<uint8_t, 3>& mask) {
    std::string r(s);
    for (size_t i = 0; i < r.size(); ++i) {
        // The mask starts at its second byte: bytes 0, 1, 2 take mask 1, 2, 0.
        r[i] = static_cast<char>(static_cast<unsigned char>(r[i]) ^ mask[(i + 1) % 3]);
    }
    return r;
}
