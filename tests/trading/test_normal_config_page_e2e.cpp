// The option settings of the real window logged in against brokerage-sim: the option boxes and
// LumbrookNormal.ini, the fund-flow mode, the screen-lock controls, the entry's field order,
// restoring the defaults and the settings page change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/client_options.h"
#include "platform/look_store.h"
#include "platform/process_start.h"
#include "support/qt_app.h"
#include "trading/normal_config_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "support/fakes/recording_process_starter.h"
#include "trading/order_page_fixture.h"
#include "trading/query_current_page.h"

namespace {

using O = NormalOptions;

// The window of client 80001 with its option file written (GBK) before the login.
struct ConfigFixture {
    // Without options the file is not written, so the window starts on its defaults. setUp comes
    // after the file and still before the login, so it can replace sim handlers, change other ini
    // files or swap parts of the environment.
    explicit ConfigFixture(const std::string& options = {},
                           const std::function<void(MainHarness&)>& setUp = {})
        : f("80001", "111111", [&](MainHarness& h) {
              // The client's folder is made even when no options are given; the file alone is left
              // out then.
              QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
              if (!options.empty()) h.base.folder.write("80001/LumbrookNormal.ini", options);
              if (setUp) setUp(h);
          }) {
        // After a failed login page stays null, so a test has to assert ok() before it touches
        // page.
        if (f.ok) page = f.form->findChild<NormalConfigPage*>("NormalConfigPage");
    }
    bool ok() const { return f.ok && page; }
    std::string path() const { return f.h.clientFile("LumbrookNormal.ini"); }
    // The raw bytes, for checks that nothing at all was written: a rewrite with equal values but
    // another layout or key case would show here and not in stored().
    std::string file() const { return f.h.base.folder.read("80001/LumbrookNormal.ini"); }
    // Parses the file anew with a ClientOptions of its own, so the result is what reached the
    // disk, whatever the window holds in memory.
    NormalOptions stored() const {
        ClientOptions read;
        read.load(path());
        return read.values();
    }
    // Brings the settings page with `tab` of "一般设置" to the front.
    void showNormalTab(QWidget* tab) {
        // The three tab controls are nested. A widget on a tab that is not in front at each level
        // is not visible, and an invisible one can neither take the focus nor appear in a picture.
        f.form->PageControlLumbrook->setCurrentWidget(f.form->TabSConfig);
        f.form->PageControlConfig->setCurrentWidget(f.form->TabSNormalConfig);
        f.form->PageControlNormalConfig->setCurrentWidget(tab);
        QApplication::processEvents();
    }

