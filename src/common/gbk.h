#pragma once
// The one GBK codec: texts of the system are GBK byte strings; QString lives only in widgets.
#include <string>
#include <string_view>

// True for a byte that starts a double-byte GBK character (0x81-0xFE); the next byte belongs to it.
inline bool IsGbkLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// UTF-8 to GBK. Characters GBK cannot hold become '?'.
std::string Utf8ToGbk(std::string_view utf8);
// GBK to UTF-8. Invalid byte sequences become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// Shorthand for texts of the system written as UTF-8 literals in the sources.
inline std::string G(std::string_view utf8) {
    return Utf8ToGbk(utf8);
}
