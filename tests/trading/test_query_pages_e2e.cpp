// The order, fill and fund-flow query pages in the real main window against brokerage-sim:
// orders are placed in the sim's book and filled by setting the price, the pages query and
// withdraw them as a user would, and the sim's requests are recorded as it read them.
#include <gtest/gtest.h>
#include <QLabel>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/log_coding.h"
#include "common/new_function.h"
#include "common/order_log.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form_harness.h"
#include "support/fakes/recording_sound_alerts.h"
#include "trading/order_page_fixture.h"
#include "support/qt_app.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/query_busin_page.h"
#include "trading/query_current_page.h"
#include "trading/query_entrust_page.h"
#include "trading/query_support.h"

namespace {

// Each test drives the real window and reads results from three places: the rows of the lists, the
// recorded request bodies, and the order objects in the sim's book. sounds is declared before h,
// so it is still alive while h is being destroyed.
class QueryPagesE2E : public ::testing::Test {
protected:
    // The order of steps counts. The handlers are wrapped before login, so that no request of the
    // session escapes the record, and the pages get their date and log time before the window is
    // shown. A failed ASSERT here makes gtest skip the test body, so the tests use the page
    // pointers without checking them again.
    void SetUp() override {
        UseProgramAssembly(h, sounds);
        HandlerTable& table = h.base.sim.trade().handlers();
        for (const char* fn : {"5301", "5302", "5203", "5304"}) {
            // The handler is copied out of the table before add puts the wrapper in its place.
            // With a reference to the table's entry the wrapper could end up calling itself. The
            // function must already be registered, since the result of find is dereferenced at
            // once.
            SimHandler original = *table.find(fn);
            table.add(fn, [this, original](const SimRequest& r, SimSession& s) {
                // The body is stored before the real handler runs. A counted request therefore
                // means that the sim has read it, not that the answer is back in the window;
                // waitRows checks the list as well for that reason.
                bodies[r.function].push_back(r.body);
                return original(r, s);
            });
        }
        ASSERT_TRUE(h.login("80001", "111111")) << h.shownTexts();
        form = h.open();
        ASSERT_NE(form, nullptr);
        orders = form->findChild<QueryEntrustPage*>();
        fills = form->findChild<QueryBusinPage*>();
        flows = form->findChild<QueryCurrentPage*>();
        orderList = form->findChild<OrderListPage*>();
        ASSERT_TRUE(orders && fills && flows && orderList);
        // The pages' today is the sim's.
        today = QDate::fromString(QString::number(h.base.sim.office().today()),
                                  QStringLiteral("yyyyMMdd"));
        // One callback is given to the three pages. It reads the fixture's today at the time of
        // each call, so the pages and the date ranges built in the tests count from the same day
        // even when the machine's date differs from the sim's.
        orders->today = fills->today = flows->today = [this] { return today; };
        // The log keeps the machine's date but a fixed time of 09:30:05, which lets a test compare
        // the time in a log line exactly. logLines builds the file path from the same value, so
        // the page and the reader agree on the day's file.
        logTime = LocalTimeNow();
        logTime.tm_hour = 9;
        logTime.tm_min = 30;
        logTime.tm_sec = 5;
        orderList->localTime = [this] { return logTime; };
        ASSERT_TRUE(h.showAndActivate());
    }

    OrderBook& book() { return h.base.sim.sim().orders(); }

    // An order in the sim's book, filled when `fill` by moving the price onto it.
    const SimOrder* place(const char* code, char oc, char bs, Price4 price, int64_t hands,
                          bool fill) {
        // Going by the texts the lists show, oc '1' is 开仓 and bs '1' is 买入. Prices are multiples
        // of kPriceUnit: 68500 * kPriceUnit is listed as 68500.00.
        OrderBook::Ticket t{h.base.sim.office().contract(code), oc, bs, price, hands, '1'};
        OrderBook::Refusal why;
        const SimOrder* o = book().place(*h.base.sim.office().client(80001), t, why);
        EXPECT_NE(o, nullptr) << GbkToUtf8(why.text);
        // A single price change may not fill the order, so the same price is set again until the
        // state turns to Filled, at most 100 times. Running out of tries is not reported here; the
        // row counts and status texts checked by the tests would show it. Without fill the price
        // is left alone and the order stays open.
        if (o && fill)
            for (int i = 0; i < 100 && o->state != OrderState::Filled; ++i)
                h.base.sim.office().setLastPrice(code, price);
        return o;
    }

