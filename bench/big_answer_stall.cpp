// The window's event loop while one large answer comes in: a 5301 answer of 100,000 order rows
// for the order query page (compressed, double DES, 8 KiB packets, as brokerage-sim writes it)
// is written by a QTcpServer of this program over loopback to the trade connection of the
// program's own main window (offscreen), which reads it, lists its rows and paints them. A 16 ms
// timer runs meanwhile; how much later than due it runs is the stall the trader sees.
//   stall_ms  the latest the timer ran, from the first byte written until the rows are listed
//             and the window is idle (goal: 16 or less, one frame)
//   rows      rows listed (100,000), and rows_wrong: rows of a sample of 1,000 whose order
//             number, contract, price and position differ from their record (0)
//   ratio     the highest extra heap over the answer's text (goal: 8 or less); peak_MB the heap
//   held_MB   heap still held, over what was held before the answer, once the list is cleared
// The heap is counted through heap_counter.h. Medians of 9 runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "answer_bench_support.h"
#include "window_bench_support.h"
#include "stall_watch.h"
#include "order_answer_wire.h"
#include "app/kestrion_assembly.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "heap_counter.h"
#include "mainform/main_form.h"
#include "trading/query_entrust_page.h"

namespace {

using namespace answer_bench;

constexpr int kRows = 100000;
constexpr int kTickMs = 16;
constexpr double kGoalStallMs = 16;
constexpr double kGoalRatio = 8;
constexpr int kSample = 1000;
constexpr double kMB = 1e6;

// The answer and its records, as views into its text.
struct Wire : OrderAnswerWire {
    std::vector<std::string_view> records;
};

const Wire& TheWire() {
    static const Wire w = [] {
        Wire wire{MakeOrderAnswerWire(kRows)};
        ForEachRecord(wire.rows, [&](std::string_view r) { wire.records.push_back(r); });
        return wire;
    }();
    return w;
}

// The program's main window after a login, its trade connection connected to a server of this
// program.
class Window {
public:
    Window() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) return;
        window_.ctx().Operator.TradePort = server_.serverPort();
        TradeConnection& socket = window_.socket();
        if (!socket.connectTo("127.0.0.1", server_.serverPort()) ||
            !PumpEvents([&] { return socket.state() == TradeConnection::State::Connected &&
                                    server_.hasPendingConnections(); },
                       5000))
            return;
        peer_ = server_.nextPendingConnection();
        window_.open();
    }

    TfrmMain* form() const { return peer_ ? window_.form() : nullptr; }
    QTcpSocket* peer() const { return peer_; }
    static void settle() { window_bench::BenchWindow::settle(); }

private:
    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;
    window_bench::BenchWindow window_;
};

Window& TheWindow() {
    static Window* w = new Window;  // kept to the end: the window goes down with the process
    return *w;
}

// Rows of an evenly spread sample whose fields differ from their record's.
int WrongRows(const TNewList& list, const Wire& wire) {
    int wrong = 0;
    for (int i = 0; i < kSample; ++i) {
        const int row = static_cast<int>(int64_t{i} * (kRows - 1) / (kSample - 1));
        const std::string_view record = wire.records[row];
        const auto same = [&](const char* name, int field) {
            return TrimStr(list.FieldByName(row, name).AsString()) ==
                   TrimStr(GetFieldView(record, field));
        };
        if (!same("EntrustDate", 0) || !same("EntrustNo", 1) || !same("Code", 4) ||
            !same("position_str", 23))
            ++wrong;
    }
    return wrong;
}

void BM_Stall(benchmark::State& state) {
    if (!kHeapCounted) {
        state.SkipWithError("the heap is not counted under a sanitizer");
        return;
    }
    TfrmMain* form = TheWindow().form();
    const QueryEntrustPage* page = form ? form->findChild<QueryEntrustPage*>() : nullptr;
    TNewList* list = page ? page->dxTreeListQueryEntrust : nullptr;
    if (!list) {
        state.SkipWithError("the main window did not start");
        return;
    }
    const Wire& wire = TheWire();
    QTcpSocket* peer = TheWindow().peer();
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryEntrust);
    Window::settle();

    StallWatch watch(kTickMs);

    double stall = 0, peak = 0, held = 0, rows = 0, wrong = 0;
    for (auto _ : state) {
        list->ClearRows();
        list->SetTag(0);
        form->Dispatcher().setWayBack(PageId::OrderQuery);
        Window::settle();
        const int64_t before = heap::live.load();
        heap::resetHigh();

        watch.start();
        peer->write(wire.bytes.data(), static_cast<qint64>(wire.bytes.size()));
        const bool listed = PumpEvents(
            [&] {
                return list->RowCount() == kRows && !form->Dispatcher().busy() &&
                       peer->bytesToWrite() == 0 && list->Tag() == 0;
            },
            60000);
        // The view lays the rows out and paints; the timer keeps running meanwhile.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 4 * kTickMs) QCoreApplication::processEvents();
        watch.stop();
        peak = static_cast<double>(heap::high.load() - before);
        stall = watch.worstMs();
        rows = list->RowCount();
        if (!listed) {
            state.SkipWithError("the list did not get every row");
            break;
        }
        wrong = WrongRows(*list, wire);
        list->ClearRows();
        Window::settle();
        held = static_cast<double>(heap::live.load() - before);
    }
    const double text = static_cast<double>(wire.rows.size());
    state.counters["stall_ms"] = stall;
    state.counters["rows"] = rows;
    state.counters["rows_wrong"] = wrong;
    state.counters["text_MB"] = text / kMB;
    state.counters["peak_MB"] = peak / kMB;
    state.counters["ratio"] = peak / text;
    state.counters["held_MB"] = held / kMB;
}
KES_SCENARIO_BENCHMARK(BM_Stall, "big_answer_stall");

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_medians::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* name = "big_answer_stall";
    double stall = 0, rows = 0, wrong = 0, text = 0, peak = 0, ratio = 0, held = 0;
    if (reporter.counter(name, "stall_ms", stall) && reporter.counter(name, "rows", rows) &&
        reporter.counter(name, "rows_wrong", wrong) && reporter.counter(name, "text_MB", text) &&
        reporter.counter(name, "peak_MB", peak) && reporter.counter(name, "ratio", ratio) &&
        reporter.counter(name, "held_MB", held)) {
        std::printf("longest stall %.1f ms (goal: %.0f ms or less)\n", stall, kGoalStallMs);
        std::printf("%.0f rows listed (goal: %d), %.0f of a sample of %d wrong (goal: 0)\n", rows,
                    kRows, wrong, kSample);
        std::printf("%.1f MB of rows peak at +%.1f MB, %.1f times the text (goal: %.0f or less), "
                    "%.2f MB held after the list is cleared; medians of %d runs\n",
                    text, peak, ratio, kGoalRatio, held, bench_medians::kMedianRepetitions);
    }
    benchmark::Shutdown();
    return 0;
}
