// Start-up of the main window without a connection: what stops it, the client folder and its
// files, the list looks, the option loading, the combos, the validation chains and the title.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/ui/new_list.h"
#include "main_form_harness.h"
#include "mainform/list_looks.h"

namespace {

// A list of three columns named A, B, C as a page would make it.
TNewList* MakeList(QWidget* parent, const char* name) {
    // The parent owns the list. The object name and the third argument of each column are what the
    // look keys are built from, so the tests must write their stored looks under the same names.
    auto* list = new TNewList(parent);
    list->setObjectName(name);
    list->AddColumn("a", 80, "A");
    list->AddColumn("b", 80, "B");
    list->AddColumn("c", 80, "C");
    return list;
}

TEST(MainFormStartup, ClientFolderAndLogFolderAreMade) {
    MainHarness h;
    h.pretendLogin();
    ASSERT_NE(h.open(), nullptr) << h.shownTexts();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(h.clientFile(""))).isDir());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(h.clientFile("Log"))).isDir());
    // A first run creates no parked-order store.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(h.clientFile("FerrowinPreEntrust.ini"))));
    // One account in the form number, name, password, with the name in GBK as the server sends it.
    EXPECT_EQ(h.form->ClientAccounts, std::vector<std::string>{"80001|" + G("张三") + "|111111"});
}

TEST(MainFormStartup, WhatStopsTheStartTakesNothingOver) {
    struct Case {
        const char* name;
        std::function<void(MainHarness&)> arrange;
        const char* shownPart;  // the message names this
    } cases[] = {
        {"a file in place of the client folder",
         [](MainHarness& h) { h.base.folder.write("80001", "not a folder"); }, "80001"},
        {"a file in place of the Log folder",
         [](MainHarness& h) {
             // The client folder is made properly first, so the start gets past that step and
             // fails at the Log folder.
             QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
             h.base.folder.write("80001/Log", "not a folder");
         },
         "80001/Log"},
        {"a proxy port that is no number",
         [](MainHarness& h) {
             // Begins with digits on purpose: reading just the leading 10 would let a wrong port
             // through.
             h.base.ctx.Operator.UseProxy = true;
             h.base.ctx.Operator.ProxyPort = "10a80";
         },
         "ProxyPort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainHarness h;
        h.pretendLogin();
        c.arrange(h);
        // Counts the closed-session signals that reach a listener attached before the window
        // exists.
        int connected = 0;
        QObject::connect(&h.base.socket, &TradeConnection::sessionClosed,
                         [&](int) { ++connected; });
        // Built by hand and not through the harness's open, because the return value of FormCreate
        // and the half-started window are what is examined.
        auto* form = new TfrmMain(h.env);
        h.form.reset(form);
        EXPECT_FALSE(form->FormCreate());
        ASSERT_EQ(h.base.messages.shown.size(), 1u);
        EXPECT_EQ(h.base.messages.shown[0].kind, MessageKind::Error);
        EXPECT_TRUE(h.base.messages.shown[0].text.contains(c.shownPart))
            << h.base.messages.shown[0].text.toStdString();
        // The checks from here on say that a refused start has left no trace: no pages, no push
        // socket, no registered inputs, no running timer.
        EXPECT_EQ(h.pagesMade, 0);
        EXPECT_EQ(form->WSocketRealBack(), nullptr);
        EXPECT_TRUE(h.inputs.Entries().empty());
        EXPECT_FALSE(form->TmrSystem->isActive());
        // The socket's events still go where they went.
        h.base.socket.sessionClosed(0);
        EXPECT_EQ(connected, 1);
        EXPECT_TRUE(h.base.messages.shown.size() == 1u);
    }
}

TEST(MainFormStartup, ParkedOrdersOfAnotherDayAreDropped) {
    for (const bool yesterday : {true, false}) {
        MainHarness h;
        h.pretendLogin();
        QDir().mkpath(QString::fromStdString(h.clientFile("")));
        const QString store = QString::fromStdString(h.clientFile("FerrowinPreEntrust.ini"));
        h.base.folder.write("80001/FerrowinPreEntrust.ini", "1|RU2609|1|1|5|15000|\r\n");
        // The file's date is set in both cases: under a shifted clock (the suite's runs at a
        // year's turn) a file written now still carries the machine's own date.
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(yesterday ? -1 : 0),
                                  QFileDevice::FileModificationTime));
        f.close();
        ASSERT_NE(h.open(), nullptr);
        EXPECT_EQ(QFileInfo(store).size() == 0, yesterday);
        EXPECT_TRUE(QFile::exists(store));
    }
}

