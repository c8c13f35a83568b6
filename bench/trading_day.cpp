// A long trading day listed page by page: brokerage-sim, on a thread of its own as the servers
// run apart from the window, holds 20,000 orders and 100,000 fills of client 80001 (restored
// from a state text), and the program's own main window (offscreen), logged in against it, lists
// them on its order query and fill query pages. Each next page is asked for as the trader asks
// it: Down on the last row of the list, then the page's arrival is waited for. A 16 ms timer
// runs meanwhile on the window's event loop.
//   stall_ms      the latest the timer ran over every page's request and arrival, both lists
//                 (goal: 16 or less, one frame)
//   rss_MB        VmRSS of the process once both lists hold every row (goal: 150 or less)
//   orders, fills rows listed (20,000 and 100,000), and orders_wrong, fills_wrong: rows of a
//                 sample of 1,000 each whose fields differ from their record in the sim (0)
//   pages         next-page requests of the run
// Each run lists both anew from their first page; the figures are medians of kRuns runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "back_office_state.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "median_reporter.h"
#include "sim_thread.h"
#include "stall_watch.h"
#include "support/program_folder.h"
#include "support/qt_app.h"
#include "trading/order_page_fixture.h"
#include "trading/query_busin_page.h"
#include "trading/query_entrust_page.h"

namespace {

constexpr int kOrders = 20000;
constexpr int kFills = 100000;
constexpr int kClient = 80001;
constexpr int kTickMs = 16;
constexpr double kGoalStallMs = 16;
constexpr double kGoalRssMB = 150;
constexpr int kSample = 1000;
// Each run asks for some 2,400 pages (the window asks 50 records a page) and takes minutes;
// two runs rather than the usual nine.
constexpr int kRuns = 2;

const char* const kCodes[] = {"SR705", "SR709", "CF705", "CF709", "WS705"};

// The sim's records of the day, as the state text gives them; fill n belongs to order
// (n - 1) % kOrders + 1, five fills an order.
struct Day {
    int date = 0;
    static const char* code(int64_t order) { return kCodes[order % 5]; }
    static int64_t price(int64_t order) { return (3700 + order % 200) * 10000; }
    static char buySell(int64_t n) { return n % 2 ? '1' : '2'; }
    static int64_t orderOf(int64_t fill) { return (fill - 1) % kOrders + 1; }
    static int64_t fillHands(int64_t fill) { return 1 + fill % 3; }
};

std::string Time(int64_t n) {
    const int64_t s = 9 * 3600 + n % (6 * 3600);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return text;
}

// The office's own state text with the day's orders and fills put in before its end.
std::string DayState(const std::string& own, const Day& day) {
    std::string text = own.substr(0, own.rfind("end\n"));
    text.reserve(text.size() + kOrders * 120 + kFills * 90);
    const std::string date = std::to_string(day.date);
    for (int64_t n = 1; n <= kOrders; ++n) {
        // Every order fully filled by its five fills: 5 to 15 hands.
        int64_t hands = 0;
        for (int64_t f = n; f <= kFills; f += kOrders) hands += Day::fillHands(f);
        text += "order\t" + std::to_string(n) + "\t" + std::to_string(kClient) + "\t" + date +
                "\t" + Time(n) + "\t" + Day::code(n) + "\t1\t0080001\t10\t1\t" +
                Day::buySell(n) + "\t" + std::to_string(Day::price(n)) + "\t" +
                std::to_string(hands) + "\t" + std::to_string(hands) + "\t0\t1\t3\t0\t0\t0\t" +
                std::to_string(Day::price(n) * hands * 10) + "\t" + std::to_string(900000 + n) +
                "\t" + std::to_string(100000000000 + n) + "\n";
    }
    for (int64_t f = 1; f <= kFills; ++f) {
        const int64_t o = Day::orderOf(f);
        text += "fill\t" + std::to_string(f) + "\t" + std::to_string(o) + "\t" +
                std::to_string(kClient) + "\t" + date + "\t" + Time(o + f / kOrders) + "\t" +
                Day::code(o) + "\t1\t0080001\t1\t" + Day::buySell(o) + "\t" +
                std::to_string(Day::price(o)) + "\t" + std::to_string(Day::fillHands(f)) +
                "\t10\t30000\n";
    }
    return text + "end\n";
}

double RssMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The sim holding the day, on its own thread; its date is the day's.
bool StartDaySim(SimThread& sim, const ProgramFolder& folder, Day& day) {
    std::string why;
    const bool started = sim.start(
        folder.path(),
        [&](BrokerageSim& s, std::string& error) {
            day.date = s.backOffice().today();
            return RestoreBackOfficeState(
                DayState(BackOfficeStateText(s.backOffice(), s.orders()), day), s.backOffice(),
                s.orders(), error);
        },
        why);
    if (!started) std::fprintf(stderr, "the day's sim did not start: %s\n", why.c_str());
    return started;
}

// The window logged in against the day's sim (site 1 points at it); the pages' today is the
// sim's.
struct Desk {
    Desk()
        : simUp((WidgetTestApp(), StartDaySim(sim, simFolder, day))),
          f("80001", "111111", [this](MainHarness& h) {
              h.base.setSite(1, G("测试站点"), "127.0.0.1", sim.tradePort());
          }) {
        if (!simUp || !f.ok) return;
        orders = f.form->findChild<QueryEntrustPage*>();
        fills = f.form->findChild<QueryBusinPage*>();
        if (!orders || !fills) return;
        const QDate today =
            QDate::fromString(QString::number(day.date), QStringLiteral("yyyyMMdd"));
        orders->today = fills->today = [today] { return today; };
        ok = true;
    }

