// The main window as the trader meets it, logged in against brokerage-sim: every tab and every
// control of the settings pages shows at the window's smallest size, every input and button has
// a Chinese name, an option whose file cannot be written still acts as its box shows, the price
// label of the entry and its double click, the quote area's height limit, and the two settings
// of Kestrion.ini that the close keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/ui/qt_gbk.h"
#include "mainform/client_options.h"
#include "support/qt_app.h"
#include "trading/normal_config_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_page_fixture.h"
#include "trading/program_ini_options.h"

namespace {

// Client 80001 with its option file (GBK) and Kestrion.ini's [Param] lines written first.
struct Window {
    explicit Window(const std::string& options = {}, const std::string& param = {})
        : f("80001", "111111", [&](MainHarness& h) {
              QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
              if (!options.empty()) h.base.folder.write("80001/LumbrookNormal.ini", options);
              if (!param.empty()) {
                  IniFile ini(h.base.ctx.ExeDir + "Kestrion.ini");
                  for (const auto& [key, value] : ParamLines(param))
                      ini.SetString("Param", key, value);
                  ini.save();
              }
          }) {
        if (f.ok) config = f.form->findChild<NormalConfigPage*>("NormalConfigPage");
    }
    static std::vector<std::pair<std::string, std::string>> ParamLines(const std::string& text) {
        std::vector<std::pair<std::string, std::string>> lines;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            const size_t eq = line.find('=');
            if (eq != std::string::npos) lines.push_back({line.substr(0, eq), line.substr(eq + 1)});
            at = end + 1;
        }
        return lines;
    }
    bool ok() const { return f.ok && config; }
    IniFile programIni() const { return IniFile(f.h.base.ctx.ExeDir + "Kestrion.ini"); }
    IniFile normal() const { return IniFile(f.h.clientFile("LumbrookNormal.ini")); }
    // The window at the smallest size it lets itself be made.
    void smallest() {
        f.form->resize(f.form->minimumSize().expandedTo(f.form->minimumSizeHint()));
        QApplication::processEvents();
    }
    void show(QTabWidget* control, QWidget* page) {
        control->setCurrentWidget(page);
        QApplication::processEvents();
    }

    OrderPageFixture f;
    NormalConfigPage* config = nullptr;
};

// The part of `w` that can be seen: its rectangle cut by every parent's, in window coordinates.
QRect SeenPart(const QWidget* w) {
    QRect seen(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        seen &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return seen;
}

bool IsControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w);
}

// The controls of `page` that are meant to show with it but are cut off.
std::vector<std::string> CutOff(QWidget* page) {
    std::vector<std::string> cut;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // A list's header is checked with its list.
        if (!IsControl(w) || !w->isVisibleTo(page) || qobject_cast<QTabBar*>(w->parentWidget()) ||
            qobject_cast<QHeaderView*>(w))
            continue;
        // Cut by a parent, or squeezed lower than it can be drawn.
        const int least =
            w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
        if (SeenPart(w).size() != w->size() || w->height() < least)
            cut.push_back(w->objectName().toStdString() + " " + w->accessibleName().toStdString());
    }
    return cut;
}

TEST(OptionsWindowE2e, EveryTabAndEverySettingsControlShowsAtTheSmallestSize) {
    Window w;
    ASSERT_TRUE(w.ok()) << w.f.h.shownTexts();
    TfrmMain& form = *w.f.form;
    w.smallest();
    // A row's tabs lie within the part of the row that shows.
    const auto rowShowsAll = [](QTabWidget* control) {
        QTabBar* bar = control->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i))
                EXPECT_TRUE(QRect(QPoint(), SeenPart(bar).size()).contains(bar->tabRect(i)))
                    << control->objectName().toStdString() << ": " << bar->tabText(i).toStdString();
    };
    rowShowsAll(form.PageControlLumbrook);
    rowShowsAll(form.PageControlEntrust);
    w.show(form.PageControlLumbrook, form.TabSConfig);
    rowShowsAll(form.PageControlConfig);
    for (int i = 0; i < form.PageControlConfig->count(); ++i) {
        if (!form.PageControlConfig->isTabVisible(i)) continue;
        QWidget* page = form.PageControlConfig->widget(i);
        w.show(form.PageControlConfig, page);
        if (page == form.TabSNormalConfig) {
            rowShowsAll(form.PageControlNormalConfig);
            for (int t = 0; t < form.PageControlNormalConfig->count(); ++t) {
                QWidget* tab = form.PageControlNormalConfig->widget(t);
                w.show(form.PageControlNormalConfig, tab);
                EXPECT_EQ(CutOff(tab), std::vector<std::string>{})
                    << form.PageControlNormalConfig->tabText(t).toStdString();
            }
            continue;
        }
        EXPECT_EQ(CutOff(page), std::vector<std::string>{})
            << form.PageControlConfig->tabText(i).toStdString();
    }
}