    OrderPageFixture f;
    // A child found in the form's object tree; the form owns it and the fixture never deletes it.
    NormalConfigPage* page = nullptr;
};

// Every key of the options that differs between two readings.
std::vector<std::string> ChangedKeys(const NormalOptions& a, const NormalOptions& b) {
    // The members have different types, so Key::member is a variant of member pointers and the
    // visitor compares each pair in its own type. Names come back in the order of Keys(), which
    // lets a caller compare with a one-element vector: a second key changed by accident fails as
    // surely as none changed.
    std::vector<std::string> changed;
    for (const ClientOptions::Key& k : ClientOptions::Keys())
        std::visit(
            [&](auto m) {
                if (!(a.*m == b.*m)) changed.push_back(k.name);
            },
            k.member);
    return changed;
}

// Loads a file in odd letter case, clicks two boxes and reads the file back: the two values have
// to flip (bEntrustHint 1 to 0, FlashPriceFlag off to on) and the others have to survive the
// rewrite, the one under the GBK key included.
TEST(NormalConfigE2e, OptionsRoundTripThroughTheClientsFile) {
    // Sections and keys in other cases than start-up reads them, a GBK key among them.
    ConfigFixture c("[configs]\r\nbentrusthint=1\r\nSQUERYMODE=1\r\n[FORMSIZE]\r\n" +
                    G("普通委托部分显示") + "=1\r\nentruststyle=1\r\n[entrustflag]\r\n" +
                    "EntrustPriceChangFlag=1\r\n");
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    NormalConfigPage& p = *c.page;
    EXPECT_TRUE(p.chkEntrustHint->isChecked());
    EXPECT_TRUE(p.chkEntrustPriceChange->isChecked());
    EXPECT_TRUE(p.rbFundJour->isChecked());
    EXPECT_TRUE(p.EntrustStyleHorizontal());
    EXPECT_TRUE(c.f.form->Options().values().NormalListPartShown);

    p.chkEntrustHint->click();
    p.chkFlashPrice->click();
    const std::string text = c.file();
    // The writes went into the sections already there, not into new ones of another case.
    EXPECT_EQ(QString::fromStdString(text).count("[configs]", Qt::CaseInsensitive), 1) << text;
    // The file spells these [configs] and bentrusthint, so the lookup has to ignore case to find
    // the new 0.
    EXPECT_EQ(IniFile(c.path()).ReadString("Configs", "bEntrustHint"), "0");
    const NormalOptions again = c.stored();
    EXPECT_FALSE(again.bEntrustHint);
    EXPECT_TRUE(again.FlashPriceFlag);
    EXPECT_EQ(again.sQueryMode, "1");
    EXPECT_TRUE(again.NormalListPartShown);
    EXPECT_TRUE(again.EntrustStyle);
    EXPECT_TRUE(again.EntrustPriceChangFlag);

    // Pictures of the three pages for a look.
    for (QWidget* tab : {p.TabsCommonConfig, p.TabsExtraConfig}) {
        c.showNormalTab(tab);
        c.f.form->grab().save(QString::fromStdString(TestOutputFolder() + "config_" +
                                                     tab->objectName().toStdString() + ".png"));
    }
    // This tab belongs to the outer settings control and not to the one showNormalTab ends on, so
    // it is brought to the front directly; the main window's own tab is still the one set in the
    // loop.
    c.f.form->PageControlConfig->setCurrentWidget(c.f.form->TabsEntrustOrder);
    QApplication::processEvents();
    c.f.form->grab().save(
        QString::fromStdString(TestOutputFolder() + "config_TabsEntrustOrder.png"));
}

// One table drives all the boxes: a row ties a box to its caption, its place in the file and its
// NormalOptions member, so file, parsed options and live options are checked by the same loop. A
// new box needs a row here and a line in the stored text with the opposite of its default.
TEST(NormalConfigE2e, EachBoxWritesItsOneKeyWhenClickedAndNothingAtLoad) {
    // Every box stored against its default, so that loading has something to set.
    const std::string options =
        "[Configs]\r\nFlashPriceFlag=1\r\nShowPriceLimitFlag=0\r\nshowDefaultBS=0\r\n"
        "bShdlshijia=1\r\nbAutoOrderToHold=1\r\nbNotClearLastOrderData=1\r\n"
        "bCombineOrderNotClearLastOrderData=1\r\nbbatchOrderNotClearLastOrderData=1\r\n"
        "bcheckDoubleClickPickPrice=1\r\nbchkpnlHintexchange=1\r\nbOpenAutoFitDropParmeter=1\r\n"
        "bShowNewCombineBtn=1\r\nbshowTray=1\r\nbEntrustHint=1\r\n"
        "bPreEntrustPageTransEntrstPage=1\r\n[EntrustFlag]\r\nEntrustPriceChangFlag=1\r\n";
    ConfigFixture c(options);
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    // Setting the boxes from the file must not count as a click. A write during loading would
    // alter these bytes or their layout.
    EXPECT_EQ(c.file(), options);  // loading wrote nothing
    NormalConfigPage& p = *c.page;

    struct Case {
        QCheckBox* box;
        const char* caption;
        const char* section;
        const char* key;
        // Pointer to the bool in NormalOptions, applied below to the defaults, to the stored
        // values and to the live ones alike.
        bool O::*member;
    } cases[] = {
        {p.chkEntrustPriceChange, "委托下单时价格是否随行情变动", "EntrustFlag",
         "EntrustPriceChangFlag", &O::EntrustPriceChangFlag},
        {p.chkPriceListCount, "限制行情代码显示个数", "Configs", "ShowPriceLimitFlag",
         &O::ShowPriceLimitFlag},
        {p.chkFlashPrice, "行情闪动", "Configs", "FlashPriceFlag", &O::FlashPriceFlag},
        {p.chkShowDefauBuySal, "下单默认显示买卖方向", "configs", "showDefaultBS",
         &O::showDefaultBS},
        {p.chkShdlshijia, "上海大连输入0转换涨跌停价格", "configs", "bShdlshijia", &O::bShdlshijia},
        {p.chkAutoorderToHold, "下单时切换到持仓页面", "configs", "bAutoOrderToHold",
         &O::bAutoOrderToHold},
        {p.chkNotClearlastOrderData, "下单不清空上次委托数据", "configs", "bNotClearLastOrderData",
         &O::bNotClearLastOrderData},
        {p.chkCombainOrderNotClearLastData, "代理委托不清空上次委托数据", "configs",
         "bCombineOrderNotClearLastOrderData", &O::bCombineOrderNotClearLastOrderData},
        {p.chkbatchOrderNotClearLastData, "批量委托不清空上次委托数据", "configs",
         "bbatchOrderNotClearLastOrderData", &O::bbatchOrderNotClearLastOrderData},
        {p.CheckDouClickPickPrice, "双击拾取价格", "configs", "bcheckDoubleClickPickPrice",
         &O::bcheckDoubleClickPickPrice},
        {p.chkpnlHintexchange, "隐藏委托提示栏", "configs", "bchkpnlHintexchange",
         &O::bchkpnlHintexchange},
        {p.chkOpenAutoFitDropParmeter, "开仓成交后自动填平仓单", "configs",
         "bOpenAutoFitDropParmeter", &O::bOpenAutoFitDropParmeter},
        {p.chkshownewCombinBtn, "显示通用委托按钮", "configs", "bShowNewCombineBtn",
         &O::bShowNewCombineBtn},
        {p.chkTray, "最小化为托盘图标", "configs", "bshowTray", &O::bshowTray},
        {p.chkEntrustHint, "委托确认再次提示", "configs", "bEntrustHint", &O::bEntrustHint},
        {p.chkPreEntrstPageTransEntrustPage, "预埋单发送完不切换到委托界面", "configs",
         "bPreEntrustPageTransEntrstPage", &O::bPreEntrustPageTransEntrstPage},
    };
    int changes = 0;
    // Counts the signal through which the rest of the window hears of a change; the loop expects
    // one for a click, neither none nor two.
    QObject::connect(&c.f.form->Options(), &ClientOptions::changed, [&] { ++changes; });
    const NormalOptions defaults;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(k.box->text(), U8(k.caption));
        // Loaded from the file: the opposite of the default.
        EXPECT_EQ(k.box->isChecked(), !(defaults.*k.member));
        // Two clicks cover both directions and leave the file as it was for the next row.
        // showDefaultBS, for one, is stored as 0: the first click writes 1, the second 0 again.
        for (int click = 0; click < 2; ++click) {
            const NormalOptions before = c.stored();
            changes = 0;
            k.box->click();
            const NormalOptions after = c.stored();
            EXPECT_EQ(ChangedKeys(before, after), std::vector<std::string>{k.key});
            EXPECT_EQ(after.*k.member, k.box->isChecked());
            // The fallback passed to ReadBool is the opposite of the expected value, so a key that
            // is absent from the file fails here instead of passing through its default.
            EXPECT_EQ(IniFile(c.path()).ReadBool(k.section, k.key, !k.box->isChecked()),
                      k.box->isChecked());
            EXPECT_EQ(c.f.form->Options().values().*k.member, k.box->isChecked());
            EXPECT_EQ(changes, 1);
        }
    }
    // The entry follows what it reads of the options.
    p.chkEntrustHint->click();
    // The loop's two clicks left this box on as loaded, so the click above turned it off; the
    // entry has to hold the new value without a new login.
    EXPECT_EQ(c.f.page->bEntrustHint, p.chkEntrustHint->isChecked());
}

