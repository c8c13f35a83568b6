// The funds and holdings page in the real main window against brokerage-sim: holdings put into
// the sim's book (and fills of its orders) come back in the lists, the funds panel shows the
// sim's figures, and a double click on a holdings row prefills the closing order.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form_harness.h"
#include "support/fakes/recording_sound_alerts.h"
#include "trading/order_page_fixture.h"
#include "support/qt_app.h"
#include "trading/hold_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/core/query_rules.h"

namespace {

// A test first fills the sim's book and writes the client's options, then calls open() and
// showHoldings(). A failed ASSERT in a helper leaves only that helper, so calls to open() are
// wrapped in ASSERT_NO_FATAL_FAILURE; otherwise the test would go on with null pages.
class HoldPageE2E : public ::testing::Test {
protected:
    void open(const char* password = "111111", bool fund = false, const char* account = "80001") {
        UseProgramAssembly(h, sounds);
        // The holdings requests as the sim reads them.
        HandlerTable& table = h.base.sim.trade().handlers();
        // Copies whatever handler stands at this moment. A test that wraps 5303 before open()
        // therefore has its wrapper called from this one, and both see the request.
        SimHandler original = *table.find("5303");
        table.add("5303", [this, original](const SimRequest& r, SimSession& s) {
            holdRequests.push_back(r.body);
            return original(r, s);
        });
        ASSERT_TRUE(h.login(account, password, fund)) << h.shownTexts();
        form = h.open();
        ASSERT_NE(form, nullptr);
        page = form->findChild<HoldPage*>();
        entry = form->findChild<NormalEntrustPage*>();
        ASSERT_TRUE(page && entry);
        ASSERT_TRUE(h.showAndActivate());
    }

    OrderBook& book() { return h.base.sim.sim().orders(); }

    // Options of the client's LumbrookNormal.ini, written before the window opens.
    void writeOptions(const char* account, const char* ini) {
        std::filesystem::create_directories(h.base.folder.file(account));
        h.base.folder.write(std::string(account) + "/LumbrookNormal.ini", ini);
    }

    // Places an order directly in the sim's book for client 80001, past the window, so a test gets
    // hands opened today without using the order page.
    void fill(const char* code, char oc, char bs, Price4 price, int64_t hands) {
        OrderBook::Ticket t{h.base.sim.office().contract(code), oc, bs, price, hands, '1'};
        OrderBook::Refusal why;
        const SimOrder* o = book().place(*h.base.sim.office().client(80001), t, why);
        ASSERT_NE(o, nullptr) << GbkToUtf8(why.text);
        // Sets the last price to the order's own price until the order is filled. The limit of 100
        // turns an order that never fills into a failed check instead of an endless loop.
        for (int i = 0; i < 100 && o->state != OrderState::Filled; ++i)
            h.base.sim.office().setLastPrice(code, price);
        ASSERT_EQ(o->state, OrderState::Filled);
    }

    // Shows the funds and holdings page and waits for its holdings.
    void showHoldings(int rows) {
        // The page refuses queries that follow each other too fast; moving the test clock on keeps
        // this one clear of the interval.
        h.base.clock.advance(1000);
        if (form->PageControlLumbrook->currentWidget() == form->TabsHold)
            form->mnuFlashClick();  // already shown: the refresh menu queries
        else
            form->PageControlLumbrook->setCurrentWidget(form->TabsHold);
        // Ends at once when the list already has that many rows. A test that must see a new answer
        // clears the list first or counts the requests.
        ASSERT_TRUE(PumpUntil([&] { return page->dxTreeListHoldsInfo->RowCount() == rows; }));
    }

    // Gives the first match only: a contract held on both sides has two rows in the ordinary list.
    // The result is -1 when the code is not listed.
    static int rowOf(TNewList& list, const std::string& code) {
        for (int r = 0; r < list.RowCount(); ++r)
            if (list.FieldByName(r, "Code").AsString() == code) return r;
        return -1;
    }