    // Waits for the `n`th answer-carrying request of `fn` and its rows.
    bool waitRows(TNewList& list, const char* fn, size_t requests, int rows) {
        // requests is a lower bound counted from the start of the test, not from the previous
        // wait. The list must also be enabled with Tag 0, because a list waiting for its next page
        // is disabled and carries Tag 10; the row count alone could match before the answer has
        // been handled.
        return PumpUntil([&] {
            return bodies[fn].size() >= requests && list.RowCount() == rows && list.isEnabled() &&
                   list.Tag() == 0;
        });
    }

    // Columns are looked up by their tag, not their position. An unknown tag and a column without
    // a footer both give an empty string, so a wrong tag shows up as a failed comparison.
    QString footer(TNewList& list, int tag) {
        for (int c = 0; c < list.ColumnCount(); ++c)
            if (list.ColumnTag(c) == tag) return list.FooterText(c).value_or(QString());
        return {};
    }

    // The event goes straight to the list, whether or not it has the focus, and sendEvent returns
    // only after it was handled. A test can therefore check right after the call whether the list
    // was disabled or a request was sent.
    static void press(TNewList& list, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list, &event);
    }

    // The row of order `number` in the order query list; -1 when it is not listed.
    int rowOf(int64_t number) {
        // Numbers are compared as text, the form the list holds them in. A new query can move an
        // order to another row, so the tests look the row up again instead of keeping an old
        // index.
        TNewList& list = *orders->dxTreeListQueryEntrust;
        for (int r = 0; r < list.RowCount(); ++r)
            if (list.FieldByName(r, "EntrustNo").AsString() == std::to_string(number)) return r;
        return -1;
    }

    std::string statusOf(int64_t number) {
        // An order that is not listed gives an empty text, not a failure. That lets a PumpUntil on
        // a status keep waiting while a query is refilling the list.
        const int row = rowOf(number);
        return row < 0 ? std::string()
                       : orders->dxTreeListQueryEntrust->FieldByName(row, "Status").AsString();
    }

    // Opens the withdrawal menu on row `row` of the focused order query list and clicks `item`.
    void pickFromMenu(QAction* item, int row) {
        // The ASSERTs only leave this helper, not the test that called it, so a caller that must
        // stop on failure wraps the call in ASSERT_NO_FATAL_FAILURE. The -1 that rowOf gives for
        // an unlisted order is caught by the first check.
        TNewList& list = *orders->dxTreeListQueryEntrust;
        ASSERT_GE(row, 0);
        list.SelectRow(row);
        // A closed popup may leave the offscreen platform without an active window.
        QApplication::setActiveWindow(form);
        list.setFocus();
        ASSERT_TRUE(PumpUntil([&] { return list.hasFocus(); }));
        const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
        // The event needs the same point twice: in viewport coordinates, which decide the row, and
        // in screen coordinates. It is sent to the viewport because visualRect answers in the
        // viewport's coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
        ASSERT_TRUE(orders->pmDel);
        QMenu& menu = *orders->pmDel;
        ASSERT_TRUE(menu.isVisible()) << "the list opens the withdrawal menu";
        // The tests take item from orderList, yet it is clicked inside the order query page's
        // menu, so it has to be an action of both. For an action the menu does not hold there
        // would be no geometry to aim at.
        const QPoint centre = menu.actionGeometry(item).center();
        QTest::mouseMove(&menu, centre);
        QTest::mouseClick(&menu, Qt::LeftButton, {}, centre);
        ASSERT_TRUE(PumpUntil([&] { return !menu.isVisible(); }));
    }

    void doubleClick(TNewList& list, int row) {
        ASSERT_GE(row, 0);
        list.SelectRow(row);
        const QRect cell = list.visualRect(list.model()->index(row, 0));
        // The spy proves that the mouse events really hit a row. Without it, a test expecting that
        // a double click does nothing would also pass when the click missed.
        QSignalSpy spy(&list, &QAbstractItemView::doubleClicked);
        // The view takes a double click only on the cell its last press hit.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(spy.count(), 1);
    }

    // Today's order log, decoded line by line.
    std::vector<std::string> logLines() const {
        const int client = h.base.ctx.Operator.ClientNo;
        QFile file(
            QString::fromLocal8Bit(OrderLogPath(h.base.ctx.ExeDir, client, logTime).c_str()));
        std::vector<std::string> lines;
        // A missing file counts as an empty log, so a test can check that nothing was written
        // without creating the file first.
        if (!file.open(QIODevice::ReadOnly)) return lines;
        const std::string text = file.readAll().toStdString();
        // Lines are cut at each CR LF and decoded one at a time. For "ab\r\ncd\r\n" end is 2,
        // start moves to 4, end is then 6, and the search from 8 finds nothing. Text after the
        // last CR LF is left out.
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(
                DecodeMaskedHex(text.substr(start, end - start), h.base.ctx.Protocol.logMask));
        return lines;
    }

