#pragma once
// Shared pieces of the fuzz targets: the example protocol settings, a check that stops the run
// with a message, and a reader that takes control bytes off the front of an input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/protocol_settings.h"

#ifndef KES_SOURCE_DIR
#error "KES_SOURCE_DIR must be defined by the build"
#endif

// A failed check is a finding: libFuzzer saves the input that caused it.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

inline const ProtocolSettings& FuzzSettings() {
    static const ProtocolSettings settings = [] {
        ProtocolSettings s;
        std::string error;
        if (!LoadProtocolSettings(std::string(KES_SOURCE_DIR) + "/examples/Protocol.ini", s,
                                  error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return s;
    }();
    return settings;
}

// Takes bytes off the front of a fuzz input; past the end every byte reads as 0.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    uint8_t byte() {
        if (rest_.empty()) return 0;
        const auto b = static_cast<uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    std::string_view take(size_t n) {
        const std::string_view part = rest_.substr(0, n);
        rest_.remove_prefix(part.size());
        return part;
    }
    std::string_view rest() const { return rest_; }
    bool empty() const { return rest_.empty(); }

private:
    std::string_view rest_;
};
