// A long order answer in the real window: read off the GUI thread and listed in steps, it must
// end as a short answer of the same records ends (rows, totals, selection, status line), and a
// later answer must wait until the list is whole.
#include <gtest/gtest.h>

#include <functional>

#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "trading/normal_entrust_page.h"
#include "support/qt_app.h"
#include "trading/order_list_page.h"
#include "trading/order_page_fixture.h"
#include "trading/query_busin_page.h"
#include "trading/query_entrust_page.h"
#include "trading/stepped_fill.h"

namespace {

constexpr int kLong = 20000;

// Order record `i` in the answer's field order (28 fields), a few of them GBK texts.
std::string OrderLine(int i) {
    const std::string no = std::to_string(700000 + i);
    const std::string code = std::string("a26") + (i % 2 ? "05" : "09");
    return "20260105|" + no + "|2|SH800001|" + code + "|" + (i % 3 ? "1" : "2") + "|" +
           (i % 2 ? "1" : "2") + "|" + std::to_string(3500 + i % 400) + ".0|" +
           std::to_string(1 + i % 7) + "|0930" + std::to_string(10 + i % 50) + "|" +
           std::to_string(i % 2) + "|0|1200.50|" + (i % 4 ? "2" : "8") + "|" +
           (i % 4 ? G("已报") : G("已成")) + "|C" + no + "|80001|0|0|10|1|0|" +
           (i % 5 ? "" : G("资金不足")) + "|" + std::to_string(90000000 - i) + "||0||\r\n";
}

std::string Lines(const std::vector<int>& which) {
    std::string text;
    for (int i : which) text += OrderLine(i);
    return text;
}

// A query page of the real window whose answers are canned: `query` asks with the page's own
// button and waits until the rows are listed and the window is idle again.
class LongQueryBase : public ::testing::Test {
protected:
    void setUpPage(QWidget* tab, TNewList* pageList, std::string function,
                   std::function<void()> ask) {
        ASSERT_TRUE(f.ok) << f.h.shownTexts();
        ASSERT_NE(pageList, nullptr);
        list_ = pageList;
        function_ = std::move(function);
        ask_ = std::move(ask);
        f.form->PageControlLumbrook->setCurrentWidget(tab);
        ASSERT_TRUE(idle());
    }

    TNewList& list() const { return *list_; }

    bool idle() {
        return PumpUntil([&] {
            return f.h.base.ctx.Operator.MaySend && !f.form->Dispatcher().busy() &&
                   list().Tag() == 0 && list().isEnabled();
        });
    }

    bool query(std::string body, int rows) {
        f.canned[function_].push_back(std::move(body));
        ask_();
        return PumpUntil([&] { return list().RowCount() == rows; }, 20000) && idle();
    }

    QString footer(int tag) const {
        for (int c = 0; c < list().ColumnCount(); ++c)
            if (list().ColumnTag(c) == tag) return list().FooterText(c).value_or(QString());
        return {};
    }

    // Lists the first and last three of `count` records alone, then all of them (more than a
    // worker's worth): the long answer ends as the short one did, in its end rows, its selection
    // and its status line.
    void expectEndsAsTheShortAnswer(const std::function<std::string(const std::vector<int>&)>& lines,
                                    int count) {
        std::vector<int> all;
        for (int i = 0; i < count; ++i) all.push_back(i);
        const std::string text = lines(all);
        ASSERT_GT(text.size(), size_t{TfrmMain::kOffThreadAnswerBytes});

        // The same first and last records as a short answer: listed at once, on the GUI thread.
        const std::vector<int> ends = {0, 1, 2, count - 3, count - 2, count - 1};
        ASSERT_TRUE(query(lines(ends), 6));
        const std::vector<std::string> shortRows = list().DataLines();
        const std::string shortHint = f.h.base.ctx.StatusDisplay.Text;
        const char shortKind = f.h.base.ctx.StatusDisplay.Kind;
        ASSERT_EQ(list().SelectedRows(), std::vector<int>{0});

        ASSERT_TRUE(query(text, count));
        const std::vector<std::string>& rows = list().DataLines();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rows[k], shortRows[k]) << k;
            EXPECT_EQ(rows[count - 3 + k], shortRows[3 + k]) << k;
        }
        EXPECT_EQ(list().SelectedRows(), std::vector<int>{0});
        EXPECT_EQ(f.h.base.ctx.StatusDisplay.Text, shortHint);
        EXPECT_EQ(f.h.base.ctx.StatusDisplay.Kind, shortKind);
        EXPECT_EQ(f.hint(), QStringFromGbk(shortHint));
    }

    OrderPageFixture f;

