// Quote clicks and the five-level price window in the real main window against brokerage-sim: a
// click on a quote cell fills the entry page that shows, by the column clicked; the price window
// follows the active entry's contract, shows the levels of its quote records, and its contract
// is watched at the quote server.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/client_options.h"
#include "mainform/quote_intake.h"
#include "mainform/system_timer.h"
#include "quote_server.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "trading/batch_entrust_page.h"
#include "trading/default_amount_page.h"
#include "trading/normal_config_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_page_fixture.h"
#include "trading/price_list_page.h"

namespace {

QString Q(std::string_view gbk) {
    return QStringFromGbk(std::string(gbk));
}

// A quote row: last 68500, bid 68490 x 3, ask 68510 x 4, levels 2-5 below and above.
const char* const kCuRow =
    "cu0705|铜0705|68500|68490|3|68510|4|120|900|10|0.01%|68600|68400|68450|68480|"
    "68480|5|68470|6|68460|7|68450|8|68520|9|68530|10|68540|11|68550|12|75000|62000";
// A row whose bid shows no quote.
const char* const kAlRow = "al0705|铝0705|19000|-|-|19010|2|-|-|-|-|-|-|-|-|";

int ColumnOf(const TNewList& list, const char* caption) {
    return FindColumnByCaption(list, U(caption));
}

void ClickCell(TNewList& list, int row, int column, bool twice = false) {
    const QRect rect = list.visualRect(list.model()->index(row, column));
    if (twice) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    } else {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    }
    QApplication::processEvents();
}

bool Watches(const QuoteServer& server, int client, const std::string& code) {
    for (const QuoteServer::Subscriber& s : server.subscribers())
        if (s.clientNo == client)
            for (const std::string& c : s.codes)
                if (c == code) return true;
    return false;
}

}  // namespace

TEST(QuotePickE2e, ClickedCellFillsTheShowingEntry) {
    struct Case {
        const char* name;
        int row;
        const char* column;
        bool combinePrice;
        bool doubleClickPick;
        bool twice;            // a double click
        const char* code;      // the entry's code afterwards
        int bs;                // buy/sell index afterwards
        const char* price;     // the entry's price afterwards
        bool contractCheck;    // a 5200 for the code went out
    };
    // The entry starts as code "x", buy, price "1", amount "2".
    const Case cases[] = {
        {"bid: sell at the bid", 0, "买价", true, false, false, "cu0705", 1, "68490", true},
        {"bid volume: sell at the bid", 0, "买量", true, false, false, "cu0705", 1, "68490", true},
        {"ask: buy at the ask", 0, "卖价", true, false, false, "cu0705", 0, "68510", true},
        {"ask volume: buy at the ask", 0, "卖量", true, false, false, "cu0705", 0, "68510", true},
        {"a bid of no quote gives 0", 1, "买价", true, false, false, "al0705", 1, "0", true},
        {"code: the code alone", 0, "合约代码", true, false, false, "cu0705", 0, "", false},
        {"last price: nothing", 0, "最新价", true, false, false, "x", 0, "1", false},
        {"option off: the bid fills nothing", 0, "买价", false, false, false, "x", 0, "1", false},
        {"option off: the code still fills", 0, "合约代码", false, false, false, "cu0705", 0, "",
         false},
        {"pick by double click: a click does nothing", 0, "卖价", true, true, false, "x", 0, "1",
         false},
        {"pick by double click: the double click picks", 0, "买价", true, true, true, "cu0705", 1,
         "68490", true},
    };
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    MainQuoteIntake& quotes = *f.form->Quotes();
    TNewList& list = *quotes.list(QuotePage::Selected);
    quotes.SetQuoteRows(QuotePage::Selected, {G(kCuRow), G(kAlRow)});
    f.form->PageControlPrice->setCurrentWidget(f.form->TabSSelectedPrice);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(f.form->Options().set(&NormalOptions::CombinePrice, c.combinePrice));
        ASSERT_TRUE(
            f.form->Options().set(&NormalOptions::bcheckDoubleClickPickPrice, c.doubleClickPick));
        // Another page shows: the click turns to the order page's normal entry.
        f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsQueryEntrust);
        f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsEntrust);
        p.ComboBoxNormalEntrustCode->setEditText("x");
        p.ComboBoxNormalEntrustBs->setCurrentIndex(0);
        p.EdtNormalEntrustPrice->setText("1");
        p.EdtNormalEntrustAmount->setText("2");
        f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsQueryEntrust);
        const size_t checks = f.bodies("5200").size();

        ClickCell(list, c.row, ColumnOf(list, c.column), c.twice);

        // A click that picks nothing under "双击拾取价格" leaves the page as it was.
        const bool ignored = c.doubleClickPick && !c.twice;
        EXPECT_EQ(f.form->PageControlLumbrook->currentWidget(),
                  ignored ? f.form->TabsQueryEntrust : f.form->TabsEntrust);
        EXPECT_EQ(p.ComboBoxNormalEntrustCode->currentText(), QString::fromLatin1(c.code));
        EXPECT_EQ(p.ComboBoxNormalEntrustBs->currentIndex(), c.bs);
        if (c.contractCheck) {
            // Without default amounts the focus goes to the amount when it comes first,
            // else to the price, selected (the quotes may follow it).
            if (p.TabOrderOf(p.EdtNormalEntrustAmount) < p.TabOrderOf(p.EdtNormalEntrustPrice))
                EXPECT_TRUE(p.EdtNormalEntrustAmount->hasFocus());
            else
                EXPECT_TRUE(p.EdtNormalEntrustPrice->hasFocus() && p.PriceWholeSelected());
            EXPECT_EQ(p.ComboBoxNormalEntrustHd->currentIndex(), 0);  // 1 开仓
            ASSERT_TRUE(f.waitFor("5200", checks + 1));
            EXPECT_NE(f.bodies("5200").back().find(std::string(c.code) + "|"), std::string::npos);
            ASSERT_TRUE(PumpUntil([&] { return f.h.base.ctx.Operator.MaySend; }));
        } else {
            QApplication::processEvents();
            EXPECT_EQ(f.bodies("5200").size(), checks);
        }
        // The answer of the check leaves the picked price.
        EXPECT_EQ(p.EdtNormalEntrustPrice->text(), QString::fromLatin1(c.price));
        const bool code = std::string(c.column) == "合约代码";
        EXPECT_EQ(p.EdtNormalEntrustAmount->text(), code ? QString() : QString("2"));
    }
}