// A whole window is built for each case, because the program file has to be changed before the
// window is made.
TEST(NormalConfigE2e, ZeroPriceOptionShownOnlyWhenTheProgramFileAllowsIt) {
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        ConfigFixture c({}, [&](MainHarness& h) {
            if (allowed)
                h.base.folder.setIniValue("Kestrion.ini", "Param",
                                          G("显示上海大连输入0转换涨跌停价格"), "1");
        });
        ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
        // isHidden() tells whether the box itself was hidden. isVisible() would also be false when
        // its tab is merely not in front.
        EXPECT_EQ(c.page->chkShdlshijia->isHidden(), !allowed);
        // The entry's zero-price rule asks the same box.
        EXPECT_EQ(c.f.page->chkShdlshijia.data(), c.page->chkShdlshijia);
    }
}

TEST(NormalConfigE2e, FundFlowModeIsWrittenAndShownFlowsAreAskedAgain) {
    // Declared before the fixture, and so destroyed after it, since the sim's handler holds a
    // reference to it.
    std::vector<std::string> flowQueries;
    ConfigFixture c({}, [&](MainHarness& h) {
        // Replaces the sim's answer with an empty one, so no row comes back and the list stays
        // empty once it was cleared.
        h.base.sim.trade().handlers().add("5304", [&](const SimRequest& r, SimSession&) {
            flowQueries.push_back(r.body);
            return SimReply::Ok("");
        });
    });
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    NormalConfigPage& p = *c.page;
    auto* flows = c.f.form->findChild<QueryCurrentPage*>("QueryCurrentPage");
    ASSERT_NE(flows, nullptr);
    EXPECT_TRUE(p.rbAllJour->isChecked());

    // An empty list is not asked for.
    p.rbFundJour->click();
    EXPECT_EQ(c.stored().sQueryMode, "1");
    // Counted from what the window has written, right after the click and without waiting for the
    // sim.
    EXPECT_EQ(std::count(c.f.written.begin(), c.f.written.end(), "5304"), 0);

    // Rows shown: emptied and asked again in the mode chosen (the body's last field).
    TNewList& list = *flows->dxTreeListQueryCurrent;
    // One separator for each field makes a row of empty fields. Its content does not matter, only
    // that the list is no longer empty.
    list.AddRow(std::string(list.FieldDefs().size(), '|'));
    p.rbAllJour->click();
    EXPECT_EQ(c.stored().sQueryMode, "0");
    // Checked before any event is processed, so the rows have to go at the click itself and not
    // when the answer arrives.
    EXPECT_EQ(list.RowCount(), 0);
    ASSERT_TRUE(PumpUntil([&] { return flowQueries.size() == 1; }));
    // The size is tested first because size() - 2 would wrap round on a shorter body and substr
    // would throw.
    EXPECT_TRUE(flowQueries[0].size() >= 2 &&
                flowQueries[0].substr(flowQueries[0].size() - 2) == "0|")
        << flowQueries[0];
}

