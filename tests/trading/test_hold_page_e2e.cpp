// The funds and holdings page in the real main window against brokerage-sim: holdings put into
// the sim's book (and fills of its orders) come back in the lists, the funds panel shows the
// sim's figures, and a double click on a holdings row prefills the closing order.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form_harness.h"
#include "support/qt_app.h"
#include "trading/hold_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/query_rules.h"

namespace {

class HoldPageE2E : public ::testing::Test {
protected:
    void open(const char* password = "111111", bool fund = false) {
        h.env.pages.push_back(&NormalEntrustPage::Make);
        h.env.pages.push_back(&OrderListPage::Make);
        h.env.pages.push_back(&HoldPage::Make);
        ASSERT_TRUE(h.login("80001", password, fund)) << h.shownTexts();
        form = h.open();
        ASSERT_NE(form, nullptr);
        page = HoldPage::Of(*form);
        entry = NormalEntrustPage::Of(*form);
        ASSERT_TRUE(page && entry);
        ASSERT_TRUE(h.showAndActivate());
    }

    OrderBook& book() { return h.base.sim.sim().orders(); }

    void fill(const char* code, char oc, char bs, Price4 price, int64_t hands) {
        OrderBook::Ticket t{h.base.sim.office().contract(code), oc, bs, price, hands, '1'};
        OrderBook::Refusal why;
        const SimOrder* o = book().place(*h.base.sim.office().client(80001), t, why);
        ASSERT_NE(o, nullptr) << GbkToUtf8(why.text);
        for (int i = 0; i < 100 && o->state != OrderState::Filled; ++i)
            h.base.sim.office().setLastPrice(code, price);
        ASSERT_EQ(o->state, OrderState::Filled);
    }

    // Shows the funds and holdings page and waits for its holdings.
    void showHoldings(int rows) {
        h.base.clock.advance(1000);
        if (form->PageControlLumbrook->currentWidget() == form->TabsHold)
            form->mnuFlashClick();  // already shown: the refresh menu queries
        else
            form->PageControlLumbrook->setCurrentWidget(form->TabsHold);
        ASSERT_TRUE(PumpUntil([&] { return page->dxTreeListHoldsInfo->RowCount() == rows; }));
    }

    int rowOf(const std::string& code) {
        TNewList& list = *page->dxTreeListHoldsInfo;
        for (int r = 0; r < list.RowCount(); ++r)
            if (list.FieldByName(r, "Code").AsString() == code) return r;
        return -1;
    }

    // Double-clicks the cell of `tag` in the holdings row of `code`.
    void doubleClick(const std::string& code, int tag) {
        TNewList& list = *page->dxTreeListHoldsInfo;
        const int row = rowOf(code);
        ASSERT_GE(row, 0) << code;
        list.SelectRow(row);
        int column = -1;
        for (int c = 0; c < list.ColumnCount(); ++c)
            if (list.ColumnTag(c) == tag) column = c;
        const QRect cell = list.visualRect(list.model()->index(row, column));
        ASSERT_TRUE(cell.isValid());
        QSignalSpy spy(&list, &QAbstractItemView::doubleClicked);
        // The view takes a double click only on the cell its last press hit.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(spy.count(), 1);
    }

