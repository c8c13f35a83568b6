// The settings tab "声音提醒" over section Sound of LumbrookNormal.ini, and the alerts of the
// program's own window reaching its sound layer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "brokerage_sim.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/ui/qt_gbk.h"
#include "handler_table.h"
#include "mainform/main_form_harness.h"
#include "push_server.h"
#include "support/fakes/recording_sound_alerts.h"
#include "support/qt_app.h"
#include "trading/order_list_page.h"
#include "trading/order_page_fixture.h"
#include "trading/sound_config_page.h"

namespace {

const char* const kKeys[] = {"委托成功", "委托失败", "撤单成功", "撤单失败",
                             "成交回报", "转帐请求", "操作失败"};

// The shell with the sound tab only, for client 80001 without a connection.
struct SoundTab {
    explicit SoundTab(const std::string& ini = {}) {
        h.pretendLogin();
        if (!ini.empty()) {
            QDir().mkpath(QString::fromStdString(h.clientFile("")));
            h.base.folder.write("80001/LumbrookNormal.ini", ini);
        }
        h.env.pages = {
            [this](TfrmMain& form) { new SoundConfigPage(form, form.Services(), sounds); }};
        open();
    }
    void open() {
        h.form.reset();
        page = nullptr;
        if (h.open()) page = h.form->findChild<SoundConfigPage*>();
    }
    std::string file() const { return h.base.folder.read("80001/LumbrookNormal.ini"); }
    std::string stored(const char* key) const {
        return IniFile(h.clientFile("LumbrookNormal.ini")).ReadString("Sound", G(key), "<none>");
    }
    std::string defaultFile(const char* key) const {
        return h.base.ctx.ExeDir + G("sound/") + G(key) + ".WAV";
    }