    // Double-clicks the cell of `tag` in the row of `code` of `list` (the holdings list when
    // none is named).
    void doubleClick(const std::string& code, int tag, TNewList* in = nullptr) {
        TNewList& list = in ? *in : *page->dxTreeListHoldsInfo;
        const int row = rowOf(list, code);
        ASSERT_GE(row, 0) << code;
        list.SelectRow(row);
        // A tag that no column has leaves -1, which makes an invalid index and an empty rectangle,
        // so the check below fails instead of clicking elsewhere.
        int column = -1;
        for (int c = 0; c < list.ColumnCount(); ++c)
            if (list.ColumnTag(c) == tag) column = c;
        const QRect cell = list.visualRect(list.model()->index(row, column));
        ASSERT_TRUE(cell.isValid());
        // Shows that the view really took the double click, so a missing prefill afterwards is not
        // a missed mouse event.
        QSignalSpy spy(&list, &QAbstractItemView::doubleClicked);
        // The view takes a double click only on the cell its last press hit.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(spy.count(), 1);
    }

    // Declared before h and so destroyed after it, since the window is built with a reference to
    // it.
    RecordingSoundAlerts sounds;
    MainHarness h;
    TfrmMain* form = nullptr;
    HoldPage* page = nullptr;
    NormalEntrustPage* entry = nullptr;
    std::vector<std::string> holdRequests;  // 5303 bodies
};

TEST_F(HoldPageE2E, HoldingsShowTheHandsAndTheFundsPanelTheRatios) {
    // Two hands from an earlier day at 68000; the three bought below at 68500 are today's. The
    // average is (2 × 68000 + 3 × 68500) / 5 = 68300.
    book().addHolding(80001, "cu0705", '1', 2, false, 68000 * kPriceUnit);
    ASSERT_NO_FATAL_FAILURE(open());
    fill("cu0705", '1', '1', 68500 * kPriceUnit, 3);
    ASSERT_NO_FATAL_FAILURE(showHoldings(1));

    TNewList& list = *page->dxTreeListHoldsInfo;
    // Today 3, history 2, then 5 and 5. The profit comes from the two older hands, 500 up each, at
    // 5 a point: 2 × 500 × 5 = 5000. GetField counts from 0, and field 7, the margin, is taken
    // from the row itself, so this line does not check it.
    EXPECT_EQ(list.DataLines()[0], G("cu0705|买入|3|2|5|5|68,300.00|") +
                                       GetField(list.DataLines()[0], 7) +
                                       "|5,000.00|5,000.00|SH800001|3|");
    EXPECT_EQ(page->HoldsReplyState, 102);
    EXPECT_EQ(page->HoldsReplyText, G("cu0705|买入|1|5|5|3|\r\n"));
    EXPECT_TRUE(page->chkCombinehold->isHidden());  // no combined layout on "2006" servers

    // The sim's figures: equity = start funds - fees + holding profit, margin of five hands.
    const SimAccount& a = book().account(80001);
    // The three-hand order cost 9 in fees, so equity is 1004991. The holding put straight into the
    // book cost nothing.
    const double equity = 1000000 - 9 + 5000;
    const double margin = static_cast<double>(a.margin) / kPriceUnit;
    const QString ratio = QString::fromStdString(FixedTwo(margin / equity * 100) + "%");
    // Waits again, because showHoldings() waited for the rows of the list and not for the funds
    // panel.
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
    // Four holdings give three rows: both al0705 entries are bought, 4 hands from before and 3
    // from today, and share one row.
    book().addHolding(80001, "SR705", '1', 1500, false, 3810 * kPriceUnit);
    book().addHolding(80001, "cu0705", '2', 2, false, 68500 * kPriceUnit);
    book().addHolding(80001, "al0705", '1', 4, false, 20150 * kPriceUnit);
    book().addHolding(80001, "al0705", '1', 3, true, 20150 * kPriceUnit);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showHoldings(3));
    // A closing order takes the side opposite to the holding, so the bought SR705 and al0705
    // expect a sale and the sold cu0705 a purchase.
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
        // The previous case left the window on the order page, so each round goes back to the
        // holdings first.
        form->PageControlLumbrook->setCurrentWidget(form->TabsHold);
        ASSERT_TRUE(PumpUntil([&] { return page->dxTreeListHoldsInfo->RowCount() == 3; }));
        // Cleared so that an amount left by the previous case cannot pass the check.
        entry->EdtNormalEntrustAmount->clear();
        ASSERT_NO_FATAL_FAILURE(doubleClick(c.code, c.tag));
        EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabsEntrust) << c.code;
        EXPECT_EQ(entry->ComboBoxNormalEntrustCode->currentText(), QString::fromLatin1(c.code));
        EXPECT_EQ(entry->ComboBoxNormalEntrustBs->currentText(), U8(c.bs)) << c.code << c.tag;
        EXPECT_EQ(entry->ComboBoxNormalEntrustHd->currentText(), U8(c.hd)) << c.code << c.tag;
        EXPECT_EQ(entry->EdtNormalEntrustAmount->text(), c.amount) << c.code << c.tag;
        h.base.clock.advance(1000);
    }
    // The cu0705 case clicked the cell for today's hands, of which there are none; it took the two
    // history hands and did not show this message.
    EXPECT_TRUE(h.base.messages.texts().filter(U8("没有可平仓量")).isEmpty());
}

