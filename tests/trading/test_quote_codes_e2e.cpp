// Contract codes, own quotes and quick codes in the real window against brokerage-sim: the 5308
// answer fills the exchange quote lists and the selectable codes, quotes arrive for a list's rows
// once it shows; codes chosen on 自选行情 are saved to SelectPriceCode.ini, subscribed at the
// quote server and read again by the next window; a digit in the entry's code expands to its
// quick contract or quick variety.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"
#include "mainform/system_timer.h"
#include "quote_server.h"
#include "sim_config.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_page_fixture.h"
#include "trading/query_busin_page.h"
#include "trading/query_entrust_page.h"
#include "trading/quick_code_page.h"
#include "trading/select_price_code_page.h"

namespace {

// Field 0 of every row.
std::vector<std::string> Codes(const TNewList& list) {
    std::vector<std::string> codes;
    for (const std::string& line : list.DataLines()) codes.push_back(GetField(line, 0));
    return codes;
}

bool Holds(const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

int RowOf(const TNewList& list, const std::string& code) {
    const std::vector<std::string> codes = Codes(list);
    const auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
}

void SelectCodes(TNewList& list, const std::vector<std::string>& codes) {
    list.selectionModel()->clearSelection();
    for (const std::string& code : codes)
        list.selectionModel()->select(list.model()->index(RowOf(list, code), 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::string ReadFileText(const std::string& path) {
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

bool Watches(const QuoteServer& server, int client, const std::string& code) {
    for (const QuoteServer::Subscriber& s : server.subscribers())
        if (s.clientNo == client && Holds(s.codes, UpperCaseAscii(code))) return true;
    return false;
}

void PointQuotesAtSim(MainHarness& h) {
    h.base.sim.office().setClock([] { return TenOClock(); });
    h.base.folder.setIniValue("Kestrion.ini", "PriceAddress", "ServerPort1",
                              std::to_string(h.base.sim.quotePort()));
}

TEST(QuoteCodesE2e, ContractCodesFillTheListsAndQuotesArriveForTheShownTab) {
    OrderPageFixture f("80001", "111111", PointQuotesAtSim);
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    MainQuoteIntake& quotes = *f.form->Quotes();
    auto* page = f.form->findChild<SelectPriceCodePage*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return quotes.list(QuotePage::Zhengzhou)->RowCount() > 0; }));

    // May 2007: every contract of the sim is on its exchange's tab, with its name and month.
    struct Expected {
        QuotePage page;
        const char* code;
        const char* name;
    };
    const Expected expected[] = {
        {QuotePage::Zhengzhou, "SR705", "白糖05月"},  {QuotePage::Zhengzhou, "CF705", "棉花05月"},
        {QuotePage::Dalian, "a0705", "大豆05月"},     {QuotePage::Dalian, "m0705", "豆粕05月"},
        {QuotePage::Shanghai, "cu0705", "铜05月"},    {QuotePage::Shanghai, "al0705", "铝05月"},
        {QuotePage::Financial, "IF0705", "沪深05月"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.code);
        const TNewList& list = *quotes.list(e.page);
        const int row = RowOf(list, e.code);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.DataLines()[row],
                  std::string(e.code) + "|" + G(e.name) + "|-|-|-|-|-|-|-|-|-|-|-|-|");
        EXPECT_TRUE(Holds(Codes(*page->dxTreeListUnSelectPriceCode), e.code));
        // Every cell has its plain mark.
        ASSERT_NE(quotes.mark(e.page, row, MainQuoteIntake::kColumns - 1), nullptr);
    }
    EXPECT_EQ(quotes.list(QuotePage::Selected)->RowCount(), 0);  // no SelectPriceCode.ini

    // The Shanghai tab shows: its rows are subscribed and their quotes fill them.
    f.form->PageControlPrice->setCurrentWidget(f.form->TabSShPrice);
    const QuoteServer& server = f.h.base.sim.sim().quote();
    ASSERT_TRUE(PumpUntil([&] { return Watches(server, 80001, "cu0705"); }, 5000));
    const TNewList& sh = *quotes.list(QuotePage::Shanghai);
    ASSERT_TRUE(f.h.base.sim.office().setLastPrice("cu0705", 68520 * kPriceUnit));
    ASSERT_TRUE(
        PumpUntil([&] { return GetField(sh.DataLines()[RowOf(sh, "cu0705")], 2) != "-"; }, 8000));
}

TEST(QuoteCodesE2e, ChosenCodesAreSavedSubscribedAndReadByTheNextWindow) {
    OrderPageFixture f("80001", "111111", PointQuotesAtSim);
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    auto* page = f.form->findChild<SelectPriceCodePage*>();
    ASSERT_NE(page, nullptr);
    TNewList& selectable = *page->dxTreeListUnSelectPriceCode;
    TNewList& chosen = *page->dxTreeListSelectPriceCode;
    ASSERT_TRUE(PumpUntil([&] { return RowOf(selectable, "IF0705") >= 0; }));

    // Three rows move in their list order to the end; then the last one goes up once.
    SelectCodes(selectable, {"cu0705"});
    page->btnPriceRight->click();
    SelectCodes(selectable, {"IF0705", "SR705", "a0705"});
    page->btnPriceRight->click();
    EXPECT_EQ(Codes(chosen), (std::vector<std::string>{"cu0705", "SR705", "a0705", "IF0705"}));
    EXPECT_FALSE(Holds(Codes(selectable), "SR705"));
    SelectCodes(chosen, {"cu0705", "IF0705"});
    page->btnPriceUp->click();  // the first row stays where it is
    EXPECT_EQ(Codes(chosen), (std::vector<std::string>{"cu0705", "SR705", "IF0705", "a0705"}));
    ASSERT_TRUE(page->btnPriceSave->isEnabled());
    page->btnPriceSave->click();
    EXPECT_FALSE(page->btnPriceSave->isEnabled());

    const std::string path = f.h.clientFile(SelectPriceCodePage::kFileName);
    EXPECT_EQ(path, page->FilePath());
    EXPECT_EQ(ReadFileText(path), G("cu0705|铜05月\r\nSR705|白糖05月\r\n"
                                    "IF0705|沪深05月\r\na0705|大豆05月\r\n"));
    MainQuoteIntake& quotes = *f.form->Quotes();
    EXPECT_EQ(Codes(*quotes.list(QuotePage::Selected)),
              (std::vector<std::string>{"cu0705", "SR705", "IF0705", "a0705"}));

    // The own list shows: the quote server is told of its rows on screen, the saved codes from
    // the top.
    f.form->PageControlPrice->setCurrentWidget(f.form->TabSSelectedPrice);
    const QuoteServer& server = f.h.base.sim.sim().quote();
    const std::string shown = quotes.VisibleCodes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::string("cu0705,SR705,IF0705,a0705,").rfind(shown, 0), 0u) << shown;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (size_t start = 0, end; (end = shown.find(',', start)) != std::string::npos;
                 start = end + 1)
                if (!Watches(server, 80001, shown.substr(start, end - start))) return false;
            return true;
        },
        5000))
        << f.form->Timer().state().WatchedCodes;

    // A new window reads the file: the chosen list and the own quote list, and the 5308 answer
    // leaves the chosen codes out of the selectable list but on their exchange tabs.
    f.h.form.reset();
    TfrmMain* again = f.h.open();
    ASSERT_NE(again, nullptr);
    auto* next = again->findChild<SelectPriceCodePage*>();
    ASSERT_NE(next, nullptr);
    next->localTime = [&f] { return f.contractDate; };
    EXPECT_EQ(Codes(*next->dxTreeListSelectPriceCode),
              (std::vector<std::string>{"cu0705", "SR705", "IF0705", "a0705"}));
    EXPECT_EQ(Codes(*again->Quotes()->list(QuotePage::Selected)),
              (std::vector<std::string>{"cu0705", "SR705", "IF0705", "a0705"}));
    ASSERT_TRUE(f.h.showAndActivate());
    ASSERT_TRUE(PumpUntil([&] { return next->dxTreeListUnSelectPriceCode->RowCount() > 0; }));
    EXPECT_FALSE(Holds(Codes(*next->dxTreeListUnSelectPriceCode), "SR705"));
    EXPECT_TRUE(Holds(Codes(*next->dxTreeListUnSelectPriceCode), "CF705"));
    EXPECT_TRUE(Holds(Codes(*again->Quotes()->list(QuotePage::Zhengzhou)), "SR705"));
}

