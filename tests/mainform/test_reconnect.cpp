// The lost trade connection: the countdown on the reconnect timer's ticks, the new connection and
// the logins sent again, a partial packet of the old stream, and losses during a tick or the close.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

#include "answer_packet.h"
#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "main_form_harness.h"
#include "support/qt_app.h"

namespace {

// A logged-in main window; the sim's 5100 requests and the dispatched answers are recorded.
struct Reconnect {
    // The page callback has to be in env.pages before h.open(), because a test later looks up with
    // findChild the widgets that the callback creates. A failed login or open returns early with
    // ok still false.
    explicit Reconnect(std::function<void(TfrmMain&)> page = {}) {
        if (page) h.env.pages.push_back(std::move(page));
        HandlerTable& table = h.base.sim.trade().handlers();
        // The handler is copied by value before add() puts the wrapper under the same number, so
        // the wrapper calls the sim's own login and not itself.
        const SimHandler login = *table.find("5100");
        table.add("5100", [this, login](const SimRequest& r, SimSession& s) {
            logins.push_back(r.body);
            return login(r, s);
        });
        ok = h.login("80001", "111111") && h.open() != nullptr;
        if (!ok) return;
        // Drops the login that h.login() has just made, so that logins holds only what a reconnect
        // sends.
        logins.clear();
        h.form->Dispatcher().registerHandler("5100", [this](const Answer& a) {
            // A refused login is recorded as a word of its own, so it shows up as a wrong entry
            // and not as a wait that runs out.
            loginAnswers.push_back(a.ok() ? GetField(a.text, 1) : "refused");
        });
        h.form->Dispatcher().registerHandler("5999", [this](const Answer&) { ++echoes; });
    }
    QString hint() const { return h.form->findChild<QLabel*>("pnlHint")->text(); }
    QString word() const { return h.form->findChild<QLabel*>("pnlSocketStatus")->text(); }
    QString disconnectText() const { return QStringFromGbk(h.form->DisconnectText); }
    // The sim's side ends the connection, and the client notices only when its events run; hence
    // the pumping until the socket reports Closed.
    void dropAndWait() {
        h.base.sim.trade().dropAll();
        ASSERT_TRUE(
            PumpUntil([&] { return h.base.socket.state() == TradeConnection::State::Closed; }));
    }
    // Fills the shared Operator fields that SendRequest() reads. The result of the send is not
    // checked here; callers wait for the echo count or for bytes in the receive buffer.
    void sendEcho() {
        TROperator& op = h.base.ctx.Operator;
        op.RequestFunction = "5999";
        op.RequestBody = CommonFields(op);
        h.form->SendRequest();
    }

