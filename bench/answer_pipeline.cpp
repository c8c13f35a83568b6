// The answer path from wire bytes to rows: framing, double-DES deciphering, joining of MoreFollows
// packets, inflating and splitting into rows, beside the bare cipher and inflate stages over the
// same bytes. Prints the ratio of the two throughputs at the end (from their medians).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "answer_bench_support.h"
#include "common/ciphers.h"
#include "common/inflate.h"
#include "common/packet.h"
#include "common/packet_reader.h"
#include "common/protocol_settings.h"

namespace {

using namespace answer_bench;

// One sample answer at three stages: plain rows, their zlib stream, and the framed, enciphered
// packets. The full path reads bytes and is checked against rows, while the bare stages decipher
// bytes and inflate zipped, so both benchmarks work from the same data.
struct Wire {
    std::string rows;
    std::string zipped;
    std::string bytes;  // packets as they arrive
};

const Wire& TheWire() {
    static const Wire w = [] {
        Wire wire;
        // A count of 0 leaves the byte floor alone to end the rows, giving at least 1,048,576
        // bytes of text.
        wire.rows = OrderRows(0, 1 << 20);
        wire.zipped = DeflateZlib(wire.rows);
        const size_t maxBody = MaxRequestBody(HeaderLayout::Kestrion);
        for (size_t pos = 0; pos < wire.zipped.size(); pos += maxBody) {
            const std::string body =
                NewDesCryptStr(wire.zipped.substr(pos, maxBody), 1, Settings());
            std::string h(80, ' ');
            h[0] = '\x01';
            h.replace(1, 4, "0001");
            h[5] = '1';
            // Set on each packet but the last. With 2.5 bodies of zlib data the flags run 1, 1,
            // blank; with exactly 2 they run 1, blank, and no empty packet follows.
            h[16] = pos + maxBody < wire.zipped.size() ? '1' : ' ';
            h[19] = '2';
            h.replace(21, 4, "5301");
            h[25] = '0';
            // The length is that of the enciphered body, right-aligned in five columns: 816
            // becomes two blanks and 816. It must fit five digits, or 5 - len.size() wraps around.
            const std::string len = std::to_string(body.size());
            h.replace(26, 5, std::string(5 - len.size(), ' ') + len);
            wire.bytes += h + body;
        }
        return wire;
    }();
    return w;
}

void BM_AnswerPipeline(benchmark::State& state) {
    const Wire& wire = TheWire();
    constexpr size_t kArrival = 64 * 1024;
    std::vector<std::string_view> rows;
    for (auto _ : state) {
        // rows holds views into this text, which ends with the iteration, so after the loop only
        // rows.size() may be used.
        std::string text;
        const size_t answers = ReadInArrivals(wire.bytes, kArrival, text, rows);
        if (answers != 1 || text != wire.rows)
            state.SkipWithError("answer did not come through whole");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.bytes.size()));
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_AnswerPipeline)
    ->Name("answer_pipeline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

void BM_BareStages(benchmark::State& state) {
    const Wire& wire = TheWire();
    std::string deciphered(wire.bytes.size(), '\0');
    std::string out, error;
    const DoubleDes coder(Settings().bodyKey, Settings().substTable);
    for (auto _ : state) {
        // This runs over the packet headers too, so its output is not the zlib stream. It serves
        // only to time the cipher over the same byte count, and the inflate below takes the
        // ready-made zipped instead.
        DoubleDesBuffer(Settings().bodyKey, Settings().substTable,
                        reinterpret_cast<const uint8_t*>(wire.bytes.data()), 0, wire.bytes.size(),
                        reinterpret_cast<uint8_t*>(deciphered.data()));
        InflateZlib(wire.zipped, out, error);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(deciphered.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.bytes.size()));
}
BENCHMARK(BM_BareStages)
    ->Name("bare_stages")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench_medians::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians are looked up by the names given to Name() above, so a rename has to be made in
    // both places.
    PrintRatio(reporter, "answer_pipeline", "bare_stages", "at least 80%");
    benchmark::Shutdown();
    return 0;
}
