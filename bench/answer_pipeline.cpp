// The answer path from wire bytes to rows: framing, double-DES deciphering, joining of MoreFollows
// packets, inflating and splitting into rows, beside the bare cipher and inflate stages over the
// same bytes. Prints the ratio of the two throughputs at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/ciphers.h"
#include "common/inflate.h"
#include "common/packet.h"
#include "common/packet_reader.h"
#include "common/protocol_settings.h"

namespace {

const ProtocolSettings& Settings() {
    static const ProtocolSettings s = [] {
        ProtocolSettings p;
        std::string error;
        if (!LoadProtocolSettings(std::string(KES_SOURCE_DIR) + "/examples/Protocol.ini", p,
                                  error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        return p;
    }();
    return s;
}

// About 1 MiB of order rows of 28 fields.
std::string OrderRows(size_t bytes) {
    std::mt19937 rng(42);
    std::string text;
    int orderNo = 100000;
    while (text.size() < bytes) {
        auto r = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
        char row[400];
        const int no = orderNo++;
        const int price = 3500 + static_cast<int>(r(600));
        std::snprintf(row, sizeof row,
                      "%d|20261221|%02u%02u%02u|a26%02u|%u|%u|%d.%u|%u|%u|%c|10001|%u|0|0|"
                      "%d.0|%u|1|3|0|0|%u|0|1|%d|10001|abc%u|%u|0|\r\n",
                      no, 9 + r(6), r(60), r(60), 1 + r(12), 1 + r(2), 1 + r(2), price, r(10),
                      1 + r(50), r(10), "12345678ABCDEF"[r(14)], r(100), price, r(20), r(1000000),
                      no * 3, r(9999), r(4));
        text += row;
    }
    return text;
}

struct Wire {
    std::string rows;
    std::string zipped;
    std::string bytes;  // packets as they arrive
};

const Wire& TheWire() {
    static const Wire w = [] {
        Wire wire;
        wire.rows = OrderRows(1 << 20);
        wire.zipped = DeflateZlib(wire.rows);
        const size_t maxBody = MaxRequestBody(HeaderLayout::Kestrion);
        for (size_t pos = 0; pos < wire.zipped.size(); pos += maxBody) {
            const std::string body =
                NewDesCryptStr(wire.zipped.substr(pos, maxBody), 1, Settings());
            std::string h(80, ' ');
            h[0] = '\x01';
            h.replace(1, 4, "0001");
            h[5] = '1';
            h[16] = pos + maxBody < wire.zipped.size() ? '1' : ' ';
            h[19] = '2';
            h.replace(21, 4, "5301");
            h[25] = '0';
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
        PacketReader reader(Settings(), ReaderPolicy::Dispatcher());
        size_t answers = 0;
        std::string text;
        for (size_t pos = 0; pos < wire.bytes.size(); pos += kArrival) {
            reader.feed(std::string_view(wire.bytes).substr(pos, kArrival), [&](ReaderEvent& e) {
                if (e.kind != ReaderEvent::Kind::Answer) return;
                ++answers;
                text = std::move(e.text);
                rows.clear();
                ForEachRecord(text, [&](std::string_view r) { rows.push_back(r); });
            });
        }
        if (answers != 1 || text != wire.rows)
            state.SkipWithError("answer did not come through whole");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.bytes.size()));
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_AnswerPipeline)->Name("answer_pipeline")->Unit(benchmark::kMillisecond);

void BM_BareStages(benchmark::State& state) {
    const Wire& wire = TheWire();
    std::string deciphered(wire.bytes.size(), '\0');
    std::string out, error;
    const DoubleDes coder(Settings().bodyKey, Settings().substTable);
    for (auto _ : state) {
        DoubleDesBuffer(Settings().bodyKey, Settings().substTable,
                        reinterpret_cast<const uint8_t*>(wire.bytes.data()), 0, wire.bytes.size(),
                        reinterpret_cast<uint8_t*>(deciphered.data()));
        InflateZlib(wire.zipped, out, error);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(deciphered.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.bytes.size()));
}
BENCHMARK(BM_BareStages)->Name("bare_stages")->Unit(benchmark::kMillisecond);

// Keeps each benchmark's bytes per second to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration)
                rates[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& r = reporter.rates;
    if (r.count("answer_pipeline") && r.count("bare_stages"))
        std::printf("answer_pipeline reaches %.1f%% of bare_stages (goal: at least 80%%)\n",
                    100.0 * r.at("answer_pipeline") / r.at("bare_stages"));
    benchmark::Shutdown();
    return 0;
}