    RecordingSoundAlerts sounds;
    MainHarness h;
    TfrmMain* form = nullptr;
    QueryEntrustPage* orders = nullptr;
    QueryBusinPage* fills = nullptr;
    QueryCurrentPage* flows = nullptr;
    OrderListPage* orderList = nullptr;
    QDate today;
    std::tm logTime{};
    // Request bodies by function number, in the order the sim read them. Nothing clears them
    // during a test, so tests remember a size and look at what came after it. Asking for a
    // function that was never sent yields an empty list.
    std::map<std::string, std::vector<std::string>> bodies;
};

TEST_F(QueryPagesE2E, FillQueryShowsBothFillsWithTheFooterAndTheOrderTheirAverage) {
    place("cu0705", '1', '1', 68500 * kPriceUnit, 2, true);
    place("cu0705", '1', '1', 68600 * kPriceUnit, 3, true);
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryReal);
    TNewList& list = *fills->dxTreeListQueryBusin;
    ASSERT_TRUE(waitRows(list, "5302", 1, 2));
    // Field 7, counted from 0, is the position a page starts from. A first query sends 99999999
    // there; a following page sends the position_str of the last listed row, as the paging test
    // checks.
    EXPECT_EQ(GetField(bodies["5302"][0], 7), "99999999");
    EXPECT_EQ(list.FieldByName(0, "BusinPrice").AsString(), "68600.00");
    EXPECT_EQ(list.FieldByName(0, "BusinAmount").AsString(), "3");
    EXPECT_EQ(list.FieldByName(1, "Bs").AsString(), G("买入"));
    EXPECT_EQ(list.FieldByName(1, "Hd").AsString(), G("开仓"));
    EXPECT_EQ(list.FieldByName(1, "BusinFare").AsString(), "6.00");  // ShowFee is "1"
    EXPECT_EQ(footer(list, 1), U8("累计[2]"));
    // The rows are newest first, so row 0 is the second order placed. The footer under tag 1
    // counts the rows, and the one under tag 9 adds up the hands: 2 + 3 = 5.
    EXPECT_EQ(footer(list, 9), "5");

    // A third fill of the same order: the order query shows its average price over the fills.
    place("SR705", '1', '2', 3815 * kPriceUnit, 2, true);
    h.base.clock.advance(1000);
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryEntrust);
    TNewList& entrusts = *orders->dxTreeListQueryEntrust;
    ASSERT_TRUE(waitRows(entrusts, "5301", 1, 3));
    EXPECT_EQ(entrusts.FieldByName(0, "Code").AsString(), "SR705");
    EXPECT_EQ(entrusts.FieldByName(0, "BusinPrice").AsString(), "3815.00");
    EXPECT_EQ(entrusts.FieldByName(1, "BusinPrice").AsString(), "68600.00");
    EXPECT_EQ(footer(entrusts, 1), U8("累计[3]"));
    // The three orders are filled completely, so the columns with tags 8 and 9 have the same sum:
    // 2 + 3 + 2 = 7.
    EXPECT_EQ(footer(entrusts, 8), "7");
    EXPECT_EQ(footer(entrusts, 9), "7");
    form->grab().save(QString::fromStdString(TestOutputFolder() + "query_entrust.png"));
}

TEST_F(QueryPagesE2E, HideBoxesSendTheirStatusSetsAndListTheOrdersLeft) {
    const SimOrder* filled = place("SR705", '1', '1', 3810 * kPriceUnit, 1, true);
    // The filled order has left the last price at 3810. Buying at 3700 and 3701 stays below it, so
    // these two remain open until one is withdrawn.
    const SimOrder* withdrawn = place("SR705", '1', '1', 3700 * kPriceUnit, 1, false);
    const SimOrder* open = place("SR705", '1', '1', 3701 * kPriceUnit, 1, false);
    OrderBook::Refusal why;
    ASSERT_TRUE(book().withdraw(*h.base.sim.office().client(80001), withdrawn->number, why));

    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryEntrust);
    TNewList& list = *orders->dxTreeListQueryEntrust;
    ASSERT_TRUE(waitRows(list, "5301", 1, 3));
    struct Case {
        bool hideWithdrawn, hideFilled;
        const char* set;
        std::vector<int64_t> numbers;  // newest first
    };
    // Opening the tab has already sent one query. Both boxes start off, and the cases are ordered
    // so that each one differs from the state before it in a single box; asked therefore goes 2,
    // 3, 4, 5.
    size_t asked = 1;
    for (const Case& c :
         {Case{true, false, "12567ABCEF", {open->number, filled->number}},
          Case{true, true, "12567ABEF", {open->number}},
          Case{false, true, "1234567ABEF", {open->number, withdrawn->number}},
          Case{false, false, "1234567ABCEF", {open->number, withdrawn->number, filled->number}}}) {
        // Clicking changes one box at a time; each click queries again.
        if (orders->CheckBoxHideWitdrw->isChecked() != c.hideWithdrawn) {
            orders->CheckBoxHideWitdrw->click();
            ++asked;
        }
        if (orders->CheckBoxHideBusin->isChecked() != c.hideFilled) {
            orders->CheckBoxHideBusin->click();
            ++asked;
        }
        ASSERT_TRUE(waitRows(list, "5301", asked, static_cast<int>(c.numbers.size()))) << c.set;
        // Compared with the full set 1234567ABCEF, hiding the withdrawn orders drops 3 and 4, and
        // hiding the filled ones drops C. With both boxes on, 12567ABEF is left.
        EXPECT_EQ(GetField(bodies["5301"].back(), 9), c.set);
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_EQ(list.FieldByName(static_cast<int>(i), "EntrustNo").AsString(),
                      std::to_string(c.numbers[i]))
                << c.set;
    }
}