    // Past the query throttle: the trader's next key comes a second later.
    void later() { f.h.base.clock.advance(1000); }

    // The list has taken a page and the window is idle again.
    bool arrived(TNewList& list) {
        return PumpEvents(
            [&] {
                return list.Tag() == 0 && list.isEnabled() && !f.form->Dispatcher().busy();
            },
            30000);
    }

    // Pages through `list` from its first page until `rows` are listed. Showing the page asks
    // for its first page (`first` asks again should it not). False when a page does not come
    // or adds nothing.
    template <class First>
    bool listAll(QWidget* tab, TNewList& list, int rows, First first, int& pages) {
        list.ClearRows();
        later();
        const auto firstPage = [&](int ms) {
            return PumpEvents(
                [&] {
                    return list.RowCount() > 0 && list.Tag() == 0 && list.isEnabled() &&
                           !f.form->Dispatcher().busy();
                },
                ms);
        };
        f.form->PageControlLumbrook->setCurrentWidget(tab);
        if (!firstPage(3000)) {
            later();
            first();
            if (!firstPage(30000)) return false;
        }
        while (list.RowCount() < rows) {
            const int before = list.RowCount();
            later();
            list.SelectRow(before - 1);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(&list, &down);
            ++pages;
            if (!arrived(list) || list.RowCount() <= before) return false;
        }
        return list.RowCount() == rows;
    }

