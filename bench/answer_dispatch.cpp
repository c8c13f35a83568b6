// The main window's answer path: a 5301 answer of 20,000 order rows (compressed, double DES,
// 8 KiB packets, as brokerage-sim writes it) from its arrival on a local socket to the rows handed
// to a list, beside the bare reader over the same bytes:
//   dispatch_socket    the sim's bytes written on a loopback TCP connection, read by the trade
//                      connection, framed, deciphered, joined and inflated by the dispatcher, its
//                      status texts shown, and the rows copied out by the 5301 handler;
//   dispatch_arrivals  the same dispatcher fed the bytes in 64 KiB arrivals (no socket);
//   pipeline           the protocol core's reader fed in 64 KiB arrivals, rows as views.
// Prints the ratio of the dispatch paths to the pipeline at the end, from their medians.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "answer_bench_support.h"
#include "order_answer_wire.h"
#include "common/net/trade_connection.h"
#include "common/packet.h"
#include "common/packet_reader.h"
#include "common/protocol_settings.h"
#include "mainform/answer_dispatcher.h"

namespace {

using namespace answer_bench;

constexpr int kRows = 20000;
constexpr size_t kArrival = 64 * 1024;

const OrderAnswerWire& TheWire() {
    static const OrderAnswerWire w = MakeOrderAnswerWire(kRows);
    return w;
}

ProgramContext Context() {
    ProgramContext ctx;
    ctx.Protocol = Settings();
    return ctx;
}

// A dispatcher as the main window has it, with a 5301 handler that hands the rows to a list.
struct DispatchSide {
    DispatchSide() : ctx(Context()), dispatcher(ctx, [this] { ++statusShown; }, {}) {
        dispatcher.registerHandler("5301", [this](const Answer& a) {
            rows.clear();
            ForEachRecord(a.text, [this](std::string_view r) { rows.emplace_back(r); });
            ++answers;
        });
    }
    bool complete() const { return rows.size() == static_cast<size_t>(kRows); }

    ProgramContext ctx;
    AnswerDispatcher dispatcher;
    std::vector<std::string> rows;
    int answers = 0;
    int statusShown = 0;
};

void BM_DispatchSocket(benchmark::State& state) {
    const OrderAnswerWire& wire = TheWire();
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    TradeConnection conn;
    DispatchSide side;
    QObject::connect(&conn, &TradeConnection::dataAvailable,
                     [&] { side.dispatcher.TradeDataAvailable(conn.readAll()); });
    conn.connectTo("127.0.0.1", server.serverPort());
    QElapsedTimer waited;
    waited.start();
    while ((conn.state() != TradeConnection::State::Connected || !server.hasPendingConnections()) &&
           waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!server.hasPendingConnections()) {
        state.SkipWithError("no connection on 127.0.0.1");
        return;
    }
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    for (auto _ : state) {
        const int before = side.answers;
        peer->write(wire.bytes.data(), static_cast<qint64>(wire.bytes.size()));
        QElapsedTimer waited;
        waited.start();
        while (side.answers == before && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (!side.complete()) {
            state.SkipWithError("answer did not come through whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.bytes.size()));
    state.counters["rows"] = static_cast<double>(side.rows.size());
    state.counters["packets"] = static_cast<double>(wire.packets);
}
BENCHMARK(BM_DispatchSocket)
    ->Name("dispatch_socket")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

void BM_DispatchArrivals(benchmark::State& state) {
    const OrderAnswerWire& wire = TheWire();
    DispatchSide side;
    for (auto _ : state) {
        for (size_t pos = 0; pos < wire.bytes.size(); pos += kArrival)
            side.dispatcher.TradeDataAvailable(std::string_view(wire.bytes).substr(pos, kArrival));
        if (!side.complete()) {
            state.SkipWithError("answer did not come through whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.bytes.size()));
    state.counters["rows"] = static_cast<double>(side.rows.size());
}
BENCHMARK(BM_DispatchArrivals)
    ->Name("dispatch_arrivals")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

// The protocol core's path of bench/answer_pipeline over the same bytes.
void BM_Pipeline(benchmark::State& state) {
    const OrderAnswerWire& wire = TheWire();
    std::vector<std::string_view> rows;
    for (auto _ : state) {
        std::string text;
        const size_t answers = ReadInArrivals(wire.bytes, kArrival, text, rows);
        if (answers != 1 || text != wire.rows) {
            state.SkipWithError("answer did not come through whole");
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.bytes.size()));
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_Pipeline)
    ->Name("pipeline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_medians::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"dispatch_socket", "dispatch_arrivals"})
        PrintRatio(reporter, name, "pipeline", "at least 66.7%");
    benchmark::Shutdown();
    return 0;
}