TEST_F(QueryPagesE2E, ASecondQueryWithinASecondIsRefused) {
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryEntrust);
    ASSERT_TRUE(PumpUntil([&] { return bodies["5301"].size() == 1; }));
    // Ticking the history box sends no query: the counts 2 and 3 below come from the button alone.
    // The messages are cleared afterwards so that only the button's refusals are compared.
    orders->chkboxEntrustHis->click();
    h.base.clock.advance(1000);
    h.base.messages.clear();
    orders->btnQueryEntrustClick();
    ASSERT_TRUE(PumpUntil([&] { return bodies["5301"].size() == 2; }));
    // This tests the edge of the interval. After 999 ms the query is refused; one more millisecond
    // makes exactly 1000 and it goes out. It also shows that a refused attempt does not start the
    // interval anew, or the click 1 ms later would be refused too.
    h.base.clock.advance(999);
    orders->btnQueryEntrustClick();
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("你查询的频率太快了，请减慢按键速度！")});
    h.base.clock.advance(1);
    orders->btnQueryEntrustClick();
    ASSERT_TRUE(PumpUntil([&] { return bodies["5301"].size() == 3; }));
    EXPECT_EQ(h.base.messages.texts().size(), 1);
    // A last round of events gives a surplus request the chance to arrive before the count is
    // checked again.
    QApplication::processEvents();
    EXPECT_EQ(bodies["5301"].size(), 3u);
}

TEST_F(QueryPagesE2E, PageDownOnTheLastRowPagesThroughEveryFillOnce) {
    // 250 orders of one hand give 250 fills. At 50 rows a page that is the first page and four
    // more, which the loop below fetches as 100, 150, 200 and 250 rows.
    for (int i = 0; i < 250; ++i) place("SR705", '1', '1', 3810 * kPriceUnit, 1, true);
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryReal);
    TNewList& list = *fills->dxTreeListQueryBusin;
    ASSERT_TRUE(waitRows(list, "5302", 1, 50));

    // Page Down on a row that is not the last asks for nothing.
    list.SelectRow(10);
    // The query interval has passed, so a missing request can only be due to the selected row.
    h.base.clock.advance(1000);
    press(list, Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_EQ(bodies["5302"].size(), 1u);

    for (int rows = 100; rows <= 250; rows += 50) {
        h.base.clock.advance(1000);
        list.SelectRow(list.RowCount() - 1);
        press(list, Qt::Key_PageDown);
        EXPECT_FALSE(list.isEnabled()) << "disabled until the page has come";
        EXPECT_EQ(list.Tag(), 10);
        // The request count passed here is the current one and is met at once. The waiting rests
        // on the row count, the list being enabled and Tag going back to 0.
        ASSERT_TRUE(waitRows(list, "5302", bodies["5302"].size(), rows)) << rows;
        // rows - 51 is the row that was last before this page was added: for 100 rows it is row
        // 49, the end of the first 50.
        EXPECT_EQ(GetField(bodies["5302"].back(), 7),
                  list.FieldByName(rows - 51, "position_str").AsString());
    }
    // Past the end: an empty page changes nothing.
    h.base.clock.advance(1000);
    list.SelectRow(list.RowCount() - 1);
    // An empty page leaves the row count at 250, so only the number of requests can show that the
    // answer belongs to this key press. It must be read before the key is sent.
    const size_t asked = bodies["5302"].size();
    press(list, Qt::Key_PageDown);
    ASSERT_TRUE(waitRows(list, "5302", asked + 1, 250));
    std::set<std::string> serials;
    for (int r = 0; r < list.RowCount(); ++r)
        serials.insert(list.FieldByName(r, "DetailSerial").AsString());
    // 250 different serials in 250 rows mean that no fill was repeated or lost where two pages
    // meet.
    EXPECT_EQ(serials.size(), 250u);
    EXPECT_EQ(footer(list, 9), "250");
}