TEST(QuoteCodesE2e, QuickCodeDigitsExpandInTheEntryCode) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    auto* quick = f.form->findChild<QuickCodePage*>();
    ASSERT_NE(quick, nullptr);
    QComboBox* code = f.page->ComboBoxNormalEntrustCode;
    // The two tabs are on 一般设置.
    EXPECT_GE(f.form->PageControlNormalConfig->indexOf(quick->TabSQuickCode), 0);
    EXPECT_GE(f.form->PageControlNormalConfig->indexOf(quick->TabSQuickCodeType), 0);
    EXPECT_TRUE(quick->CheckBoxQiuckCode->isChecked());  // quick contracts by default

    quick->edtQuickCode[1]->setText("SR705");
    quick->edtQuickCode[8]->setText("cu0705");
    ASSERT_TRUE(quick->btnQucikCodeSave->isEnabled());
    quick->btnQucikCodeSave->click();
    EXPECT_FALSE(quick->btnQucikCodeSave->isEnabled());
    const IniFile ini(f.h.clientFile("LumbrookNormal.ini"));
    EXPECT_EQ(ini.ReadString("QuickCode", "1"), "SR705");
    EXPECT_EQ(ini.ReadString("QuickCode", "8"), "cu0705");
    ASSERT_EQ(code->count(), 2);
    EXPECT_EQ(code->itemText(0), "SR705");
    EXPECT_EQ(code->itemText(1), "cu0705");
    EXPECT_EQ(code->toolTip(), U("快捷合约：\r\nSR705 -> 1\r\ncu0705 -> 8\r\n"));

    auto typeCode = [&](const QString& text) {
        f.focus(code);
        code->lineEdit()->selectAll();
        f.type(code, text);
    };
    struct Case {
        const char* typed;
        const char* text;
        bool wholeSelected;
    };
    // Quick contracts: the contract, selected whole; two digits or an empty digit stay.
    for (const Case& c :
         {Case{"1", "SR705", true}, Case{"51", "51", false}, Case{"5", "5", false}}) {
        SCOPED_TRACE(c.typed);
        typeCode(c.typed);
        EXPECT_EQ(code->currentText(), c.text);
        EXPECT_EQ(code->lineEdit()->selectedText() == code->currentText(), c.wholeSelected);
    }
    // The expanded contract goes on to the contract check as typed codes do.
    ASSERT_TRUE(f.enterCode("8"));
    EXPECT_EQ(code->currentText(), "cu0705");
    EXPECT_EQ(GetField(f.bodies("5200").back(), 4), "cu0705");

    // Quick varieties (an unsaved edit expands too): the prefix with the caret at its end.
    quick->CheckBoxQiuckCodeType->click();
    EXPECT_FALSE(quick->CheckBoxQiuckCode->isChecked());
    EXPECT_FALSE(quick->mnuQuickCode->isChecked());
    EXPECT_TRUE(quick->mnuQuickCodeType->isChecked());
    EXPECT_EQ(code->count(), 0);  // nothing saved for the varieties
    quick->edtQuickCodeType[3]->setText("cu07");
    typeCode("3");
    EXPECT_EQ(code->currentText(), "cu07");
    EXPECT_FALSE(code->lineEdit()->hasSelectedText());
    EXPECT_EQ(code->lineEdit()->cursorPosition(), 4);
    f.type(code, "05");
    EXPECT_EQ(code->currentText(), "cu0705");
    typeCode("1");  // the contract of 1 is not in force now
    EXPECT_EQ(code->currentText(), "1");

    // The menu item switches back; the close keeps the mode in [Quick].
    quick->mnuQuickCode->trigger();
    EXPECT_TRUE(quick->CheckBoxQiuckCode->isChecked());
    EXPECT_EQ(code->count(), 2);
    quick->mnuQuickCodeType->trigger();
    f.h.form->close();
    const IniFile closed(f.h.clientFile("LumbrookNormal.ini"));
    EXPECT_FALSE(closed.ReadBool("Quick", "QuickCode", true));
    EXPECT_TRUE(closed.ReadBool("Quick", "QuickCodeType", false));
}

