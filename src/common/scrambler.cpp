/*
 * Converts a value to decimal digits and back with a byte-wise XOR against a key that changes
 * after every byte. ScramblePassword draws N, codes the bytes through RunningKey and writes N and
 * the coded bytes as digits; UnscramblePassword reads the digits and runs the same function the
 * other way. Both ends need the same addend and increment from ProtocolSettings.
 */
#include "scrambler.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

namespace {

// The running key, both directions. Unsigned 32-bit arithmetic wraps modulo 2^32, a multiple of
// 65536, so masking the result gives the key modulo 65536 without any overflow.
std::string RunningKey(std::string_view in, uint32_t n, const ProtocolSettings& p, bool scramble) {
    uint32_t key = n & 0xFFFFu;
    const uint32_t multiplier = n + p.scrambleAddend;
    std::string out(in.size(), '\0');
    for (size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<uint8_t>(in[i]);
        const auto coded = static_cast<uint8_t>(b ^ (key >> 8));
        out[i] = static_cast<char>(coded);
        // The key always advances on the coded byte, which is the output when scrambling and the
        // input when unscrambling, so both directions go through the same keys. With N = 100000
        // the first key is 34464 and its high byte 134, so 'A' (65) becomes 199 and the text
        // starts "100000199".
        const uint32_t c = scramble ? coded : b;
        key = ((key + c) * multiplier + p.scrambleIncrement) & 0xFFFFu;
    }
    return out;
}

uint32_t DrawN() {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<uint32_t> draw(0, 999998);
    // The generator is shared by all callers, and drawing changes its state, so calls from several
    // threads must take turns.
    std::lock_guard lock(mutex);
    uint32_t n = draw(generator);
    // Lifts small draws to six digits: 4711 becomes 104711.
    return n < 100000 ? n + 100000 : n;
}

// Digits only; false for anything else (signs and blanks included).
bool ReadDigits(std::string_view s, uint32_t& out) {
    if (s.empty()) return false;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        // Callers pass at most six digits, so the sum cannot overflow.
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::string ScramblePassword(std::string_view s, const ProtocolSettings& p) {
    const uint32_t n = DrawN();
    const std::string coded = RunningKey(s, n, p, true);
    std::string r;
    r.reserve(6 + 3 * coded.size());
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>(n));
    r += buf;
    for (char c : coded) {
        std::snprintf(buf, sizeof buf, "%03u", static_cast<unsigned>(static_cast<uint8_t>(c)));
        r += buf;
    }
    return r;
}

std::string UnscramblePassword(std::string_view s, const ProtocolSettings& p) {
    if (s.size() <= 5) return p.scrambleFailMarker;
    uint32_t n = 0;
    if (!ReadDigits(s.substr(0, 6), n)) return p.scrambleFailMarker;
    std::string_view rest = s.substr(6);
    // A broken length discards all groups, so the loop does not run and the result is empty, not
    // the fail marker.
    if (rest.size() % 3 != 0) rest = {};
    std::string bytes;
    bytes.reserve(rest.size() / 3);
    for (size_t i = 0; i < rest.size(); i += 3) {
        uint32_t b = 0;
        if (!ReadDigits(rest.substr(i, 3), b) || b > 255) return p.scrambleFailMarker;
        bytes += static_cast<char>(b);
    }
    return RunningKey(bytes, n, p, false);
}
