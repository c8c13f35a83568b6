// The system timer on the test clock: the request time-out, the keep-alives, the start-up
// requests, the deferred windows and the timer's restart, the quote queues, the idle lock, the
// exchange clocks of 5506, the system information of 5998 and the web bill link.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "answer_packet.h"
#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/system_timer.h"
#include "support/example_settings.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/manual_clock.h"
#include "support/login_fixture.h"
#include "support/qt_app.h"

namespace {

// Opening fields of every request body expected below: the client number 80001 and the password
// 111111 that TimerHarness puts into the operator. The tests append a request's own fields to it,
// so changing either value in the harness breaks these comparisons.
const std::string kCommon = "0||80001|111111|";

// One request as the timer hands it to the send callback. The defaulted comparison takes in all
// three members, so comparing whole vectors checks the order of the requests and the force flag as
// well as the text.
struct Sent {
    std::string function;
    std::string body;
    bool force;
    bool operator==(const Sent&) const = default;
};

// Accepts one connection on 127.0.0.1 and keeps every byte it receives.
class RecordingServer {
public:
    // Port 0 lets the system pick a free port, which TimerHarness::connect reads back with
    // serverPort(), so parallel test runs do not collide.
    RecordingServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead,
                             [this] { bytes += peer->readAll().toStdString(); });
        });
    }
    QTcpServer server;
    // Null until the accept has been handled in the event loop. The socket is a child of the
    // server, which deletes it.
    QTcpSocket* peer = nullptr;
    // Bytes in order of arrival, over however many reads TCP delivers them. Tests therefore wait
    // for a total size and not for a number of reads.
    std::string bytes;
};

// Calls WidgetTestApp() from a constructor, so that as the first member of TimerHarness it runs
// before the sockets and the timer are built.
struct AppFirst {
    AppFirst() { WidgetTestApp(); }
};

// A SystemTimer on a manual clock whose requests and status lines are recorded instead of sent or
// shown. No QTimer is attached here; tests that need one attach their own.
class TimerHarness {
public:
    // The send callback records the request and reports success, so the timer goes on as if it had
    // left. The status callback copies StatusDisplay at the moment of the call, which keeps a line
    // that a later one overwrites.
    TimerHarness()
        : timer(
              ctx, clock, messages, trade,
              [this](const std::string& f, const std::string& b, bool force) {
                  sent.push_back({f, b, force});
                  return true;
              },
              [this] { statuses.push_back(ctx.StatusDisplay); }) {
        ctx.Protocol = ExampleSettings();
        TROperator& op = ctx.Operator;
        op.ClientNo = 80001;
        op.Password = "111111";
        op.PasswordKind = 1;
        op.MaySend = true;
        op.AwaitingAnswer = true;  // as the login leaves it
        op.BillMode = "1";         // no web bill unless a test asks for it
        // Read through the lambda at each call, so the exchange clocks see a fixed local time that
        // does not move with the manual clock.
        timer.timeOfDayMs = [this] { return timeOfDay; };
        timer.state().FirstTickDone = true;  // start-up duties only where a test asks for them
    }

    // Waits for both ends: the client can be Connected before the server has accepted, and until
    // then nothing collects the bytes. A connectTo that fails returns false without waiting.
    bool connect() {
        return trade.connectTo("127.0.0.1", server.server.serverPort()) && PumpUntil([&] {
                   return trade.state() == TradeConnection::State::Connected && server.peer;
               });
    }

    // Calls tick() directly, without the stop and restart of the QTimer that TmrSystemTimer does.
    // Neither the clock nor the event loop moves between ticks, so windows asked for stay queued.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) timer.tick();
    }

    AppFirst app;
    ProgramContext ctx;
    ManualClock clock;
    FakeMessageService messages;
    RecordingServer server;
    TradeConnection trade;
    std::vector<Sent> sent;
    std::vector<TRDisplay> statuses;
    int64_t timeOfDay = 36'000'000;  // 10:00:00.000
    // Declared last because it is constructed with the context, clock, messages and trade
    // connection above it. Members are destroyed in reverse order, so it also goes before them.
    SystemTimer timer;
};

// Builds an answer with just a return code and a text. '0' is the success code; the tests pass '1'
// for a failed answer, which must change or show nothing.
Answer AnswerOf(std::string text, char returnCode = '0') {
    Answer a;
    a.returnCode = returnCode;
    a.text = std::move(text);
    return a;
}