    // The handlers registered in the constructor capture this, so a Reconnect has to stay where it
    // was built.
    MainHarness h;
    // Set by the constructor, where gtest's ASSERT macros cannot be used; each test that builds a
    // Reconnect asserts it first.
    bool ok = false;
    std::vector<std::string> logins;        // bodies of the 5100 requests the sim read
    std::vector<std::string> loginAnswers;  // field 1 of each 5100 answer dispatched
    int echoes = 0;
};

QString Qs(const std::string& gbk) {
    return QStringFromGbk(gbk);
}

TEST(Reconnect, CountdownNewConnectionAndLoginAgain) {
    Reconnect r;
    ASSERT_TRUE(r.ok) << r.h.shownTexts();
    r.dropAndWait();
    TfrmMain& f = *r.h.form;
    ASSERT_TRUE(f.TimrReconnect->isActive());
    EXPECT_EQ(r.h.beeps, 1);
    EXPECT_EQ(r.word(), U8("通讯断开"));
    EXPECT_EQ(f.findChild<QLabel*>("pnlSocketStatus")->palette().color(QPalette::WindowText),
              QColor(255, 0, 0));
    EXPECT_TRUE(r.disconnectText().startsWith(U8("通讯断开"))) << r.disconnectText().toStdString();
    // The text set at the loss has no comma before 还剩, while the text written by each tick has
    // one; both are compared exactly.
    EXPECT_EQ(r.hint(), r.disconnectText() + U8("，离断线自动重新连接还剩：5秒"));

    // Calling the slot directly spares the real seconds. The loss shows 5, these four calls show
    // 4, 3, 2 and 1, and the fifth call below starts the connection.
    for (int left = 4; left >= 1; --left) {
        f.TimrReconnectTimer();
        EXPECT_EQ(r.hint(), r.disconnectText() + U8("，离断线自动重新连接,还剩：") +
                                QString::number(left) + U8("秒"));
    }
    EXPECT_TRUE(r.logins.empty());
    f.TimrReconnectTimer();
    EXPECT_EQ(r.hint(), U8("断线自动重新连接..."));
    EXPECT_FALSE(f.TimrReconnect->isActive());
    EXPECT_EQ(f.ReconnectTag(), 0);

    // Waits for the dispatched answer and not just for the request the sim has read, since the
    // status word and the cleared DisconnectText are checked right after.
    ASSERT_TRUE(PumpUntil([&] { return r.loginAnswers.size() == 1; })) << r.hint().toStdString();
    ASSERT_EQ(r.logins.size(), 1u);
    // The password field repeats the one given to h.login(), so the window logs in again without
    // asking the user.
    EXPECT_EQ(r.logins[0], "0||80001|||111111|1.0.0.0001|1|1|0|");
    EXPECT_EQ(r.loginAnswers[0], "80001");
    EXPECT_EQ(r.word(), U8("通讯正常"));
    EXPECT_TRUE(f.DisconnectText.empty());

    // The next request is answered on the new connection.
    r.sendEcho();
    ASSERT_TRUE(PumpUntil([&] { return r.echoes == 1; }));
}

TEST(Reconnect, PartialPacketOfTheOldConnectionNeverReachesTheDispatcher) {
    Reconnect r;
    ASSERT_TRUE(r.ok) << r.h.shownTexts();
    AnswerContent content;
    content.function = "5999";
    content.body = "0|1|100|";
    const std::string packet = BuildAnswer(content, AnswerOptions{}, r.h.base.sim.protocol());
    // Only the first 50 bytes of a well-formed answer are sent, so the dispatcher has to keep them
    // and wait for the rest.
    r.h.base.sim.script().raw("5999", packet.substr(0, 50));
    r.sendEcho();
    ASSERT_TRUE(PumpUntil([&] { return r.h.form->Dispatcher().recvBuffer().size() == 50; }));

    r.dropAndWait();
    for (int i = 0; i < TfrmMain::kReconnectSeconds; ++i) r.h.form->TimrReconnectTimer();
    ASSERT_TRUE(PumpUntil([&] { return r.loginAnswers.size() == 1; }));
    // Had the 50 old bytes stayed in the buffer, the login answer would have been appended to them
    // and read as the rest of the 5999 packet.
    EXPECT_EQ(r.loginAnswers[0], "80001");
    EXPECT_EQ(r.echoes, 0);
    EXPECT_TRUE(r.h.form->Dispatcher().recvBuffer().empty());
}

// An answer whose header declares 99,999 body bytes and sends a few holds every later answer
// behind it: the window drops the connection once the request times out with it held, or once it
// has waited long with no byte coming, says why once, and logs in again; the next request is
// answered on the new connection.
TEST(Reconnect, AnUnfinishedPacketDropsTheConnection) {
    for (const bool timedOutFirst : {true, false}) {
        Reconnect r;
        ASSERT_TRUE(r.ok) << r.h.shownTexts();
        TfrmMain& f = *r.h.form;
        // Late: the request times out before its partial answer comes.
        ScriptStep& step = r.h.base.sim.script().answer("5999", "0|1|100|").withBodyLength("99999");
        if (!timedOutFirst) step.after(200);
        r.sendEcho();
        if (timedOutFirst)
            ASSERT_TRUE(PumpUntil([&] { return f.Dispatcher().holdsPartialPacket(); }));
        // Just past the eight seconds a request may wait. The test clock is moved by hand, so the
        // tick sees the time-out at once.
        r.h.base.clock.advance(8001);
        f.Timer().tick();
        if (!timedOutFirst) {
            // The time-out has passed with nothing held, so it dropped nothing; from here only the
            // stall limit can end the connection.
            ASSERT_TRUE(PumpUntil([&] { return f.Dispatcher().holdsPartialPacket(); }));
            r.h.base.clock.advance(1000);
            f.Timer().tick();
            EXPECT_EQ(r.h.base.socket.state(), TradeConnection::State::Connected)
                << "a packet that waits a little is left to come";
            // Together with the 1000 already advanced, this puts the wait past the stall limit.
            r.h.base.clock.advance(TfrmMain::kPartialPacketStallMs);
            f.Timer().tick();
        }
        ASSERT_TRUE(
            PumpUntil([&] { return r.h.base.socket.state() == TradeConnection::State::Closed; }))
            << timedOutFirst;
        EXPECT_TRUE(f.TimrReconnect->isActive());
        EXPECT_EQ(r.hint(), U8("通讯断开:应答数据不完整，离断线自动重新连接还剩：5秒"));
        // The reason appears in the hint line only, without a message box.
        EXPECT_TRUE(r.h.base.messages.shown.empty()) << r.h.shownTexts();

        for (int i = 0; i < TfrmMain::kReconnectSeconds; ++i) f.TimrReconnectTimer();
        ASSERT_TRUE(PumpUntil([&] { return r.loginAnswers.size() == 1; }));
        EXPECT_EQ(r.loginAnswers[0], "80001");
        r.sendEcho();
        // A count of exactly 1 also shows that the unfinished first answer never reached the
        // handler.
        ASSERT_TRUE(PumpUntil([&] { return r.echoes == 1; })) << r.hint().toStdString();
    }
}

TEST(Reconnect, VerifiedAssociatedClientsLogInAgainInListOrder) {
    Reconnect r([](TfrmMain& main) {
        auto* list = new TNewList(main.TabsCombineEntrust);
        list->setObjectName("dxTreeListCombineEntrustCheckedClients");
        list->AddColumn(U8("资产帐号"), 80, "dxTreeListColumn1");
        main.RegisterList(list, {"i_client_no|ftString", "name|ftString"});
        // The window gets a callback and not a fixed list: the rows are added after the window has
        // opened, so they must be read when the logins are sent again.
        main.AddReloginClients([list] {
            std::vector<std::string> clients;
            for (const std::string& line : list->DataLines())
                clients.push_back(list->GetFieldValue(line, "i_client_no"));
            return clients;
        });
    });
    ASSERT_TRUE(r.ok) << r.h.shownTexts();
    auto* checked = r.h.form->findChild<TNewList*>("dxTreeListCombineEntrustCheckedClients");
    // The rows run 80003, 80009, 80002, while ClientAccounts below runs 80002, 80003. The two
    // orders differ on purpose, so the expected logins can only follow the checked list.
    checked->AddRow("80003|" + G("王五") + "|");
    checked->AddRow("80009|" + G("无名") + "|");  // no line in the client list
    checked->AddRow("80002|" + G("李四") + "|");
    // The third field is the password sent in that client's login, here 222222 for 80002.
    r.h.form->ClientAccounts.push_back("80002|" + G("李四") + "|222222");
    r.h.form->ClientAccounts.push_back("80003|" + G("王五") + "|333333");

    r.dropAndWait();
    for (int i = 0; i < TfrmMain::kReconnectSeconds; ++i) r.h.form->TimrReconnectTimer();
    ASSERT_TRUE(PumpUntil([&] { return r.loginAnswers.size() == 3; }));
    // The main account goes first, then the checked clients. 80009 has no account line and is
    // skipped without holding up 80002 behind it.
    EXPECT_EQ(r.logins, (std::vector<std::string>{
                            "0||80001|||111111|1.0.0.0001|1|1|0|",
                            "0||80003|||333333|1.0.0.0001|1|1|0|",
                            "0||80002|||222222|1.0.0.0001|1|1|0|",
                        }));
    EXPECT_EQ(r.loginAnswers, (std::vector<std::string>{"80001", "80003", "80002"}));
}

TEST(Reconnect, LossDuringATickWaitsForItsEnd) {
    Reconnect r;
    ASSERT_TRUE(r.ok) << r.h.shownTexts();
    TfrmMain& f = *r.h.form;
    f.beginTick();
    f.beginTick();  // a modal window of the tick
    r.dropAndWait();
    EXPECT_FALSE(f.TimrReconnect->isActive());
    EXPECT_EQ(r.h.beeps, 0);
    EXPECT_EQ(r.word(), U8("通讯断开"));  // never "通讯正常" over a dead connection
    // Ticks nest: two begins need two ends. The first end leaves one tick open, so the loss stays
    // pending; the second starts the countdown and sounds the one beep.
    f.endTick();
    EXPECT_FALSE(f.TimrReconnect->isActive());
    f.endTick();
    EXPECT_TRUE(f.TimrReconnect->isActive());
    EXPECT_EQ(r.h.beeps, 1);
    EXPECT_TRUE(r.hint().endsWith(U8("，离断线自动重新连接还剩：5秒")));
}

TEST(Reconnect, LossWhileClosingIsIgnored) {
    Reconnect r;
    ASSERT_TRUE(r.ok) << r.h.shownTexts();
    // The window starts closing before the connection drops, so the loss must start neither
    // countdown nor beep. The form object is still read after close().
    r.h.form->close();
    r.dropAndWait();
    EXPECT_FALSE(r.h.form->TimrReconnect->isActive());
    EXPECT_EQ(r.h.beeps, 0);
}

TEST(Reconnect, ClosedAndErrorEventTexts) {
    struct Case {
        const char* name;
        bool closed;
        // Both 0 and kErrConnectNotStarted give the general text asking to check the line;
        // kWsaConnReset gives its own error text after a colon.
        int error;
        std::string disconnect;  // GBK
        const char* countdown;
        bool downloadReset;
    } cases[] = {
        {"closed with an error number", true, kWsaConnReset,
         G("通讯断开:") + SocketErrorText(kWsaConnReset), "，离断线自动重新连接还剩：5秒", true},
        {"closed without one", true, 0, G("通讯断开，请检查线路"), "，离断线自动重新连接还剩：5秒",
         true},
        {"socket error", false, kErrConnectNotStarted, G("通讯断开，请检查线路"),
         "，离断线自动重新连接,还剩：5秒", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainHarness h;
        h.pretendLogin();
        int resets = 0;  // the pages' own download and bill controls are put back
        // Connected while the window is built. The signal is expected once for a closed session
        // and not at all for a socket error.
        h.env.pages.push_back([&resets](TfrmMain& main) {
            QObject::connect(&main, &TfrmMain::connectionClosed, [&resets] { ++resets; });
        });
        ASSERT_NE(h.open(), nullptr);
        TfrmMain& f = *h.form;
        // The handlers are called directly, so no real connection has to be lost to reach each
        // text.
        c.closed ? f.TradeSessionClosed(c.error) : f.TradeSessionError(c.error);
        EXPECT_EQ(f.DisconnectText, c.disconnect);
        EXPECT_EQ(f.findChild<QLabel*>("pnlHint")->text(), Qs(c.disconnect) + U8(c.countdown));
        EXPECT_TRUE(f.TimrReconnect->isActive());
        EXPECT_EQ(resets, c.downloadReset ? 1 : 0);
    }
}

TEST(Reconnect, FailedAttemptCountsDownAgain) {
    // Listening lets the system pick a free port; closing again leaves nobody on it, so a
    // connection there is refused.
    QTcpServer dead;
    ASSERT_TRUE(dead.listen(QHostAddress::LocalHost));
    const quint16 port = dead.serverPort();
    dead.close();

    MainHarness h;
    h.pretendLogin();
    h.base.ctx.Operator.TradePort = port;
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    f.TradeSessionClosed(0);
    for (int i = 0; i < TfrmMain::kReconnectSeconds; ++i) f.TimrReconnectTimer();
    EXPECT_FALSE(f.TimrReconnect->isActive());
    // The refusal arrives through the event loop and starts a second countdown by itself.
    ASSERT_TRUE(PumpUntil([&] { return f.TimrReconnect->isActive(); }));
    // The refusal's text has replaced the general one that TradeSessionClosed(0) set.
    EXPECT_EQ(f.DisconnectText, G("通讯断开:") + SocketErrorText(kWsaConnRefused));
    // One beep for the loss and one for the failed attempt.
    EXPECT_EQ(h.beeps, 2);
}

}  // namespace