// The box counts minutes while LockTime in the file and in the form counts seconds. Bad input is
// tried through all three buttons that read it, and must leave the text, the file and the form's
// live values alone.
TEST(NormalConfigE2e, LockMinutesThatAreNoWholeNumberAboveZeroWriteNothing) {
    const std::string options = "[Configs]\r\nLockScreenFlag=0\r\nLockTime=300\r\n";
    ConfigFixture c(options);
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    NormalConfigPage& p = *c.page;
    TfrmMain& form = *c.f.form;
    // Replaced by a function that does nothing, so a call of it opens no dialog in the middle of
    // the test.
    form.showLockDialog = [](const QString&, const std::string&, std::function<void(bool)>) {};
    c.showNormalTab(p.TabsExtraConfig);
    // 300 seconds are shown as 5 minutes.
    EXPECT_EQ(p.edtLockTime->text(), "5");
    EXPECT_FALSE(p.edtLockTime->isEnabled());
    p.chkLockScreenFlag->click();  // enables the minutes, writes nothing
    EXPECT_TRUE(p.edtLockTime->isEnabled());
    EXPECT_TRUE(p.ud1Up->isEnabled());
    EXPECT_EQ(c.file(), options);

    FakeMessageService& messages = c.f.h.base.messages;
    for (const char* bad : {"", "0", "-1", "abc", "1.5"}) {
        for (QAbstractButton* button :
             std::initializer_list<QAbstractButton*>{p.ud1Up, p.ud1Down, p.btnSaveLockScreen}) {
            SCOPED_TRACE(std::string(bad) + " " + button->objectName().toStdString());
            // setText() goes past any validator of the edit, which is how texts that cannot be
            // typed, such as "abc" or "-1", get into it.
            p.edtLockTime->setText(U8(bad));
            // The focus is first put elsewhere; otherwise the check that the refusal moves it to
            // the minutes would pass without any move.
            p.chkLockScreenFlag->setFocus();
            messages.clear();
            c.f.sounds.clear();
            button->click();
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, U8("时间必须是整数并且大于0"));
            EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
            EXPECT_EQ(c.f.sounds.played(), std::vector<int>{6});
            EXPECT_TRUE(p.edtLockTime->hasFocus());
            EXPECT_EQ(p.edtLockTime->text(), U8(bad));
            EXPECT_EQ(c.file(), options);
            EXPECT_FALSE(form.LockScreenFlag);
            EXPECT_EQ(form.LockTime, 300);
        }
    }

    // The up-down buttons count within 1..999.
    struct Step {
        // The last two steps sit on the limits: 1 does not go down to 0 and 999 does not go up to
        // 1000.
        const char* before;
        QAbstractButton* button;
        const char* after;
    } steps[] = {{"10", p.ud1Up, "11"},
                 {"10", p.ud1Down, "9"},
                 {"1", p.ud1Down, "1"},
                 {"999", p.ud1Up, "999"}};
    for (const Step& s : steps) {
        p.edtLockTime->setText(s.before);
        s.button->click();
        EXPECT_EQ(p.edtLockTime->text(), s.after) << s.before;
    }
    // The up-down buttons change the text alone; the file waits for the save button.
    EXPECT_EQ(c.file(), options);

    messages.clear();
    p.edtLockTime->setText("10");
    // Any value but 0 will do: saving has to start the idle count afresh, and a count already at 0
    // would not show that.
    form.IdleTicks = 40;
    p.btnSaveLockScreen->click();
    EXPECT_EQ(messages.texts(), QStringList{U8("保存成功！")});
    EXPECT_TRUE(c.stored().LockScreenFlag);
    // 10 minutes times 60.
    EXPECT_EQ(c.stored().LockTime, 600);
    EXPECT_TRUE(form.LockScreenFlag);
    EXPECT_EQ(form.LockTime, 600);
    EXPECT_EQ(form.IdleTicks, 0);

    // Switched off: the flag alone is written.
    p.chkLockScreenFlag->click();
    p.edtLockTime->setText("20");
    p.btnSaveLockScreen->click();
    EXPECT_FALSE(c.stored().LockScreenFlag);
    // Still the 600 of the save before and not 1200 for the 20 minutes typed: with the box off the
    // time is not stored.
    EXPECT_EQ(c.stored().LockTime, 600);
    EXPECT_FALSE(form.LockScreenFlag);
}