TEST_F(QueryPagesE2E, AFailedOrTimedOutNextPageEnablesTheFillListAgain) {
    place("SR705", '1', '1', 3810 * kPriceUnit, 1, true);
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryReal);
    TNewList& list = *fills->dxTreeListQueryBusin;
    ASSERT_TRUE(waitRows(list, "5302", 1, 1));

    h.base.sim.script().fail("5302", '1', G("系统忙"));
    h.base.clock.advance(1000);
    list.SelectRow(0);
    press(list, Qt::Key_Down);
    ASSERT_FALSE(list.isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return list.isEnabled(); })) << "hint[" << form->findChild<QLabel*>("pnlHint")->text().toStdString() << "] last[" << form->LastSentFunction() << "] n=" << bodies["5302"].size() << " msgs=" << h.shownTexts();
    // The failed answer enables the list but leaves Tag at 10. The fresh query that follows brings
    // it back to 0, which waitRows needs, before the time-out part begins.
    EXPECT_EQ(list.Tag(), 10) << "a failed page stays marked";
    EXPECT_EQ(list.RowCount(), 1);

    // No answer at all: the request time-out enables it.
    fills->QueryBusins();
    ASSERT_TRUE(waitRows(list, "5302", 2, 1));
    // The request leaves but never reaches the sim.
    h.env.writeRequest = [](const char*, int len) { return len; };
    h.base.clock.advance(1000);
    list.SelectRow(0);
    press(list, Qt::Key_Down);
    EXPECT_EQ(form->LastSentFunction(), "5302");
    QApplication::processEvents();
    EXPECT_FALSE(list.isEnabled());
    // The clock is moved just past the 8 seconds a request may stay unanswered. Moving it changes
    // nothing by itself; the form notices the time-out in its timer's tick, which the test calls
    // by hand.
    h.base.clock.advance(8001);
    form->Timer().tick();
    EXPECT_TRUE(list.isEnabled());
}

TEST_F(QueryPagesE2E, TheMenuWithdrawsTheChosenOrderAndWithdrawAllEveryOpenOne) {
    const SimOrder* filled = place("SR705", '1', '1', 3810 * kPriceUnit, 1, true);
    const SimOrder* chosen = place("SR705", '1', '1', 3700 * kPriceUnit, 1, false);
    const SimOrder* other = place("SR705", '1', '1', 3701 * kPriceUnit, 1, false);
    h.base.sim.office().setLastPrice("SR705", 3810 * kPriceUnit);  // the exchange takes them
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryEntrust);
    TNewList& list = *orders->dxTreeListQueryEntrust;
    ASSERT_TRUE(waitRows(list, "5301", 1, 3));
    const std::string head = "0||80001|111111|";

    h.base.messages.clear();
    ASSERT_NO_FATAL_FAILURE(pickFromMenu(orderList->mnuEntrustDel, rowOf(chosen->number)));
    ASSERT_TRUE(PumpUntil([&] { return statusOf(chosen->number) == G("已撤"); }))
        << "the order query runs again after the withdrawal";
    EXPECT_EQ(bodies["5203"],
              std::vector<std::string>{head + std::to_string(chosen->number) + "|"});
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("真的要撤消所选的委托单吗？")});
    EXPECT_EQ(chosen->state, OrderState::Withdrawn);
    EXPECT_EQ(other->state, OrderState::Accepted);

    // Withdraw all, from the page's button and from the menu: every order that can still be
    // withdrawn, and only those.
    struct Case {
        const char* how;
        std::function<void()> run;
    };
    for (const Case& c : {Case{"button", [&] { orders->btnWidthdrwAll->click(); }},
                          Case{"menu", [&] { pickFromMenu(orderList->mnuEntrustDelAll, 0); }}}) {
        std::vector<const SimOrder*> open = {other};
        // The button's pass withdraws other, so the menu's pass needs open orders of its own. It
        // places two, moves the price so that the exchange takes them, and queries again, since
        // the page knows only what its last query brought.
        if (open.front()->state == OrderState::Withdrawn) {
            open = {place("SR705", '1', '1', 3702 * kPriceUnit, 1, false),
                    place("SR705", '1', '1', 3703 * kPriceUnit, 1, false)};
            h.base.sim.office().setLastPrice("SR705", 3810 * kPriceUnit);
            orders->QueryEntrusts();
            ASSERT_TRUE(PumpUntil([&] { return rowOf(open.back()->number) >= 0; })) << c.how;
        }
        const size_t sent = bodies["5203"].size();
        h.base.messages.clear();
        c.run();
        ASSERT_TRUE(PumpUntil([&] {
            return std::all_of(open.begin(), open.end(),
                               [&](const SimOrder* o) { return statusOf(o->number) == G("已撤"); });
        })) << c.how;
        // Only the requests sent after c.run() are compared. Sets are used so that the order of
        // the withdrawals does not matter, while a request for the filled order would still make
        // them differ.
        std::set<std::string> asked(bodies["5203"].begin() + static_cast<long>(sent),
                                    bodies["5203"].end());
        std::set<std::string> expected;
        for (const SimOrder* o : open) expected.insert(head + std::to_string(o->number) + "|");
        EXPECT_EQ(asked, expected) << c.how;
        EXPECT_EQ(h.base.messages.texts(), QStringList{U8("真的要撤消全部委托单吗？")}) << c.how;
        EXPECT_EQ(statusOf(filled->number), G("已成"));
    }
    // Withdrawals from the order query write no withdrawal lines, only the answers' lines.
    const std::vector<std::string> log = logLines();
    // One line for each withdrawal: the chosen order, other, and the two of the second pass make
    // 4.
    EXPECT_EQ(log.size(), bodies["5203"].size());
    for (const std::string& line : log) EXPECT_EQ(line.find(G("撤单(")), std::string::npos) << line;
}