    RecordingSoundAlerts sounds;
    MainHarness h;
    SoundConfigPage* page = nullptr;
};

// Loading fills the tab from the file (a missing key: the default file in the program folder; a
// stored empty path stays empty) and writes nothing; the sound layer gets the same settings.
TEST(SoundConfigPage, LoadingFillsTheTabAndWritesNothing) {
    const std::string ini = "[sound]\r\n" + G("声音来源") + "=1\r\n" + G("声音开关") + "=1\r\n" +
                            G("委托成功") + "=" + G("/铃声/成功.mp3") + "\r\n" + G("委托失败") +
                            "=\r\n";
    SoundTab t(ini);
    ASSERT_NE(t.page, nullptr) << t.h.shownTexts();
    SoundConfigPage& p = *t.page;
    QTabWidget* tabs = t.h.form->PageControlNormalConfig;
    EXPECT_EQ(tabs->tabText(tabs->indexOf(p.TabSSound)), U("声音提醒"));
    EXPECT_EQ(t.file(), ini);

    EXPECT_TRUE(p.soundTypeButtons->button(1)->isChecked());
    EXPECT_EQ(p.soundTypeButtons->button(1)->text(), U("PC喇叭"));
    EXPECT_TRUE(p.soundStatusButtons->button(1)->isChecked());
    EXPECT_EQ(p.soundStatusButtons->button(1)->text(), U("关闭"));
    EXPECT_FALSE(p.GroupBoxSoundConfig->isEnabled());
    auto edit = [&](const char* name) { return t.h.form->findChild<QLineEdit*>(name); };
    ASSERT_NE(edit("EditSoundEntrustOk"), nullptr);
    EXPECT_EQ(edit("EditSoundEntrustOk")->text(), U("/铃声/成功.mp3"));
    EXPECT_EQ(edit("EditSoundEntrustError")->text(), "");
    EXPECT_EQ(QStringToGbk(edit("EditSoundWitdrwOk")->text()), t.defaultFile("撤单成功"));
    EXPECT_EQ(QStringToGbk(edit("EditSoundOperatorError")->text()), t.defaultFile("操作失败"));

    EXPECT_EQ(t.sounds.settings.source, 1);
    EXPECT_EQ(t.sounds.settings.status, 1);
    EXPECT_EQ(t.sounds.settings.files[0], G("/铃声/成功.mp3"));
    EXPECT_EQ(t.sounds.settings.files[1], "");
    EXPECT_EQ(t.sounds.settings.files[5], t.defaultFile("转帐请求"));
}

// Every keystroke writes the nine keys in GBK; a cleared editor stores an empty path; the radio
// groups write theirs and "PC喇叭" turns the file rows off. The next start reads it all back.
TEST(SoundConfigPage, ChangesAreWrittenAtOnceAndReadBack) {
    SoundTab t;
    ASSERT_NE(t.page, nullptr) << t.h.shownTexts();
    SoundConfigPage& p = *t.page;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(t.h.clientFile("LumbrookNormal.ini"))));
    EXPECT_TRUE(p.GroupBoxSoundConfig->isEnabled());

    t.h.form->show();
    t.h.form->PageControlLumbrook->setCurrentWidget(t.h.form->TabSConfig);
    QLineEdit* refused = p.editors[3];
    refused->setFocus();
    refused->end(false);
    QTest::keyClicks(refused, "x");
    EXPECT_EQ(t.stored("撤单失败"), t.defaultFile("撤单失败") + "x");
    for (const char* key : {"委托成功", "委托失败", "撤单成功", "成交回报", "转帐请求", "操作失败"})
        EXPECT_EQ(t.stored(key), t.defaultFile(key)) << key;
    EXPECT_EQ(t.stored("声音来源"), "0");
    EXPECT_EQ(t.stored("声音开关"), "0");
    QTest::keyClick(refused, Qt::Key_Backspace);
    EXPECT_EQ(t.stored("撤单失败"), t.defaultFile("撤单失败"));
    EXPECT_EQ(refused->cursorPosition(), refused->text().size());

    p.editors[4]->setText(U("/铃声/成交.mid"));
    EXPECT_EQ(t.stored("成交回报"), G("/铃声/成交.mid"));
    p.editors[6]->clear();
    EXPECT_EQ(t.stored("操作失败"), "");
    EXPECT_EQ(t.sounds.settings.files[6], "");

    p.soundStatusButtons->button(1)->click();
    EXPECT_EQ(t.stored("声音开关"), "1");
    EXPECT_EQ(t.sounds.settings.status, 1);
    p.soundTypeButtons->button(1)->click();
    EXPECT_EQ(t.stored("声音来源"), "1");
    EXPECT_FALSE(p.GroupBoxSoundConfig->isEnabled());
    p.soundTypeButtons->button(0)->click();
    EXPECT_EQ(t.stored("声音来源"), "0");
    EXPECT_TRUE(p.GroupBoxSoundConfig->isEnabled());
    p.soundTypeButtons->button(1)->click();

    const std::string written = t.file();
    t.open();
    ASSERT_NE(t.page, nullptr);
    EXPECT_EQ(t.file(), written);
    EXPECT_TRUE(t.page->soundTypeButtons->button(1)->isChecked());
    EXPECT_TRUE(t.page->soundStatusButtons->button(1)->isChecked());
    EXPECT_FALSE(t.page->GroupBoxSoundConfig->isEnabled());
    EXPECT_EQ(t.page->editors[4]->text(), U("/铃声/成交.mid"));
    EXPECT_EQ(t.page->editors[6]->text(), "");
    EXPECT_EQ(t.sounds.settings.files[6], "");
    EXPECT_EQ(QStringToGbk(t.page->editors[0]->text()), t.defaultFile("委托成功"));
}

