// Parked orders in the real main window against brokerage-sim: orders parked with their own
// contract check outlive a restart of the window over the same folder, go out as orders 5202 with
// their parked numbers (the chosen ones, or all), show 作废 until their answer marks them 已发送,
// and an order sent already is refused; the store of another day is emptied at the start; a store
// that cannot be written changes nothing; the edit dialog checks the price against the tick.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/stored_file.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/client_options.h"
#include "mainform/quote_intake.h"
#include "support/qt_app.h"
#include "trading/modi_pre_entrust_dialog.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_page_fixture.h"
#include "trading/parked_page.h"
#include "trading/quick_code_page.h"

namespace {

namespace fs = std::filesystem;

struct Order {
    const char* code;
    int bs;  // item: 0 buy, 1 sell
    int hd;  // item: 0 open, 1 close, 2 close today
    const char* price;
    const char* amount;
};

class ParkedWindow {
public:
    ParkedWindow() {
        if (f.ok) take();
    }

    // A new main window over the same program folder, as a restart of the program gives.
    bool restart() {
        f.h.form.reset();
        if (!f.h.open()) return false;
        take();
        return f.h.showAndActivate();
    }

    void show() {
        f.h.base.clock.advance(1000);  // past the page change's query interval
        form().Pages().show(PageId::Parked);
        QApplication::processEvents();
    }

    // Types the code, lets its contract check be answered, fills the rest and presses 确认.
    bool park(const Order& o) {
        ParkedPage& p = *page;
        const size_t checks = f.bodies("5200").size();
        p.lblUpLimitedPre->clear();
        QApplication::setActiveWindow(&form());  // the focus moves in the window
        f.focus(p.EdtPreEntrustCode);
        p.EdtPreEntrustCode->clear();
        f.type(p.EdtPreEntrustCode, QString::fromUtf8(o.code));
        p.ComboBoxPreEntrustBs->setCurrentIndex(o.bs);
        p.ComboBoxPreEntrustHd->setCurrentIndex(o.hd);
        f.focus(p.EdtPreEntrustPrice);
        if (!f.waitFor("5200", checks + 1) ||
            !PumpUntil([&] { return !p.lblUpLimitedPre->text().isEmpty(); }))
            return false;
        p.EdtPreEntrustPrice->setText(QString::fromUtf8(o.price));
        p.EdtPreEntrustAmount->setText(QString::fromUtf8(o.amount));
        const size_t before = p.Store().orders.size();
        p.BtnPreEntrust->click();
        return p.Store().orders.size() == before + 1;
    }

    // The store as the file holds it.
    std::vector<ParkedOrder> stored() const {
        ParkedStore store(f.h.clientFile(ParkedPage::kStoreName));
        store.load();
        return store.orders;
    }
    std::vector<std::string> listed(ParkedField field) const {
        std::vector<std::string> out;
        for (const std::string& line : page->dxTreeListPreEntrust->DataLines())
            out.push_back(ParkedLine(line).text(field));
        return out;
    }
    void clickCell(int row, int column) {
        TNewList& list = *page->dxTreeListPreEntrust;
        const QRect rect = list.visualRect(list.model()->index(row, column));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }
    size_t shown(const char* text) const {
        size_t n = 0;
        for (const QString& t : f.h.base.messages.texts()) n += t == QString::fromUtf8(text);
        return n;
    }
    // The parked numbers of the 5202 requests the sim read (their last field).
    std::vector<std::string> sentNumbers() const {
        std::vector<std::string> out;
        for (const std::string& body : f.bodies("5202")) out.push_back(GetField(body, 15));
        return out;
    }
    TfrmMain& form() const { return *f.h.form; }