bool HasChinese(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

// What a screen reader says for a control: its accessible name, else a button's own text.
QString SpokenName(const QWidget* w) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    return {};
}

TEST(OptionsWindowE2e, EveryInputAndButtonHasAChineseName) {
    Window w;
    ASSERT_TRUE(w.ok()) << w.f.h.shownTexts();
    std::vector<std::string> unnamed;
    for (QWidget* c : w.f.form->findChildren<QWidget*>()) {
        // A spin box's own edit and a list's header are read as part of their control.
        if (!IsControl(c) || c->window() != w.f.form || c->isHidden() ||
            qobject_cast<QHeaderView*>(c) || qobject_cast<QAbstractSpinBox*>(c->parentWidget()))
            continue;
        if (!HasChinese(SpokenName(c)))
            unnamed.push_back(c->objectName().toStdString() + " (" + c->metaObject()->className() +
                              ") " + SpokenName(c).toStdString());
    }
    EXPECT_EQ(unnamed, std::vector<std::string>{});
}

}  // namespace

namespace {

// The client folder cannot be written: a folder stands where the option file's new copy goes
// (which stops even a privileged user), and the folder is read-only.
struct Unwritable {
    explicit Unwritable(const std::string& folder) : folder_(folder) {
        QDir().mkpath(QString::fromStdString(folder + "LumbrookNormal.ini.tmp"));
        chmod(folder.c_str(), 0555);
    }
    ~Unwritable() { release(); }
    void release() {
        chmod(folder_.c_str(), 0755);
        QDir(QString::fromStdString(folder_ + "LumbrookNormal.ini.tmp")).removeRecursively();
    }
    std::string folder_;
};

// A box whose key cannot be written still acts as it shows: the entry asks its second question,
// the trader is told in Chinese that the setting was not stored, and the close stores it once
// the folder can be written again.
TEST(OptionsWindowE2e, AnOptionThatCannotBeWrittenStillActsAsItsBoxShows) {
    Window w;
    ASSERT_TRUE(w.ok()) << w.f.h.shownTexts();
    NormalEntrustPage& entry = *w.f.page;
    ASSERT_FALSE(entry.bEntrustHint);
    Unwritable locked(w.f.h.clientFile(""));
    w.f.h.base.messages.clear();

    w.config->chkEntrustHint->click();
    EXPECT_TRUE(w.config->chkEntrustHint->isChecked());
    EXPECT_TRUE(w.f.form->Options().values().bEntrustHint);
    EXPECT_TRUE(entry.bEntrustHint) << "the order would leave without the second question";
    ASSERT_EQ(w.f.h.base.messages.shown.size(), 1u);
    const QString said = w.f.h.base.messages.shown.front().text;
    EXPECT_TRUE(said.startsWith(U("设置未能保存"))) << said.toStdString();
    EXPECT_FALSE(w.normal().ValueExists("Configs", "bEntrustHint"));

    locked.release();
    w.f.form->close();
    EXPECT_EQ(w.normal().ReadString("Configs", "bEntrustHint"), "1");
}

// The price label beside the entry's price says whether the price follows the quotes; the
// option's box and a double click on the label switch it, each writing the key; turned to
// following with a contract in the entry, the price edit takes the focus with its text selected.
TEST(OptionsWindowE2e, PriceLabelFollowsTheOptionAndSwitchesOnDoubleClick) {
    Window w;
    ASSERT_TRUE(w.ok()) << w.f.h.shownTexts();
    NormalEntrustPage& entry = *w.f.page;
    QLabel* label = entry.StaticTextPrice;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), U("固定价"));
    const auto stored = [&] {
        return w.normal().ReadString("EntrustFlag", "EntrustPriceChangFlag");
    };

    w.config->chkEntrustPriceChange->click();
    EXPECT_EQ(label->text(), U("跟随价"));
    EXPECT_TRUE(entry.EntrustPriceChangFlag);

    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(label->text(), U("固定价"));
    EXPECT_FALSE(entry.EntrustPriceChangFlag);
    EXPECT_FALSE(w.config->chkEntrustPriceChange->isChecked());
    EXPECT_EQ(stored(), "0");

    ASSERT_TRUE(w.f.enterCode("SR705"));
    entry.EdtNormalEntrustPrice->setText("3700");
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(label->text(), U("跟随价"));
    EXPECT_TRUE(w.config->chkEntrustPriceChange->isChecked());
    EXPECT_EQ(stored(), "1");
    EXPECT_TRUE(entry.EdtNormalEntrustPrice->hasFocus());
    EXPECT_EQ(entry.EdtNormalEntrustPrice->selectedText(), "3700");
}