// On the batch order page a click fills the batch entry: the code column the code alone, the
// amount next; a bid an opening sell and an ask an opening buy at that price, the code next.
TEST(QuotePickE2e, ClickedCellFillsTheBatchEntry) {
    struct Case {
        const char* column;
        const char* code;  // the batch entry's afterwards
        int bs;
        int hd;
        const char* price;
        bool codeFocused;  // else the amount
    };
    // The entry starts as code "x", buy, close (2 平仓), price "1".
    const Case cases[] = {
        {"买价", "cu0705", 1, 0, "68490", true},
        {"卖量", "cu0705", 0, 0, "68510", true},
        {"合约代码", "cu0705", 0, 1, "1", false},
        {"最新价", "x", 0, 1, "1", false},
    };
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    BatchEntrustPage& b = *f.form->findChild<BatchEntrustPage*>();
    MainQuoteIntake& quotes = *f.form->Quotes();
    TNewList& list = *quotes.list(QuotePage::Selected);
    quotes.SetQuoteRows(QuotePage::Selected, {G(kCuRow)});
    f.form->PageControlPrice->setCurrentWidget(f.form->TabSSelectedPrice);
    QApplication::setActiveWindow(f.form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        f.form->Pages().show(PageId::BatchEntry);
        ASSERT_TRUE(f.form->Pages().isShowing(PageId::BatchEntry));
        b.EdtBatchEntrustCode->setText("x");
        b.ComboBoxBatchEntrustBs->setCurrentIndex(0);
        b.ComboBoxBatchEntrustHd->setCurrentIndex(1);
        b.EdtBatchEntrustPrice->setText("1");
        b.EdtBatchEntrustPrice->setFocus();

        ClickCell(list, 0, ColumnOf(list, c.column));

        EXPECT_TRUE(f.form->Pages().isShowing(PageId::BatchEntry));
        EXPECT_EQ(b.EdtBatchEntrustCode->text(), QString::fromLatin1(c.code));
        EXPECT_EQ(b.ComboBoxBatchEntrustBs->currentIndex(), c.bs);
        EXPECT_EQ(b.ComboBoxBatchEntrustHd->currentIndex(), c.hd);
        EXPECT_EQ(b.EdtBatchEntrustPrice->text(), QString::fromLatin1(c.price));
        if (std::string(c.code) == "x") continue;
        QWidget* focused = c.codeFocused ? static_cast<QWidget*>(b.EdtBatchEntrustCode)
                                         : b.EdtBatchEntrustAmount;
        EXPECT_TRUE(PumpUntil([&] { return focused->hasFocus(); }));
    }
    // A double click on a cell that fills nothing moves the focus: to the code while it is
    // empty, else to the amount.
    for (const char* code : {"cu0705", ""}) {
        SCOPED_TRACE(code);
        b.EdtBatchEntrustCode->setText(code);
        ClickCell(list, 0, ColumnOf(list, "最新价"), true);
        QWidget* focused = *code ? static_cast<QWidget*>(b.EdtBatchEntrustAmount)
                                 : b.EdtBatchEntrustCode;
        EXPECT_TRUE(PumpUntil([&] { return focused->hasFocus(); }));
    }
}

