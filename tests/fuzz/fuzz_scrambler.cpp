// The stored-value scrambler: arbitrary texts read back, and scrambled values round trip.
//
// Input: the text to unscramble; its first 255 bytes are also scrambled and read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/scrambler.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ProtocolSettings& settings = FuzzSettings();

    // Either the marker, or an empty value (a rest that is not whole groups), or one byte per
    // group of three digits.
    const std::string value = UnscramblePassword(text, settings);
    if (value != settings.scrambleFailMarker) {
        FUZZ_CHECK(text.size() >= 6);
        const size_t rest = text.size() - 6;
        FUZZ_CHECK(rest % 3 == 0 ? value.size() == rest / 3 : value.empty());
    }

    const std::string_view plain = text.substr(0, 255);
    const std::string scrambled = ScramblePassword(plain, settings);
    FUZZ_CHECK(scrambled.size() == 6 + 3 * plain.size());
    for (char c : scrambled) FUZZ_CHECK(c >= '0' && c <= '9');
    FUZZ_CHECK(UnscramblePassword(scrambled, settings) == plain);
    return 0;
}
