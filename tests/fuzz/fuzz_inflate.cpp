// Inflating compressed answers and upgrade files, with the output limit.
//
// Input: two bytes giving the limit (0-65534; 65535 means the default limit), then the zlib
// stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/inflate.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(data, size);
    const size_t b0 = in.byte(), b1 = in.byte();
    const size_t limit = (b0 | b1 << 8) == 0xFFFF ? kDefaultInflateLimit : (b0 | b1 << 8);
    const std::string_view stream = in.rest();

    std::string out = "stale";
    std::string error;
    if (!InflateZlib(stream, out, error, limit)) {
        FUZZ_CHECK(out.empty());
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(out.size() <= limit);

    // The limit is exact: the stream inflates within its own size and not within one byte less.
    std::string again;
    FUZZ_CHECK(InflateZlib(stream, again, error, out.size()) && again == out);
    if (!out.empty()) FUZZ_CHECK(!InflateZlib(stream, again, error, out.size() - 1));

    // What was inflated deflates and inflates back to itself.
    FUZZ_CHECK(InflateZlib(DeflateZlib(out), again, error, out.size()) && again == out);
    return 0;
}