TEST(MainFormStartup, ListLooksComeFromTheStoreWithColumnsNumberedFirst) {
    MainHarness h;
    h.pretendLogin();
    h.base.ctx.Operator.ShowFee = "0";
    // The user had moved C to the front, hidden B, shown the fee column and flattened the list.
    h.looks.WriteValue(ColumnLookKey("dxTreeListEntrust", "C"), "Position", "0");
    // With C at 0, A at 1 and B at 2, the columns made as A, B, C must appear as indexes 2, 0, 1.
    h.looks.WriteValue(ColumnLookKey("dxTreeListEntrust", "A"), "Position", "1");
    h.looks.WriteValue(ColumnLookKey("dxTreeListEntrust", "B"), "Position", "2");
    h.looks.WriteValue(ColumnLookKey("dxTreeListEntrust", "B"), "Visible", "0");
    h.looks.WriteValue(ListLookKey("dxTreeListEntrust"), "LookAndFeel", "1");
    h.looks.WriteValue(ListLookKey("dxTreeListEntrust"), "ShowHeader", "0");
    // Red is in the lowest byte of the stored number, so 255 must come back as QColor(255, 0, 0);
    // read the other way round it would be blue.
    h.looks.WriteValue(ListLookKey("dxTreeListEntrust"), "dxTreeListColor", "255");  // red
    // Not a number, so loading has to get past it and still apply the other values of the list.
    h.looks.WriteValue(ListLookKey("dxTreeListEntrust"), "dxTreeListFontSize", "x");
    // The stored look asks for the fee column while the login answer above says no fee, so the two
    // contradict each other.
    h.looks.WriteValue(ColumnLookKey("dxTreeListQueryBusin", "dxTreeListQueryBusinColumn12"),
                       "Visible", "1");

    TNewList* entrust = nullptr;
    TNewList* busin = nullptr;
    // This runs while the window is being opened, which is why the two lists are reached through
    // pointers set here and used after the opening.
    h.env.pages.push_back([&](TfrmMain& main) {
        entrust = MakeList(main.TabsNormalEntrust, "dxTreeListEntrust");
        main.RegisterList(entrust, {"A|ftString", "B|ftString", "C|ftInteger"});
        busin = new TNewList(main.TabsQueryReal);
        busin->setObjectName("dxTreeListQueryBusin");
        busin->AddColumn("fee", 60, "dxTreeListQueryBusinColumn12");
        // Shown to begin with, so the hidden state found at the end must have been brought about
        // by the start-up.
        busin->SetColumnVisible(0, true);
        main.SetColumnShown("dxTreeListQueryBusin", "dxTreeListQueryBusinColumn12",
                            main.Environment().ctx.Operator.ShowFee == "1");
        main.RegisterList(busin);
        // Registration alone loads nothing yet: the looks step comes later.
        EXPECT_EQ(entrust->ColumnTag(0), 0);
    });
    ASSERT_NE(h.open(), nullptr) << h.shownTexts();

    EXPECT_EQ(entrust->FieldDefs().size(), 3u);
    // Each column keeps its own field number wherever it stands.
    EXPECT_EQ(entrust->ColumnsInViewOrder(), (std::vector<int>{2, 0, 1}));
    // Numbers follow the order of making, from 1: C has 3 though it stands first. Numbering after
    // the stored positions were applied would give C the 1 and tie it to the wrong field.
    EXPECT_EQ(entrust->ColumnTag(2), 3);
    EXPECT_EQ(entrust->ColumnTag(0), 1);
    EXPECT_FALSE(entrust->ColumnVisible(1));
    EXPECT_FALSE(entrust->ShowHeader());
    const TNewListLooks looks = entrust->SaveLooks();
    EXPECT_EQ(looks.lookStyle, TListLookStyle::Flat);
    EXPECT_EQ(looks.color, QColor(255, 0, 0));
    // The fee column follows the login answer, whatever the user had.
    EXPECT_FALSE(busin->ColumnVisible(0));

    // A list registered after start-up (a dialog's) gets its looks at once.
    TNewList* later = MakeList(h.form->TabsHold, "dxTreeListEntrust");
    h.form->RegisterList(later);
    EXPECT_EQ(later->ColumnsInViewOrder(), (std::vector<int>{2, 0, 1}));
}

