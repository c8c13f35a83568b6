// The order log's line coding: arbitrary lines decoded, and records round trip.
//
// Input: three mask bytes, then the text, decoded as a line and encoded as a record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/log_coding.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(data, size);
    const std::array<uint8_t, 3> mask{in.byte(), in.byte(), in.byte()};
    const std::string_view text = in.rest();

    // At most one byte per hexadecimal digit, none for other characters.
    size_t digits = 0;
    for (char c : text)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) ++digits;
    const std::string decoded = DecodeMaskedHex(text, mask);
    FUZZ_CHECK(decoded.size() <= digits && decoded.size() >= (digits + 1) / 2);
    FUZZ_CHECK(HexTextToStr(text).size() == decoded.size());

    const std::string line = EncodeMaskedHex(text, mask);
    FUZZ_CHECK(line.size() == 2 * text.size());
    for (char c : line) FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    FUZZ_CHECK(DecodeMaskedHex(line, mask) == text);
    return 0;
}
