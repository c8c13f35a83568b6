// Orders per second that brokerage-sim takes from many clients at once, each client with one
// order outstanding as the client program sends, and every order acknowledged:
//   no_state/N   without a state file: no answer waits for anything (as no answer waited before
//                the state had its log, with a state file or without)
//   state_log/N  with a state file: each order is in the log on disk before its answer leaves,
//                the answers of one turn of the event loop after one flush
// N clients, each its own account and connection; the sim runs on a thread of its own, as it
// runs apart from its clients, and starts afresh for every run; the clients are driven from
// kDriverThreads threads, so that they keep up with the sim. Each run places kOrdersPerClient
// orders per client (to buy far below the market, so that they stay live) and counts
//   orders_per_s   orders acknowledged per second of the run
// The closing lines give state_log's figure over no_state's for each N, from the medians of 9
// runs (goal at 100 clients: 0.5 or more).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/gbk.h"
#include "median_reporter.h"
#include "sim_thread.h"
#include "support/program_folder.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"

namespace {

constexpr int kOrdersPerClient = 200;
constexpr int kDriverThreads = 4;
constexpr int kFirstClient = 81001;
constexpr double kGoalRatio = 0.5;

// A program folder whose brokerage-sim.ini has `clients` accounts that trade at Dalian.
void AddClients(const ProgramFolder& folder, int clients) {
    std::string list;
    for (int n = kFirstClient; n < kFirstClient + clients; ++n) {
        const std::string section = "Client " + std::to_string(n);
        folder.setIniValue("brokerage-sim.ini", section, "Name", G("客户"));
        folder.setIniValue("brokerage-sim.ini", section, "Password", "111111");
        folder.setIniValue("brokerage-sim.ini", section, "TradeCode2", "DL" + std::to_string(n));
        list += (list.empty() ? "" : ",") + std::to_string(n);
    }
    folder.setIniValue("brokerage-sim.ini", "Clients", "List", list);
    folder.setIniValue("brokerage-sim.ini", "Server", "ConnectionLimit", "1000");
}

void Run(benchmark::State& state, bool kept) {
    const int clients = static_cast<int>(state.range(0));
    ProgramFolder folder;
    AddClients(folder, clients);
    // The clients of each driver thread.
    std::vector<std::vector<OrderFlow::Login>> logins(kDriverThreads);
    for (int n = 0; n < clients; ++n)
        logins[n % kDriverThreads].push_back({std::to_string(kFirstClient + n), "111111"});
    double perSecond = 0;
    for (auto _ : state) {
        SimThread sim;
        std::string error;
        ProtocolSettings protocol;
        OrderFlow::Ticket ticket;
        const bool started = sim.start(
            folder.path(),
            [&](BrokerageSim& s, std::string& why) {
                protocol = s.protocol();
                // A contract of the day at Dalian, at its lower limit.
                for (const auto& c : s.backOffice().contracts())
                    if (c->config.exchange == "2") {
                        ticket = {c->config.code, "1", "1", PriceText(c->limitDown), "1"};
                        break;
                    }
                return !kept || s.openState(folder.file("state.txt"), why);
            },
            error);
        std::vector<std::unique_ptr<OrderFlow>> flows;
        for (const auto& group : logins) {
            if (!started || group.empty()) break;
            flows.push_back(std::make_unique<OrderFlow>(protocol, ticket, false));
            if (!flows.back()->connect(sim.tradePort(), group, error)) break;
        }
        if (!started || !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> drivers;
        for (size_t i = 0; i < flows.size(); ++i)
            drivers.emplace_back([&, i] {
                const size_t orders = logins[i].size() * kOrdersPerClient;
                flows[i]->run([&] { return flows[i]->placed().size() >= orders; });
            });
        for (std::thread& t : drivers) t.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        size_t placed = 0, refused = 0;
        for (const auto& f : flows) {
            placed += f->placed().size();
            refused += f->refusals();
        }
        if (placed < static_cast<size_t>(clients) * kOrdersPerClient || refused != 0) {
            state.SkipWithError("the sim did not acknowledge every order");
            return;
        }
        perSecond = static_cast<double>(placed) / seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["orders_per_s"] = perSecond;
}

}  // namespace

int main(int argc, char** argv) {
    TestApp();
    benchmark::Initialize(&argc, argv);
    for (const auto& [name, kept] : {std::pair{"no_state", false}, std::pair{"state_log", true}})
        benchmark::RegisterBenchmark(name, [kept = kept](benchmark::State& s) { Run(s, kept); })
            ->Arg(10)
            ->Arg(100)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime()
            ->Repetitions(bench_medians::kMedianRepetitions);
    bench_medians::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* clients : {"10", "100"}) {
        double logged = 0, bare = 0;
        if (reporter.counter(std::string("state_log/") + clients, "orders_per_s", logged) &&
            reporter.counter(std::string("no_state/") + clients, "orders_per_s", bare) && bare > 0)
            std::printf(
                "%s clients: %.0f orders/s with the state's log, %.0f without a state: "
                "%.2f of it%s\n",
                clients, logged, bare, logged / bare,
                std::string(clients) == "100" ? " (goal: 0.5 or more)" : "");
    }
    benchmark::Shutdown();
    return 0;
}