private:
    TNewList* list_ = nullptr;
    std::string function_;
    std::function<void()> ask_;
};

// One query page of the window: its tab, its list, its function and its query.
template <class Traits>
class LongPageE2E : public LongQueryBase {
protected:
    using Page = typename Traits::Page;
    void SetUp() override {
        page = f.ok ? f.form->template findChild<Page*>() : nullptr;
        ASSERT_NE(page, nullptr) << f.h.shownTexts();
        setUpPage(Traits::Tab(*f.form), Traits::List(*page), Traits::kFunction,
                  [this] { Traits::Ask(*page); });
    }

    Page* page = nullptr;
};

struct OrderQuery {
    using Page = QueryEntrustPage;
    static constexpr const char* kFunction = "5301";
    static QWidget* Tab(TfrmMain& form) { return form.TabsQueryEntrust; }
    static TNewList* List(Page& p) { return p.dxTreeListQueryEntrust; }
    static void Ask(Page& p) { p.QueryEntrusts(); }
};
using LongAnswerE2E = LongPageE2E<OrderQuery>;

TEST_F(LongAnswerE2E, ALongAnswerEndsAsAShortOneOfTheSameRecordsEnds) {
    ASSERT_GT(static_cast<size_t>(kLong), stepped_fill::kRecordsAtOnce);
    ASSERT_NO_FATAL_FAILURE(expectEndsAsTheShortAnswer(Lines, kLong));
    long long hands = 0;
    for (int i = 0; i < kLong; ++i) hands += 1 + i % 7;
    EXPECT_EQ(list().FieldByName(12345, "EntrustNo").AsString(), "712345");
    EXPECT_EQ(page->LastEntrustPosition, std::to_string(90000000 - (kLong - 1)));
    EXPECT_EQ(footer(1), U8("累计[") + QString::number(kLong) + ']');
    EXPECT_EQ(footer(8), QString::number(hands));
}

// While a long answer is listed the window answers between its steps, and a query asked then
// waits for the listing: it ends with its own rows only, none of the long answer's after them.
TEST_F(LongAnswerE2E, AnAnswerThatComesDuringTheListingWaitsForIt) {
    std::vector<int> first, second;
    for (int i = 0; i < kLong; ++i) first.push_back(i);
    for (int i = kLong; i < kLong + 3; ++i) second.push_back(i);
    f.canned["5301"].push_back(Lines(first));
    f.canned["5301"].push_back(Lines(second));
    const size_t asked = f.bodies("5301").size();

    int read = 0;  // records of the long answer read so far
    QObject::connect(page, &QueryEntrustPage::orderRecordRead, [&](const OrderRecord&) { ++read; });
    // A trader's click, as the event loop delivers it: the first time the window answers while
    // the long answer is partly read, 查询 is pressed again.
    int readWhenAskedAgain = -1;
    QTimer trader;
    trader.setInterval(0);
    QObject::connect(&trader, &QTimer::timeout, [&] {
        if (read == 0 || read >= kLong) return;
        readWhenAskedAgain = read;
        trader.stop();
        page->QueryEntrusts();
    });
    trader.start();
    page->QueryEntrusts();
    ASSERT_TRUE(PumpUntil([&] { return readWhenAskedAgain >= 0 || read >= kLong; }, 20000));
    trader.stop();
    ASSERT_GT(readWhenAskedAgain, 0) << "the window answered only after the whole listing";
    ASSERT_TRUE(f.waitFor("5301", asked + 2));
    ASSERT_TRUE(PumpUntil([&] { return list().RowCount() == 3; }, 20000));
    ASSERT_TRUE(idle());
    EXPECT_EQ(read, kLong + 3) << "the long answer was read to its end before the next";
    PumpUntil([] { return false; }, 500);  // nothing of the long answer comes after them
    EXPECT_EQ(list().RowCount(), 3);
    EXPECT_EQ(list().FieldByName(0, "EntrustNo").AsString(), std::to_string(700000 + kLong));
    EXPECT_EQ(page->LastEntrustPosition, std::to_string(90000000 - (kLong + 2)));
}