TEST_F(HoldPageE2E, AFundPasswordLoginPrefillsNothing) {
    book().addHolding(80001, "SR705", '1', 5, false, 3810 * kPriceUnit);
    ASSERT_NO_FATAL_FAILURE(open("222222", true));
    // Makes sure that the login really was by fund password, or the checks below would prove
    // nothing.
    ASSERT_EQ(h.base.ctx.Operator.PasswordKind, 3);
    ASSERT_NO_FATAL_FAILURE(showHoldings(1));
    // The funds page shows no holdings for the fund password; a double click that reached
    // them anyway prefills nothing.
    TNewList& list = *page->dxTreeListHoldsInfo;
    EXPECT_FALSE(list.isVisible());
    list.SelectRow(rowOf(list, "SR705"));
    // Called directly, as a hidden list cannot be clicked.
    page->dxTreeListHoldsInfoDblClick(list, 5);
    // Lets a page change that might be queued happen before the test checks that none did.
    QApplication::processEvents();
    EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabsHold);
    EXPECT_TRUE(entry->EdtNormalEntrustAmount->text().isEmpty());
}

TEST_F(HoldPageE2E, DownOnTheLastRowPagesOn2006Servers) {
    // Five holdings in pages of two: the second page brings the list to four rows and leaves one
    // over.
    for (const char* code : {"SR705", "CF705", "a0705", "m0705", "al0705"})
        book().addHolding(80001, code, '1', 1, false, h.base.sim.office().contract(code)->last);
    // Pages of two holdings.
    HandlerTable& table = h.base.sim.trade().handlers();
    // Wrapped before open(), which then puts its own recorder around this handler.
    SimHandler original = *table.find("5303");
    std::vector<std::string> positions;
    table.add("5303", [&](const SimRequest& r, SimSession& s) {
        positions.push_back(r.field(12));
        SimReply reply = original(r, s);
        std::string cut;
        int n = 0;
        ForEachRecord(reply.body, [&](std::string_view rec) {
            // The counter starts anew with each request, so each answer keeps its first two
            // records and drops the rest.
            if (n++ < 2) (cut += rec) += "\r\n";
        });
        reply.body = cut;
        return reply;
    });
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showHoldings(2));
    TNewList& list = *page->dxTreeListHoldsInfo;
    // The position to go on from; the next request sends it back in field 12, as checked below.
    EXPECT_EQ(page->HoldsPositionStr, "2");
    list.setFocus();
    // Row 1 is the last of the two rows, so Down has no row to move to and asks for the next page.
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
    // The clock has not moved since the Down key, so both presses fall within the interval and
    // each gives its own warning.
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(h.base.messages.texts().filter(U8("你查询的频率太快了")).size(), 2);
}

