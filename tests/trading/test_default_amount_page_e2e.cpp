// Default amounts in the real main window against brokerage-sim: rows added, changed and deleted
// through the dialog are in DefaultAmount.ini at once; the dialog checks the offset against the
// tick its contract check gave (a tick of 0 is unknown); a quote pick takes the contract's hands
// and offset into the normal entry (the parked entry the hands only), and the normal entry's
// following price keeps the offset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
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
#include "quote_server.h"
#include "sim_config.h"
#include "support/qt_app.h"
#include "trading/core/price_rules.h"
#include "trading/default_amount_dialog.h"
#include "trading/default_amount_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_page_fixture.h"
#include "trading/parked_page.h"

namespace {

namespace fs = std::filesystem;

// A quote row of SR705: bid 3818, ask 3820, limits (fields 31 and 32).
std::string SrRow(const char* upper = "3960", const char* lower = "3658") {
    std::vector<std::string> f(33, "-");
    f[0] = "SR705";
    f[1] = G("白糖705");
    f[2] = "3819";
    f[3] = "3818";
    f[4] = "5";
    f[5] = "3820";
    f[6] = "6";
    f[31] = upper;
    f[32] = lower;
    std::string line;
    for (const std::string& s : f) line += s + "|";
    return line;
}

// A contract check answer with the tick `tick`.
std::string ContractAnswer(const std::string& tick) {
    std::vector<std::string> f(27, "0");
    f[5] = tick;
    f[24] = "3960";
    f[25] = "3658";
    f[26] = "1";
    std::string line;
    for (const std::string& s : f) line += s + "|";
    return line + "\r\n";
}

class DefaultAmounts {
public:
    DefaultAmounts() {
        if (!f.ok) return;
        page = f.form->findChild<DefaultAmountPage*>();
    }

