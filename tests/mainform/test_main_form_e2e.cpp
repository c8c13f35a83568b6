// The program's way in, for real against brokerage-sim: the login dialog, then the main window
// with the pages the rights give, its title, and the "LoginIn" notice at the push server.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "common/gbk.h"
#include "main_form_harness.h"
#include "mainform/return_intake.h"
#include "push_server.h"
#include "support/qt_app.h"
#include "support/udp_peer.h"

namespace {

struct PagesCase {
    const char* name;
    const char* serverRights;  // as the sim sends them
    bool fund;                 // logged in with the fund password
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
};

TEST(MainFormE2e, LoginOpensTheMainWindowWithThePagesOfTheRights) {
    const PagesCase cases[] = {
        {"rights 156",
         "123456",
         false,
         {"TabsEntrust", "TabsQueryEntrust", "TabsQueryReal", "TabsHold", "TabsPreEntrust",
          "TabsBankZz", "TabSConfig", "TabSClientReport", "TabSModiPass", "TabsNormalEntrust",
          "TabSNewCombine", "tsArbitrade", "TabsBatchEntrust", "TabSSelectPriceCode",
          "TabsServers"},
         {"TabsStopEntrust", "TabSStopEntrustConfig", "TabsPriceSpringEntrust",
          "TabsBusinSpringEntrust", "TabsArbitrageEntrust", "TabsCombineEntrust",
          "TabSCombineEntrustConfig"}},
        {"rights 1",
         "1",
         false,
         {"TabsEntrust", "TabsNormalEntrust", "TabsBankZz"},
         {"TabSNewCombine", "tsArbitrade", "TabsBatchEntrust", "TabsStopEntrust",
          "TabsArbitrageEntrust"}},
        {"fund password",
         "156",
         true,
         {"TabsHold", "TabsCurrent", "TabsBankZz"},
         {"TabsEntrust", "TabsQueryEntrust", "TabsQueryReal", "TabsPreEntrust", "TabSModiPass",
          "TabSConfig", "TabSClientReport"}},
    };
    for (const PagesCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainHarness h;
        SimClient* client = h.base.sim.office().client(80001);
        ASSERT_NE(client, nullptr);
        client->config.rights = c.serverRights;
        int loginIns = 0;
        int keepAlives = 0;
        QObject::connect(&h.base.sim.sim().push(), &PushServer::noticeReceived,
                         [&](int clientNo, const QString& word) {
                             if (clientNo != 80001) return;
                             if (word == "LoginIn") ++loginIns;
                             if (word == "KeepConnect") ++keepAlives;
                         });

        ASSERT_TRUE(h.login("80001", c.fund ? "222222" : "111111", c.fund)) << h.shownTexts();
        TfrmMain* form = h.open();
        ASSERT_NE(form, nullptr) << h.shownTexts();
        EXPECT_EQ(h.pagesMade, 1);
        EXPECT_EQ(h.base.ctx.Operator.PasswordKind, c.fund ? 3 : 1);
        for (const char* page : c.shown)
            EXPECT_TRUE(form->PageShown(form->findChild<QWidget*>(page))) << page;
        for (const char* page : c.hidden)
            EXPECT_FALSE(form->PageShown(form->findChild<QWidget*>(page))) << page;

        // Title: [Param] Company of the example Kestrion.ini.
        EXPECT_EQ(form->windowTitle(), U8("Tarnvik电子股份有限公司(V1.0.0.0001)--『80001』"));
        EXPECT_EQ(form->ApplicationTitle,
                  U8("『80001』--") + QString::fromStdString(GbkToUtf8(client->config.name)));
        EXPECT_EQ(form->findChild<QLabel*>("pnlSocketStatus")->text(), U8("通讯正常"));
        EXPECT_EQ(form->findChild<QLabel*>("pnlTradeIp")->text(), U8("测试站点"));

        ASSERT_TRUE(h.showAndActivate());
        ASSERT_TRUE(PumpUntil([&] { return loginIns == 1; })) << loginIns;
        const auto endpoint = h.base.sim.sim().push().endpoint(80001);
        ASSERT_TRUE(endpoint.has_value());
        EXPECT_EQ(endpoint->port, form->WSocketRealBack()->localPort());

        // A later activation sends nothing more: a notice sent after it arrives with the count
        // unchanged.
        form->FormActivate();
        ASSERT_TRUE(form->WSocketRealBack()->sendText("127.0.0.1", h.base.sim.pushPort(),
                                                      "\x02"
                                                      "80001|KeepConnect"));
        ASSERT_TRUE(PumpUntil([&] { return keepAlives == 1; }));
        EXPECT_EQ(loginIns, 1);

        // The first shown page of each page control is the current one.
        auto* main = form->findChild<QTabWidget*>("PageControlLumbrook");
        EXPECT_EQ(main->currentWidget(),
                  form->findChild<QWidget*>(c.fund ? "TabsHold" : "TabsEntrust"));
        if (!c.fund && std::string(c.name) == "rights 156")
            form->grab().save(QString::fromStdString(TestOutputFolder() + "main_window.png"));
    }
}

// A client with system information starts on the login information page: the first tick's
// labels, the text of 5998 in the memo; a system notice pushed later brings the page back with
// the notice's text.
TEST(MainFormE2e, SystemInformationAndNoticesShowOnTheLoginInformationPage) {
    MainHarness h;
    h.keepStartPage = true;
    ASSERT_TRUE(h.login("80001", "111111")) << h.shownTexts();
    TfrmMain* form = h.open();
    ASSERT_NE(form, nullptr) << h.shownTexts();
    ASSERT_TRUE(h.showAndActivate());
    EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabSConfig);
    EXPECT_EQ(form->PageControlConfig->currentWidget(), form->TabSLogin);
    const QString memo = form->MemoSystemInfo->toPlainText();
    EXPECT_TRUE(memo.startsWith(U8("模拟交易系统\n"))) << memo.toStdString();
    EXPECT_TRUE(memo.endsWith(U8("欢迎使用模拟交易系统"))) << memo.toStdString();
    EXPECT_TRUE(form->StxtCurrentTradeDate->text().contains(U8("年")))
        << form->StxtCurrentTradeDate->text().toStdString();
    form->grab().save(QString::fromStdString(TestOutputFolder() + "login_information.png"));