TEST_F(HoldPageE2E, ReverseOpenPrefillsTheOtherSideAndAsksForTheHoldingsAgain) {
    book().addHolding(80001, "SR705", '1', 1500, false, 3810 * kPriceUnit);
    book().addHolding(80001, "cu0705", '2', 3, false, 68500 * kPriceUnit);
    // Written before open(), so that the window finds the option when it starts; the button
    // depends on it.
    writeOptions("80001", "[Quick]\r\nShowDropOpen=1\r\n");
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(showHoldings(2));
    ASSERT_TRUE(page->btnDropOpen->isVisible()) << "the reverse-open option offers the button";
    TNewList& list = *page->dxTreeListHoldsInfo;

    // No chosen row: the message, and the page stays.
    list.selectionModel()->clearSelection();
    h.base.messages.clear();
    page->btnDropOpen->click();
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("请选择一条持仓记录！")});
    EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabsHold);

    // The order takes the side opposite to the holding. For SR705 with 1500 hands the amount stops
    // at 1000, while the maximum shows the full 1,500.
    struct Case {
        const char* code;
        const char* bs;
        const char* amount;  // capped at 1000
        const char* max;     // the hands of the holding, from the holdings asked for again
    };
    for (const Case& c :
         {Case{"SR705", "2 卖出", "1000", "1,500"}, Case{"cu0705", "1 买入", "3", "3"}}) {
        // The first round is still on the holdings page; later ones come back from the order page
        // and wait for the rows to be there.
        if (form->PageControlLumbrook->currentWidget() != form->TabsHold) {
            ASSERT_NO_FATAL_FAILURE(showHoldings(2));
        }
        list.SelectRow(rowOf(list, c.code));
        // Emptied so that the figure of the previous case cannot end the wait below.
        entry->StatMaxAmount->clear();
        h.base.clock.advance(1000);
        // The click fills in the order at once, so the entry is checked without a wait. The new
        // holdings request and the maximum it brings come later through the event loop.
        const size_t asked = holdRequests.size();
        page->btnDropOpen->click();
        EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabsEntrust) << c.code;
        EXPECT_EQ(form->PageControlEntrust->currentWidget(), form->TabsNormalEntrust);
        EXPECT_EQ(entry->ComboBoxNormalEntrustCode->currentText(), QString::fromLatin1(c.code));
        EXPECT_EQ(entry->ComboBoxNormalEntrustBs->currentText(), U8(c.bs)) << c.code;
        EXPECT_EQ(entry->ComboBoxNormalEntrustHd->currentText(), U8("5 反向开仓")) << c.code;
        EXPECT_EQ(entry->EdtNormalEntrustAmount->text(), c.amount) << c.code;
        ASSERT_TRUE(PumpUntil([&] { return holdRequests.size() > asked; })) << c.code;
        ASSERT_TRUE(PumpUntil([&] { return entry->StatMaxAmount->text() == U8(c.max); }))
            << c.code << " " << entry->StatMaxAmount->text().toStdString();
        EXPECT_EQ(entry->lblMaxAmount->text(), U8(c.max));
    }

    // No holdings listed: the other message.
    ASSERT_NO_FATAL_FAILURE(showHoldings(2));
    // Only the list is emptied; the sim still has both holdings. The message therefore depends on
    // what the list shows and not on the book.
    list.ClearRows();
    h.base.messages.clear();
    page->btnDropOpen->click();
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("没有持仓记录！")});
    EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabsHold);
}

