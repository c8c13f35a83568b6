// The main window's close against brokerage-sim: the servers are told the client leaves, the
// list looks, the window's place and the options the controls keep are written for the next
// start, the temporary folder goes, and a client folder that cannot be written still lets the
// window close, with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <filesystem>
#include <fstream>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "mainform/client_options.h"
#include "mainform/list_looks.h"
#include "order_page_fixture.h"
#include "push_server.h"
#include "support/qt_app.h"
#include "trading/order_list_page.h"
#include "trading/query_entrust_page.h"

namespace {

namespace fs = std::filesystem;

struct Closing {
    OrderPageFixture f;
    int logOuts = 0;

    Closing() {
        if (!f.ok) return;
        QObject::connect(&f.h.base.sim.sim().push(), &PushServer::noticeReceived,
                         [this](int clientNo, const QString& word) {
                             if (clientNo == 80001 && word == "LogOut") ++logOuts;
                         });
    }
    std::string exeDir() const { return f.h.base.ctx.ExeDir; }
    IniFile normal() const { return IniFile(f.h.clientFile("LumbrookNormal.ini")); }
    bool closeAndWait() {
        f.form->close();
        return PumpUntil([&] { return logOuts == 1; });
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        for (const auto& m : f.h.base.messages.shown) texts.push_back(m.text.toStdString());
        return texts;
    }
};

TEST(ShutdownE2e, ClosingWritesWhatTheNextStartReadsAndLogsOut) {
    Closing c;
    ASSERT_TRUE(c.f.ok) << c.f.h.shownTexts();
    TfrmMain& form = *c.f.form;
    form.show();
    form.setGeometry(120, 90, 820, 640);
    c.f.list->CheckBoxEntrustEnter->setChecked(false);
    auto* query = form.findChild<QueryEntrustPage*>();
    ASSERT_NE(query, nullptr);
    query->CheckBoxHideWitdrw->setChecked(true);

    // The temporary folder, with a link to a folder outside it that must survive.
    const fs::path temp = fs::path(c.exeDir()) / "temp";
    const fs::path outside = fs::path(c.exeDir()) / "outside";
    fs::create_directories(temp / "a");
    fs::create_directories(outside);
    { std::ofstream(temp / "a" / "b.txt") << "x"; }
    { std::ofstream(outside / "keep.txt") << "kept"; }
    fs::create_directory_symlink(outside, temp / "link");

    ASSERT_TRUE(c.closeAndWait()) << c.logOuts;
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(c.warnings().empty()) << c.warnings().front();

    const IniFile normal = c.normal();
    EXPECT_EQ(normal.ReadInteger("FormSize", "Width"), 820);
    EXPECT_EQ(normal.ReadInteger("FormSize", "Heigth"), 640);
    EXPECT_EQ(normal.ReadInteger("FormSize", "Left"), 120);
    EXPECT_EQ(normal.ReadInteger("FormSize", "Top"), 90);
    EXPECT_EQ(normal.ReadInteger("FormSize", "EntrustHeight"), form.pnlTrade->height());
    EXPECT_EQ(normal.ReadInteger("FormSize", "pnlEnTrustBottomHeight"),
              form.pnlEntrustBottom->height());
    EXPECT_EQ(normal.ReadString("FormSize", G("普通委托部分显示")), "0");
    EXPECT_EQ(normal.ReadString("FormSize", G("委托查询隐藏已撤")), "1");
    EXPECT_EQ(normal.ReadString("FormSize", G("委托查询隐藏已成")), "0");
    // Keys of controls this window lacks keep their defaults, written out.
    EXPECT_EQ(normal.ReadString("Quick", "DoubleClickWithdrw"), "1");
    EXPECT_EQ(normal.ReadString("FormSize", G("是否显示行情")), "1");

    // The list looks of every list, for any client of this user.
    EXPECT_TRUE(c.f.h.looks.KeyExists(ListLookKey("dxTreeListEntrust")));
    EXPECT_TRUE(c.f.h.looks.KeyExists(ListLookKey("dxTreeListQueryEntrust")));

    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "the link was followed";
}

TEST(ShutdownE2e, RestoredDefaultsWriteNoLooks) {
    Closing c;
    ASSERT_TRUE(c.f.ok) << c.f.h.shownTexts();
    c.f.form->SaveListLooks = false;
    ASSERT_TRUE(c.closeAndWait());
    EXPECT_FALSE(c.f.h.looks.KeyExists(ListLookKey("dxTreeListEntrust")));
    EXPECT_TRUE(c.normal().ValueExists("FormSize", "Width"));
}

// The client folder cannot be written (a folder stands where the file's new copy goes, which
// stops even a privileged user, and the folder is made read-only): the servers are still told,
// the window still closes, and the trader is told the settings were not saved.
TEST(ShutdownE2e, AClientFolderThatCannotBeWrittenStillCloses) {
    Closing c;
    ASSERT_TRUE(c.f.ok) << c.f.h.shownTexts();
    const std::string folder = c.f.h.clientFile("");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(c.f.h.clientFile("LumbrookNormal.ini.tmp"))));
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const bool closed = c.closeAndWait();
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(c.f.form->isVisible());
    const auto warnings = c.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front().rfind("保存设置失败：", 0), 0u) << warnings.front();
    EXPECT_TRUE(c.f.h.looks.KeyExists(ListLookKey("dxTreeListEntrust"))) << "the looks still went";
}