TEST_F(QueryPagesE2E, NoWithdrawalWhileTheHistoryIsShown) {
    const SimOrder* o = place("SR705", '1', '1', 3700 * kPriceUnit, 1, false);
    h.base.sim.office().setLastPrice("SR705", 3810 * kPriceUnit);
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryEntrust);
    TNewList& list = *orders->dxTreeListQueryEntrust;
    ASSERT_TRUE(waitRows(list, "5301", 1, 1));
    // The box is ticked without querying again, so today's open order is still listed. It could be
    // withdrawn, which leaves the history box as the only reason for the refusal.
    orders->chkboxEntrustHis->click();
    struct Case {
        const char* how;
        std::function<void()> run;
        QStringList shown;
    };
    const QStringList refused{U8("正在查询历史委托纪录，不能撤单！")};
    for (const Case& c : {Case{"menu", [&] { pickFromMenu(orderList->mnuEntrustDel, 0); }, refused},
                          Case{"Delete",
                               [&] {
                                   list.SelectRow(0);
                                   press(list, Qt::Key_Delete);
                               },
                               refused},
                          Case{"double click", [&] { doubleClick(list, 0); }, {}}}) {
        h.base.messages.clear();
        c.run();
        QApplication::processEvents();
        EXPECT_EQ(h.base.messages.texts(), c.shown) << c.how;
        // This looks at the sending side, where a request would show before the sim has read it.
        // The recorded bodies are checked after the loop as well.
        EXPECT_NE(form->LastSentFunction(), "5203") << c.how;
    }
    EXPECT_TRUE(bodies["5203"].empty());
    EXPECT_EQ(o->state, OrderState::Accepted);
}