// The quote linkage box on 委托设置 acts at the click: the next bid click fills nothing and the
// default amounts are disabled; ticked again, the bid carries its price. The close writes it.
TEST(QuotePickE2e, QuoteLinkageBoxActsOnTheNextClick) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    NormalConfigPage& config = *f.form->findChild<NormalConfigPage*>("NormalConfigPage");
    QGroupBox& amounts =
        *f.form->findChild<DefaultAmountPage*>("DefaultAmountPage")->GroupBoxEntrustAmountLimited;
    MainQuoteIntake& quotes = *f.form->Quotes();
    TNewList& list = *quotes.list(QuotePage::Selected);
    quotes.SetQuoteRows(QuotePage::Selected, {G(kCuRow)});
    f.form->PageControlPrice->setCurrentWidget(f.form->TabSSelectedPrice);
    ASSERT_TRUE(config.CheckBoxCombinePrice->isChecked());
    ASSERT_TRUE(amounts.isEnabled());

    struct Step {
        const char* name;
        const char* price;  // the entry's price after the bid click
    };
    for (const Step& step : {Step{"unticked: nothing", "1"}, Step{"ticked again: the bid", "68490"}}) {
        SCOPED_TRACE(step.name);
        config.CheckBoxCombinePrice->click();
        const bool on = config.CheckBoxCombinePrice->isChecked();
        EXPECT_EQ(amounts.isEnabled(), on);
        f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsEntrust);
        p.ComboBoxNormalEntrustCode->setEditText("x");
        p.EdtNormalEntrustPrice->setText("1");
        ClickCell(list, 0, ColumnOf(list, "买价"));
        EXPECT_EQ(p.EdtNormalEntrustPrice->text(), QString::fromLatin1(step.price));
    }

    config.CheckBoxCombinePrice->click();  // off for the close
    f.form->close();
    ClientOptions stored;
    stored.load(f.h.clientFile("LumbrookNormal.ini"));
    EXPECT_FALSE(stored.values().CombinePrice);
}

