// Quotes flooding a running main window: a sender thread plays the quote server and sends
// 50,000 quote datagrams a second over loopback for 5 s (200 contracts, one frame each) to the
// window's quote channel, while a 200 ms timer does the system timer's quote duties (51 records
// of each queue and the flash expiry). Reported:
//   flood           sent, received_records, max_tick_ms (the longest tick), rows_wrong (contract
//                   rows that differ from the row their last quote sent gives: must be 0);
//   intake_vs_split intake_ns and split_ns per record over the same records in this run, and
//                   their ratio (the intake's cost per record over a bare split into fields),
//                   shown as the median (and mean, spread) of repetitions;
//   intake / bare_split  the same two costs as separate benchmarks.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/operator_record.h"
#include "common/quote_frames.h"
#include "common/steady_clock.h"
#include "common/ui/input_registry.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "mainform/main_form.h"
#include "mainform/quote_intake.h"
#include "median_reporter.h"
#include "platform/look_store.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/memory_look_store.h"

namespace {

constexpr int kContracts = 200;
constexpr int kPerSecond = 50000;
constexpr int kSeconds = 5;

std::string Code(int i) {
    char code[16];
    std::snprintf(code, sizeof code, "c%03d", i);
    return code;
}

// The n-th quote of contract i: 47 fields, the prices moving with n.
std::string QuoteRecordText(int i, int n) {
    const int last = 3000 + i * 10 + (n % 41) - 20;
    char r[512];
    std::snprintf(r, sizeof r,
                  "%s,3000,2990,%d,%d,%d,0,%d,%d,0,%d,%d,%d,%d,%d,%d,0,3300,2700,1,0,0,0,0,0,0,"
                  "0,0,0,0,%d,1,%d,2,%d,3,%d,4,%d,1,%d,2,%d,3,%d,4,F1",
                  Code(i).c_str(), last, last - 1, 1 + n % 7, last + 1, 1 + n % 5, last + 30,
                  last - 30, last, last - 3000, 100 + n, 500 + i, last - 2, last - 3, last - 4,
                  last - 5, last + 2, last + 3, last + 4, last + 5);
    return r;
}

std::string Frame(const std::string& body) {
    char len[8];
    std::snprintf(len, sizeof len, "0%05zu", body.size());
    return len + body;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_quote_flood";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A main window of a client logged in without a connection, its quote server at `quotePort`.
struct Window {
    explicit Window(int quotePort) {
        ctx.ExeDir = folder.path().toStdString() + "/";
        TROperator& op = ctx.Operator;
        op.ClientNo = 80001;
        op.ClientName = "x";
        op.Password = "111111";
        op.PasswordKind = 1;
        op.Rights = "1";
        op.QuotesOn = true;
        op.ServerKind = "2006";
        op.TradeHost = "127.0.0.1";
        op.QuoteHost = "127.0.0.1";
        op.QuotePort = quotePort;
        op.MaySend = true;
        form = std::make_unique<TfrmMain>(env);
        if (!form->FormCreate()) form.reset();
    }

    QTemporaryDir folder;
    ProgramContext ctx;
    TradeConnection socket;
    FakeMessageService messages;
    SystemSteadyClock clock;
    MemoryLookStore looks;
    InputRegistry inputs{messages};
    MainEnvironment env{ctx, socket, messages, clock, looks, inputs, "1.0.0.0001"};
    std::unique_ptr<TfrmMain> form;
};

void Flood(benchmark::State& state) {
    App();
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof local;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        state.SkipWithError("no UDP socket for the sender");
        return;
    }
    Window w(ntohs(local.sin_port));
    if (!w.form || !w.form->WSocketPrice()) {
        state.SkipWithError("the main window did not start");
        ::close(fd);
        return;
    }
    MainQuoteIntake& quotes = *w.form->Quotes();
    quotes.FlashPriceFlag = true;
    std::vector<std::string> rows;
    for (int i = 0; i < kContracts; ++i) rows.push_back(Code(i) + "|N|-|-|-|-|-|-|-|-|-|-|-|-|");
    const std::vector<std::string> emptyRows = rows;
    quotes.SetQuoteRows(QuotePage::Selected, rows);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(w.form->WSocketPrice()->localPort()));