    form->PageControlLumbrook->setCurrentWidget(form->TabsEntrust);
    ASSERT_EQ(h.base.sim.sim().push().sendNoticeToAll(G("今日交割，请注意持仓")), 1);
    ASSERT_TRUE(PumpUntil([&] {
        return form->MemoSystemInfo->toPlainText() == U8("今日交割，请注意持仓");
    })) << form->MemoSystemInfo->toPlainText().toStdString();
    EXPECT_EQ(form->PageControlLumbrook->currentWidget(), form->TabSConfig);
}

// Every 65th tick while the trade connection stands, the push server gets "KeepConnect" for the
// client and for each other client of the order-query client box; none while it is down.
TEST(MainFormE2e, KeepConnectEverySixtyFifthTickForTheClientsOfTheQueryBox) {
    MainHarness h;
    ASSERT_TRUE(h.login("80001", "111111")) << h.shownTexts();
    TfrmMain* form = h.open();
    ASSERT_NE(form, nullptr) << h.shownTexts();
    form->TmrSystem->stop();  // the test ticks
    std::vector<int> kept;
    QObject::connect(&h.base.sim.sim().push(), &PushServer::noticeReceived,
                     [&](int clientNo, const QString& word) {
                         if (word == "KeepConnect") kept.push_back(clientNo);
                     });
    form->Returns()->hooks.clientItems = [] {
        return std::vector<std::string>{G("全部"), G("80001 张三"), G("80002 李四"),
                                        G("80005 王五")};
    };
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) form->Timer().tick();
    };
    ticks(64);
    ASSERT_TRUE(form->WSocketRealBack()->sendText("127.0.0.1", h.base.sim.pushPort(),
                                                  "\x02"
                                                  "1|KeepConnect"));
    ASSERT_TRUE(PumpUntil([&] { return !kept.empty(); }));
    EXPECT_EQ(kept, std::vector<int>{1}) << "nothing before the 65th tick";
    kept.clear();
    ticks(1);
    ASSERT_TRUE(PumpUntil([&] { return kept.size() == 3; }));
    EXPECT_EQ(kept, (std::vector<int>{80001, 80002, 80005}));

    h.base.socket.abort();
    ticks(65);
    ASSERT_TRUE(form->WSocketRealBack()->sendText("127.0.0.1", h.base.sim.pushPort(),
                                                  "\x02"
                                                  "1|KeepConnect"));
    ASSERT_TRUE(PumpUntil([&] { return kept.size() == 4; }));
    EXPECT_EQ(kept.back(), 1) << "none while the trade connection is down";
}

}  // namespace
