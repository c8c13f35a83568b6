#pragma once
// The figures a bench compares in its closing lines come from the median of several repetitions:
// a single run swings with whatever else the machine does, the median of nine hardly does.
// Benchmarks that are compared are registered with ->Repetitions(kMedianRepetitions).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench_medians {

constexpr int kMedianRepetitions = 9;

// A bench that runs a whole scenario once per repetition (a window's answer, a day's orders), in
// milliseconds, with its medians kept.
#define KES_SCENARIO_BENCHMARK(function, name)                                           \
    BENCHMARK(function)->Name(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions( \
        bench_medians::kMedianRepetitions)

// Console output, and each benchmark's median aggregate kept by its name and arguments:
// real time per iteration and the counters (bytes_per_second, items_per_second, ...).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Median {
        double realTime = 0;  // in the benchmark's time unit
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median" || r.error_occurred)
                continue;
            // The name as registered, with its arguments but without "/repeats:N".
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            Median& m = medians[name];
            m.realTime = r.GetAdjustedRealTime();
            for (const auto& [name, counter] : r.counters) m.counters[name] = counter.value;
        }
    }

    // Median of a counter of a benchmark; false when the benchmark gave no median of it.
    bool counter(const std::string& benchmark, const std::string& name, double& value) const {
        const auto it = medians.find(benchmark);
        if (it == medians.end()) return false;
        const auto c = it->second.counters.find(name);
        if (c == it->second.counters.end()) return false;
        value = c->second;
        return true;
    }
    // Median real time per iteration of a benchmark; false when it gave no median.
    bool realTime(const std::string& benchmark, double& value) const {
        const auto it = medians.find(benchmark);
        if (it == medians.end()) return false;
        value = it->second.realTime;
        return true;
    }

    std::map<std::string, Median> medians;
};

}  // namespace bench_medians