// The row buttons: "..." opens in the sound folder with the row's path and puts the choice in
// the row; "播放"/"停止" act on the row's file and show the layer's failures, also a late one.
TEST(SoundConfigPage, RowButtonsChooseAndTryTheRowsFile) {
    SoundTab t;
    ASSERT_NE(t.page, nullptr) << t.h.shownTexts();
    SoundConfigPage& p = *t.page;
    QString askedFile, askedFolder, askedFilter;
    QString answer = U("/铃声/撤单.mp3");
    p.chooseFile = [&](QWidget*, const QString& file, const QString& folder,
                       const QString& filter) {
        askedFile = file;
        askedFolder = folder;
        askedFilter = filter;
        return answer;
    };
    auto* open3 = t.h.form->findChild<QToolButton*>("SpeedButtonOpenSoundFile3");
    ASSERT_NE(open3, nullptr);
    open3->click();
    EXPECT_EQ(QStringToGbk(askedFile), t.defaultFile("撤单成功"));
    EXPECT_EQ(askedFolder, QString::fromStdString(t.h.base.ctx.ExeDir) + "sound");
    EXPECT_TRUE(askedFilter.startsWith(U("声音文件(*.wav *.mp3 *.mid)")));
    EXPECT_EQ(p.editors[2]->text(), answer);
    EXPECT_EQ(t.stored("撤单成功"), G("/铃声/撤单.mp3"));
    answer.clear();  // cancelled
    open3->click();
    EXPECT_EQ(p.editors[2]->text(), U("/铃声/撤单.mp3"));

    t.h.form->findChild<QPushButton*>("BtnSoundPlay3")->click();
    t.h.form->findChild<QPushButton*>("BtnSoundStop3")->click();
    EXPECT_EQ(t.sounds.filesPlayed, std::vector<std::string>{G("/铃声/撤单.mp3")});
    EXPECT_EQ(t.sounds.filesStopped, std::vector<std::string>{G("/铃声/撤单.mp3")});
    EXPECT_TRUE(t.h.base.messages.texts().isEmpty());

    t.sounds.fileError = G("设备忙");
    t.h.form->findChild<QPushButton*>("BtnSoundPlay7")->click();
    t.h.form->findChild<QPushButton*>("BtnSoundStop7")->click();
    ASSERT_TRUE(t.sounds.fileFailed);
    t.sounds.fileFailed(G("文件已损坏"));
    EXPECT_EQ(t.h.base.messages.texts(),
              (QStringList{U("播放媒体文件出错：设备忙"), U("停止播放媒体文件出错：设备忙"),
                           U("播放媒体文件出错：文件已损坏")}));
    EXPECT_EQ(t.sounds.filesPlayed.back(), t.defaultFile("操作失败"));
}

// The program's window: the tab hands its settings to the window's sound layer, and the alerts
// of the returns and of a failed answer reach it with their kinds, in order.
TEST(SoundAlertsOfTheProgram, ReturnsAndFailuresPlayTheirKinds) {
    OrderPageFixture f("80002", "222222");  // an older server: text returns
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    EXPECT_EQ(f.sounds.settings.files[0], f.h.base.ctx.ExeDir + G("sound/委托成功.WAV"));
    ASSERT_NE(f.form->findChild<SoundConfigPage*>(), nullptr);

    f.sounds.clear();
    const char* const texts[] = {
        "委托号:31,SR705,买入,开仓,下单成功",
        "委托号:32,SR705,买入,开仓,下单废单",
        "委托号:31,SR705,撤单成功,已撤:1手",
        "委托号:33,SR705,撤单失败",
        "回报[资金帐号:ZZ800002,SR705,买入,开仓,成交价格:3700.00,数量:1]",
    };
    PushServer& push = f.h.base.sim.sim().push();
    for (const char* text : texts) {
        const size_t before = f.sounds.played().size();
        ASSERT_TRUE(push.send(80002, '1', G(text) + "|31|80002|"));
        ASSERT_TRUE(PumpUntil([&] { return f.sounds.played().size() > before; })) << text;
    }
    EXPECT_EQ(f.sounds.played(), (std::vector<int>{0, 1, 2, 3, 4}));

    // Queries the sim refuses: each failed answer plays kind 6.
    f.h.base.sim.trade().handlers().add(
        "5301", [](const SimRequest&, SimSession&) { return SimReply::Fail('1', G("查询失败")); });
    f.sounds.clear();
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] { return !f.sounds.played().empty(); }));
    for (int kind : f.sounds.played()) EXPECT_EQ(kind, 6);
}

}  // namespace