TEST_F(QueryPagesE2E, ADoubleClickWithdrawsTheOrderWritesItsLineAndRefillsTheEntry) {
    const SimOrder* filled = place("SR705", '1', '2', 3810 * kPriceUnit, 1, true);
    const SimOrder* o = place("SR705", '1', '1', 3700 * kPriceUnit, 2, false);
    h.base.sim.office().setLastPrice("SR705", 3810 * kPriceUnit);
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryEntrust);
    TNewList& list = *orders->dxTreeListQueryEntrust;
    ASSERT_TRUE(waitRows(list, "5301", 1, 2));
    orderList->WithdrwEntrust = true;       // "撤单后自动填单"
    orderList->DoubleClickWithdrw = false;  // "双击委托撤单提示" off

    // A filled order cannot be withdrawn; with "双击委托撤单提示" a No keeps the order.
    h.base.messages.clear();
    // The filled order is refused with a warning even though the question is switched off: the
    // state is checked regardless of that setting.
    ASSERT_NO_FATAL_FAILURE(doubleClick(list, rowOf(filled->number)));
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("您选的一笔委托状态为[已成]时不可撤单！")});
    orderList->DoubleClickWithdrw = true;
    h.base.messages.answers.push_back(MessageButton::No);
    h.base.messages.clear();
    ASSERT_NO_FATAL_FAILURE(doubleClick(list, rowOf(o->number)));
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("真的要撤消所选的委托单吗？")});
    QApplication::processEvents();
    EXPECT_TRUE(bodies["5203"].empty());

    // Without the question: withdrawn at once.
    orderList->DoubleClickWithdrw = false;
    h.base.messages.clear();
    ASSERT_NO_FATAL_FAILURE(doubleClick(list, rowOf(o->number)));
    EXPECT_TRUE(h.base.messages.texts().isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return statusOf(o->number) == G("已撤"); }));
    EXPECT_EQ(bodies["5203"],
              std::vector<std::string>{"0||80001|111111|" + std::to_string(o->number) + "|"});
    const std::vector<std::string> log = logLines();
    // One line for the withdrawal itself and one for its answer. A withdrawal from the menu writes
    // only the second kind, as the menu test checks.
    ASSERT_EQ(log.size(), 2u);
    // The query row holds the hedge text already.
    EXPECT_TRUE(GetField(log[0], 0).ends_with(" 09:30:05")) << log[0];
    // Field 0 holds the date and time, so the comparison starts after the first bar. The price is
    // written with the list's thousands separator.
    EXPECT_EQ(log[0].substr(log[0].find('|') + 1),
              G("80001|ZZ800001|郑州|SR705|撤单(开仓)|买入|投机|3,700.00|2|"));
    NormalEntrustPage* entry = form->findChild<NormalEntrustPage*>();
    EXPECT_EQ(entry->ComboBoxNormalEntrustCode->currentText(), "SR705");
    EXPECT_EQ(entry->ComboBoxNormalEntrustBs->currentText(), U8("1 买入"));
    EXPECT_EQ(entry->ComboBoxNormalEntrustHd->currentText(), U8("1 开仓"));
    EXPECT_EQ(entry->EdtNormalEntrustAmount->text(), "2");
}

TEST_F(QueryPagesE2E, FundFlowListsTodaysAndPastMovements) {
    OrderBook& b = book();
    b.addFlow(80001, "1", G("入金"), 5000 * kPriceUnit, G("银行转入"));
    b.addFlow(80001, "2", G("出金"), -2000 * kPriceUnit, G("转出银行"));
    form->PageControlLumbrook->setCurrentWidget(form->TabsCurrent);
    TNewList& list = *flows->dxTreeListQueryCurrent;
    flows->DateTimeQueryCurrentStart->setDate(today);
    flows->DateTimeQueryCurrentEnd->setDate(today);
    h.base.clock.advance(1000);
    flows->BtnQueryCurrent->click();
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 2; }));
    const std::string day = today.toString("yyyyMMdd").toStdString();
    EXPECT_EQ(GetField(bodies["5304"].back(), 4), day);
    EXPECT_EQ(GetField(bodies["5304"].back(), 5), day);
    const auto field = [&](int row, const char* name) {
        return list.FieldByName(row, name).AsString();
    };
    // The serial and the position are given out by the sim, so they are taken from the row itself.
    // The rest is fixed: 1,000,000.00 before, 5,000.00 in, 1,005,000.00 after; the next row starts
    // from that and ends at 1,003,000.00.
    EXPECT_EQ(list.DataLines()[0], "80001|" + day + "|" + field(0, "Serial") + G("|1|入金|") +
                                       "1,000,000.00|5,000.00|1,005,000.00|" + G("银行转入|") +
                                       field(0, "position_str") + "|");
    EXPECT_EQ(field(1, "FlagName"), G("出金"));
    EXPECT_EQ(field(1, "PreBala"), "1,005,000.00");
    EXPECT_EQ(field(1, "OccurBala"), "-2,000.00");
    EXPECT_EQ(field(1, "PostBala"), "1,003,000.00");
    EXPECT_LT(field(0, "Serial"), field(1, "Serial"));
    form->grab().save(QString::fromStdString(TestOutputFolder() + "fund_flow.png"));

    // A past week: one deposit on each weekday, oldest first.
    const QDate from = today.addDays(-7), to = today.addDays(-1);
    std::vector<std::string> weekdays;
    for (QDate d = from; d <= to; d = d.addDays(1))
        if (d.dayOfWeek() < 6) weekdays.push_back(d.toString("yyyyMMdd").toStdString());
    flows->DateTimeQueryCurrentStart->setDate(from);
    flows->DateTimeQueryCurrentEnd->setDate(to);
    h.base.clock.advance(1000);
    flows->BtnQueryCurrent->click();
    ASSERT_TRUE(PumpUntil([&] {
        return list.RowCount() == static_cast<int>(weekdays.size()) &&
               field(0, "Date") == weekdays[0];
    }));
    for (int r = 0; r < list.RowCount(); ++r) {
        EXPECT_EQ(field(r, "Date"), weekdays[static_cast<size_t>(r)]);
        EXPECT_EQ(field(r, "FlagName"), G("入金"));
        EXPECT_EQ(field(r, "OccurBala"), "10,000.00");
    }

    // A failed answer empties the list.
    h.base.sim.script().fail("5304", '1', G("系统忙"));
    h.base.clock.advance(1000);
    flows->BtnQueryCurrent->click();
    // A fund-flow query starts the list afresh, so its failure leaves no old rows. The failed next
    // page of the fill list, by contrast, keeps the rows it had.
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 0; }));
}

}  // namespace