// The window opens where it closed, at least 700 x 580 and never larger than the screen's free
// area; a place of 0, 0 centres it, and a place that would put it past the screen's right or
// bottom edge is moved back onto the screen. The close writes back what the window had.
TEST(ShutdownE2e, TheWindowOpensWhereItClosed) {
    struct Case {
        const char* name;
        const char* ini;
        QSize size;  // before the contents' minimum and the screen
        bool centred;
        QPoint place;  // left, top; -1: moved back onto the screen; -2: not checked
    } cases[] = {
        {"no file", "", {700, 610}, true, {}},
        {"too small", "[FormSize]\r\nWidth=500\r\nHeigth=300\r\n", {700, 580}, true, {}},
        {"placed", "[formsize]\r\nWidth=760\r\nHeigth=640\r\nTop=40\r\nLeft=30\r\n", {760, 640},
         false, {30, 40}},
        {"larger than any screen",
         "[FormSize]\r\nWidth=100000\r\nHeigth=100000\r\nTop=50\r\nLeft=60\r\n",
         {100000, 100000}, false, {-2, -2}},
        {"past the right edge", "[FormSize]\r\nWidth=760\r\nHeigth=600\r\nTop=20\r\nLeft=5000\r\n",
         {760, 600}, false, {-1, 20}},
        {"above and left of the screen",
         "[FormSize]\r\nWidth=760\r\nHeigth=600\r\nTop=-400\r\nLeft=-3000\r\n", {760, 600}, false,
         {-1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OrderPageFixture f("80001", "111111", [&](MainHarness& h) {
            QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
            if (*k.ini) h.base.folder.write("80001/LumbrookNormal.ini", k.ini);
        });
        ASSERT_TRUE(f.ok) << f.h.shownTexts();
        const QRect screen = f.form->screen()->availableGeometry();
        // Never below what the window's contents need, never beyond the screen.
        const QSize size = k.size.expandedTo(f.form->minimumSizeHint()).boundedTo(screen.size());
        EXPECT_EQ(f.form->size(), size);
        const QRect placed = f.form->geometry();
        if (k.centred) {
            EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), 10);
        } else {
            // Moved back: within the screen on that axis (the platform may keep a frame's width).
            // (The screen-sized window is not checked: the platform may move it by its frame.)
            if (k.place.x() == -1)
                EXPECT_TRUE(placed.left() >= screen.left() && placed.right() <= screen.right());
            else if (k.place.x() >= 0)
                EXPECT_EQ(placed.left(), k.place.x());
            if (k.place.y() == -1)
                EXPECT_TRUE(placed.top() >= screen.top() && placed.bottom() <= screen.bottom());
            else if (k.place.y() >= 0)
                EXPECT_EQ(placed.top(), k.place.y());
        }
        f.form->close();
        const IniFile normal(f.h.clientFile("LumbrookNormal.ini"));
        EXPECT_EQ(normal.ReadInteger("FormSize", "Width"), size.width());
        EXPECT_EQ(normal.ReadInteger("FormSize", "Heigth"), size.height());
    }
}

