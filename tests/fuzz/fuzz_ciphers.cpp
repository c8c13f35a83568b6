// Round trips of the body ciphers for any body length up to 99999 (the most a five-character
// BodyLength can give).
//
// Input: three bytes giving the length (modulo 100000), one byte giving the DES key text's length
// (modulo 17) followed by the key text, one byte giving the mode tried on the kind '2' coder,
// then the pattern that fills the body (repeated to the length; zero bytes when empty).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ciphers.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(data, size);
    const size_t b0 = in.byte(), b1 = in.byte(), b2 = in.byte();
    const size_t length = (b0 | b1 << 8 | b2 << 16) % 100000;
    const std::string key(in.take(in.byte() % 17));
    const int otherMode = static_cast<int8_t>(in.byte());
    const std::string_view pattern = in.rest();

    std::string body(length, '\0');
    if (!pattern.empty())
        for (size_t i = 0; i < length; ++i) body[i] = pattern[i % pattern.size()];
    const ProtocolSettings& settings = FuzzSettings();

    // Kind '2' keeps the length and undoes itself; a mode other than 0 and 1 gives zero bytes.
    const std::string coded = NewDesCryptStr(body, 1, settings);
    FUZZ_CHECK(coded.size() == length);
    FUZZ_CHECK(NewDesCryptStr(coded, 0, settings) == body);
    if (otherMode != 0 && otherMode != 1)
        FUZZ_CHECK(NewDesCryptStr(body, otherMode, settings) == std::string(length, '\0'));

    // The buffer coder codes in place as it does into a second buffer, and leaves the output
    // alone for an unknown mode.
    std::string inPlace = body;
    auto* p = reinterpret_cast<uint8_t*>(inPlace.data());
    DoubleDesBuffer(settings.bodyKey, settings.substTable, p, 1, length, p);
    FUZZ_CHECK(inPlace == coded);
    if (otherMode != 0 && otherMode != 1) {
        std::string untouched(length, 'x');
        DoubleDesBuffer(settings.bodyKey, settings.substTable,
                        reinterpret_cast<const uint8_t*>(body.data()), otherMode, length,
                        reinterpret_cast<uint8_t*>(untouched.data()));
        FUZZ_CHECK(untouched == std::string(length, 'x'));
    }

    // Kind '1' pads with spaces to whole blocks; deciphering keeps the padding. Only the first
    // eight characters of the key count, a shorter key padded with spaces.
    std::string enciphered;
    DesCrypt(body, key, enciphered, 1);
    FUZZ_CHECK(enciphered.size() == (length + 7) / 8 * 8);
    std::string padded = body;
    padded.resize(enciphered.size(), ' ');
    std::string deciphered;
    DesCrypt(enciphered, key, deciphered, 0);
    FUZZ_CHECK(deciphered == padded);
    std::string eightKey = key.substr(0, 8);
    eightKey.resize(8, ' ');
    std::string aliased = enciphered;
    DesCrypt(aliased, eightKey, aliased, 0);
    FUZZ_CHECK(aliased == padded);
    return 0;
}
