// The login dialog against brokerage-sim: the operator record it fills, its refusals and
// time-outs, and what it sends.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>
#include <functional>
#include <optional>
#include <vector>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "login/configue_form.h"
#include "login/execute_login.h"
#include "login/login_form.h"
#include "login/test_connect_form.h"
#include "support/login_fixture.h"
#include "support/qt_app.h"

namespace {

TEST(LoginForm, SuccessfulLoginFillsTheRecordUnderBothServerKinds) {
    struct Case {
        const char* account;
        const char* password;
        const char* serverKind;
        const char* rights;  // as the sim stores them
        const char* storedRights;
        const char* loginEcho;
        const char* tradeCode3;
    } cases[] = {
        {"80001", "111111", "2006", "12345", "15", "77", "SH800001"},
        {"80002", "222222", "older", "123456", "156", "0", "SH800002"},
    };
    for (const Case& c : cases) {
        LoginHarness h;
        SimClient* client = h.sim.office().client(std::stoi(c.account));
        ASSERT_NE(client, nullptr);
        client->config.rights = c.rights;
        client->config.login.loginEcho = "77";
        h.open();
        h.login(U8(c.account), U8(c.password));
        ASSERT_TRUE(h.waitForOutcome()) << c.account;
        ASSERT_TRUE(h.result.value_or(false))
            << c.account << " " << h.messages.texts().join('|').toStdString();

        const TROperator& op = h.ctx.Operator;
        EXPECT_EQ(op.ClientNo, std::stoi(c.account));
        EXPECT_EQ(op.Password, c.password);
        EXPECT_EQ(op.Rights, c.storedRights);
        EXPECT_EQ(op.LoginEcho, c.loginEcho);
        EXPECT_EQ(op.ExchTradeCode3, c.tradeCode3);
        EXPECT_EQ(op.ServerKind == "2006", std::string(c.serverKind) == "2006");
        EXPECT_EQ(op.ClientName, client->config.name);
        EXPECT_EQ(op.TradeHost, "127.0.0.1");
        EXPECT_EQ(op.TradeSiteName, G("测试站点"));
        EXPECT_TRUE(op.MaySend);  // the answer arrived: a request may be sent
        // The account is remembered only when the box is ticked.
        IniFile ini(h.env.iniPath());
        EXPECT_EQ(ini.ReadString("Param", "LastId"),
                  h.form->findChild<QCheckBox*>("SaveName")->isChecked() ? std::string(c.account)
                                                                         : std::string());
        EXPECT_TRUE(h.messages.shown.empty()) << h.messages.texts().join('|').toStdString();
    }
}

TEST(LoginForm, WrongPasswordAndThreeRefusals) {
    LoginHarness h;
    h.open();
    for (int i = 1; i <= 3; ++i) {
        h.messages.clear();
        h.login(U8("80001"), U8("999999"));
        ASSERT_TRUE(h.waitForOutcome()) << i;
        EXPECT_EQ(h.messages.texts().value(0), U8("客户不存在或密码错误,请重试")) << i;
        if (i < 3) {
            EXPECT_FALSE(h.result.has_value());
            // The socket is closed after a refusal: wait for it before the next try.
            ASSERT_TRUE(
                PumpUntil([&] { return h.socket.state() == TradeConnection::State::Closed; }));
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return h.result.has_value(); }));
    EXPECT_FALSE(*h.result);
    EXPECT_EQ(h.messages.texts().value(1), U8("三次密码输入错误，系统将自动退出！"));
    EXPECT_EQ(h.ctx.Operator.ClientNo, 0);
}

TEST(LoginForm, TwoRefusalsThenSuccessLogsIn) {
    LoginHarness h;
    h.open();
    for (int i = 0; i < 2; ++i) {
        h.login(U8("80003"), U8("000000"));
        ASSERT_TRUE(h.waitForOutcome());
        ASSERT_TRUE(PumpUntil([&] { return h.socket.state() == TradeConnection::State::Closed; }));
    }
    h.login(U8("80003"), U8("333333"));
    ASSERT_TRUE(PumpUntil([&] { return h.result.has_value(); }));
    EXPECT_TRUE(*h.result);
}