    ProgramFolder simFolder;
    SimThread sim;
    Day day;
    bool simUp = false;
    OrderPageFixture f;
    QueryEntrustPage* orders = nullptr;
    QueryBusinPage* fills = nullptr;
    bool ok = false;
};

Desk* madeDesk = nullptr;

Desk& TheDesk() {
    static Desk* d = madeDesk = new Desk;  // kept to the end: the window goes down with the process
    return *d;
}

std::string Field(const TNewList& list, int row, const char* name) {
    return TrimStr(list.FieldByName(row, name).AsString());
}

// Order rows of an evenly spread sample that differ from their order: newest first, so row r
// is order kOrders - r.
int WrongOrders(const TNewList& list) {
    int wrong = 0;
    for (int i = 0; i < kSample; ++i) {
        const int row = static_cast<int>(int64_t{i} * (kOrders - 1) / (kSample - 1));
        const int64_t n = kOrders - row;
        if (Field(list, row, "EntrustNo") != std::to_string(n) ||
            Field(list, row, "Code") != Day::code(n) ||
            Field(list, row, "position_str") != std::to_string(n))
            ++wrong;
    }
    return wrong;
}

// Fill rows of an evenly spread sample that differ from the fill their serial names; every
// serial is looked at once over the whole list as well.
int WrongFills(const TNewList& list) {
    std::vector<char> seen(kFills + 1, 0);
    int duplicates = 0;
    for (int r = 0; r < list.RowCount(); ++r) {
        const long long n = std::stoll("0" + Field(list, r, "DetailSerial"));
        if (n < 1 || n > kFills || seen[n]++) ++duplicates;
    }
    int wrong = 0;
    for (int i = 0; i < kSample; ++i) {
        const int row = static_cast<int>(int64_t{i} * (kFills - 1) / (kSample - 1));
        const long long n = std::stoll("0" + Field(list, row, "DetailSerial"));
        const int64_t o = Day::orderOf(n);
        if (n < 1 || n > kFills || Field(list, row, "EntrustNo") != std::to_string(o) ||
            Field(list, row, "Code") != Day::code(o) ||
            Field(list, row, "BusinAmount") != std::to_string(Day::fillHands(n)))
            ++wrong;
    }
    return wrong + duplicates;
}

void BM_TradingDay(benchmark::State& state) {
    Desk& d = TheDesk();
    if (!d.ok) {
        state.SkipWithError("the window did not log in or the day was not restored");
        return;
    }
    TfrmMain& form = *d.f.form;
    TNewList& orderList = *d.orders->dxTreeListQueryEntrust;
    TNewList& fillList = *d.fills->dxTreeListQueryBusin;

    StallWatch watch(kTickMs);

    double stall = 0, rss = 0, orderRows = 0, fillRows = 0, ordersWrong = 0, fillsWrong = 0;
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        watch.start();
        const bool listed =
            d.listAll(form.TabsQueryEntrust, orderList, kOrders,
                      [&] { d.orders->QueryEntrusts(); }, pages) &&
            d.listAll(form.TabsQueryReal, fillList, kFills, [&] { d.fills->QueryBusins(); },
                      pages);
        watch.stop();
        stall = watch.worstMs();
        rss = RssMB();
        orderRows = orderList.RowCount();
        fillRows = fillList.RowCount();
        if (!listed) {
            state.SkipWithError("a page did not come or the lists did not get every row");
            break;
        }
        ordersWrong = WrongOrders(orderList);
        fillsWrong = WrongFills(fillList);
    }
    state.counters["stall_ms"] = stall;
    state.counters["rss_MB"] = rss;
    state.counters["orders"] = orderRows;
    state.counters["fills"] = fillRows;
    state.counters["orders_wrong"] = ordersWrong;
    state.counters["fills_wrong"] = fillsWrong;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_TradingDay)
    ->Name("trading_day")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRuns);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    WidgetTestApp();
    benchmark::Initialize(&argc, argv);
    bench_medians::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* name = "trading_day";
    double stall = 0, rss = 0, orders = 0, fills = 0, ordersWrong = 0, fillsWrong = 0, pages = 0;
    if (reporter.counter(name, "stall_ms", stall) && reporter.counter(name, "rss_MB", rss) &&
        reporter.counter(name, "orders", orders) && reporter.counter(name, "fills", fills) &&
        reporter.counter(name, "orders_wrong", ordersWrong) &&
        reporter.counter(name, "fills_wrong", fillsWrong) && reporter.counter(name, "pages", pages)) {
        std::printf("longest stall %.1f ms over %.0f pages (goal: %.0f ms or less)\n", stall,
                    pages, kGoalStallMs);
        std::printf("RSS %.1f MB with both lists full (goal: %.0f MB or less)\n", rss, kGoalRssMB);
        std::printf("%.0f orders listed (goal: %d), %.0f of a sample of %d wrong (goal: 0)\n",
                    orders, kOrders, ordersWrong, kSample);
        std::printf("%.0f fills listed (goal: %d), %.0f of a sample of %d wrong (goal: 0)\n", fills,
                    kFills, fillsWrong, kSample);
        std::printf("medians of %d runs\n", kRuns);
    }
    if (madeDesk) madeDesk->sim.stop();  // the sim's thread ends before the process
    benchmark::Shutdown();
    return 0;
}
