// The memory one large answer takes: a 5301 answer of 100,000 order rows (compressed, double DES,
// 8 KiB packets, as brokerage-sim writes it) fed in 64 KiB arrivals to the dispatcher of the
// program's own main window, whose order list page (order_list) or order query page
// (order_query) turns it into the rows of its list; the window is shown (offscreen platform) and
// lays the list out and paints it before the figure is taken.
//
// The figures count the bytes live on the heap through the counting malloc of heap_counter.h.
//   text_MB   the answer's text (deciphered, joined, inflated)
//   peak_MB   the highest extra heap from the first arrival until the window is idle again,
//             the list's new rows included
//   ratio     peak / text (goal: 8 or less)
//   held_MB   heap still held, over what was held before the answer, once the list is cleared
// Prints the goal beside each figure at the end, from the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "answer_bench_support.h"
#include "window_bench_support.h"
#include "order_answer_wire.h"
#include "stall_watch.h"
#include "app/kestrion_assembly.h"
#include "common/net/trade_connection.h"
#include "common/ui/new_list.h"
#include "heap_counter.h"
#include "mainform/main_form.h"
#include "trading/order_list_page.h"
#include "trading/query_entrust_page.h"

namespace {

using namespace answer_bench;

constexpr int kRows = 100000;
constexpr size_t kArrival = 64 * 1024;
constexpr double kGoalRatio = 8;
constexpr double kMB = 1e6;
constexpr int kAnswerWaitMs = 120000;  // far beyond any answer; a stuck one ends the run

const OrderAnswerWire& TheWire() {
    static const OrderAnswerWire w = MakeOrderAnswerWire(kRows);
    return w;
}

// The program's main window after a login, without a connection.
class Window {
public:
    Window() { window_.open(); }
    TfrmMain* form() const { return window_.form(); }
    static void settle() { window_bench::BenchWindow::settle(); }

private:
    window_bench::BenchWindow window_;
};

Window& TheWindow() {
    static Window* w = new Window;  // kept to the end: the window goes down with the process
    return *w;
}

// One answer per iteration into `list`, on `page` shown, the answer going back to that page.
void RunAnswer(benchmark::State& state, PageId page, TNewList* list) {
    if (!kHeapCounted) {
        state.SkipWithError("the heap is not counted under a sanitizer");
        return;
    }
    TfrmMain* form = TheWindow().form();
    if (!form || !list) {
        state.SkipWithError("the main window did not start");
        return;
    }
    const OrderAnswerWire& wire = TheWire();
    form->Pages().show(page);
    Window::settle();

    double peak = 0, held = 0;
    for (auto _ : state) {
        list->ClearRows();
        list->SetTag(0);
        form->Dispatcher().setWayBack(page);
        Window::settle();
        const int64_t before = heap::live.load();
        heap::resetHigh();

        for (size_t pos = 0; pos < wire.bytes.size(); pos += kArrival)
            form->Dispatcher().TradeDataAvailable(
                std::string_view(wire.bytes).substr(pos, kArrival));
        // The answer is read on a worker and listed in steps: the loop waits for events until it
        // is in (a timed processEvents returns at once while the worker reads, so counting its
        // calls bounds nothing).
        PumpEvents([&] { return !form->Dispatcher().busy() && list->RowCount() == kRows; },
                   kAnswerWaitMs);
        Window::settle();  // the view lays the rows out and paints
        peak = static_cast<double>(heap::high.load() - before);

        if (list->RowCount() != kRows) {
            // Said here too: libbenchmark 1.7.1 crashes in its statistics, before any report,
            // when only the first repetition of several is skipped.
            std::fprintf(stderr, "the list got %d of %d rows\n", list->RowCount(), kRows);
            state.SkipWithError("the list did not get every row");
            break;
        }
        list->ClearRows();
        Window::settle();
        held = static_cast<double>(heap::live.load() - before);
    }
    const double text = static_cast<double>(wire.rows.size());
    state.counters["text_MB"] = text / kMB;
    state.counters["peak_MB"] = peak / kMB;
    state.counters["ratio"] = peak / text;
    state.counters["held_MB"] = held / kMB;
}

void BM_OrderList(benchmark::State& state) {
    TfrmMain* form = TheWindow().form();
    const OrderListPage* page = form ? form->findChild<OrderListPage*>() : nullptr;
    RunAnswer(state, PageId::NormalEntry, page ? page->dxTreeListEntrust : nullptr);
}
KES_SCENARIO_BENCHMARK(BM_OrderList, "order_list");

void BM_OrderQuery(benchmark::State& state) {
    TfrmMain* form = TheWindow().form();
    const QueryEntrustPage* page = form ? form->findChild<QueryEntrustPage*>() : nullptr;
    RunAnswer(state, PageId::OrderQuery, page ? page->dxTreeListQueryEntrust : nullptr);
}
KES_SCENARIO_BENCHMARK(BM_OrderQuery, "order_query");

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_medians::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"order_list", "order_query"}) {
        double text = 0, peak = 0, ratio = 0, held = 0;
        if (!reporter.counter(name, "text_MB", text) || !reporter.counter(name, "peak_MB", peak) ||
            !reporter.counter(name, "ratio", ratio) || !reporter.counter(name, "held_MB", held))
            continue;
        std::printf(
            "%s: %.1f MB of rows peak at +%.1f MB, %.1f times the text (goal: %.0f or less), "
            "%.2f MB held after the list is cleared; medians of %d runs\n",
            name, text, peak, ratio, kGoalRatio, held, bench_medians::kMedianRepetitions);
    }
    benchmark::Shutdown();
    return 0;
}