TEST(QuotePickE2e, PriceWindowFollowsTheEntryAndItsQuotes) {
    OrderPageFixture f("80001", "111111", [](MainHarness& h) {
        h.base.sim.office().setClock([] { return TenOClock(); });
        h.base.folder.setIniValue("Kestrion.ini", "PriceAddress", "ServerPort1",
                                  std::to_string(h.base.sim.quotePort()));
    });
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    RunningSim& sim = f.h.base.sim;
    NormalEntrustPage& p = *f.page;
    MainQuoteIntake& quotes = *f.form->Quotes();
    PriceListPage& owner = *f.form->findChild<PriceListPage*>();
    // cu0705 has no row: its quotes alone fill the window.
    quotes.SetQuoteRows(QuotePage::Selected, {G(kAlRow)});

    owner.mnuPriceList->trigger();
    ASSERT_NE(owner.window(), nullptr);
    TfrmPriceList& w = *owner.window();
    EXPECT_FALSE(w.hasContract());
    // The trader goes back to the main window.
    f.form->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return f.form->isActiveWindow(); }));

    // The entry's contract: the window takes it and the quote server is told.
    ASSERT_TRUE(f.enterCode("cu0705"));
    ASSERT_TRUE(PumpUntil([&] { return w.code() == "cu0705"; }));
    // With its row in a quote list the title carries the contract's name too.
    EXPECT_TRUE(w.lblCode->text().startsWith("cu0705")) << w.lblCode->text().toStdString();
    // Another page shows: only the window still watches cu0705.
    f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsQueryEntrust);
    f.form->Timer().state().QuoteSubscribeDirty = true;
    ASSERT_TRUE(PumpUntil([&] { return Watches(sim.sim().quote(), 80001, "CU0705"); }))
        << f.form->Timer().state().WatchedCodes;
    EXPECT_NE(f.form->Timer().state().WatchedCodes.find("cu0705,"), std::string::npos);

    // A price move: the five levels, last price, change, volume and the average price.
    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68520 * kPriceUnit));
    const std::string record = QuoteRecord(*sim.office().contract("cu0705"));
    auto r = [&](int n) { return Q(GetField(record, n, ',')); };
    ASSERT_TRUE(PumpUntil([&] { return w.LastPrice->text() == r(3); }));
    EXPECT_EQ(w.SellPrice[0]->text(), r(7));
    EXPECT_EQ(w.SellAmount[0]->text(), r(8));
    EXPECT_EQ(w.BuyPrice[0]->text(), r(4));
    EXPECT_EQ(w.BuyAmount[0]->text(), r(5));
    for (int level = 2; level <= 5; ++level) {
        SCOPED_TRACE(level);
        const int bid = 30 + 2 * (level - 2);
        const int ask = 38 + 2 * (level - 2);
        EXPECT_EQ(w.BuyPrice[level - 1]->text(), r(bid));
        EXPECT_EQ(w.BuyAmount[level - 1]->text(), r(bid + 1));
        EXPECT_EQ(w.SellPrice[level - 1]->text(), r(ask));
        EXPECT_EQ(w.SellAmount[level - 1]->text(), r(ask + 1));
    }
    EXPECT_EQ(w.UpDown->text(), r(13));
    EXPECT_EQ(w.BusinAmount->text(), r(14));

    // The caption follows the record's exchange: the financial exchange shows the previous
    // settlement.
    struct Exchange {
        const char* f19;
        const char* caption;
        int square;
    };
    for (const Exchange& e : {Exchange{"3", "均价", 12}, Exchange{"4", "前结算", 1},
                              Exchange{"1", "均价", 12}}) {
        SCOPED_TRACE(e.f19);
        std::vector<std::string> fields;
        for (int n = 0; n < 47; ++n) fields.push_back(GetField(record, n, ','));
        fields[1] = "68000";
        fields[12] = "68100";
        fields[19] = e.f19;
        std::string changed;
        for (const std::string& field : fields) changed += field + ",";
        quotes.ApplyQuote(changed);
        EXPECT_EQ(w.Label13->text(), U(e.caption));
        EXPECT_EQ(w.Square->text(), Q(fields[e.square]));
    }

    // Back on the entry, another contract with a row: the window is filled from the row.
    f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsEntrust);
    p.ComboBoxNormalEntrustCode->setEditText("al0705");
    ASSERT_TRUE(PumpUntil([&] { return w.code() == "al0705"; }));
    EXPECT_EQ(w.lblCode->text(), U("al0705(铝0705)"));
    EXPECT_EQ(w.LastPrice->text(), "19000");
    EXPECT_EQ(w.BuyPrice[0]->text(), "-");
    EXPECT_EQ(w.SellPrice[0]->text(), "19010");
    EXPECT_EQ(w.SellAmount[0]->text(), "2");

    // F2 in the window closes it; the subscription is due again (the timer held still to see
    // it).
    f.form->TmrSystem->stop();
    f.form->Timer().state().QuoteSubscribeDirty = false;
    QTest::keyClick(&w, Qt::Key_F2);
    ASSERT_TRUE(PumpUntil([&] { return owner.window() == nullptr; }));
    EXPECT_TRUE(f.form->Timer().state().QuoteSubscribeDirty);
}