// Every answer to 5100 counts towards the third: one that names another client counts as well,
// and a refusal that comes as the third answer or later ends the program.
TEST(LoginForm, ThirdAnswerRuleCountsEveryAnswer) {
    enum Step { Refused, OtherClient, Accepted };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<bool> result;  // none: the form stays open
    } cases[] = {
        {"another client, then two refusals", {OtherClient, Refused, Refused}, false},
        {"two answers for another client, then a refusal",
         {OtherClient, OtherClient, Refused},
         false},
        {"the third answer for another client", {Refused, Refused, OtherClient}, std::nullopt},
        {"a refusal as the fourth answer", {Refused, Refused, OtherClient, Refused}, false},
        {"another client, a refusal, then the right password",
         {OtherClient, Refused, Accepted},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginHarness h;
        h.open();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step step = c.steps[i];
            if (step == OtherClient) h.sim.script().answer("5100", "1.0.0.0001|80002|x|1|0|0|");
            h.messages.clear();
            h.login(U8("80001"), U8(step == Accepted ? "111111" : "999999"));
            ASSERT_TRUE(h.waitForOutcome()) << i;
            EXPECT_EQ(h.messages.texts().value(0),
                      U8(step == OtherClient ? "应答超时,请点最快站点，手动选择其他交易站点"
                         : step == Refused ? "客户不存在或密码错误,请重试"
                                           : ""))
                << i;
            if (i + 1 < c.steps.size()) {
                ASSERT_FALSE(h.result.has_value()) << i;
                ASSERT_TRUE(
                    PumpUntil([&] { return h.socket.state() == TradeConnection::State::Closed; }));
            }
        }
        if (c.result.has_value()) {
            ASSERT_TRUE(PumpUntil([&] { return h.result.has_value(); }));
            EXPECT_EQ(*h.result, *c.result);
            EXPECT_EQ(h.messages.texts().contains(U8("三次密码输入错误，系统将自动退出！")),
                      !*c.result);
        } else {
            QTest::qWait(50);
            EXPECT_FALSE(h.result.has_value());
            EXPECT_TRUE(h.form->isVisible());
        }
    }
}

TEST(LoginForm, AnswerForAnotherClientGivesTheTimeOutText) {
    LoginHarness h;
    h.sim.script().answer("5100", "1.0.0.0001|80002|x|1|0|0|");
    h.open();
    h.login(U8("80001"), U8("111111"));
    ASSERT_TRUE(h.waitForOutcome());
    EXPECT_EQ(h.messages.texts().value(0), U8("应答超时,请点最快站点，手动选择其他交易站点"));
    EXPECT_FALSE(h.result.has_value());
    EXPECT_EQ(h.ctx.Operator.ClientNo, 0);
}

TEST(LoginForm, NoAnswerInSixSecondsOnTheTestClock) {
    LoginHarness h;
    h.sim.script().silent("5100");
    TfrmLogin& form = h.open();
    h.login(U8("80001"), U8("111111"));
    ASSERT_TRUE(PumpUntil([&] { return h.sim.trade().requestCount() == 1; }));
    EXPECT_TRUE(form.timeOutRunning());
    h.clock.advance(5999);
    form.TmrTimeOutTimer();
    EXPECT_TRUE(h.messages.shown.empty());
    h.clock.advance(1);
    form.TmrTimeOutTimer();
    EXPECT_EQ(h.messages.texts().value(0),
              U8("服务器应答超时！请点最快站点手动选择其他交易站点重新尝试！"));
    EXPECT_FALSE(form.timeOutRunning());
    EXPECT_TRUE(h.ctx.Operator.MaySend);
    IniFile ini(h.env.iniPath());
    EXPECT_FALSE(ini.ReadBool("Address", "ChooseBestTradeServer", true));
}

TEST(LoginForm, InputChecksSendNothing) {
    struct Case {
        const char* account;
        const char* password;
        const char* message;
    } cases[] = {
        {"", "111111", "资产帐号不能为空!"},
        {"12a", "111111", "不是有效的资产帐号!"},
        {"2147483648", "111111", "不是有效的资产帐号!"},
        {"80001", "", "登录密码不能为空!"},
        // A separator would shift the login request's later fields.
        {"80001", "11|111", "登录密码不能含有“|”或换行符！"},
        {"80001", "111\n111", "登录密码不能含有“|”或换行符！"},
    };
    LoginHarness h;
    h.open();
    for (const Case& c : cases) {
        h.messages.clear();
        h.login(U8(c.account), U8(c.password));
        EXPECT_EQ(h.messages.texts().value(0), U8(c.message)) << c.account;
    }
    QTest::qWait(50);  // a connect, had one been started, would have reached the sim by now
    EXPECT_EQ(h.sim.trade().requestCount(), 0);
    EXPECT_EQ(h.socket.state(), TradeConnection::State::Closed);
}

TEST(LoginForm, SiteWithoutAddressIsNotConnected) {
    LoginHarness h;
    h.folder.setIniValue("Kestrion.ini", "Address", "IP1", "not-scrambled");
    h.open();
    h.login(U8("80001"), U8("111111"));
    EXPECT_EQ(h.messages.texts().value(0), U8("交易地址未设置!"));
    EXPECT_EQ(h.socket.state(), TradeConnection::State::Closed);
}