TEST(NormalConfigE2e, LockMinutesEditTakesDigitsOnlyAndShowsTheCappedTime) {
    ConfigFixture c("[configs]\r\nLockScreenFlag=1\r\nLockTime=70000\r\n");
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    NormalConfigPage& p = *c.page;
    // 70000 seconds are 1166 whole minutes, above the limit of 999, so the limit is shown.
    EXPECT_EQ(p.edtLockTime->text(), "999");
    EXPECT_TRUE(p.chkLockScreenFlag->isChecked());
    c.showNormalTab(p.TabsExtraConfig);
    p.edtLockTime->setFocus();
    p.edtLockTime->clear();
    // Typed key by key, so the edit filters each character: the letter, the signs, the point and
    // the space are dropped and 1, 2 and 3 stay.
    QTest::keyClicks(p.edtLockTime, "1a2.-+ 3");
    EXPECT_EQ(p.edtLockTime->text(), "123");
    QTest::keyClick(p.edtLockTime, Qt::Key_Backspace);
    // After the backspace "12" is left; the 4 still fits and the 5 would be a fourth character.
    QTest::keyClicks(p.edtLockTime, "45");
    EXPECT_EQ(p.edtLockTime->text(), "124");  // three characters at most
}

// Follows the order through its three places: the rows on the settings page, the Order key in the
// file and the tab order of the entry. Moving rows changes the first alone; the save button
// carries it to the other two.
TEST(NormalConfigE2e, EntryFieldOrderMovesSavesAndDrivesTheEntry) {
    ConfigFixture c("[EntrustOrder]\r\nOrder=" + G("手数|价格|开平仓|买卖|合约|") + "\r\n");
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    NormalConfigPage& p = *c.page;
    NormalEntrustPage& entry = *c.f.page;
    // The row names are GBK, so they are converted and joined into one text that can be compared
    // with the literals here.
    auto rows = [&] {
        std::string text;
        for (const std::string& name : p.EntryFieldRows()) text += GbkToUtf8(name) + ",";
        return text;
    };
    EXPECT_EQ(rows(), "手数,价格,开平仓,买卖,合约,");
    // Positions count from 0 in the stored order: 手数 is first and 合约 is fifth.
    EXPECT_EQ(entry.TabOrderOf(entry.EdtNormalEntrustAmount), 0);
    EXPECT_EQ(entry.TabOrderOf(entry.ComboBoxNormalEntrustCode), 4);
    EXPECT_FALSE(p.btnSaveEntrustOrder->isEnabled());

    TNewList& list = *p.dxTreeListEntrustOrder;
    // Sets the selection through the model, as whole rows and without mouse events; an empty list
    // just clears it.
    auto select = [&](std::initializer_list<int> chosen) {
        list.selectionModel()->clearSelection();
        for (int r : chosen)
            list.selectionModel()->select(list.model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Nothing selected: nothing happens.
    select({});
    p.BtnUp->click();
    EXPECT_EQ(rows(), "手数,价格,开平仓,买卖,合约,");
    EXPECT_FALSE(p.btnSaveEntrustOrder->isEnabled());

    // Rows 1 and 3 each change places with the row above, so 价格 rises to 0 and 买卖 to 2, and the
    // selection goes with them.
    select({1, 3});
    p.BtnUp->click();
    EXPECT_EQ(rows(), "价格,手数,买卖,开平仓,合约,");
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(p.btnSaveEntrustOrder->isEnabled());
    p.BtnUp->click();  // the top row stays, the other moves on
    EXPECT_EQ(rows(), "价格,买卖,手数,开平仓,合约,");
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 1}));
    // Downwards the bottom row 4 has nowhere to go and row 3 changes places with it. The two
    // selected rows are thereby swapped, while the selection stays on 3 and 4.
    select({3, 4});
    p.BtnDown->click();
    EXPECT_EQ(rows(), "价格,买卖,手数,合约,开平仓,");
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{3, 4}));
    // Moving writes nothing; the entry keeps the saved order.
    EXPECT_EQ(c.stored().Order, G("手数|价格|开平仓|买卖|合约|"));
    EXPECT_EQ(entry.TabOrderOf(entry.EdtNormalEntrustAmount), 0);

    // setChecked() emits no clicked(), so the value found in the file afterwards comes from the
    // save button, which stores it along with the order.
    p.CheckBoxCombinePrice->setChecked(false);
    p.btnSaveEntrustOrder->click();
    EXPECT_EQ(c.stored().Order, G("价格|买卖|手数|合约|开平仓|"));
    EXPECT_FALSE(c.stored().CombinePrice);
    EXPECT_FALSE(p.btnSaveEntrustOrder->isEnabled());
    EXPECT_EQ(rows(), "价格,买卖,手数,合约,开平仓,");
    // The entry's widgets listed in the order just saved, so the index in this vector is the
    // expected tab position.
    const std::vector<QWidget*> expected = {
        entry.EdtNormalEntrustPrice, entry.ComboBoxNormalEntrustBs, entry.EdtNormalEntrustAmount,
        entry.ComboBoxNormalEntrustCode, entry.ComboBoxNormalEntrustHd};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(entry.TabOrderOf(expected[i]), i) << i;
    // The style is chosen here and stored at the close.
    p.rbStyleHorizontal->click();
    // The page already answers with the new style while the file still holds the old one.
    EXPECT_TRUE(p.EntrustStyleHorizontal());
    EXPECT_FALSE(c.stored().EntrustStyle);
}