// ---- The order list under the entry ------------------------------------------------------------

class LongOrderListE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.ok) << f.h.shownTexts();
        QObject::connect(f.list, &OrderListPage::orderRecordRead,
                         [this](const OrderRecord&) { seen.push_back('r'); });
        QObject::connect(f.list, &OrderListPage::ordersListed, [this] { seen.push_back('a'); });
        ASSERT_TRUE(idle());
    }

    TNewList& list() const { return f.orderList(); }

    bool idle() {
        return PumpUntil([&] {
            return f.h.base.ctx.Operator.MaySend && !f.form->Dispatcher().busy();
        });
    }

    // Refreshes the list with `body` as the answer and waits until it is listed.
    bool refresh(std::string body, int rows) {
        f.canned["5301"].push_back(std::move(body));
        seen.clear();
        // The exchange clocks are not known yet: the list asks for them once it is whole.
        f.form->Timer().state().ExchangeTimeOffsets.fill(0);
        asked5506 = std::count(f.written.begin(), f.written.end(), "5506");
        f.list->RefreshEntrustList();
        return PumpUntil([&] { return !seen.empty() && seen.back() == 'a'; }, 20000) &&
               list().RowCount() == rows && idle();
    }

    long long new5506() const {
        return std::count(f.written.begin(), f.written.end(), "5506") - asked5506;
    }

    OrderPageFixture f;
    std::string seen;  // 'r' a record read, 'a' the answer read
    long long asked5506 = 0;
};

TEST_F(LongOrderListE2E, ALongAnswerEndsAsAShortOneOfTheSameRecordsEnds) {
    std::vector<int> all;
    for (int i = 0; i < kLong; ++i) all.push_back(i);
    const std::string text = Lines(all);
    ASSERT_GT(text.size(), size_t{TfrmMain::kOffThreadAnswerBytes});

    const std::vector<int> ends = {0, 1, 2, kLong - 3, kLong - 2, kLong - 1};
    ASSERT_TRUE(refresh(Lines(ends), 6));
    const std::vector<std::string> shortRows = list().DataLines();
    const std::string shortHint = f.h.base.ctx.StatusDisplay.Text;
    const char shortKind = f.h.base.ctx.StatusDisplay.Kind;
    const long long short5506 = new5506();
    EXPECT_EQ(seen, std::string(6, 'r') + 'a');
    // The selection stays where it was, within the rows.
    list().SelectRow(4);

    ASSERT_TRUE(refresh(text, kLong));
    const std::vector<std::string>& rows = list().DataLines();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k], shortRows[k]) << k;
        EXPECT_EQ(rows[kLong - 3 + k], shortRows[3 + k]) << k;
    }
    EXPECT_EQ(list().FieldByName(12345, "EntrustNo").AsString(), "712345");
    EXPECT_EQ(f.list->LastEntrustPosition, std::to_string(90000000 - (kLong - 1)));
    EXPECT_EQ(seen, std::string(kLong, 'r') + 'a') << "every record once, then the answer";
    EXPECT_EQ(short5506, 1);
    EXPECT_EQ(new5506(), 1);
    EXPECT_EQ(list().SelectedRows(), std::vector<int>{4});
    EXPECT_EQ(f.h.base.ctx.StatusDisplay.Text, shortHint);
    EXPECT_EQ(f.h.base.ctx.StatusDisplay.Kind, shortKind);
    EXPECT_EQ(f.hint(), QStringFromGbk(shortHint));
}