TEST(LoginForm, RefusedConnectShowsTheSocketText) {
    LoginHarness h;
    QTcpServer probe;  // a port nobody listens on once the probe is closed
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    h.setSite(1, G("测试站点"), "127.0.0.1", port);
    h.open();
    h.login(U8("80001"), U8("111111"));
    ASSERT_TRUE(h.waitForOutcome());
    QTest::qWait(50);  // the close that follows the failed connect adds no second box
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(
        h.messages.texts().value(0),
        U8("通讯连接出错：连接请求被拒绝，错误号:10061，请点最快站点，手动选择交易最快的站点"));
}

TEST(LoginForm, ServerDateSetsTheClockOnlyWhenItDiffers) {
    for (bool differs : {false, true}) {
        LoginHarness h;
        if (differs)
            h.sim.office().setClock(
                [] { return std::time_t{1767225600 + 12 * 3600}; });  // 2026-01-01
        h.open();
        h.login(U8("80001"), U8("111111"));
        ASSERT_TRUE(PumpUntil([&] { return h.result.has_value(); }));
        if (differs) {
            ASSERT_EQ(h.clockSetter.calls.size(), 1u);
            EXPECT_EQ(h.clockSetter.calls[0].date(), QDate(2026, 1, 1));
        } else {
            EXPECT_TRUE(h.clockSetter.calls.empty());
        }
    }
}

TEST(LoginForm, PasswordKindSwitchAndHint) {
    LoginHarness h;
    TfrmLogin& form = h.open();
    auto* label = form.findChild<QLabel*>("lblPassword");
    EXPECT_EQ(h.ctx.Operator.PasswordKind, 1);
    QTest::keyClick(&form, Qt::Key_F11);
    EXPECT_EQ(h.ctx.Operator.PasswordKind, 3);
    EXPECT_EQ(label->text(), U8("资金密码："));
    form.mnuSwitchClick();
    EXPECT_EQ(h.ctx.Operator.PasswordKind, 1);
    EXPECT_EQ(label->text(), U8("交易密码："));
    EXPECT_EQ(form.findChild<QLabel*>("lblHint")->text(), U8("F11键切换交易密码或者资金密码"));

    // With the fund password the login goes out with kind 3 and the fund password is checked.
    form.mnuSwitchClick();
    h.login(U8("80001"), U8("222222"));
    ASSERT_TRUE(PumpUntil([&] { return h.result.has_value(); }));
    EXPECT_TRUE(*h.result);
    EXPECT_EQ(h.ctx.Operator.PasswordKind, 3);
}

// Enter in the edits moves on (or logs in from the password); on a focused button it presses the
// button, as Space does.
TEST(LoginForm, EnterPressesTheFocusedButton) {
    struct Case {
        const char* button;
        std::function<bool(LoginHarness&)> pressed;
    } cases[] = {
        {"btnLogin", [](LoginHarness& h) { return PumpUntil([&] { return h.result == true; }); }},
        {"btnQuit", [](LoginHarness& h) { return h.result == false; }},
        {"SpeedButtonTest",
         [](LoginHarness& h) { return h.form->findChild<TfrmTestConnect*>() != nullptr; }},
        {"SpeedButton",
         [](LoginHarness& h) { return h.form->findChild<TfrmConfigueNew*>() != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        LoginHarness h;
        h.folder.setIniValue("Kestrion.ini", "Param", G("登陆使用确认按钮"), "1");
        TfrmLogin& form = h.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        auto* id = form.findChild<QLineEdit*>("EdtClientId");
        auto* password = form.findChild<QLineEdit*>("EdtClientPass");
        id->setText(U8("80001"));
        password->setText(U8("111111"));
        // Enter in the account edit still moves to the password edit and presses nothing.
        id->setFocus();
        QTest::keyClick(id, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), password);
        EXPECT_FALSE(h.result.has_value());

        auto* button = form.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_TRUE(c.pressed(h));
        EXPECT_TRUE(h.messages.shown.empty()) << h.messages.texts().join('|').toStdString();
    }
}

// The site chosen in the speed test is the login's choice and Kestrion.ini's: the communication
// settings opened next show it.
TEST(LoginForm, SiteChosenInTheSpeedTestIsWrittenToKestrionIni) {
    LoginHarness h;
    QTcpServer probe;  // a port nobody listens on once the probe is closed
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int dead = probe.serverPort();
    probe.close();
    h.setSite(1, G("不通"), "127.0.0.1", dead);
    h.setSite(2, G("快站"), "127.0.0.1", h.sim.tradePort());
    TfrmLogin& form = h.open();
    auto* sites = form.findChild<QComboBox*>("CboServerIp");
    ASSERT_EQ(sites->currentIndex(), 0);

    form.SpeedButtonTestClick();
    auto* test = form.findChild<TfrmTestConnect*>();
    ASSERT_NE(test, nullptr);
    auto* list = test->findChild<TNewList*>("NewListServer");
    ASSERT_NE(list, nullptr);
    // Both sites measured: the dead one failed, the other answered (fields Name, Status, Time).
    auto measured = [&](const char* name, int field, const char* text) {
        for (const std::string& line : list->DataLines())
            if (GetField(line, 1) == G(name)) return GetField(line, field) == G(text);
        return false;
    };
    ASSERT_TRUE(PumpUntil(
        [&] { return measured("不通", 2, "连接失败") && measured("快站", 3, "<1(ms)"); }));
    test->tmrEnableTimer();  // sorted: the answering site comes first
    test->btnOkClick();
    EXPECT_EQ(sites->currentIndex(), 1);
    EXPECT_EQ(IniFile(h.env.iniPath()).ReadInteger("Address", "Index"), 2);

    form.SpeedButtonClick();
    auto* settings = form.findChild<TfrmConfigueNew*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->findChild<QComboBox*>("CboServerIp")->currentIndex(), 1);
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.texts().join('|').toStdString();
}