TEST(NormalConfigE2e, StoredOrderMissingAFieldGivesTheDefaultOrder) {
    // 合约 stands here twice, six names for five fields. 手数 is put before 价格 on purpose: dropping
    // the repeated name would keep that order, while the default has 价格 first, so the two outcomes
    // can be told apart.
    ConfigFixture c("[EntrustOrder]\r\nOrder=" + G("合约|合约|买卖|开平仓|手数|价格|") + "\r\n");
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    std::vector<std::string> names;
    for (const std::string& n : c.page->EntryFieldRows()) names.push_back(GbkToUtf8(n));
    EXPECT_EQ(names, (std::vector<std::string>{"合约", "买卖", "开平仓", "价格", "手数"}));
    NormalEntrustPage& entry = *c.f.page;
    // The entry has to take the same default and not the text in the file.
    EXPECT_LT(entry.TabOrderOf(entry.EdtNormalEntrustPrice),
              entry.TabOrderOf(entry.EdtNormalEntrustAmount));
}

TEST(NormalConfigE2e, RestoreDefaultsAsksThenDeletesLooksEmptiesTheOrderAndStartsAgain) {
    // Stands in for the real process start and records it, so no second program runs. It is
    // declared before the fixture because the window's environment keeps a pointer to it.
    RecordingStarter starter;
    const std::string options = "[Configs]\r\nbEntrustHint=1\r\n[EntrustOrder]\r\nOrder=" +
                                G("手数|价格|开平仓|买卖|合约|") + "\r\n";
    ConfigFixture c(options, [&](MainHarness& h) { h.env.processes = &starter; });
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    NormalConfigPage& p = *c.page;
    TfrmMain& form = *c.f.form;
    MemoryLookStore& looks = c.f.h.looks;
    // A look has to exist beforehand, or its absence at the end would say nothing about the
    // deletion.
    ASSERT_TRUE(looks.WriteValue(LookRoot() + "dxTreeListQueryEntrust", "Width", "80"));

    // The item is in the menus of both tabs and of "委托设置".
    struct Where {
        QWidget* at;
        QMenu* menu;
    } places[] = {{p.chkEntrustHint, p.pmNormalConfig},
                  {p.chkTray, p.pmNormalConfig},
                  {p.RadioGroupShowStyle, p.pmEntrustOrder}};
    for (const Where& w : places) {
        // Sent to the box itself. Qt passes a context menu event that is not accepted on to the
        // parent widgets, so a menu that belongs to the tab is reached from a box on it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                w.at->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w.at, &event);
        EXPECT_TRUE(w.menu->isVisible()) << w.at->objectName().toStdString();
        // Closed again before the next place: the first two share one menu, and one left open
        // would make the second check pass by itself.
        w.menu->hide();
        ASSERT_EQ(w.menu->actions().size(), 1);
        EXPECT_EQ(w.menu->actions()[0]->text(), U8("恢复系统默认值"));
    }

    FakeMessageService& messages = c.f.h.base.messages;
    for (QAction* item : {p.mnuDefault, p.mnuDefaultEntrustOrder}) {
        messages.clear();
        // The answer is laid down before the trigger because the question is asked and answered
        // within it.
        messages.answers = {MessageButton::No};
        item->trigger();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, U8("恢复系统默认设置程序必须重新登录，是否继续？"));
        EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNo);
    }
    // After No from both menu items the file, the looks and the window are as before and nothing
    // was started.
    EXPECT_EQ(c.file(), options);
    EXPECT_TRUE(looks.KeyExists(LookRoot()));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(starter.started.empty());

    messages.answers = {MessageButton::Yes};
    p.mnuDefaultEntrustOrder->trigger();
    // The window has closed by now and the looks are still gone, with SaveListLooks off. Of the
    // options the order alone is emptied; bEntrustHint keeps its 1.
    EXPECT_FALSE(looks.KeyExists(LookRoot()));
    EXPECT_TRUE(c.stored().Order.empty());
    EXPECT_TRUE(c.stored().bEntrustHint);
    EXPECT_FALSE(form.SaveListLooks);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(starter.started, std::vector<QString>{QCoreApplication::applicationFilePath()});
}