// The check after an order went out waits for the whole list: its first row decides.
TEST_F(LongOrderListE2E, TheCheckAfterAnOrderReadsTheWholeList) {
    std::vector<int> all;
    for (int i = 1; i < kLong; ++i) all.push_back(i);
    std::string first = OrderLine(0);
    const std::string filled = G("已成");
    first.replace(first.find(filled), filled.size(), G("正报"));
    f.page->OrderSentRefresh = true;
    f.page->RecvMessageTag = 0;
    ASSERT_TRUE(refresh(first + Lines(all), kLong));
    EXPECT_EQ(f.listStatus(0), G("正报"));
    EXPECT_FALSE(f.page->OrderSentRefresh);
    EXPECT_GE(f.page->RecvMessageTag, 6) << "the pushed return is awaited";
}

// Down on the last row while a long next page still comes asks for no further page: its
// position would be one from the middle of the answer.
TEST_F(LongOrderListE2E, NoNextPageWhileTheRowsStillCome) {
    ASSERT_TRUE(refresh(Lines({0, 1, 2}), 3));
    std::vector<int> more;
    for (int i = 3; i < kLong; ++i) more.push_back(i);
    f.canned["5301"].push_back(Lines(more));
    seen.clear();
    f.h.base.clock.advance(10000);
    list().SelectRow(2);
    f.list->dxTreeListEntrustKeyDown(Qt::Key_Down);
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }, 20000));
    ASSERT_EQ(seen.find('a'), std::string::npos) << "the long answer is listed in steps";
    const size_t asked = f.bodies("5301").size();
    f.h.base.clock.advance(10000);
    list().SelectRow(list().RowCount() - 1);
    f.list->dxTreeListEntrustKeyDown(Qt::Key_Down);
    ASSERT_TRUE(PumpUntil([&] { return list().RowCount() == kLong; }, 20000));
    ASSERT_TRUE(idle());
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(f.bodies("5301").size(), asked);
    EXPECT_EQ(list().RowCount(), kLong);
}

// ---- The fill query page ---------------------------------------------------------------------

// Fill record `i` in the answer's field order (17 fields).
std::string FillLine(int i) {
    const std::string no = std::to_string(700000 + i);
    return "20260105||SH800001|a26" + std::string(i % 2 ? "05" : "09") + "|" +
           (i % 3 ? "1" : "2") + "|" + (i % 2 ? "1" : "2") + "|" +
           std::to_string(3500 + i % 400) + ".0|" + std::to_string(1 + i % 7) + "|" +
           std::to_string(i % 9) + ".50|||0930" + std::to_string(10 + i % 50) + "|" + no +
           "||80001|" + std::to_string(5000000 + i) + "|" + std::to_string(90000000 - i) + "|\r\n";
}

std::string FillLines(const std::vector<int>& which) {
    std::string text;
    for (int i : which) text += FillLine(i);
    return text;
}

struct FillQuery {
    using Page = QueryBusinPage;
    static constexpr const char* kFunction = "5302";
    static QWidget* Tab(TfrmMain& form) { return form.TabsQueryReal; }
    static TNewList* List(Page& p) { return p.dxTreeListQueryBusin; }
    static void Ask(Page& p) { p.QueryBusins(); }
};
using LongFillQueryE2E = LongPageE2E<FillQuery>;

TEST_F(LongFillQueryE2E, ALongAnswerEndsAsAShortOneOfTheSameRecordsEnds) {
    ASSERT_NO_FATAL_FAILURE(expectEndsAsTheShortAnswer(FillLines, kLong));
    long long hands = 0;
    for (int i = 0; i < kLong; ++i) hands += 1 + i % 7;
    EXPECT_EQ(list().FieldByName(12345, "DetailSerial").AsString(), "5012345");
    EXPECT_EQ(page->LastBusinPosition, std::to_string(90000000 - (kLong - 1)));
    EXPECT_EQ(page->TotalBusinAmount, hands);
    EXPECT_EQ(footer(9), QString::number(hands));
}

}  // namespace