// The trade area and the returns panel open at the heights they closed with, and a close
// without touching anything writes them back as they were.
TEST(ShutdownE2e, PanelHeightsAreTakenAtStartAndWrittenBack) {
    OrderPageFixture f("80001", "111111", [](MainHarness& h) {
        QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
        h.base.folder.write("80001/LumbrookNormal.ini",
                            "[FormSize]\r\nWidth=760\r\nHeigth=780\r\nEntrustHeight=520\r\n"
                            "pnlEnTrustBottomHeight=90\r\n");
    });
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    EXPECT_EQ(f.form->pnlTrade->height(), 520);
    EXPECT_EQ(f.form->pnlEntrustBottom->height(), 90);
    f.form->close();
    const IniFile normal(f.h.clientFile("LumbrookNormal.ini"));
    EXPECT_EQ(normal.ReadInteger("FormSize", "EntrustHeight"), 520);
    EXPECT_EQ(normal.ReadInteger("FormSize", "pnlEnTrustBottomHeight"), 90);
}

// A close without touching a box stores each box as it shows, whatever the defaults are: every
// key the close writes is read back as it was stored.
TEST(ShutdownE2e, UntouchedBoxesAreWrittenAsTheyShow) {
    const std::vector<std::pair<const char*, const char*>> stored = {
        {"FormSize", "EntrustStyle"},        {"FormSize", "CombinePrice"},
        {"FormSize", "普通委托部分显示"},    {"FormSize", "委托查询隐藏已撤"},
        {"FormSize", "委托查询隐藏已成"},    {"FormSize", "预委托显示已发送"},
        {"FormSize", "预委托显示作废"},      {"FormSize", "是否显示回报"},
        {"AlphaBlend", "AlphaBlend"},        {"Quick", "QuickCode"},
        {"Quick", "QuickCodeType"},          {"Quick", "ShowHedge"},
        {"Quick", "DoubleClickWithdrw"},     {"Quick", "WithdrwEntrust"},
        {"Quick", "AllBatchChangePage"},
    };
    std::string ini;
    std::string section;
    std::vector<std::string> values;
    ClientOptions read;
    read.load("");
    // Each key the other way round from what a missing key gives.
    for (const auto& [sec, key] : stored) {
        const std::string name = G(key);
        bool dflt = false;
        for (const ClientOptions::Key& k : ClientOptions::Keys())
            if (std::string(k.section) == sec && std::string(k.name) == key)
                dflt = read.values().*std::get<bool NormalOptions::*>(k.member);
        values.push_back(dflt ? "0" : "1");
        if (section != sec) ini += std::string("[") + sec + "]\r\n";
        section = sec;
        ini += name + "=" + values.back() + "\r\n";
    }
    OrderPageFixture f("80001", "111111", [&](MainHarness& h) {
        QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
        h.base.folder.write("80001/LumbrookNormal.ini", ini);
    });
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    f.form->close();
    const IniFile normal(f.h.clientFile("LumbrookNormal.ini"));
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(normal.ReadString(stored[i].first, G(stored[i].second)), values[i])
            << stored[i].first << " " << stored[i].second;
}

}  // namespace