TEST(NormalConfigE2e, SettingsPageChangeHighlightsAndAsksTheAgentDataOnce) {
    std::vector<std::string> agentQueries;
    ConfigFixture c({}, [&](MainHarness& h) {
        h.base.sim.trade().handlers().add("5420", [&](const SimRequest& r, SimSession&) {
            agentQueries.push_back(r.body);
            return SimReply::Ok("");
        });
    });
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    TfrmMain& form = *c.f.form;
    TROperator& op = c.f.h.base.ctx.Operator;
    // The query depends on the right '1', so the test makes sure that the sim's client has it
    // before it expects one to be sent.
    ASSERT_NE(op.Rights.find('1'), std::string::npos);
    QTabWidget* pages = form.PageControlConfig;
    auto sent = [&] { return std::count(c.f.written.begin(), c.f.written.end(), "5420"); };
    // Counts are taken as differences, since the login may already have asked for the agent data.
    const auto before = sent();
    const auto answered = agentQueries.size();

    // Set by hand to bring about the state in which the next page change has to ask.
    form.Timer().state().AgentDataPending = true;
    pages->setCurrentWidget(form.TabsEntrustOrder);
    EXPECT_FALSE(form.Timer().state().AgentDataPending);
    EXPECT_EQ(sent(), before + 1);
    ASSERT_TRUE(PumpUntil([&] { return agentQueries.size() == answered + 1; }));
    EXPECT_EQ(agentQueries.back(), "0||80001|111111|");
    // Taken from the tab bar's palette, so the check holds under any colour scheme.
    const QColor highlight = pages->tabBar()->palette().color(QPalette::Highlight);
    EXPECT_EQ(pages->tabBar()->tabTextColor(pages->currentIndex()), highlight);
    EXPECT_NE(pages->tabBar()->tabTextColor(pages->indexOf(form.TabSLogin)), highlight);

    // The flag was cleared by the first change, so this one moves the highlight and sends nothing.
    // It also makes the later return to the order tab a real change, without which Qt would emit
    // no signal.
    pages->setCurrentWidget(form.TabSNormalConfig);
    EXPECT_EQ(sent(), before + 1);
    EXPECT_EQ(pages->tabBar()->tabTextColor(pages->currentIndex()), highlight);

    // Without the agent right the flag is cleared and nothing is sent.
    op.Rights = "56";
    form.Timer().state().AgentDataPending = true;
    pages->setCurrentWidget(form.TabsEntrustOrder);
    EXPECT_FALSE(form.Timer().state().AgentDataPending);
    EXPECT_EQ(sent(), before + 1);
}

}  // namespace

