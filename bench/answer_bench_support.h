#pragma once
// Shared by the answer benchmarks: the example Protocol.ini, order rows as the 5301 answer
// carries them, and the ratio of two benchmarks' median bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet.h"
#include "common/packet_reader.h"
#include "common/protocol_settings.h"
#include "median_reporter.h"

namespace answer_bench {

inline const ProtocolSettings& Settings() {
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

// Order rows of 28 fields: at least `count` rows and at least `minBytes` bytes, the same rows
// for the same figures.
inline std::string OrderRows(int count, size_t minBytes = 0) {
    std::mt19937 rng(42);
    std::string text;
    for (int i = 0; i < count || text.size() < minBytes; ++i) {
        auto r = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
        char row[400];
        const int no = 100000 + i;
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

// The protocol core's reader over `bytes` fed in arrivals of `arrival` bytes: the last answer's
// text and its rows as views into it. Gives the number of answers.
inline size_t ReadInArrivals(std::string_view bytes, size_t arrival, std::string& text,
                             std::vector<std::string_view>& rows) {
    PacketReader reader(Settings(), ReaderPolicy::Dispatcher());
    size_t answers = 0;
    for (size_t pos = 0; pos < bytes.size(); pos += arrival) {
        reader.feed(bytes.substr(pos, arrival), [&](ReaderEvent& e) {
            if (e.kind != ReaderEvent::Kind::Answer) return;
            ++answers;
            text = std::move(e.text);
            rows.clear();
            ForEachRecord(text, [&](std::string_view r) { rows.push_back(r); });
        });
    }
    return answers;
}

// Prints "<name> reaches N% of <base> (goal: ...)" from the medians of bytes per second.
inline void PrintRatio(const bench_medians::MedianReporter& reporter, const std::string& name,
                       const std::string& base, const char* goal) {
    double a = 0, b = 0;
    if (reporter.counter(name, "bytes_per_second", a) &&
        reporter.counter(base, "bytes_per_second", b) && b > 0)
        std::printf("%s reaches %.1f%% of %s, medians of %d runs (goal: %s)\n", name.c_str(),
                    100.0 * a / b, base.c_str(), bench_medians::kMedianRepetitions, goal);
}

}  // namespace answer_bench