// The code filters of 查委托 and 查成交 expand a digit as the entry does, in the mode in force,
// and Enter queries with the expanded code.
TEST(QuoteCodesE2e, QuickCodeDigitsExpandInTheQueryFilters) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    auto* quick = f.form->findChild<QuickCodePage*>();
    ASSERT_NE(quick, nullptr);
    quick->edtQuickCode[1]->setText("SR705");
    quick->edtQuickCodeType[2]->setText("cu07");
    struct Filter {
        const char* name;
        QWidget* page;
        QLineEdit* edit;
        const char* function;
    };
    const Filter filters[] = {
        {"order query", f.form->TabsQueryEntrust,
         f.form->findChild<QueryEntrustPage*>()->EdtQueryEntrustCode, "5301"},
        {"fill query", f.form->TabsQueryReal,
         f.form->findChild<QueryBusinPage*>()->EdtQueryBusinCode, "5302"},
    };
    struct Case {
        bool varieties;
        const char* typed;
        const char* text;
        bool wholeSelected;
    };
    const Case cases[] = {
        {false, "1", "SR705", true},
        {false, "21", "21", false},
        {false, "2", "2", false},  // no quick contract for 2
        {true, "2", "cu07", false},
    };
    for (const Filter& filter : filters) {
        SCOPED_TRACE(filter.name);
        f.form->PageControlLumbrook->setCurrentWidget(filter.page);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            if (c.varieties == quick->ContractsInForce()) {
                (c.varieties ? quick->CheckBoxQiuckCodeType : quick->CheckBoxQiuckCode)->click();
            }
            f.focus(filter.edit);
            filter.edit->clear();
            f.type(filter.edit, c.typed);
            EXPECT_EQ(filter.edit->text(), c.text);
            EXPECT_EQ(filter.edit->selectedText() == filter.edit->text(), c.wholeSelected);
            if (c.varieties) {
                EXPECT_EQ(filter.edit->cursorPosition(), 4);
            }
        }
        quick->CheckBoxQiuckCode->click();
        f.focus(filter.edit);
        filter.edit->clear();
        f.type(filter.edit, "1");
        const size_t sent = f.bodies(filter.function).size();
        QTest::keyClick(filter.edit, Qt::Key_Return);
        ASSERT_TRUE(f.waitFor(filter.function, sent + 1));
        EXPECT_NE(f.bodies(filter.function).back().find("|sr705|"), std::string::npos)
            << f.bodies(filter.function).back();
    }
}