    OrderPageFixture f;
    ParkedPage* page = nullptr;

private:
    void take() {
        page = f.h.form->findChild<ParkedPage*>();
        if (page) page->localTime = [this] { return f.logTime; };
    }
};

// Orders brokerage-sim takes (its SR contracts of the day start near 3810).
const Order kOrders[] = {
    {"SR705", 0, 0, "3800", "2"},
    {"SR707", 1, 0, "3810", "1"},
    {"SR709", 0, 0, "3820", "3"},
};
// Orders of every kind, parked only.
const Order kKinds[] = {
    {"SR705", 0, 0, "3800", "2"},
    {"SR707", 1, 1, "3810", "1000"},
    {"SR709", 0, 2, "3820", "1"},
};

TEST(ParkedPageE2e, ParkedOrdersOutliveARestartAndGoOutWithTheirNumbers) {
    ParkedWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    w.show();
    for (const Order& o : kOrders) ASSERT_TRUE(w.park(o)) << o.code << w.f.h.shownTexts();
    EXPECT_EQ(w.listed(ParkedField::PreEntrustNo), (std::vector<std::string>{"1", "2", "3"}));
    // Each line carries its own contract's exchange and the client's trading code there.
    const std::string account = w.f.h.base.ctx.Operator.ExchTradeCode1;
    ASSERT_FALSE(account.empty());
    EXPECT_EQ(w.stored()[1].Line(), G("☆|2|SR707|2|1|3810|1|1|1|09:30:05|1|") + account + "|0|");
    EXPECT_TRUE(w.page->EdtPreEntrustCode->text().isEmpty());

    // The start empties a store of another day: the day must not turn between.
    const QDate parkedOn = QDate::currentDate();
    ASSERT_TRUE(w.restart()) << w.f.h.shownTexts();
    if (QDate::currentDate() != parkedOn) GTEST_SKIP() << "the day turned before the restart";
    w.show();
    ASSERT_EQ(w.page->dxTreeListPreEntrust->RowCount(), 3);
    EXPECT_EQ(w.listed(ParkedField::Code), (std::vector<std::string>{"SR705", "SR707", "SR709"}));

    // One chosen: its order leaves with its number and shows 作废 until the answer.
    w.clickCell(0, 0);
    EXPECT_TRUE(w.stored()[0].chosen);
    EXPECT_EQ(w.listed(ParkedField::Choose)[0], G("★"));
    w.page->btnSingelSend->click();
    EXPECT_EQ(w.stored()[0].status, parked_status::kVoid);
    ASSERT_TRUE(w.f.waitFor("5202", 1));
    EXPECT_EQ(w.f.bodies("5202")[0],
              "0||80001|111111|1|" + account + "|SR705|1|1|3800|2|0|1|2|1|1|");
    ASSERT_TRUE(PumpUntil([&] { return w.stored()[0].status == parked_status::kSent; }))
        << w.f.hint().toStdString() << w.f.h.shownTexts();
    // Every order of the run answered: the normal page shows its order list with the order.
    ASSERT_TRUE(PumpUntil([&] { return w.form().Pages().isShowing(PageId::NormalEntry); }));
    TNewList& orders = *w.form().findChild<OrderListPage*>()->dxTreeListEntrust;
    ASSERT_TRUE(PumpUntil([&] { return orders.RowCount() == 1; }));

    // The sent order is no longer listed; both others chosen and sent.
    w.show();
    EXPECT_EQ(w.listed(ParkedField::PreEntrustNo), (std::vector<std::string>{"2", "3"}));
    w.page->btnSelectAll->click();
    EXPECT_EQ(w.page->btnSelectAll->text(), U8("全部清除"));
    EXPECT_EQ(w.form().Options().values().PreAllSelectOrNot, "1");
    w.page->btnSingelSend->click();
    ASSERT_TRUE(w.f.waitFor("5202", 3));
    EXPECT_EQ(w.sentNumbers(), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_TRUE(PumpUntil([&] {
        for (const ParkedOrder& o : w.stored())
            if (o.status != parked_status::kSent) return false;
        return true;
    }));

    // Orders sent already are refused, one message each, and nothing leaves.
    w.show();
    w.page->CheckBoxAlreadySend->click();
    ASSERT_EQ(w.page->dxTreeListPreEntrust->RowCount(), 3);
    ASSERT_TRUE(w.park({"SR711", 1, 0, "3830", "5"}));
    w.f.h.base.messages.clear();
    w.page->btnSingelSend->click();
    EXPECT_EQ(w.shown("选中笔预委托状态已经为『已发送』！"), 3u) << w.f.h.shownTexts();
    EXPECT_EQ(w.shown("请选中可以发送的预埋单,勾选\"允许再次发送\"可以发送已经发送过的预埋单"), 1u);
    // All: the three refused again, the new one sent.
    w.f.h.base.messages.clear();
    w.page->btnAllSend->click();
    EXPECT_EQ(w.shown("有一笔预委托状态已经为『已发送』！"), 3u) << w.f.h.shownTexts();
    ASSERT_TRUE(w.f.waitFor("5202", 4));
    EXPECT_EQ(w.sentNumbers().back(), "4");
    ASSERT_TRUE(PumpUntil([&] { return w.stored()[3].status == parked_status::kSent; }));
    EXPECT_EQ(w.f.bodies("5202").size(), 4u);

    // With sending again allowed, a sent order goes out again.
    w.show();
    w.page->ChkAllowReSend->setChecked(true);
    w.page->btnSelectAll->click();  // 全部清除
    w.clickCell(0, 0);
    w.page->btnSingelSend->click();
    ASSERT_TRUE(w.f.waitFor("5202", 5));
    EXPECT_EQ(w.sentNumbers().back(), "1");

    // Each order sent has its order-log line.
    size_t logged = 0;
    for (const std::string& line : w.f.logLines())
        logged += line.find(G("发送预委托")) != std::string::npos;
    EXPECT_EQ(logged, 5u);
}

TEST(ParkedPageE2e, AStoreOfAnotherDayIsEmptiedAtTheStart) {
    ParkedWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    w.show();
    ASSERT_TRUE(w.park(kOrders[0]));
    w.f.h.form.reset();
    const std::string path = w.f.h.clientFile(ParkedPage::kStoreName);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
    ASSERT_TRUE(w.restart()) << w.f.h.shownTexts();
    w.show();
    EXPECT_EQ(w.page->dxTreeListPreEntrust->RowCount(), 0);
    EXPECT_EQ(fs::file_size(path), 0u);
    // The day's first order is number 1 again.
    ASSERT_TRUE(w.park(kOrders[1]));
    EXPECT_EQ(w.listed(ParkedField::PreEntrustNo), (std::vector<std::string>{"1"}));
}

TEST(ParkedPageE2e, AStoreThatCannotBeWrittenKeepsWhatItHeld) {
    ParkedWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    w.show();
    ASSERT_TRUE(w.park(kOrders[0]));
    const std::string path = w.f.h.clientFile(ParkedPage::kStoreName);
    std::string before;
    ASSERT_TRUE(ReadStoredFile(path, before));
    // A folder in the way of the temporary file: every write fails, also for root.
    fs::create_directory(path + ".tmp");
    EXPECT_FALSE(w.park(kOrders[1]));
    EXPECT_TRUE(w.f.h.shownTexts().find("保存预埋单失败") != std::string::npos)
        << w.f.h.shownTexts();
    // Choosing and sending fail the same way: the order does not leave unmarked.
    w.clickCell(0, 0);
    w.page->btnAllSend->click();
    QApplication::processEvents();
    EXPECT_TRUE(w.f.bodies("5202").empty());
    std::string after;
    ASSERT_TRUE(ReadStoredFile(path, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(w.page->dxTreeListPreEntrust->RowCount(), 1);
    EXPECT_EQ(w.listed(ParkedField::Status), (std::vector<std::string>{G("未发送")}));
}

TEST(ParkedPageE2e, AnAnswerNamingNoStoredOrderMarksNone) {
    ParkedWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    w.show();
    ASSERT_TRUE(w.park(kOrders[0]));
    ParkedStore store(w.f.h.clientFile(ParkedPage::kStoreName));
    for (const std::string number : {"009", "-01", "000", "abc"}) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(store.load());
        store.orders[0].status = parked_status::kUnsent;
        ASSERT_TRUE(store.save());
        w.page->LoadPreEntrusts();
        w.f.canned["5202"].push_back("1001|\r\n" + number + "|\r\n");
        w.page->btnAllSend->click();
        // Taken by the server and said, but no line is marked sent: the order stays 作废, so
        // that it is never sent twice.
        const QString said = U8("委托发送成功,委托号：1001，预委托号不在预埋单中：") +
                             QString::fromStdString(number);
        ASSERT_TRUE(PumpUntil([&] { return w.f.hint() == said; })) << w.f.hint().toStdString();
        EXPECT_EQ(w.f.hintKind(), '1');
        EXPECT_EQ(w.stored()[0].status, parked_status::kVoid);
        EXPECT_TRUE(w.form().Pages().isShowing(PageId::Parked));
    }
}

TEST(ParkedPageE2e, VoidingAndTheEditDialog) {
    ParkedWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    w.show();
    for (const Order& o : kKinds) ASSERT_TRUE(w.park(o));
    ParkedPage& p = *w.page;
    TNewList& list = *p.dxTreeListPreEntrust;
    EXPECT_EQ(w.listed(ParkedField::Amount), (std::vector<std::string>{"2", "1,000", "1"}));
    EXPECT_EQ(w.listed(ParkedField::Hd),
              (std::vector<std::string>{G("开仓"), G(" 平仓"), G(" 平今仓")}));
    EXPECT_EQ(w.stored()[2].openClose, "4");

    // The edit dialog on the order of 1,000 hands: the hands without separators.
    list.setCurrentIndex(list.model()->index(1, 2));
    p.dxTreeListPreEntrustDblClick();
    ASSERT_TRUE(p.frmModiPreEntrust);
    TfrmModiPreEntrust& d = *p.frmModiPreEntrust;
    EXPECT_EQ(d.edtPrecode->text(), "SR707");
    EXPECT_FALSE(d.edtPrecode->isEnabled());
    EXPECT_EQ(d.EntrustBsPre->currentIndex(), 1);
    EXPECT_EQ(d.EntrustHdPre->currentIndex(), 1);
    EXPECT_EQ(d.edtAmount->text(), "1000");
    d.sbtnUpAmountClick();
    EXPECT_EQ(d.edtAmount->text(), "1001");
    // Leaving the price asks the contract: the tick is 1 (brokerage-sim.ini's SR).
    const size_t checks = w.f.bodies("5200").size();
    QApplication::setActiveWindow(&d);
    w.f.focus(d.edtPrice);
    w.f.focus(d.chkEntrustHedgePre);
    ASSERT_TRUE(w.f.waitFor("5200", checks + 1));
    ASSERT_TRUE(PumpUntil([&] { return !d.PriceTickText->text().isEmpty(); }));
    EXPECT_EQ(d.PriceTickText->text(), "1");
    d.edtPrice->setText("3821.5");
    w.f.h.base.messages.clear();
    d.BtnModPreEntrustClick();
    EXPECT_EQ(w.f.h.shownTexts(), "委托价格应为该合约最小价差:1的整倍数！");
    EXPECT_TRUE(d.isVisible());
    // Within the limits the contract check gave.
    d.edtPrice->setText("3000");
    w.f.h.base.messages.clear();
    d.BtnModPreEntrustClick();
    EXPECT_EQ(w.f.h.shownTexts(), "价格低于跌停价:" + d.DownLimitText->text().toStdString());
    d.edtPrice->setText("3821");
    d.chkEntrustHedgePre->setChecked(true);
    d.BtnModPreEntrustClick();
    ASSERT_TRUE(PumpUntil([&] { return !p.frmModiPreEntrust; }));
    EXPECT_EQ(w.stored()[1].price, "3821");
    EXPECT_EQ(w.stored()[1].amount, "1,001");
    EXPECT_EQ(w.stored()[1].hedge, "0");
    EXPECT_EQ(w.stored()[1].number, "2");

    // Voiding the selected order, then all: voided orders are listed only with 显示作废.
    list.SelectRow(0);
    p.btnSingleRevoke->click();
    EXPECT_EQ(w.stored()[0].status, parked_status::kVoid);
    EXPECT_EQ(w.listed(ParkedField::PreEntrustNo), (std::vector<std::string>{"2", "3"}));
    p.btnAllRevoke->click();
    EXPECT_EQ(list.RowCount(), 0);
    p.CheckBoxRevoke->click();
    ASSERT_EQ(list.RowCount(), 3);
    w.f.h.base.messages.clear();
    list.SelectRow(0);
    p.btnAllRevoke->click();
    EXPECT_EQ(w.f.h.shownTexts(), "已发送和作废的预埋单不能作废！");
    w.f.h.base.messages.clear();
    list.setCurrentIndex(list.model()->index(0, 2));
    p.dxTreeListPreEntrustDblClick();
    EXPECT_EQ(w.f.h.shownTexts(), "作废的单子不能修改！");
    EXPECT_FALSE(p.frmModiPreEntrust);
    // A voided order is never sent; the next order is number 4.
    ASSERT_TRUE(w.park({"SR711", 0, 0, "3800", "1"}));
    EXPECT_EQ(w.stored()[3].number, "4");
}

TEST(ParkedPageE2e, QuickCodesQuotesAndTheContractCheckFillTheEntry) {
    ParkedWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    ParkedPage& p = *w.page;
    w.form().findChild<QuickCodePage*>()->edtQuickCode[1]->setText("IF0705");
    w.show();
    w.f.focus(p.EdtPreEntrustCode);
    w.f.type(p.EdtPreEntrustCode, "1");
    EXPECT_EQ(p.EdtPreEntrustCode->text(), "IF0705");
    EXPECT_EQ(p.EdtPreEntrustCode->selectedText(), "IF0705");
    // The contract check of a financial future: no hedging.
    p.chkEntrustHedgePre->setChecked(true);
    const size_t checks = w.f.bodies("5200").size();
    w.f.focus(p.EdtPreEntrustPrice);
    ASSERT_TRUE(w.f.waitFor("5200", checks + 1));
    EXPECT_EQ(w.f.bodies("5200").back(), "0||80001|111111|IF0705|");
    ASSERT_TRUE(PumpUntil([&] { return !p.chkEntrustHedgePre->isEnabled(); }));
    EXPECT_FALSE(p.chkEntrustHedgePre->isChecked());
    EXPECT_EQ(p.lblAccountPre->text().toStdString(), w.f.h.base.ctx.Operator.ExchTradeCode4);
    EXPECT_FALSE(p.lblUpLimitedPre->text().isEmpty());
    // The code column of a quote list gives the code alone.
    p.EdtPreEntrustPrice->setText("1");
    p.EdtPreEntrustAmount->setText("2");
    MainQuoteIntake& quotes = *w.form().Quotes();
    quotes.SetQuoteRows(QuotePage::Selected, {"SR705|" + G("白糖705") + "|3811|3810|1|3812|1|"});
    w.form().PageControlPrice->setCurrentWidget(w.form().TabSSelectedPrice);
    TNewList& list = *quotes.list(QuotePage::Selected);
    list.SelectRow(0);
    const QRect cell =
        list.visualRect(list.model()->index(0, FindColumnByCaption(list, U8("合约代码"))));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    EXPECT_TRUE(w.form().Pages().isShowing(PageId::Parked));
    EXPECT_EQ(p.EdtPreEntrustCode->text(), "SR705");
    EXPECT_TRUE(p.EdtPreEntrustPrice->text().isEmpty());
    EXPECT_TRUE(p.EdtPreEntrustAmount->text().isEmpty());
}

}  // namespace