// "限制行情代码显示个数" holds the quote area to 270 high from the start; off, it is not held.
TEST(OptionsWindowE2e, QuoteAreaHeightLimitFollowsTheStoredOption) {
    const struct {
        const char* ini;
        int limit;
    } cases[] = {
        {"", 270},
        {"[Configs]\r\nShowPriceLimitFlag=1\r\n", 270},
        {"[Configs]\r\nShowPriceLimitFlag=0\r\n", QWIDGETSIZE_MAX},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ini);
        Window w(k.ini);
        ASSERT_TRUE(w.ok()) << w.f.h.shownTexts();
        EXPECT_EQ(w.f.form->pnlPriceList->maximumHeight(), k.limit);
        EXPECT_EQ(w.f.form->PageControlPrice->maximumHeight(), k.limit);
        if (k.limit == 270) {
            w.f.form->resize(w.f.form->width(), 760);
            QApplication::processEvents();
            EXPECT_LE(w.f.form->pnlPriceList->height(), 270);
        }
    }
}

// The box "登录使用确认按钮" shows the program's setting and the close writes it back; the
// reservation help text is written only while Kestrion.ini has none.
TEST(OptionsWindowE2e, TheCloseKeepsTheLoginButtonsBoxAndAMissingReservationText) {
    const std::string help = G("预约取款提示信息");
    const std::string buttons = G("登陆使用确认按钮");
    const struct {
        const char* name;
        std::string param;
        bool shown;
        std::string helpAfter;
    } cases[] = {
        {"buttons off, no help text", buttons + "=0", false, ""},
        {"buttons on, a help text", buttons + "=1\n" + help + "=" + G("请先预约"), true,
         G("请先预约")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Window w("", k.param);
        ASSERT_TRUE(w.ok()) << w.f.h.shownTexts();
        auto* options = w.f.form->findChild<ProgramIniOptions*>();
        ASSERT_NE(options, nullptr);
        QCheckBox* box = options->chkLoginButtons;
        EXPECT_EQ(box->isChecked(), k.shown);
        EXPECT_EQ(box->text(), U("登录使用确认按钮"));
        EXPECT_TRUE(w.f.form->TabSLogin->isAncestorOf(box));
        box->click();
        w.f.form->close();
        const IniFile ini = w.programIni();
        EXPECT_EQ(ini.ReadString("Param", buttons), k.shown ? "0" : "1");
        const std::string helpAfter = ini.ReadString("Param", help);
        if (k.helpAfter.empty()) {
            // The text the reservation page showed, its line breaks as "^".
            EXPECT_EQ(helpAfter.rfind(G("预约取款流程:^1、预约登记："), 0), 0u) << helpAfter;
            EXPECT_NE(helpAfter.find(G("^其它说明：^")), std::string::npos) << helpAfter;
            EXPECT_EQ(helpAfter.find_first_of("\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(helpAfter, k.helpAfter);
        }
        // The rest of the file is kept.
        EXPECT_TRUE(ini.SectionExists("Address"));
    }
}

}  // namespace