TEST_F(HoldPageE2E, CombinedHoldingsOnAnOlderServer) {
    // Shanghai: aluminium bought one hand and sold three yesterday and two today, copper sold
    // five hands yesterday.
    book().addHolding(80002, "al0705", '1', 1, false, 20150 * kPriceUnit);
    book().addHolding(80002, "al0705", '2', 3, false, 20150 * kPriceUnit);
    book().addHolding(80002, "al0705", '2', 2, true, 20150 * kPriceUnit);
    book().addHolding(80002, "cu0705", '2', 5, false, 68500 * kPriceUnit);
    writeOptions("80002", "[Quick]\r\nShowDropOpen=1\r\n");
    ASSERT_NO_FATAL_FAILURE(open("222222", false, "80002"));
    // The combined layout is not offered on "2006" servers, so the rest of the test needs an
    // account on another kind.
    ASSERT_NE(h.base.ctx.Operator.ServerKind, "2006");
    ASSERT_NO_FATAL_FAILURE(showHoldings(3));
    ASSERT_TRUE(page->btnDropOpen->isVisible());
    // Field 13 asks for the combined layout and stays empty in ordinary requests.
    for (const std::string& body : holdRequests) EXPECT_EQ(GetField(body, 13), "") << body;

    TNewList& combined = *page->lstCombinehold;
    // Taken before the click, so holdRequests[asked] is the first request that the click causes.
    const size_t asked = holdRequests.size();
    page->chkCombinehold->click();
    // The ordinary list has three rows, al0705 bought, al0705 sold and cu0705 sold; combined, each
    // contract has one row with both sides.
    ASSERT_TRUE(PumpUntil([&] { return combined.RowCount() == 2; }));
    ASSERT_GT(holdRequests.size(), asked);
    EXPECT_EQ(GetField(holdRequests[asked], 12), "");
    EXPECT_EQ(GetField(holdRequests[asked], 13), "1");
    EXPECT_TRUE(combined.isVisible());
    EXPECT_FALSE(page->dxTreeListHoldsInfo->isVisible());
    EXPECT_FALSE(page->btnDropOpen->isVisible());
    EXPECT_TRUE(
        IniFile(h.clientFile("LumbrookNormal.ini")).ReadBool("configs", "bshowCombinehold"));
    const int al = rowOf(combined, "al0705");
    ASSERT_GE(al, 0);
    const std::string& line = combined.DataLines()[static_cast<size_t>(al)];
    // For aluminium: none bought and 2 sold today, then 1 bought and 3 + 2 = 5 sold in all, and an
    // average price for each side. Field 7 is copied from the row and so not checked.
    EXPECT_EQ(line, "al0705|0|2|1|5|20,150.00|20,150.00|" + GetField(line, 7) + "|3|");
    // Keeps a picture of the page for a person to look at; no check depends on it.
    form->grab().save(QString::fromStdString(TestOutputFolder() + "combined_holdings.png"));

    // The funds answer asks for the combined holdings too.
    const size_t beforeRefresh = holdRequests.size();
    h.base.clock.advance(1000);
    form->mnuFlashClick();
    ASSERT_TRUE(PumpUntil([&] { return holdRequests.size() > beforeRefresh; }));
    EXPECT_EQ(GetField(holdRequests.back(), 13), "1");
    ASSERT_TRUE(PumpUntil([&] { return combined.RowCount() == 2; }));

    struct Case {
        const char* code;
        int tag;  // 3 today-sell, 5 total-sell
        const char* hd;
        const char* amount;
    };
    // The entry shows a Zhengzhou contract's items: the close-today item comes with the order.
    h.base.ctx.Operator.ExchType = "1";
    entry->RebuildOpenCloseItems();
    // All three cases close sold hands, so each expects a purchase, and the one bought al0705 hand
    // plays no part. A click on its total of 5 gives only today's 2, since today's and older hands
    // close under different items.
    for (const Case& c : {Case{"al0705", 5, "4 平今仓", "2"},   // total: today's first
                          Case{"al0705", 3, "4 平今仓", "2"},   // today's hands
                          Case{"cu0705", 5, "2 平仓", "5"}}) {  // total: no today hands
        if (form->PageControlLumbrook->currentWidget() != form->TabsHold) {
            h.base.clock.advance(1000);
            // The combined list still has its two rows from before, so the row count alone would
            // end the wait at once; a further request shows that the page has asked again.
            const size_t before = holdRequests.size();
            form->PageControlLumbrook->setCurrentWidget(form->TabsHold);
            ASSERT_TRUE(PumpUntil(
                [&] { return holdRequests.size() > before && combined.RowCount() == 2; }));
        }
        entry->EdtNormalEntrustAmount->clear();
        ASSERT_NO_FATAL_FAILURE(doubleClick(c.code, c.tag, &combined));
        EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabsEntrust) << c.code;
        EXPECT_EQ(entry->ComboBoxNormalEntrustCode->currentText(), QString::fromLatin1(c.code));
        EXPECT_EQ(entry->ComboBoxNormalEntrustBs->currentText(), U8("1 买入")) << c.code;
        EXPECT_EQ(entry->ComboBoxNormalEntrustHd->currentText(), U8(c.hd)) << c.code << c.tag;
        EXPECT_EQ(entry->EdtNormalEntrustAmount->text(), c.amount) << c.code << c.tag;
    }

    // Off again: the ordinary list, the setting written, the plain request.
    h.base.clock.advance(1000);
    form->PageControlLumbrook->setCurrentWidget(form->TabsHold);
    const size_t beforeOff = holdRequests.size();
    // The hidden ordinary list still holds the three rows loaded at the start. Emptying it makes
    // the wait below depend on a new answer.
    page->dxTreeListHoldsInfo->ClearRows();
    page->chkCombinehold->click();
    ASSERT_TRUE(PumpUntil([&] { return page->dxTreeListHoldsInfo->RowCount() == 3; }));
    ASSERT_GT(holdRequests.size(), beforeOff);
    EXPECT_EQ(GetField(holdRequests[beforeOff], 13), "");
    EXPECT_TRUE(page->dxTreeListHoldsInfo->isVisible());
    EXPECT_FALSE(combined.isVisible());
    // The default is true here, so a missing setting fails as well: the value must have been
    // written as off.
    EXPECT_FALSE(
        IniFile(h.clientFile("LumbrookNormal.ini")).ReadBool("configs", "bshowCombinehold", true));
}

}  // namespace