TEST(MainFormStartup, LooksWrittenAreReadBack) {
    WidgetTestApp();
    QTemporaryDir dir;
    // The folders conf and Kestrion do not exist yet, so writing has to create them.
    const std::string path = dir.filePath("conf/Kestrion/looks.ini").toStdString();
    QWidget parent;
    TNewList* list = MakeList(&parent, "dxTreeListQueryEntrust");
    list->NumberColumns();
    list->SetColumnVisible(0, false);
    list->SetShowIndicator(false);
    list->SetLookStyle(TListLookStyle::UltraFlat);
    TListFont font = list->SaveLooks().font;
    font.font.setFamily("WenQuanYi Zen Hei");
    font.font.setPointSize(14);
    font.color = QColor(0, 0, 255);
    list->SetListFont(font);
    list->SetHeaderColor(QColor(10, 20, 30));
    {
        // The block ends the first store before the file is opened again, so what is read below
        // has been through the file and not just through memory.
        IniLookStore store(path);
        ASSERT_TRUE(WriteListLooks(store, *list));
    }
    IniLookStore again(path);  // a later run
    // Pins the form of the key, and finds it with the list's name in lower case although the list
    // is named with capitals.
    EXPECT_TRUE(again.KeyExists(LookRoot() + "_FRMMAIN_dxtreelistqueryentrust"));
    // A new list with default looks and the same name, so that what differs from the defaults can
    // come from the store alone.
    TNewList* fresh = MakeList(&parent, "dxTreeListQueryEntrust");
    ReadListLooks(again, *fresh);
    EXPECT_FALSE(fresh->ColumnVisible(0));
    const TNewListLooks looks = fresh->SaveLooks();
    EXPECT_FALSE(looks.showIndicator);
    EXPECT_EQ(looks.lookStyle, TListLookStyle::UltraFlat);
    EXPECT_EQ(looks.font.font.family(), "WenQuanYi Zen Hei");
    EXPECT_EQ(looks.font.font.pointSize(), 14);
    EXPECT_EQ(looks.font.color, QColor(0, 0, 255));
    EXPECT_EQ(looks.headerColor, QColor(10, 20, 30));

    // Restoring the defaults removes the whole tree.
    ASSERT_TRUE(again.DeleteTree(LookRoot()));
    // Opened anew from the path, which shows that the removal reached the file.
    EXPECT_FALSE(IniLookStore(path).KeyExists(ListLookKey("dxTreeListQueryEntrust")));
}

