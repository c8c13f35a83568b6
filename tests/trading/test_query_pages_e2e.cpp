// The order and fill query pages in the real main window against brokerage-sim: orders are
// placed in the sim's book and filled by setting the price, the pages query them as a user
// would, and the sim's requests are recorded as it read them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form_harness.h"
#include "support/qt_app.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/query_busin_page.h"
#include "trading/query_entrust_page.h"

namespace {

class QueryPagesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        h.env.pages.push_back(&NormalEntrustPage::Make);
        h.env.pages.push_back(&OrderListPage::Make);
        h.env.pages.push_back(&QueryEntrustPage::Make);
        h.env.pages.push_back(&QueryBusinPage::Make);
        HandlerTable& table = h.base.sim.trade().handlers();
        for (const char* fn : {"5301", "5302"}) {
            SimHandler original = *table.find(fn);
            table.add(fn, [this, original](const SimRequest& r, SimSession& s) {
                bodies[r.function].push_back(r.body);
                return original(r, s);
            });
        }
        ASSERT_TRUE(h.login("80001", "111111")) << h.shownTexts();
        form = h.open();
        ASSERT_NE(form, nullptr);
        orders = QueryEntrustPage::Of(*form);
        fills = QueryBusinPage::Of(*form);
        ASSERT_TRUE(orders && fills);
        // The pages' today is the sim's.
        const QDate today = QDate::fromString(QString::number(h.base.sim.office().today()),
                                              QStringLiteral("yyyyMMdd"));
        orders->today = fills->today = [today] { return today; };
        ASSERT_TRUE(h.showAndActivate());
    }

    OrderBook& book() { return h.base.sim.sim().orders(); }

    // An order in the sim's book, filled when `fill` by moving the price onto it.
    const SimOrder* place(const char* code, char oc, char bs, Price4 price, int64_t hands,
                          bool fill) {
        OrderBook::Ticket t{h.base.sim.office().contract(code), oc, bs, price, hands, '1'};
        OrderBook::Refusal why;
        const SimOrder* o = book().place(*h.base.sim.office().client(80001), t, why);
        EXPECT_NE(o, nullptr) << GbkToUtf8(why.text);
        if (o && fill)
            for (int i = 0; i < 100 && o->state != OrderState::Filled; ++i)
                h.base.sim.office().setLastPrice(code, price);
        return o;
    }

    // Waits for the `n`th answer-carrying request of `fn` and its rows.
    bool waitRows(TNewList& list, const char* fn, size_t requests, int rows) {
        return PumpUntil([&] {
            return bodies[fn].size() >= requests && list.RowCount() == rows && list.isEnabled() &&
                   list.Tag() == 0;
        });
    }

    QString footer(TNewList& list, int tag) {
        for (int c = 0; c < list.ColumnCount(); ++c)
            if (list.ColumnTag(c) == tag) return list.FooterText(c).value_or(QString());
        return {};
    }

    static void press(TNewList& list, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list, &event);
    }

    MainHarness h;
    TfrmMain* form = nullptr;
    QueryEntrustPage* orders = nullptr;
    QueryBusinPage* fills = nullptr;
    std::map<std::string, std::vector<std::string>> bodies;
};

TEST_F(QueryPagesE2E, FillQueryShowsBothFillsWithTheFooterAndTheOrderTheirAverage) {
    place("cu0705", '1', '1', 68500 * kPriceUnit, 2, true);
    place("cu0705", '1', '1', 68600 * kPriceUnit, 3, true);
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryReal);
    TNewList& list = *fills->dxTreeListQueryBusin;
    ASSERT_TRUE(waitRows(list, "5302", 1, 2));
    EXPECT_EQ(GetField(bodies["5302"][0], 7), "99999999");
    EXPECT_EQ(list.FieldByName(0, "BusinPrice").AsString(), "68600.00");
    EXPECT_EQ(list.FieldByName(0, "BusinAmount").AsString(), "3");
    EXPECT_EQ(list.FieldByName(1, "Bs").AsString(), G("买入"));
    EXPECT_EQ(list.FieldByName(1, "Hd").AsString(), G("开仓"));
    EXPECT_EQ(list.FieldByName(1, "BusinFare").AsString(), "6.00");  // ShowFee is "1"
    EXPECT_EQ(footer(list, 1), U8("累计[2]"));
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
    EXPECT_EQ(footer(entrusts, 8), "7");
    EXPECT_EQ(footer(entrusts, 9), "7");
}

TEST_F(QueryPagesE2E, HideBoxesSendTheirStatusSetsAndListTheOrdersLeft) {
    const SimOrder* filled = place("SR705", '1', '1', 3810 * kPriceUnit, 1, true);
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
    orders->chkboxEntrustHis->click();
    h.base.clock.advance(1000);
    h.base.messages.clear();
    orders->btnQueryEntrustClick();
    ASSERT_TRUE(PumpUntil([&] { return bodies["5301"].size() == 2; }));
    h.base.clock.advance(999);
    orders->btnQueryEntrustClick();
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("你查询的频率太快了，请减慢按键速度！")});
    h.base.clock.advance(1);
    orders->btnQueryEntrustClick();
    ASSERT_TRUE(PumpUntil([&] { return bodies["5301"].size() == 3; }));
    EXPECT_EQ(h.base.messages.texts().size(), 1);
    QApplication::processEvents();
    EXPECT_EQ(bodies["5301"].size(), 3u);
}

TEST_F(QueryPagesE2E, PageDownOnTheLastRowPagesThroughEveryFillOnce) {
    for (int i = 0; i < 250; ++i) place("SR705", '1', '1', 3810 * kPriceUnit, 1, true);
    form->PageControlLumbrook->setCurrentWidget(form->TabsQueryReal);
    TNewList& list = *fills->dxTreeListQueryBusin;
    ASSERT_TRUE(waitRows(list, "5302", 1, 50));

    // Page Down on a row that is not the last asks for nothing.
    list.SelectRow(10);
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
        ASSERT_TRUE(waitRows(list, "5302", bodies["5302"].size(), rows)) << rows;
        EXPECT_EQ(GetField(bodies["5302"].back(), 7),
                  list.FieldByName(rows - 51, "position_str").AsString());
    }
    // Past the end: an empty page changes nothing.
    h.base.clock.advance(1000);
    list.SelectRow(list.RowCount() - 1);
    const size_t asked = bodies["5302"].size();
    press(list, Qt::Key_PageDown);
    ASSERT_TRUE(waitRows(list, "5302", asked + 1, 250));
    std::set<std::string> serials;
    for (int r = 0; r < list.RowCount(); ++r)
        serials.insert(list.FieldByName(r, "DetailSerial").AsString());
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
    ASSERT_TRUE(PumpUntil([&] { return list.isEnabled(); }));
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
    h.base.clock.advance(8001);
    form->Timer().tick();
    EXPECT_TRUE(list.isEnabled());
}

}  // namespace