namespace {

// The quick-entry boxes act at once and are written at the close: reverse open adds its item
// and the holdings button, hedging hides the entry's hedge box; combined holdings take the
// reverse open back. Nothing reaches the file before the close.
TEST(NormalConfigE2e, QuickEntryBoxesActAtOnceAndAreWrittenAtTheClose) {
    ConfigFixture c;
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    NormalConfigPage& p = *c.page;
    NormalEntrustPage& entry = *c.f.page;
    // findText() gives -1 for a text that is not in the box.
    const auto hasItem = [&](const char* item) {
        return entry.ComboBoxNormalEntrustHd->findText(U8(item)) >= 0;
    };
    EXPECT_TRUE(p.CheckBoxSHowHedge->isChecked());
    EXPECT_FALSE(p.CheckBoxShowDropOpen->isChecked());
    EXPECT_FALSE(hasItem("5 反向开仓"));
    // The file as the login left it, compared again after the clicks to show that they wrote
    // nothing.
    const std::string before = c.file();

    p.CheckBoxShowDropOpen->click();
    p.CheckBoxSHowHedge->click();
    p.ChkBoxDoubleClickWithdrw->click();
    EXPECT_TRUE(hasItem("5 反向开仓"));
    // isVisibleTo() the parent leaves out whether the entry's own tab is in front, so the check
    // works while another page is shown.
    EXPECT_FALSE(entry.chkEntrustHedge->isVisibleTo(entry.chkEntrustHedge->parentWidget()));
    EXPECT_FALSE(c.f.list->DoubleClickWithdrw);
    EXPECT_EQ(c.file(), before) << "written before the close";

    // Closing is what writes the three values; they are then read from the file and not from the
    // window.
    c.f.form->close();
    const NormalOptions stored = c.stored();
    EXPECT_TRUE(stored.ShowDropOpen);
    EXPECT_FALSE(stored.ShowHedge);
    EXPECT_FALSE(stored.DoubleClickWithdrw);
}

// A box that is not enabled at the close keeps what the file holds.
TEST(NormalConfigE2e, ADisabledOpenCloseBoxKeepsTheStoredValue) {
    // The file says 1 while the box is switched off and then disabled. Had the close written the
    // box's state, a 0 would be read at the end.
    ConfigFixture c("[Quick]\r\nShowDropOpen=1\r\n");
    ASSERT_TRUE(c.ok()) << c.f.h.shownTexts();
    c.page->CheckBoxShowDropOpen->click();  // off
    c.page->CheckBoxShowDropOpen->setEnabled(false);
    c.f.form->close();
    EXPECT_TRUE(c.stored().ShowDropOpen);
}

}  // namespace
