// The list control with 100,000 rows of 12 fields: filling it against filling a
// QStandardItemModel with the same rows, a header-click sort on a numeric column against a bare
// std::sort of the parsed keys, and painting one screen of rows at any scroll position.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "median_reporter.h"

namespace {

constexpr int kRows = 100000;
constexpr int kFields = 12;
constexpr int kPriceField = 5;
constexpr int kOrderNoField = 7;

// Row texts like those of the order query: code, name, buy/sell, open/close, hands, price,
// filled hands, order number, status, date, time, account.
std::vector<std::string> makeLines(int count) {
    std::mt19937 rng(7);
    const std::string names[] = {G("沪深300"), G("螺纹钢"), G("黄金"), G("豆粕"), G("铜")};
    const std::string sides[] = {G("买入"), G("卖出")};
    const std::string states[] = {G("已成交"), G("未成交"), G("已撤单")};
    std::vector<std::string> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::string line;
        line += "IF24" + std::to_string(rng() % 12 + 1) + "|";
        line += names[rng() % 5] + "|";
        line += sides[rng() % 2] + "|";
        line += (rng() % 2 ? "0" : "1") + std::string("|");
        line += std::to_string(rng() % 500 + 1) + "|";
        line += std::to_string(rng() % 9000 + 1000) + "." + std::to_string(rng() % 10) + "|";
        line += std::to_string(rng() % 500) + "|";
        line += std::to_string(10000000 + i) + "|";
        line += states[rng() % 3] + "|";
        line += "2024061" + std::to_string(rng() % 10) + "|";
        line += std::to_string(90000 + rng() % 60000) + "|";
        line += "8000" + std::to_string(rng() % 100) + "|";
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<std::string>& lines() {
    static const std::vector<std::string> l = makeLines(kRows);
    return l;
}

void addColumns(TNewList& list) {
    for (int c = 0; c < kFields; ++c) list.AddColumn(QStringLiteral("F%1").arg(c + 1), 80);
    list.NumberColumns();
}

void BM_NewListAddRows(benchmark::State& state) {
    TNewList list;
    addColumns(list);
    for (auto _ : state) {
        state.PauseTiming();
        list.ClearRows();
        list.doItemsLayout();
        state.ResumeTiming();
        list.AddRows(lines());
        list.doItemsLayout();  // the view's own bookkeeping of the new rows
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_NewListAddRows)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

// The same rows as cells of a QStandardItemModel shown by a tree view: one item per field.
void BM_StandardItemModelFill(benchmark::State& state) {
    QStandardItemModel model;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    for (auto _ : state) {
        state.PauseTiming();
        model.clear();
        model.setColumnCount(kFields);
        view.doItemsLayout();
        state.ResumeTiming();
        for (const std::string& line : lines()) {
            QList<QStandardItem*> row;
            row.reserve(kFields);
            for (int f = 0; f < kFields; ++f)
                row.append(new QStandardItem(QStringFromGbk(GetFieldView(line, f))));
            model.appendRow(row);
        }
        view.doItemsLayout();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StandardItemModelFill)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

void BM_NewListHeaderClickSort(benchmark::State& state) {
    TNewList list;
    addColumns(list);
    list.AddRows(lines());
    for (auto _ : state) {
        // Back to the rows' first order: they were added by rising order number.
        state.PauseTiming();
        list.ClearSortMarks();
        list.HeaderClick(kOrderNoField);
        list.ClearSortMarks();
        state.ResumeTiming();
        list.HeaderClick(kPriceField);  // no mark yet: sorts ascending
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_NewListHeaderClickSort)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

// The lower bound: the price keys already parsed, sorted as plain doubles.
void BM_BareSortOfParsedKeys(benchmark::State& state) {
    std::vector<double> keys;
    keys.reserve(kRows);
    for (const std::string& line : lines()) {
        double v = 0;
        TryParseDecimal(GetFieldView(line, kPriceField), v);
        keys.push_back(v);
    }
    std::vector<double> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = keys;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BareSortOfParsedKeys)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_medians::kMedianRepetitions);

// One frame of a shown list at a random scroll position; the cost must not grow with the rows.
void BM_NewListScrollFrame(benchmark::State& state) {
    TNewList list;
    addColumns(list);
    const int rows = static_cast<int>(state.range(0));
    list.AddRows(std::vector<std::string>(lines().begin(), lines().begin() + rows));
    list.SetShowFooter(true);
    list.SetFooterTextHandler([rows](int column) -> std::optional<QString> {
        if (column == 0) return QStringLiteral("%1").arg(rows);
        return std::nullopt;
    });
    list.resize(1000, 600);
    list.show();
    QApplication::processEvents();
    std::mt19937 rng(3);
    QScrollBar* bar = list.verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(static_cast<int>(rng() % (bar->maximum() + 1)));
        list.viewport()->repaint();
    }
}
BENCHMARK(BM_NewListScrollFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_medians::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Ratios of the median real times.
    auto ratio = [&](const char* a, const char* b) -> double {
        double ta = 0, tb = 0;
        if (!reporter.realTime(a, ta) || !reporter.realTime(b, tb) || tb <= 0) return -1;
        return ta / tb;
    };
    const double fill = ratio("BM_StandardItemModelFill", "BM_NewListAddRows");
    const double sort = ratio("BM_NewListHeaderClickSort", "BM_BareSortOfParsedKeys");
    if (fill > 0)
        std::printf(
            "AddRows is %.1f times faster than the QStandardItemModel fill, medians of %d "
            "runs (goal >= 5)\n",
            fill, bench_medians::kMedianRepetitions);
    if (sort > 0)
        std::printf(
            "The header-click sort takes %.2f times the bare sort, medians of %d runs "
            "(goal <= 3)\n",
            sort, bench_medians::kMedianRepetitions);
    return 0;
}