TEST(MainFormStartup, LoadingOptionsStartsNothing) {
    MainHarness h;
    h.pretendLogin();
    QDir().mkpath(QString::fromStdString(h.clientFile("")));
    h.base.folder.write("80001/LumbrookNormal.ini", "[configs]\r\nbEntrustHint=1\r\n");
    int clicks = 0;
    QCheckBox* box = nullptr;
    h.env.pages.push_back([&](TfrmMain& main) {
        box = new QCheckBox("委托确认再次提示", main.TabSNormalConfig);
        box->setObjectName("chkEntrustHint");
        // Qt emits this signal for a change made by code too, so a count of 0 after loading means
        // the boxes' signals were held back while the options were set.
        QObject::connect(box, &QCheckBox::toggled, [&](bool) { ++clicks; });
        // Sets the box when the options report a change, as a page does. Naming the box as the
        // receiver ends the connection together with it.
        QObject::connect(&main.Options(), &ClientOptions::changed, box,
                         [&] { box->setChecked(main.Options().values().bEntrustHint); });
    });
    ASSERT_NE(h.open(), nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(clicks, 0);
    box->setChecked(false);  // the user's click afterwards reaches its handler
    // The signal gets through again, so the holding back ended with the loading.
    EXPECT_EQ(clicks, 1);
}

TEST(MainFormStartup, ChainsAndClientBoxes) {
    MainHarness h;
    h.pretendLogin();
    // An entry left from before is emptied with its chain.
    QLineEdit stale;
    stale.setObjectName("stale");
    // Put into the chain's group before the window exists. It must be missing from the chain read
    // below, which has to start with the page's first input.
    h.inputs.RegisterInput(TfrmMain::ChainGroup("NormalEntrust"), &stale, {});
    std::vector<std::string> checked;
    QComboBox* clients = nullptr;
    h.env.pages.push_back([&](TfrmMain& main) {
        QWidget* page = main.TabsNormalEntrust;
        clients = new QComboBox(page);
        main.FillClientBox(*clients);
        // The chain keeps the order its page registered its inputs in.
        for (const char* name :
             {"ComboBoxNormalEntrustCode", "EdtNormalEntrustAmount", "EdtNormalEntrustPrice"}) {
            auto* edit = new QLineEdit(page);
            edit->setObjectName(name);
            // The name is captured by value because the loop variable changes; the list is
            // captured by reference so that the calls are recorded in this test.
            main.RegisterChainInput("NormalEntrust", edit,
                                    [&checked, name](QWidget*, bool&) { checked.push_back(name); });
        }
    });
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    // The box is filled from the single account of the login and shows number and name, without
    // the password.
    ASSERT_EQ(clients->count(), 1);
    EXPECT_EQ(clients->itemText(0), U8("80001 张三"));
    EXPECT_EQ(clients->currentIndex(), 0);

    std::vector<QString> chain;
    for (const auto& e : h.inputs.Entries())
        if (e->Group == "frmMainNormalEntrust") chain.push_back(e->Control->objectName());
    EXPECT_EQ(chain, (std::vector<QString>{"ComboBoxNormalEntrustCode", "EdtNormalEntrustAmount",
                                           "EdtNormalEntrustPrice"}));
    // The chain works: entering the price validates the two before it, in order.
    f.show();
    h.inputs.ValidateInputsBefore("frmMainNormalEntrust",
                                  f.findChild<QWidget*>("EdtNormalEntrustPrice"));
    // The price itself is not validated, just the two inputs registered ahead of it.
    EXPECT_EQ(checked,
              (std::vector<std::string>{"ComboBoxNormalEntrustCode", "EdtNormalEntrustAmount"}));
}

TEST(MainFormStartup, TitleLockTimeAndServerPages) {
    struct Case {
        const char* company;  // [Param] Company
        const char* serversTabFlag;
        const char* titleStart;
        bool servers;
    } cases[] = {
        {"", "1", "Tarnvik电子网上交易系统(V1.0.0.0001)--『80001』", true},
        {"北辰期货", "0", "北辰期货(V1.0.0.0001)--『80001』", false},
    };
    for (const Case& c : cases) {
        MainHarness h;
        h.pretendLogin();
        h.base.ctx.Operator.ServersTabFlag = c.serversTabFlag;
        h.base.folder.setIniValue("Kestrion.ini", "Param", "Company", G(c.company));
        QDir().mkpath(QString::fromStdString(h.clientFile("")));
        h.base.folder.write("80001/LumbrookNormal.ini",
                            "[Configs]\r\nLockScreenFlag=1\r\nLockTime=70000\r\n");
        ASSERT_NE(h.open(), nullptr);
        EXPECT_EQ(h.form->windowTitle(), U8(c.titleStart));
        EXPECT_EQ(h.form->PageShown(h.form->TabsServers), c.servers);
        // The stored option switches the idle lock on; a lock time above 999 minutes is cut.
        EXPECT_TRUE(h.form->LockScreenFlag);
        EXPECT_EQ(h.form->LockTime, 59940);
        EXPECT_EQ(IniFile(h.clientFile("LumbrookNormal.ini")).ReadInteger("Configs", "LockTime"),
                  59940);
        EXPECT_TRUE(h.form->TmrSystem->isActive());
    }
}

}  // namespace