// The limit is inclusive: 7999 ms after the request nothing happens, at 8000 ms the request is
// given up, MaySend is set again and requestTimedOut is emitted.
TEST(SystemTimer, RequestTimesOutAfterEightSecondsNamingTheSentRequest) {
    TimerHarness h;
    int timedOut = 0;
    QObject::connect(&h.timer, &SystemTimer::requestTimedOut, [&] { ++timedOut; });
    TROperator& op = h.ctx.Operator;

    // Right after login: awaiting, but nothing was sent.
    h.clock.advance(60'000);
    h.ticks(1);
    EXPECT_TRUE(h.statuses.empty());

    op.MaySend = false;
    op.AwaitingAnswer = true;
    op.RequestFunction = "5301";
    // RequestTime is in seconds while the clock counts milliseconds, hence the division.
    op.RequestTime = static_cast<double>(h.clock.nowMs()) / 1000.0;
    h.clock.advance(7999);
    h.ticks(1);
    EXPECT_TRUE(h.statuses.empty());
    EXPECT_FALSE(op.MaySend);

    h.clock.advance(1);
    // Two ticks with one status and one signal expected: the first tick ends the wait, so the
    // second finds no request to time out.
    h.ticks(2);
    ASSERT_EQ(h.statuses.size(), 1u);
    EXPECT_EQ(h.statuses[0].Kind, '1');
    EXPECT_EQ(h.statuses[0].Text, G("『查委托』请求等待应答超时！！！"));
    EXPECT_TRUE(op.MaySend);
    EXPECT_EQ(timedOut, 1);

    // The request that left is named, also when a sender has written the next number already.
    h.timer.hooks.sentFunction = [] { return std::string("5202"); };
    op.MaySend = false;
    op.AwaitingAnswer = true;  // as the next send leaves it
    op.RequestFunction = "5303";
    op.RequestTime = static_cast<double>(h.clock.nowMs()) / 1000.0;
    h.clock.advance(8000);
    h.ticks(1);
    ASSERT_EQ(h.statuses.size(), 2u);
    EXPECT_EQ(h.statuses[1].Text, G("『委托确认』请求等待应答超时！！！"));
}

// The reprice step runs after the time-out check, with the steady clock's time; when it says
// false the rest of the tick does not run.
TEST(SystemTimer, RepriceStepFollowsTheTimeOutAndCanEndTheTick) {
    TimerHarness h;
    int enabled = 0;
    QObject::connect(&h.timer, &SystemTimer::enableNormalEntrust, [&] { ++enabled; });
    TROperator& op = h.ctx.Operator;
    op.MaySend = false;
    op.RequestFunction = "5301";
    op.RequestTime = static_cast<double>(h.clock.nowMs()) / 1000.0;
    // Makes the request time out in the very tick that runs the reprice step, so freedBefore shows
    // that MaySend was already set when the step was called.
    h.clock.advance(8000);
    std::vector<int64_t> steps;
    bool freedBefore = false;
    bool goOn = false;
    h.timer.setRepriceStep([&](int64_t nowMs) {
        steps.push_back(nowMs);
        freedBefore = op.MaySend;
        return goOn;
    });
    h.ticks(1);
    EXPECT_EQ(steps, std::vector<int64_t>{h.clock.nowMs()});
    EXPECT_TRUE(freedBefore);
    // enableNormalEntrust is emitted after the reprice step, so its count tells whether the rest
    // of the tick ran: 0 while the step returns false, 1 after the tick in which it returns true.
    EXPECT_EQ(enabled, 0);
    goOn = true;
    h.ticks(1);
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(enabled, 1);
}

TEST(SystemTimer, RawTestOnEveryHundredthTickWhileConnected) {
    TimerHarness h;
    h.ticks(100);  // not connected: nothing to send, no error
    ASSERT_TRUE(h.connect());
    // Starts the count afresh, so that the hundredth tick below does not depend on what the
    // unconnected ticks did to the counter.
    h.timer.state().TestTicks = 0;

    h.ticks(99);
    // A marker behind whatever the ticks wrote shows that they wrote nothing.
    h.trade.send("M", 1);
    // TCP keeps the order, so anything the 99 ticks had written would stand before the M. Waiting
    // for a fixed time instead could miss late bytes.
    ASSERT_TRUE(PumpUntil([&] { return h.server.bytes.size() >= 1; }));
    EXPECT_EQ(h.server.bytes, "M");

    h.ticks(1);
    ASSERT_TRUE(PumpUntil([&] { return h.server.bytes.size() >= 5; }));
    // The keep-alive is the four bare bytes "Test" without a packet header, which is why the sizes
    // waited for are 1, 5 and 9.
    EXPECT_EQ(h.server.bytes, "MTest");
    h.ticks(100);
    ASSERT_TRUE(PumpUntil([&] { return h.server.bytes.size() >= 9; }));
    EXPECT_EQ(h.server.bytes, "MTestTest");
}

TEST(SystemTimer, KeepConnectEverySixtyFifthTickOnlyWhileConnected) {
    TimerHarness h;
    std::vector<std::string> notices;
    h.timer.hooks.sendKeepConnect = [&](const std::string& client) { notices.push_back(client); };
    // The client list as shown to the user. The entry for all clients has no number and gets no
    // notice; from the others the part before the space is taken, so "80001 张三" gives "80001".
    h.timer.hooks.queryClientItems = [] {
        return std::vector<std::string>{G("全部"), G("80001 张三"), G("80002 李四"),
                                        G("80005 王五")};
    };
    // The keep-alive makes the quote subscription due; the same tick sends it.
    int subscriptions = 0;
    h.timer.hooks.visibleQuoteCodes = [] { return std::string("cu0705,"); };
    h.timer.hooks.sendQuoteLogin = [&](const std::string&) { ++subscriptions; };
    ASSERT_TRUE(h.connect());

    h.ticks(64);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(subscriptions, 0);
    h.ticks(1);
    EXPECT_EQ(notices, (std::vector<std::string>{"80001", "80002", "80005"}));
    EXPECT_EQ(subscriptions, 1);
    EXPECT_FALSE(h.timer.state().QuoteSubscribeDirty);

    h.trade.abort();
    // Another full round of 65 ticks without a connection: the three notices stay three, but the
    // subscription is still made due and goes a second time.
    h.ticks(65);
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_EQ(subscriptions, 2);  // due whether connected or not
}

// The subscription goes when something shown changed, or when the price window shows a code
// that is not watched yet: the rows on screen, then the window's and the entries' codes, each
// once, each followed by ','.
TEST(SystemTimer, QuoteSubscriptionNamesEveryCodeShownOnce) {
    // One tick per case. Codes are compared whole: with "xcu0705," on screen an entry of "cu0705"
    // is still added, where a plain substring search would take it as present. Entries are trimmed
    // and empty ones dropped, so " m0705 " gives "m0705,".
    struct Case {
        const char* name;
        bool dirty;
        std::string watched;  // WatchedCodes before the tick
        std::string visible;
        std::vector<std::string> entries;
        std::vector<std::string> sent;  // the notices' codes
        // follow alone can start a subscription when the dirty flag is off: al0705 is not in
        // "cu0705,", so "cu0705,al0705," goes. windowCode is what puts the window's contract into
        // the list, between the visible rows and the entries.
        std::string follow = {};          // the code the price window took in this tick
        std::string windowCode = {};      // the price window's contract
    };
    const Case cases[] = {
        {"nothing changed", false, "cu0705,", "cu0705,", {"cu0705"}, {}},
        {"the window took a code not watched", false, "cu0705,", "cu0705,", {}, {"cu0705,al0705,"},
         "al0705", "al0705"},
        {"the window took a watched code", false, "xcu0705,cu0705,", "cu0705,", {}, {}, "cu0705",
         "cu0705"},
        {"dirty: the window's own code", true, "", "cu0705,", {"m0705"}, {"cu0705,al0705,m0705,"},
         "", "al0705"},
        {"dirty", true, "", "cu0705,al0705,", {" m0705 ", ""}, {"cu0705,al0705,m0705,"}},
        {"entry code on screen already", true, "", "cu0705,", {"cu0705"}, {"cu0705,"}},
        {"a longer code holds it", true, "", "xcu0705,", {"cu0705"}, {"xcu0705,cu0705,"}},
        {"nothing to watch", true, "cu0705,", "", {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerHarness h;
        std::vector<std::string> sent;
        h.timer.hooks.visibleQuoteCodes = [&] { return c.visible; };
        // Two entry pages: the codes of both, each once.
        h.timer.addQuoteCodes([&] { return c.entries; });
        h.timer.addQuoteCodes([&] { return c.entries; });
        h.timer.hooks.sendQuoteLogin = [&](const std::string& codes) { sent.push_back(codes); };
        // Two separate getters: the first gives the code newly taken in, the second the contract
        // the window holds.
        h.timer.setPriceWindow({[&] { return c.follow; }, [&] { return c.windowCode; }});
        h.ctx.Operator.QuotesOn = true;
        h.timer.state().QuoteSubscribeDirty = c.dirty;
        h.timer.state().WatchedCodes = c.watched;
        h.ticks(1);
        EXPECT_EQ(sent, c.sent);
        // The flag is cleared even when there was nothing to subscribe; otherwise each following
        // tick would build the list again.
        EXPECT_FALSE(h.timer.state().QuoteSubscribeDirty);
        if (!c.sent.empty()) {
            EXPECT_EQ(h.timer.state().WatchedCodes, c.sent.back());
        }
        // The loop above skips this case because no notice goes. The old "cu0705," must still be
        // forgotten, or a later return to that code would look already watched. The name is
        // wrapped in a string so that text and not pointers is compared.
        if (c.name == std::string("nothing to watch")) {
            EXPECT_EQ(h.timer.state().WatchedCodes, "");
        }
    }
}

// The flags as the login leaves them, and the exact requests in sending order that the first tick
// must make from them.
struct StartUpCase {
    const char* name;
    std::function<void(TimerHarness&)> setup;
    std::vector<Sent> expected;
};

// 5308 follows QuotesOn, 5998 ShowSystemInfo, and 5306 a BillConfirmState of "1", carrying
// LastTradeDate. 5420 needs a '1' among the Rights, so "156" gets it and "56" does not, and it
// also needs AgentDataPending to be still set. 5309 closes the list in each case.
TEST(SystemTimer, StartUpRequestsFollowTheLoginFlags) {
    const std::vector<StartUpCase> cases = {
        {"every flag on",
         [](TimerHarness& h) {
             TROperator& op = h.ctx.Operator;
             op.QuotesOn = true;
             op.ShowSystemInfo = true;
             op.BillConfirmState = "1";
             op.LastTradeDate = "20261218";
             op.Rights = "156";
         },
         {{"5308", kCommon, true},
          {"5998", kCommon + "0|", true},
          {"5306", kCommon + "0|0|0|20261218|", true},
          {"5420", kCommon, true},
          {"5309", kCommon + "||0||\r\n", true}}},
        {"no quotes, no system information, bill confirmed, no agent rights",
         [](TimerHarness& h) {
             h.ctx.Operator.BillConfirmState = "2";
             h.ctx.Operator.Rights = "56";
         },
         {{"5309", kCommon + "||0||\r\n", true}}},
        {"agent data sent by the page change",
         [](TimerHarness& h) {
             h.ctx.Operator.Rights = "1";
             h.timer.state().AgentDataPending = false;
         },
         {{"5309", kCommon + "||0||\r\n", true}}},
    };
    for (const StartUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimerHarness h;
        // The harness marks the first tick as done to keep start-up requests out of the other
        // tests; this brings them back.
        h.timer.state().FirstTickDone = false;
        std::vector<bool> startPages;
        h.timer.hooks.showStartPage = [&](bool systemInfo) { startPages.push_back(systemInfo); };
        c.setup(h);
        h.ticks(1);
        EXPECT_EQ(h.sent, c.expected);
        EXPECT_EQ(startPages, std::vector<bool>{h.ctx.Operator.ShowSystemInfo});
        // Off after the first tick even where the rights brought no agent request, so nothing
        // later sends it on that account.
        EXPECT_FALSE(h.timer.state().AgentDataPending);
        h.ticks(3);
        EXPECT_EQ(h.sent.size(), c.expected.size());  // once per run
    }
}

TEST(SystemTimer, LoginInformationLabelsOnTheFirstTick) {
    TimerHarness h;
    h.timer.state().FirstTickDone = false;
    TROperator& op = h.ctx.Operator;
    op.LastTradeDate = "20261218";
    op.CurrentTradeDate = "20261221";
    // Text that is not a number counts as date 0, so the label must equal what
    // IntDateToChineseText gives for 0.
    op.LastLoginDate = "x";
    // Five digits, as a time before ten o'clock loses its leading zero. It is padded to 093005
    // before the split, giving "09:30:05"; cutting from the left would give hour 93.
    op.LastLoginTime = "93005";
    op.LastLoginIp = "10.0.0.7";
    LoginInfoTexts got;
    h.timer.hooks.showLoginInfo = [&](const LoginInfoTexts& t) { got = t; };
    h.ticks(1);
    EXPECT_EQ(got.lastTradeDate, G("2026年12月18日"));
    EXPECT_EQ(got.currentTradeDate, G("2026年12月21日"));
    EXPECT_EQ(got.lastLoginDate, IntDateToChineseText(0));
    EXPECT_EQ(got.lastLoginTime, "09:30:05");
    EXPECT_EQ(got.lastLoginIp, "10.0.0.7");
}

// A window that a step asks for opens from the event loop after the tick; the timer stands
// still until it has closed, and a timeout meanwhile runs no tick.
TEST(SystemTimer, DeferredWindowOpensAfterTheTickWithTheTimerStopped) {
    // Uses TmrSystemTimer, the slot around tick(), since it stops the attached QTimer and starts
    // it again only once no window is waiting or open.
    TimerHarness h;
    QTimer tmr;
    tmr.setInterval(SystemTimer::kIntervalMs);
    h.timer.attach(tmr);
    tmr.start();

    int ticks = 0;
    bool opened = false;
    // Keeps the callback that tells the timer the window has closed. The test holds it back, so
    // the window counts as open for as long as needed.
    SystemTimer::WindowClosed close;
    // Goes up in windowsOpening and down in windowsClosed. It must be 1 while the window is open
    // and 0 afterwards; a second close that was acted on would take it to -1.
    int seamDepth = 0;
    h.timer.windowsOpening = [&] { ++seamDepth; };
    h.timer.windowsClosed = [&] { --seamDepth; };
    // Lets just the first tick ask for a window. If the later tick asked again, the timer would
    // stay stopped and the last check could not hold.
    bool askWindow = true;
    bool checkLastStep = true;
    QObject::connect(&h.timer, &SystemTimer::enableNormalEntrust, [&] { ++ticks; });
    QObject::connect(&h.timer, &SystemTimer::detailWindow, [&] {
        if (!askWindow) return;
        h.timer.deferWindow([&](SystemTimer::WindowClosed closed) {
            opened = true;
            close = std::move(closed);
        });
    });
    // The tick's last step runs after the window was asked for: the window must still wait.
    QObject::connect(&h.timer, &SystemTimer::quotePanelRule, [&] {
        if (checkLastStep) {
            EXPECT_FALSE(opened);
        }
    });

    h.timer.TmrSystemTimer();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(tmr.isActive());
    EXPECT_EQ(ticks, 1);
    // The check is for the first tick alone: the tick after the window has closed also emits
    // quotePanelRule, with opened already true.
    checkLastStep = false;
    ASSERT_TRUE(PumpUntil([&] { return opened; }));
    EXPECT_FALSE(tmr.isActive());
    EXPECT_EQ(seamDepth, 1);

    askWindow = false;
    h.timer.TmrSystemTimer();  // a timeout while the window is open
    EXPECT_EQ(ticks, 1);

    close();
    close();  // a second call changes nothing
    ASSERT_TRUE(PumpUntil([&] { return tmr.isActive(); }));
    EXPECT_EQ(seamDepth, 0);
    EXPECT_FALSE(h.timer.inTick());

    h.timer.TmrSystemTimer();
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(tmr.isActive());  // no window: started again at once
}

// Two ways for the window to go away during a deferred step: the user cancels the lock dialog, or
// the main window starts closing meanwhile. In both the timer must count as shut down, since a
// restart would run ticks on a form that is going away.
TEST(SystemTimer, TimerNeverStartsAgainWhenTheTickClosedTheWindow) {
    struct Case {
        const char* name;
        bool cancelLock;  // else the window starts closing while a deferred window is open
    };
    for (const Case& c : {Case{"lock dialog cancelled", true}, Case{"window closing", false}}) {
        SCOPED_TRACE(c.name);
        TimerHarness h;
        QTimer tmr;
        h.timer.attach(tmr);
        tmr.start(SystemTimer::kIntervalMs);
        bool closing = false;
        int closes = 0;
        QString prompt;
        h.timer.windowClosing = [&] { return closing; };
        h.timer.hooks.closeMainWindow = [&] { ++closes; };
        // Answers at once with false, the same as a cancelled dialog, which must lead to exactly
        // one closeMainWindow. The prompt is kept to check its wording.
        h.timer.hooks.lockScreen = [&](const QString& p, const std::string&,
                                       std::function<void(bool)> done) {
            prompt = p;
            done(false);
        };
        if (c.cancelLock) {
            h.timer.state().LockScreenFlag = true;
            // A lock time of 1 means 1 * 5 = 5 idle ticks, the number of rounds the loop below
            // allows.
            h.timer.state().LockTime = 1;
        } else {
            QObject::connect(&h.timer, &SystemTimer::detailWindow, [&] {
                h.timer.deferWindow([&](SystemTimer::WindowClosed closed) {
                    // Set before closed() is called, because windowClosing is what the timer asks
                    // to decide against a restart.
                    closing = true;
                    tmr.stop();
                    closed();
                });
            });
        }
        // Runs until a deferred window is pending: inTick() stays true from the tick that asked
        // for it until the window is done. The lock needs the idle ticks to add up, while the
        // other case gets there on the first call.
        for (int i = 0; i < 5 && !h.timer.inTick(); ++i) h.timer.TmrSystemTimer();
        ASSERT_TRUE(h.timer.inTick());
        ASSERT_TRUE(PumpUntil([&] { return !h.timer.inTick(); }));
        EXPECT_FALSE(tmr.isActive());
        EXPECT_TRUE(h.timer.isShutDown());
        // A timeout that was already on its way must not bring the timer back either.
        h.timer.TmrSystemTimer();
        EXPECT_FALSE(tmr.isActive());
        if (c.cancelLock) {
            EXPECT_EQ(closes, 1);
            EXPECT_EQ(prompt, U8("交易密码："));
        }
    }
}

// The lock time is multiplied by five to give ticks: 600 * 5 = 3000. Tick 2999 asks for nothing,
// tick 3000 queues the lock.
TEST(SystemTimer, LockFiresAtLockTimeTimesFiveIdleTicks) {
    TimerHarness h;
    bool lockScreenFlag = true;
    int idleTicks = 0;
    int lockTime = 600;
    bool agentDataPending = false;
    // The timer works on these variables themselves: it counts idleTicks up, as the 3000 read back
    // below shows, and the reset to 0 here reaches it.
    h.timer.bindWindowState(agentDataPending, idleTicks, lockScreenFlag, lockTime);
    h.timer.hooks.lockScreen = [](const QString&, const std::string&,
                                  std::function<void(bool)> done) { done(true); };

    h.ticks(2999);
    // The event loop is not run in this test, so the lock window stays queued and the queue length
    // shows when it was asked for.
    EXPECT_EQ(h.timer.deferredCount(), 0u);
    idleTicks = 0;  // input: the count starts again
    h.ticks(2999);
    EXPECT_EQ(h.timer.deferredCount(), 0u);
    h.ticks(1);
    EXPECT_EQ(idleTicks, 3000);
    EXPECT_EQ(h.timer.deferredCount(), 1u);
    h.ticks(10);
    EXPECT_EQ(h.timer.deferredCount(), 1u);  // once per idle period
}

// 51 is the limit handed to the hook on each tick. Taking the quotes from the queues is left to
// the hook.
TEST(SystemTimer, QuoteQueuesDrainFiftyOnePerTick) {
    TimerHarness h;
    std::vector<int> drains;
    h.timer.hooks.drainQuotes = [&](int maxPerQueue) { drains.push_back(maxPerQueue); };
    h.ticks(3);
    EXPECT_EQ(drains, (std::vector<int>{51, 51, 51}));
}

TEST(SystemTimer, ExchangeClocksFromAnswer5506) {
    TimerHarness h;
    std::vector<std::string> panel;
    h.timer.hooks.showClock = [&](const std::string& t) { panel.push_back(t); };

    h.ticks(2);  // no offsets: the local time, every tick
    EXPECT_EQ(panel, (std::vector<std::string>{"10:00:00", "10:00:00"}));
    panel.clear();

    // An offset is the second field plus the exchange time less the local time, in ms. F1: 100 +
    // (10:00:00.500 - 10:00:00.000) = 600. F2: 0 - 1000. The F9 line is passed over although its
    // fields are no numbers, and the closing F1 line without a line break is not taken, or it
    // would replace the 600.
    h.timer.Answer5506(
        AnswerOf("F1|100|100000500|\r\nF2|0|095959000|\r\nF3|0|100002000|\r\n"
                 "F4|-50|100000000|\r\nF9|x|y|\r\nF1|0|0|"));
    EXPECT_EQ(h.timer.state().ExchangeTimeOffsets, (std::array<int64_t, 4>{600, -1000, 2000, -50}));

    // The clock shows local time plus offset with the milliseconds cut off: -50 gives
    // 09:59:59.950, shown as 09:59:59, and +600 still shows 10:00:00. The four exchanges take
    // turns and the fifth display is the first exchange again.
    std::vector<std::string> expected = {G("郑州时间：10:00:00"), G("大连时间：09:59:59"),
                                         G("上海时间：10:00:02"), G("中金时间：09:59:59"),
                                         G("郑州时间：10:00:00")};
    h.ticks(25);
    EXPECT_EQ(panel, expected);  // only at ticks 5, 10, 15, 20 and 25

    // A failed answer changes nothing; a field that is not a number is a processing error.
    h.timer.Answer5506(AnswerOf("F1|0|0|\r\n", '1'));
    EXPECT_EQ(h.timer.state().ExchangeTimeOffsets[0], 600);
    ProgramContext& ctx = h.ctx;
    // Goes through the dispatcher because that is where the conversion error of a handler becomes
    // a status line.
    AnswerDispatcher d(ctx, {}, {});
    h.timer.registerAnswers(d);
    AnswerContent content;
    content.function = "5506";
    // The F1 line is valid and comes first; it would give 09:00 - 10:00 = -3600000. That the
    // offset stays 600 shows that all lines are converted before any is stored.
    content.body = "F1|0|090000000|\r\nF2|abc|100000000|\r\n";
    d.TradeDataAvailable(BuildAnswer(content, AnswerOptions{}, ctx.Protocol));
    EXPECT_EQ(ctx.StatusDisplay.Kind, '1');
    EXPECT_EQ(ctx.StatusDisplay.Text,
              G("接收数据处理错误：") + "'abc' is not a valid integer value");
    EXPECT_EQ(h.timer.state().ExchangeTimeOffsets[0], 600);  // nothing of that answer taken
}

// The third field is shown and may itself hold line breaks. A blank one falls back to the text
// received at login, and a failed answer shows nothing, so three answers give two displays.
TEST(SystemTimer, SystemInformationFromAnswer5998) {
    TimerHarness h;
    h.ctx.Operator.SystemInfoText = G("登录时的系统信息");
    std::vector<std::string> shown;
    h.timer.hooks.showSystemInfo = [&](const std::string& t) { shown.push_back(t); };
    h.timer.Answer5998(AnswerOf(G("0|1.0|第一行\r\n第二行|\r\n")));
    h.timer.Answer5998(AnswerOf("0|1.0|  |\r\n"));
    h.timer.Answer5998(AnswerOf("0|1.0|x|\r\n", '1'));
    EXPECT_EQ(shown, (std::vector<std::string>{G("第一行\r\n第二行"), G("登录时的系统信息")}));
}

// With a key, the base address gets "/loginByKey.do" and four parameters; without one it is used
// as it is, apart from trimming and a lower-case scheme. A base that already has a query or a
// fragment is refused with a key, since the path could not simply be appended.
TEST(SystemTimer, WebBillLinkTakesOnlyHttpAndEncodesEveryValue) {
    struct Case {
        const char* base;
        bool withKey;
        const char* expected;  // empty: refused
    };
    const Case cases[] = {
        {"https://cfmmc.example/query", true,
         "https://cfmmc.example/query/loginByKey.do?companyID=00%2018&userid=80001&keyid=k%26"
         "id%3D1&passwd=p%23w%3F%2B"},
        {"http://cfmmc.example:8080", false, "http://cfmmc.example:8080"},
        {" HTTP://cfmmc.example/q ", false, "http://cfmmc.example/q"},
        {"javascript:alert(1)", true, ""},
        {"file:///etc/passwd", false, ""},
        {"ftp://cfmmc.example", true, ""},
        {"http://cfmmc.example/q?x=1", true, ""},
        {"http://cfmmc.example/q#frag", true, ""},
        {"http://user:pw@cfmmc.example", true, ""},
        {"http:///nohost", true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // The values hold characters that have a meaning in a query. Unencoded, "k&id=1" would end
        // keyid at "k" and add a parameter of its own, '#' would cut off the password and '+'
        // could be read as a space.
        const auto link =
            SystemTimer::WebBillLink(c.base, c.withKey, "00 18", 80001, "k&id=1", "p#w?+");
        if (*c.expected == '\0') {
            EXPECT_FALSE(link.has_value());
        } else {
            ASSERT_TRUE(link.has_value());
            // Compares the encoded form, as other text forms of a QUrl may show some escapes
            // decoded and hide a difference.
            EXPECT_EQ(link->toEncoded().toStdString(), c.expected);
        }
    }
}

TEST(SystemTimer, WebBillPageFromTheTickKeepsTheLinkOffStatusAndLog) {
    // A Qt message handler is a plain function pointer, so its lambda cannot capture and needs a
    // static to write to. It is cleared because it outlives a repeated run of the test.
    static std::vector<std::string> logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            logged.push_back(m.toStdString());
        });

    TimerHarness h;
    TROperator& op = h.ctx.Operator;
    // Replaces the harness value "1", which keeps the web bill out of the other tests.
    op.BillMode = "2";
    op.ServerKind = "2006";
    op.BillConfirmState = "0";
    op.BillConfirmMode = "1";
    op.WebBillUrl = "https://cfmmc.example/query";
    std::vector<QUrl> opened;
    int confirms = 0;
    h.timer.hooks.openUrl = [&](const QUrl& u) { opened.push_back(u); };
    QObject::connect(&h.timer, &SystemTimer::confirmBill, [&] { ++confirms; });

    h.ticks(1);  // the web-bill data request, once
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.sent[0], (Sent{"5507", kCommon + "||||||", true}));
    EXPECT_TRUE(opened.empty());

    // The 5507 answer keeps the key data; the next tick opens the page and confirms at once.
    SystemTimerState& s = h.timer.state();
    s.WebBillOpen = "1";
    s.WebBillCompanyId = "0018";
    s.WebBillKeyId = "K1";
    s.WebBillPassword = "s3cret";
    // The second tick shows that the page opens once and the bill is confirmed once.
    h.ticks(2);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].query(QUrl::FullyEncoded).toStdString(),
              "companyID=0018&userid=80001&keyid=K1&passwd=s3cret");
    // Set back to "0" whether the page was opened or the link refused, so neither is repeated on
    // the next tick.
    EXPECT_EQ(s.WebBillOpen, "0");
    EXPECT_TRUE(s.WebBillOpened);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(h.sent.size(), 1u);

    // A link that is not http or https is refused, and not shown either.
    op.WebBillUrl = "javascript:alert('s3cret')";
    s.WebBillOpen = "1";
    h.ticks(1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(s.WebBillOpen, "0");
    // The refusal is reported as an error line, Kind '1'. The loop below then makes sure that
    // neither this line nor an earlier one quotes the password or the address.
    ASSERT_FALSE(h.statuses.empty());
    EXPECT_EQ(h.statuses.back().Kind, '1');

    // Put back before the checks, so that later tests log through the earlier handler.
    qInstallMessageHandler(previous);
    for (const TRDisplay& d : h.statuses) {
        EXPECT_EQ(d.Text.find("s3cret"), std::string::npos) << d.Text;
        EXPECT_EQ(d.Text.find("cfmmc"), std::string::npos) << d.Text;
    }
    for (const std::string& line : logged) EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

TEST(SystemTimer, PasswordChangedNoticeIsABoxAfterTheTick) {
    TimerHarness h;
    h.timer.state().PasswordChangedNotice = true;
    h.timer.TmrSystemTimer();
    // The box is deferred like any other window: none has been shown when the slot returns, and
    // inTick() stays true until the event loop has shown it and it is closed.
    EXPECT_TRUE(h.messages.shown.empty());
    ASSERT_TRUE(PumpUntil([&] { return !h.timer.inTick(); }));
    EXPECT_EQ(h.messages.texts(), QStringList{U8("密码修改成功，请牢记！")});
    // Cleared so that the notice comes once and not with each tick.
    EXPECT_FALSE(h.timer.state().PasswordChangedNotice);
}

}  // namespace