    void showSettings() {
        f.h.base.clock.advance(1000);
        f.form->Pages().show(PageId::EntryOrderSettings);
        QApplication::processEvents();
    }
    // Opens the dialog by `button`; types the code (when given), lets its contract check be
    // answered and moves on to the buy hands.
    TfrmDefaultAmount* open(QPushButton* button, const char* code) {
        button->click();
        TfrmDefaultAmount* d = page->frmDefaultAmount;
        if (!d || !code) return d;
        QApplication::setActiveWindow(d);
        const size_t checks = f.bodies("5200").size();
        f.focus(d->edtCode);
        f.type(d->edtCode, QString::fromUtf8(code));
        f.focus(d->edtAmountBuy);
        if (!f.waitFor("5200", checks + 1)) return nullptr;
        QApplication::processEvents();
        return d;
    }
    bool closed() {
        return PumpUntil([&] { return !page->frmDefaultAmount; });
    }
    std::string file() const {
        std::string content;
        ReadStoredFile(f.h.clientFile("DefaultAmount.ini"), content);
        return content;
    }
    void clickQuote(TNewList& list, const char* caption) {
        const QRect rect =
            list.visualRect(list.model()->index(0, FindColumnByCaption(list, U(caption))));
        list.SelectRow(0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }

    OrderPageFixture f;
    DefaultAmountPage* page = nullptr;
};

TEST(DefaultAmountPageE2e, RowsOfTheDialogAreKeptAndPrefillTheEntries) {
    DefaultAmounts t;
    ASSERT_TRUE(t.f.ok && t.page) << t.f.h.shownTexts();
    t.showSettings();
    EXPECT_TRUE(t.page->GroupBoxEntrustAmountLimited->isEnabled());

    TfrmDefaultAmount* d = t.open(t.page->btnDefaultAmountAdd, "SR705");
    ASSERT_NE(d, nullptr) << t.f.h.shownTexts();
    EXPECT_EQ(t.f.bodies("5200").back(), "0||80001|111111|SR705|");
    ASSERT_TRUE(PumpUntil([&] { return d->PriceTickText->text() == "1"; }));
    t.f.type(d->edtAmountBuy, "3x");  // digits only
    d->edtAmountSell->setText("4");
    d->edtBSPrice->setText("0.5");
    t.f.h.base.messages.clear();
    d->BtnOkClick();
    EXPECT_EQ(t.f.h.shownTexts(), "超买超卖价小于该合约最小价差！\r\n合约SR705最小价差：1");
    d->edtBSPrice->setText("2");
    d->BtnOkClick();
    ASSERT_TRUE(t.closed());
    EXPECT_EQ(t.file(), "SR705|3|4|2|1|\r\n");
    EXPECT_EQ(t.page->NewListDefaultAmount->RowCount(), 1);

    // The same code in other letters is there already.
    d = t.open(t.page->btnDefaultAmountAdd, "sr705");
    ASSERT_NE(d, nullptr);
    t.f.h.base.messages.clear();
    d->BtnOkClick();
    ASSERT_TRUE(t.closed());
    EXPECT_EQ(t.f.h.shownTexts(), "该代码配置已经存在！");
    EXPECT_EQ(t.file(), "SR705|3|4|2|1|\r\n");

    // Changed: the code stays, the tick is the row's.
    t.page->NewListDefaultAmount->SelectRow(0);
    d = t.open(t.page->btnDefaultAmountModi, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->edtCode->isEnabled());
    EXPECT_EQ(d->PriceTickText->text(), "1");
    d->edtAmountBuy->setText("5");
    d->BtnOkClick();
    ASSERT_TRUE(t.closed());
    EXPECT_EQ(t.file(), "SR705|5|4|2|1|\r\n");

    // A pick at the ask buys the default hands at the ask plus the offset, one at the bid sells
    // at the bid less the offset.
    MainQuoteIntake& quotes = *t.f.form->Quotes();
    TNewList& list = *quotes.list(QuotePage::Selected);
    quotes.SetQuoteRows(QuotePage::Selected, {SrRow()});
    t.f.form->PageControlPrice->setCurrentWidget(t.f.form->TabSSelectedPrice);
    NormalEntrustPage& entry = *t.f.page;
    t.f.h.base.clock.advance(1000);
    t.f.form->Pages().show(PageId::NormalEntry);
    t.clickQuote(list, "卖价");
    EXPECT_EQ(entry.EdtNormalEntrustAmount->text(), "5");
    EXPECT_EQ(entry.EdtNormalEntrustPrice->text(), "3822");
    t.clickQuote(list, "买价");
    EXPECT_EQ(entry.EdtNormalEntrustAmount->text(), "4");
    EXPECT_EQ(entry.EdtNormalEntrustPrice->text(), "3816");
    // An offset past the limit leaves the price as picked.
    quotes.SetQuoteRows(QuotePage::Selected, {SrRow("3821", "3817")});
    t.clickQuote(list, "卖价");
    EXPECT_EQ(entry.EdtNormalEntrustPrice->text(), "3820");
    t.clickQuote(list, "买价");
    EXPECT_EQ(entry.EdtNormalEntrustPrice->text(), "3818");
    quotes.SetQuoteRows(QuotePage::Selected, {SrRow()});

    // The parked entry takes the hands, not the offset.
    t.f.h.base.clock.advance(1000);
    t.f.form->Pages().show(PageId::Parked);
    ParkedPage& parked = *t.f.form->findChild<ParkedPage*>();
    t.clickQuote(list, "卖价");
    EXPECT_EQ(parked.EdtPreEntrustCode->text(), "SR705");
    EXPECT_EQ(parked.EdtPreEntrustAmount->text(), "5");
    EXPECT_EQ(parked.EdtPreEntrustPrice->text(), "3820");

    // The following price of a buy keeps the offset above the ask.
    t.f.h.base.clock.advance(1000);
    t.f.form->Pages().show(PageId::NormalEntry);
    ASSERT_TRUE(t.f.form->Options().set(&NormalOptions::EntrustPriceChangFlag, true));
    entry.ComboBoxNormalEntrustBs->setCurrentIndex(0);
    entry.EdtNormalEntrustPrice->clear();
    SimContract& sr = *t.f.h.base.sim.office().contract("SR705");
    quotes.ApplyQuote(QuoteRecord(sr));
    // Prices of brokerage-sim are in ten-thousandths; the offset is 2.
    EXPECT_EQ(QStringToGbk(entry.EdtNormalEntrustPrice->text()),
              FormatPrice(static_cast<double>(sr.ask(1) + 2 * 10000) / 10000))
        << PriceText(sr.ask(1));

    // A file that cannot be written keeps its rows; deleting after a Yes empties it.
    t.showSettings();
    fs::create_directory(t.f.h.clientFile("DefaultAmount.ini.tmp"));
    t.page->NewListDefaultAmount->SelectRow(0);
    t.f.h.base.messages.clear();
    t.page->btnDefaultAmountDelClick();
    EXPECT_NE(t.f.h.shownTexts().find("保存默认手数失败"), std::string::npos);
    EXPECT_EQ(t.page->NewListDefaultAmount->RowCount(), 1);
    EXPECT_EQ(t.file(), "SR705|5|4|2|1|\r\n");
    fs::remove(t.f.h.clientFile("DefaultAmount.ini.tmp"));
    t.f.h.base.messages.answers.push_back(MessageButton::Yes);
    t.page->btnDefaultAmountDelClick();
    EXPECT_EQ(t.file(), "");
    EXPECT_EQ(t.page->NewListDefaultAmount->RowCount(), 0);
}

TEST(DefaultAmountPageE2e, OffsetIsAWholeNumberOfTheContractsTick) {
    struct Case {
        const char* tick;  // as the contract check answers; nullptr: no answer yet
        const char* offset;
        const char* refusal;  // nullptr: taken
    };
    const Case cases[] = {
        {"0.2", "0.5", "超买超卖价应为为该合约最小价差的整倍数！"},
        {"0.2", "0.4", nullptr},
        {"1", "0.5", "超买超卖价小于该合约最小价差！\r\n合约SR705最小价差：1"},
        {"0", "2", "价格输入非法！"},  // a tick of 0 is unknown, never a division
        {nullptr, "2", "价格输入非法！"},
        {"1", "0", nullptr},  // no offset
    };
    DefaultAmounts t;
    ASSERT_TRUE(t.f.ok && t.page) << t.f.h.shownTexts();
    t.showSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tick ? c.tick : "none") + " " + c.offset);
        if (c.tick) t.f.canned["5200"].push_back(ContractAnswer(c.tick));
        TfrmDefaultAmount* d = t.open(t.page->btnDefaultAmountAdd, c.tick ? "SR705" : nullptr);
        ASSERT_NE(d, nullptr);
        if (c.tick) {
            ASSERT_TRUE(PumpUntil([&] { return d->PriceTickText->text() == c.tick; }));
        } else {
            d->edtCode->setText("SR705");
        }
        d->edtBSPrice->setText(c.offset);
        t.f.h.base.messages.clear();
        d->BtnOkClick();
        if (c.refusal) {
            EXPECT_EQ(t.f.h.shownTexts(), c.refusal);
            d->reject();
        } else {
            EXPECT_TRUE(t.f.h.base.messages.shown.empty()) << t.f.h.shownTexts();
        }
        ASSERT_TRUE(t.closed());
        // Taken rows are kept; the next case adds the code again after removing it.
        if (!c.refusal) {
            EXPECT_EQ(t.file(), std::string("SR705|||") + c.offset + "|" + c.tick + "|\r\n");
            t.page->NewListDefaultAmount->SelectRow(0);
            t.f.h.base.messages.answers.push_back(MessageButton::Yes);
            t.page->btnDefaultAmountDelClick();
        }
        EXPECT_EQ(t.file(), "");
    }
}

}  // namespace
