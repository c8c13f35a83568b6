#pragma once
// Coding of the order log's lines: each record is XORed with a 3-byte mask and written as
// upper-case hexadecimal digits, so a line holds only 0-9 and A-F.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Every byte as two upper-case hexadecimal digits.
std::string StrToHexText(std::string_view s);
// Back from hexadecimal digits: other characters are skipped; a pair of digits gives one byte; a
// single digit followed by a non-digit (or the end) gives the byte of that digit, and the
// character after it is skipped.
std::string HexTextToStr(std::string_view s);
// Byte i XORed with mask[(i + 1) % 3]; the same step decodes.
std::string XorMask(std::string_view s, const std::array<uint8_t, 3>& mask);

inline std::string EncodeMaskedHex(std::string_view s, const std::array<uint8_t, 3>& mask) {
    return StrToHexText(XorMask(s, mask));
}
inline std::string DecodeMaskedHex(std::string_view s, const std::array<uint8_t, 3>& mask) {
    return XorMask(HexTextToStr(s), mask);
}