namespace {

// The history range of each page: a start after today, an end before the start and more than
// 30 days are refused with the page's own words and send nothing; exactly 30 days goes.
TEST_F(QueryPagesE2E, HistoryRangesAreCheckedBeforeAnyQuery) {
    struct Page {
        const char* name;
        QWidget* page;
        QCheckBox* history;  // null: the dates always show
        QDateEdit* start;
        QDateEdit* end;
        QPushButton* button;
        const char* function;
        const char* tooLong;
    };
    const Page pages[] = {
        {"orders", form->TabsQueryEntrust, orders->chkboxEntrustHis,
         orders->DateTimeQueryEntrustStart, orders->DateTimeQueryEntrustEnd,
         orders->btnQueryEntrust, "5301", "查询时间不能超过30天！"},
        {"fills", form->TabsQueryReal, fills->chkboxRealHis, fills->DateTimeQueryBusinStart,
         fills->DateTimeQueryBusinEnd, fills->BtnQueryBusin, "5302", "查询时间不能超过30天"},
        {"fund flow", form->TabsCurrent, nullptr, flows->DateTimeQueryCurrentStart,
         flows->DateTimeQueryCurrentEnd, flows->BtnQueryCurrent, "5304", "查询时间不能超过30天"},
    };
    struct Range {
        int startDays;  // from today
        int endDays;
        const char* refusal;  // null: the query goes; "" : the page's 30-day text
    };
    // The limit is the difference between the two dates: from -32 to -1 is 31 days and refused,
    // from -31 to -1 is 30 and goes out. In the first range the end equals the start, so only the
    // start after today can be the reason.
    const Range ranges[] = {
        {1, 1, "历史查询起始日期不能大于当前日期！"},
        {-2, -3, "历史查询结束日期不能小于起始日期！"},
        {-32, -1, ""},
        {-31, -1, nullptr},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.name);
        h.base.clock.advance(1000);
        form->PageControlLumbrook->setCurrentWidget(p.page);
        if (p.history && !p.history->isChecked()) p.history->click();
        for (const Range& r : ranges) {
            SCOPED_TRACE(r.startDays);
            const QDate start = today.addDays(r.startDays), end = today.addDays(r.endDays);
            // A query of the range names both dates.
            const std::string dates =
                "|" + query_support::DateText(start) + "|" + query_support::DateText(end) + "|";
            // Requests are recognised by their dates, not counted, because opening a tab may send
            // a query of its own to the same function.
            auto asked = [&] {
                const auto& sent = bodies[p.function];
                return std::any_of(sent.begin(), sent.end(), [&](const std::string& b) {
                    return b.find(dates) != std::string::npos;
                });
            };
            p.start->setDate(start);
            p.end->setDate(end);
            h.base.messages.clear();
            // Each click gets a full second after the one before. Otherwise the warning about
            // querying too fast could appear in place of the text on the range.
            h.base.clock.advance(1000);
            p.button->click();
            if (r.refusal) {
                // The empty refusal stands for the page's own text, since the wording differs: the
                // order page ends it with an exclamation mark, the other two do not.
                EXPECT_EQ(h.base.messages.texts(),
                          QStringList{U8(*r.refusal ? r.refusal : p.tooLong)});
            } else {
                EXPECT_TRUE(h.base.messages.texts().isEmpty());
                EXPECT_TRUE(PumpUntil(asked));
            }
        }
        // Nothing refused went out, by the time the last query was read.
        for (const Range& r : ranges) {
            if (!r.refusal) continue;
            const std::string dates = "|" + query_support::DateText(today.addDays(r.startDays)) +
                                      "|" + query_support::DateText(today.addDays(r.endDays)) + "|";
            for (const std::string& b : bodies[p.function])
                EXPECT_EQ(b.find(dates), std::string::npos) << b;
        }
    }
}

}  // namespace