TEST(LoginForm, ProbePortsMoveUpPastTakenPorts) {
    LoginHarness h;
    QUdpSocket taken1;
    // Whatever 2910/2930 hold on this machine, the probes end above every taken port.
    ASSERT_TRUE(taken1.bind(QHostAddress::Any, 0));
    h.ctx.Operator.LocalPushPort = taken1.localPort();
    TfrmLogin form(h.env);
    ASSERT_TRUE(PumpUntil([&] { return form.localPushPort() != taken1.localPort(); }, 2000));
    EXPECT_EQ(form.localPushPort(), taken1.localPort() + 1);
}

}  // namespace

namespace {

// The main window binds the ports right after the login: the probes must have let go of them by
// the time the login reports its outcome.
TEST(LoginForm, ProbePortsAreFreeWhenTheLoginFinishes) {
    LoginHarness h;
    std::optional<bool> probing;
    h.form = ExecuteLogin(h.env, [&](bool ok) {
        h.result = ok;
        probing = h.form->probing();
    });
    h.form->setAttribute(Qt::WA_DeleteOnClose, false);  // the harness deletes it
    EXPECT_TRUE(h.form->probing());
    h.login(U8("80001"), U8("111111"));
    ASSERT_TRUE(h.waitForOutcome());
    ASSERT_TRUE(h.result.value_or(false)) << h.messages.texts().join('|').toStdString();
    ASSERT_TRUE(probing.has_value());
    EXPECT_FALSE(*probing);
}

}  // namespace

namespace {

// A Kestrion.ini that gives no site is said once the window is up, with the file and the reason;
// the window stays, with no site to choose.
TEST(LoginForm, AnIniWithoutSitesIsSaidWithItsFile) {
    struct Case {
        const char* what;
        std::function<void(const ProgramFolder&)> make;
        const char* reason;
    } cases[] = {
        {"binary",
         [](const ProgramFolder& f) {
             std::string bytes;
             for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 151 + 7) % 256);
             f.write("Kestrion.ini", bytes);
         },
         "中没有交易站点"},
        {"a folder",
         [](const ProgramFolder& f) {
             QFile::remove(QString::fromStdString(f.file("Kestrion.ini")));
             ASSERT_TRUE(QDir().mkpath(QString::fromStdString(f.file("Kestrion.ini"))));
         },
         "无法读取"},
        {"no sites", [](const ProgramFolder& f) { f.write("Kestrion.ini", "[Param]\r\nSaveName=1\r\n"); },
         "中没有交易站点"},
        {"missing",
         [](const ProgramFolder& f) { QFile::remove(QString::fromStdString(f.file("Kestrion.ini"))); },
         "不存在"},
    };
    for (const Case& c : cases) {
        LoginHarness h;
        c.make(h.folder);
        TfrmLogin& form = h.open();
        PumpUntil([&] { return !h.messages.shown.empty(); }, 2000);
        ASSERT_EQ(h.messages.shown.size(), 1u) << c.what;
        const QString text = h.messages.shown[0].text;
        EXPECT_TRUE(text.contains(QString::fromStdString(h.env.iniPath()))) << c.what;
        EXPECT_TRUE(text.contains(U8(c.reason))) << c.what << ": " << text.toStdString();
        EXPECT_EQ(form.findChild<QComboBox*>("CboServerIp")->count(), 0) << c.what;
        EXPECT_FALSE(h.result.has_value()) << c.what;
    }
}

// A readable file with its sites says nothing at start.
TEST(LoginForm, SitesReadSayNothing) {
    LoginHarness h;
    TfrmLogin& form = h.open();
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(h.messages.shown.empty()) << h.messages.texts().join('|').toStdString();
    EXPECT_GT(form.findChild<QComboBox*>("CboServerIp")->count(), 0);
}

}  // namespace