    MainHarness h;
    TfrmMain* form = nullptr;
    HoldPage* page = nullptr;
    NormalEntrustPage* entry = nullptr;
};

TEST_F(HoldPageE2E, HoldingsShowTheHandsAndTheFundsPanelTheRatios) {
    book().addHolding(80001, "cu0705", '1', 2, false, 68000 * kPriceUnit);
    ASSERT_NO_FATAL_FAILURE(open());
    fill("cu0705", '1', '1', 68500 * kPriceUnit, 3);
    ASSERT_NO_FATAL_FAILURE(showHoldings(1));

    TNewList& list = *page->dxTreeListHoldsInfo;
    EXPECT_EQ(list.DataLines()[0], G("cu0705|买入|3|2|5|5|68,300.00|") +
                                       GetField(list.DataLines()[0], 7) +
                                       "|5,000.00|5,000.00|SH800001|3|");
    EXPECT_EQ(page->HoldsReplyState, 102);
    EXPECT_EQ(page->HoldsReplyText, G("cu0705|买入|1|5|5|3|\r\n"));

    // The sim's figures: equity = start funds - fees + holding profit, margin of five hands.
    const SimAccount& a = book().account(80001);
    const double equity = 1000000 - 9 + 5000;
    const double margin = static_cast<double>(a.margin) / kPriceUnit;
    const QString ratio = QString::fromStdString(FixedTwo(margin / equity * 100) + "%");
    ASSERT_TRUE(PumpUntil([&] { return page->StxtFundRatio->text() == ratio; }));
    EXPECT_EQ(page->StxtTotalBala->text(), QStringFromGbk(FormatMoney(equity, false)));
    EXPECT_EQ(page->StxtHoldProfit->text(), U8("5,000.00/5,000.00"));
    EXPECT_EQ(page->StxtFundRatio->palette().color(QPalette::WindowText), QColor(Qt::blue));
    TNewList& funds = *page->dxTreeListQueryFund;
    ASSERT_EQ(funds.RowCount(), 4);
    EXPECT_EQ(GetField(funds.DataLines()[0], 1), QStringToGbk(ratio));
    EXPECT_EQ(GetField(funds.DataLines()[3], 4), G("手续费："));  // "2006" server
    EXPECT_EQ(GetField(funds.DataLines()[3], 5), "9.00");
}

TEST_F(HoldPageE2E, DoubleClicksPrefillTheClosingOrder) {
    book().addHolding(80001, "SR705", '1', 1500, false, 3810 * kPriceUnit);
    book().addHolding(80001, "cu0705", '2', 2, false, 68500 * kPriceUnit);
    book().addHolding(80001, "al0705", '1', 4, false, 20150 * kPriceUnit);
    book().addHolding(80001, "al0705", '1', 3, true, 20150 * kPriceUnit);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showHoldings(3));
    struct Case {
        const char* code;
        int tag;  // 3 today, 4 history, 5 total
        const char* bs;
        const char* hd;
        const char* amount;
    };
    for (const Case& c :
         {Case{"SR705", 5, "2 卖出", "2 平仓", "1000"},     // 1500 closable: at most 1000
          Case{"cu0705", 3, "1 买入", "2 平仓", "2"},       // Shanghai, no today hands
          Case{"al0705", 3, "2 卖出", "4 平今仓", "3"},     // Shanghai, today's hands
          Case{"al0705", 4, "2 卖出", "2 平仓", "4"},       // Shanghai, history hands
          Case{"al0705", 5, "2 卖出", "4 平今仓", "3"}}) {  // total: today's first
        form->PageControlLumbrook->setCurrentWidget(form->TabsHold);
        ASSERT_TRUE(PumpUntil([&] { return page->dxTreeListHoldsInfo->RowCount() == 3; }));
        entry->EdtNormalEntrustAmount->clear();
        ASSERT_NO_FATAL_FAILURE(doubleClick(c.code, c.tag));
        EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabsEntrust) << c.code;
        EXPECT_EQ(entry->ComboBoxNormalEntrustCode->currentText(), QString::fromLatin1(c.code));
        EXPECT_EQ(entry->ComboBoxNormalEntrustBs->currentText(), U8(c.bs)) << c.code << c.tag;
        EXPECT_EQ(entry->ComboBoxNormalEntrustHd->currentText(), U8(c.hd)) << c.code << c.tag;
        EXPECT_EQ(entry->EdtNormalEntrustAmount->text(), c.amount) << c.code << c.tag;
        h.base.clock.advance(1000);
    }
    EXPECT_TRUE(h.base.messages.texts().filter(U8("没有可平仓量")).isEmpty());
}

TEST_F(HoldPageE2E, AFundPasswordLoginPrefillsNothing) {
    book().addHolding(80001, "SR705", '1', 5, false, 3810 * kPriceUnit);
    ASSERT_NO_FATAL_FAILURE(open("222222", true));
    ASSERT_EQ(h.base.ctx.Operator.PasswordKind, 3);
    ASSERT_NO_FATAL_FAILURE(showHoldings(1));
    ASSERT_NO_FATAL_FAILURE(doubleClick("SR705", 5));
    QApplication::processEvents();
    EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabsHold);
    EXPECT_TRUE(entry->EdtNormalEntrustAmount->text().isEmpty());
}

TEST_F(HoldPageE2E, DownOnTheLastRowPagesOn2006Servers) {
    for (const char* code : {"SR705", "CF705", "a0705", "m0705", "al0705"})
        book().addHolding(80001, code, '1', 1, false, h.base.sim.office().contract(code)->last);
    // Pages of two holdings.
    HandlerTable& table = h.base.sim.trade().handlers();
    SimHandler original = *table.find("5303");
    std::vector<std::string> positions;
    table.add("5303", [&](const SimRequest& r, SimSession& s) {
        positions.push_back(r.field(12));
        SimReply reply = original(r, s);
        std::string cut;
        int n = 0;
        ForEachRecord(reply.body, [&](std::string_view rec) {
            if (n++ < 2) (cut += rec) += "\r\n";
        });
        reply.body = cut;
        return reply;
    });
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showHoldings(2));
    TNewList& list = *page->dxTreeListHoldsInfo;
    EXPECT_EQ(page->HoldsPositionStr, "2");
    list.setFocus();
    list.SelectRow(1);
    h.base.clock.advance(1000);
    QTest::keyClick(&list, Qt::Key_Down);
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 4; }));
    EXPECT_EQ(positions.back(), "2");
    // The reply text holds both pages.
    EXPECT_EQ(page->HoldsReplyCount, 4);
    EXPECT_EQ(std::count(page->HoldsReplyText.begin(), page->HoldsReplyText.end(), '\n'), 4);
    // Keys faster than the query interval: the frequency warning.
    h.base.messages.clear();
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(h.base.messages.texts().filter(U8("你查询的频率太快了")).size(), 2);
}

}  // namespace