// Lines of SelectPriceCode.ini that are no contract's code row are left out of the chosen list
// and the own quote list, each said once in the returns list, and never told to the quote server.
TEST(QuoteCodesE2e, ChosenCodesFileLinesThatAreNoCodeRowsAreLeftOut) {
    const std::string file = G("SR705|白糖05月\r\n") + std::string("cu07\0" "05|x\r\n", 11) +
                             G("a0705|大豆05月|x\r\n") + G("IF07\x01" "05|沪深05月\r\n") +
                             "IF0705|" + std::string(200 * 1024, 'A') + "\r\n\r\n" +
                             G("cu0705|铜05月\r\n");
    OrderPageFixture f("80001", "111111", [&](MainHarness& h) {
        PointQuotesAtSim(h);
        QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
        h.base.folder.write(std::string("80001/") + SelectPriceCodePage::kFileName, file);
    });
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    auto* page = f.form->findChild<SelectPriceCodePage*>();
    ASSERT_NE(page, nullptr);
    const std::vector<std::string> kept = {"SR705", "cu0705"};
    EXPECT_EQ(Codes(*page->dxTreeListSelectPriceCode), kept);
    MainQuoteIntake& quotes = *f.form->Quotes();
    EXPECT_EQ(Codes(*quotes.list(QuotePage::Selected)), kept);

    std::vector<std::string> said;
    for (const std::string& row : f.form->Returns()->list()->DataLines())
        if (row.find(SelectPriceCodePage::kFileName) != std::string::npos)
            said.push_back(GbkToUtf8(row));
    ASSERT_EQ(said.size(), 4u) << ::testing::PrintToString(said);
    for (size_t i = 0; i < said.size(); ++i)
        EXPECT_NE(said[i].find(std::to_string(i + 2) + "行"), std::string::npos) << said[i];

    f.form->PageControlPrice->setCurrentWidget(f.form->TabSSelectedPrice);
    const QuoteServer& server = f.h.base.sim.sim().quote();
    ASSERT_TRUE(PumpUntil([&] {
        return Watches(server, 80001, "SR705") && Watches(server, 80001, "cu0705");
    }));
    EXPECT_EQ(f.form->Timer().state().WatchedCodes, "SR705,cu0705,");
}

}  // namespace