    for (auto _ : state) {
        std::vector<int> lastSent(kContracts, -1);
        std::atomic<bool> done{false};
        std::atomic<long> sent{0};
        std::thread sender([&] {
            using clock = std::chrono::steady_clock;
            const auto start = clock::now();
            const int total = kPerSecond * kSeconds;
            constexpr int kBatch = 50;  // one batch a millisecond
            for (int n = 0; n < total; n += kBatch) {
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(int64_t{n} * 1000000 / kPerSecond));
                for (int k = n; k < n + kBatch && k < total; ++k) {
                    const int i = k % kContracts;
                    const int seq = k / kContracts;
                    const std::string d = Frame(QuoteRecordText(i, seq));
                    if (::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to),
                                 sizeof to) == static_cast<ssize_t>(d.size())) {
                        lastSent[static_cast<size_t>(i)] = seq;
                        ++sent;
                    }
                }
            }
            done = true;
        });

        double maxTickMs = 0;
        long ticks = 0;
        long applied = 0;
        QTimer tick;
        tick.setInterval(200);
        QEventLoop loop;
        int idleTicks = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto t0 = std::chrono::steady_clock::now();
            applied += quotes.DrainQuotes(51);
            quotes.ExpireMarks(w.clock.nowMs());
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            if (ms > maxTickMs) maxTickMs = ms;
            ++ticks;
            if (done && quotes.queues().QuoteQueue.empty() && ++idleTicks >= 3) loop.quit();
        });
        tick.start();
        loop.exec();
        sender.join();

        long wrong = 0;
        const std::vector<std::string>& lines = quotes.list(QuotePage::Selected)->DataLines();
        for (int i = 0; i < kContracts; ++i) {
            const int seq = lastSent[static_cast<size_t>(i)];
            const std::string expect = seq < 0
                                           ? emptyRows[static_cast<size_t>(i)]
                                           : RebuildQuoteRow(emptyRows[static_cast<size_t>(i)],
                                                             QuoteFields(QuoteRecordText(i, seq)))
                                                 .line;
            if (lines[static_cast<size_t>(i)] != expect) ++wrong;
        }
        state.counters["sent"] = static_cast<double>(sent.load());
        state.counters["applied_records"] = static_cast<double>(applied);
        state.counters["foreign"] = quotes.intake().foreignCount();
        state.counters["ticks"] = static_cast<double>(ticks);
        state.counters["max_tick_ms"] = maxTickMs;
        state.counters["rows_wrong"] = static_cast<double>(wrong);
        if (wrong > 0) state.SkipWithError("contract rows differ from their last quote");
    }
    ::close(fd);
}
BENCHMARK(Flood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The datagrams of the flood, in order.
const std::vector<std::string>& Datagrams() {
    static const std::vector<std::string> d = [] {
        std::vector<std::string> out;
        for (int k = 0; k < 100000; ++k)
            out.push_back(Frame(QuoteRecordText(k % kContracts, k / kContracts)));
        return out;
    }();
    return d;
}

const Ipv4Endpoint kServer{0x7F000001, 17120};

// What the quote channel does per datagram between two ticks: the intake into the queue, where
// each record takes the place of its contract's older one.
size_t RunIntake(QuoteIntake& intake, QuoteQueues& queues, size_t from, size_t count) {
    size_t quotes = 0;
    const std::vector<std::string>& d = Datagrams();
    for (size_t k = 0; k < count; ++k)
        quotes += static_cast<size_t>(
            intake.feed(d[(from + k) % d.size()], kServer, false, queues).quotes);
    return quotes + queues.QuoteQueue.size();
}

// The same records split into their fields, and nothing else.
size_t RunSplit(size_t from, size_t count) {
    size_t fields = 0;
    const std::vector<std::string>& d = Datagrams();
    std::vector<std::string_view> parts;
    parts.reserve(64);
    for (size_t k = 0; k < count; ++k) {
        const std::string_view record = std::string_view(d[(from + k) % d.size()]).substr(6);
        parts.clear();
        size_t start = 0;
        for (size_t i = 0; i <= record.size(); ++i) {
            if (i == record.size() || record[i] == ',') {
                parts.push_back(record.substr(start, i - start));
                start = i + 1;
            }
        }
        fields += parts.size();
    }
    return fields;
}

void Intake(benchmark::State& state) {
    QuoteIntake intake;
    intake.setServer(kServer);
    QuoteQueues queues;
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunIntake(intake, queues, k, 1000));
        k += 1000;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(Intake);

void BareSplit(benchmark::State& state) {
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunSplit(k, 1000));
        k += 1000;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BareSplit);

// Both over the same records, interleaved, with the ratio.
void IntakeVsSplit(benchmark::State& state) {
    QuoteIntake intake;
    intake.setServer(kServer);
    QuoteQueues queues;
    const size_t n = Datagrams().size();
    double intakeNs = 0;
    double splitNs = 0;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(RunIntake(intake, queues, 0, n));
            auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(RunSplit(0, n));
            auto t2 = std::chrono::steady_clock::now();
            intakeNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            splitNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        }
    }
    const double records = static_cast<double>(n) * 5 * static_cast<double>(state.iterations());
    state.counters["intake_ns"] = intakeNs / records;
    state.counters["split_ns"] = splitNs / records;
    state.counters["ratio"] = splitNs > 0 ? intakeNs / splitNs : 0;
}
// Shown as the aggregates of its repetitions: the ratio to read is the median's.
BENCHMARK(IntakeVsSplit)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions)
    ->DisplayAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
