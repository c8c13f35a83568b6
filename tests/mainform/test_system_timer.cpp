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

// The shell's sender as the timer sees it: every request recorded, none refused.
class RecordingSender : public RequestSender {
public:
    bool Send(const std::string& function, const RequestBody& body, Origin from,
              SendMode mode) override {
        EXPECT_FALSE(from.routes()) << function << ": the timer's requests leave the way back";
        sent.push_back({function, body.text(), mode.force});
        return true;
    }
    const std::string& LastSentFunction() const override { return lastSent; }

    std::vector<Sent> sent;
    std::string lastSent;
};

class TimerHarness {
public:
    TimerHarness()
        : sent(sender.sent), timer(ctx, clock, messages, trade, sender, [this] {
              statuses.push_back(ctx.StatusDisplay);
          }) {
        ctx.Protocol = ExampleSettings();
        TROperator& op = ctx.Operator;
        op.ClientNo = 80001;
        op.Password = "111111";
        op.PasswordKind = 1;
        op.MaySend = true;
        op.AwaitingAnswer = true;  // as the login leaves it
        op.BillMode = "1";         // no web bill unless a test asks for it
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
    RecordingSender sender;
    std::vector<Sent>& sent;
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
    h.sender.lastSent = "5301";
    op.RequestTime = static_cast<double>(h.clock.nowMs()) / 1000.0;
    h.clock.advance(7999);
    h.ticks(1);
    EXPECT_TRUE(h.statuses.empty());
    EXPECT_FALSE(op.MaySend);

    h.clock.advance(1);
    h.ticks(2);
    ASSERT_EQ(h.statuses.size(), 1u);
    EXPECT_EQ(h.statuses[0].Kind, '1');
    EXPECT_EQ(h.statuses[0].Text, G("『查委托』请求等待应答超时！！！"));
    EXPECT_TRUE(op.MaySend);
    EXPECT_EQ(timedOut, 1);

    // The request that left is named, also when a sender has written the next number already.
    h.sender.lastSent = "5202";
    op.MaySend = false;
    op.AwaitingAnswer = true;  // as the next send leaves it
    op.RequestFunction = "5303";
    op.RequestTime = static_cast<double>(h.clock.nowMs()) / 1000.0;
    h.clock.advance(8000);
    h.ticks(1);
    ASSERT_EQ(h.statuses.size(), 2u);
    EXPECT_EQ(h.statuses[1].Text, G("『委托确认』请求等待应答超时！！！"));
}

// The steps run stage by stage, those of one stage in the order added, each with the steady
// clock's time; a step that says false ends the tick there. The reprice step follows the
// time-out check, which has freed the request slot already.
TEST(SystemTimer, StepsRunInStageOrderAndAFalseEndsTheTick) {
    TimerHarness h;
    TROperator& op = h.ctx.Operator;
    op.MaySend = false;
    h.sender.lastSent = "5301";
    op.RequestTime = static_cast<double>(h.clock.nowMs()) / 1000.0;
    h.clock.advance(8000);
    std::string ran;
    std::vector<int64_t> times;
    bool freedBefore = false;
    bool goOn = false;
    h.timer.addStep(TickStage::Lock, [&](int64_t) { return ran += 'L', true; });
    h.timer.addStep(TickStage::Entry, [&](int64_t) { return ran += 'E', true; });
    h.timer.addStep(TickStage::Reprice, [&](int64_t nowMs) {
        ran += 'R';
        times.push_back(nowMs);
        freedBefore = op.MaySend;
        return goOn;
    });
    h.timer.addStep(TickStage::Entry, [&](int64_t) { return ran += 'e', true; });
    h.ticks(1);
    EXPECT_EQ(ran, "R");
    EXPECT_EQ(times, std::vector<int64_t>{h.clock.nowMs()});
    EXPECT_TRUE(freedBefore);
    goOn = true;
    ran.clear();
    h.ticks(1);
    EXPECT_EQ(ran, "REeL");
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

// Every 65th tick makes the quote subscription due, connected or not; the same tick sends it.
TEST(SystemTimer, KeepAlivePeriodMakesTheSubscriptionDue) {
    TimerHarness h;
    std::vector<std::string> subscriptions;
    h.timer.addQuoteCodes([] { return std::vector<std::string>{"cu0705"}; });
    QObject::connect(&h.timer, &SystemTimer::quoteLoginDue,
                     [&](const std::string& codes) { subscriptions.push_back(codes); });
    ASSERT_TRUE(h.connect());

    h.ticks(64);
    EXPECT_TRUE(subscriptions.empty());
    h.ticks(1);
    EXPECT_EQ(subscriptions, std::vector<std::string>{"cu0705,"});
    EXPECT_FALSE(h.timer.state().QuoteSubscribeDirty);

    h.trade.abort();
    h.ticks(65);
    EXPECT_EQ(subscriptions.size(), 2u);
}

// The subscription goes when something shown changed, or when a step of an earlier stage (the
// price window taking a code not watched yet) made it due: the codes of every watcher in the
// order they were added (the rows on screen first), trimmed, each once, each followed by ','.
TEST(SystemTimer, QuoteSubscriptionNamesEveryCodeShownOnce) {
    struct Case {
        const char* name;
        bool dirty;
        std::string watched;  // WatchedCodes before the tick
        std::string visible;
        std::vector<std::string> entries;
        std::vector<std::string> sent;  // the notices' codes
        std::string took = {};          // the code the price window took in this tick
        std::string windowCode = {};    // the price window's contract
    };
    const Case cases[] = {
        {"nothing changed", false, "cu0705,", "cu0705,", {"cu0705"}, {}},
        {"the window took a code not watched",
         false,
         "cu0705,",
         "cu0705,",
         {},
         {"cu0705,al0705,"},
         "al0705",
         "al0705"},
        {"the window took a watched code",
         false,
         "xcu0705,cu0705,",
         "cu0705,",
         {},
         {},
         "cu0705",
         "cu0705"},
        {"dirty: the window's own code",
         true,
         "",
         "cu0705,",
         {"m0705"},
         {"cu0705,m0705,al0705,"},
         "",
         "al0705"},
        {"dirty", true, "", "cu0705,al0705,", {" m0705 ", ""}, {"cu0705,al0705,m0705,"}},
        {"entry code on screen already", true, "", "cu0705,", {"cu0705"}, {"cu0705,"}},
        {"a longer code holds it", true, "", "xcu0705,", {"cu0705"}, {"xcu0705,cu0705,"}},
        {"nothing to watch", true, "cu0705,", "", {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerHarness h;
        std::vector<std::string> sent;
        // The rows on screen, two entry pages (the codes of both, each once), the window.
        h.timer.addQuoteCodes([&] {
            std::vector<std::string> codes;
            for (size_t at = 0; at < c.visible.size(); at = c.visible.find(',', at) + 1)
                codes.push_back(c.visible.substr(at, c.visible.find(',', at) - at));
            return codes;
        });
        h.timer.addQuoteCodes([&] { return c.entries; });
        h.timer.addQuoteCodes([&] { return c.entries; });
        h.timer.addQuoteCodes([&] { return std::vector<std::string>{c.windowCode}; });
        h.timer.addStep(TickStage::PriceWindow, [&](int64_t) {
            if (!c.took.empty() && !h.timer.watches(c.took))
                h.timer.state().QuoteSubscribeDirty = true;
            return true;
        });
        QObject::connect(&h.timer, &SystemTimer::quoteLoginDue,
                         [&](const std::string& codes) { sent.push_back(codes); });
        h.ctx.Operator.QuotesOn = true;
        h.timer.state().QuoteSubscribeDirty = c.dirty;
        h.timer.state().WatchedCodes = c.watched;
        h.ticks(1);
        EXPECT_EQ(sent, c.sent);
        EXPECT_FALSE(h.timer.state().QuoteSubscribeDirty);
        if (!c.sent.empty()) {
            EXPECT_EQ(h.timer.state().WatchedCodes, c.sent.back());
        }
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
        h.timer.state().FirstTickDone = false;
        int starts = 0;
        h.timer.addStep(TickStage::Start, [&](int64_t) {
            // The start-up requests have gone before the other steps of the first tick.
            EXPECT_EQ(h.sent, c.expected);
            return ++starts, true;
        });
        c.setup(h);
        h.ticks(1);
        EXPECT_EQ(h.sent, c.expected);
        EXPECT_EQ(starts, 1);
        EXPECT_FALSE(h.timer.state().AgentDataPending);
        h.ticks(3);
        EXPECT_EQ(h.sent.size(), c.expected.size());  // once per run
        EXPECT_EQ(starts, 1);
    }
}

// A window that a step asks for opens from the event loop after the tick; the timer stands
// still until it has closed, and a timeout meanwhile runs no tick.
TEST(SystemTimer, DeferredWindowOpensAfterTheTickWithTheTimerStopped) {
    TimerHarness h;
    QTimer tmr;
    tmr.setInterval(SystemTimer::kIntervalMs);
    h.timer.attach(tmr);
    tmr.start();

    int ticks = 0;
    bool opened = false;
    SystemTimer::WindowClosed close;
    int seamDepth = 0;
    h.timer.windowsOpening = [&] { ++seamDepth; };
    h.timer.windowsClosed = [&] { --seamDepth; };
    bool askWindow = true;
    bool checkLastStep = true;
    h.timer.addStep(TickStage::Entry, [&](int64_t) { return ++ticks, true; });
    h.timer.addStep(TickStage::Windows, [&](int64_t) {
        if (askWindow)
            h.timer.deferWindow([&](SystemTimer::WindowClosed closed) {
                opened = true;
                close = std::move(closed);
            });
        return true;
    });
    // The tick's last step runs after the window was asked for: the window must still wait.
    h.timer.addStep(TickStage::Lock, [&](int64_t) {
        if (checkLastStep) {
            EXPECT_FALSE(opened);
        }
        return true;
    });

    h.timer.TmrSystemTimer();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(tmr.isActive());
    EXPECT_EQ(ticks, 1);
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

// A window of the tick that shuts the timer down (a cancelled lock, say), or the main window
// starting to close while a window of the tick is open: the timer never starts again.
TEST(SystemTimer, TimerNeverStartsAgainWhenTheTickClosedTheWindow) {
    for (const bool shutDown : {true, false}) {
        SCOPED_TRACE(shutDown ? "shut down by the window" : "window closing");
        TimerHarness h;
        QTimer tmr;
        h.timer.attach(tmr);
        tmr.start(SystemTimer::kIntervalMs);
        bool closing = false;
        h.timer.windowClosing = [&] { return closing; };
        h.timer.addStep(TickStage::Lock, [&](int64_t) {
            h.timer.deferWindow([&](SystemTimer::WindowClosed closed) {
                if (shutDown) {
                    h.timer.shutdown();
                } else {
                    closing = true;
                    tmr.stop();
                }
                closed();
            });
            return true;
        });
        h.timer.TmrSystemTimer();
        ASSERT_TRUE(h.timer.inTick());
        ASSERT_TRUE(PumpUntil([&] { return !h.timer.inTick(); }));
        EXPECT_FALSE(tmr.isActive());
        EXPECT_TRUE(h.timer.isShutDown());
        h.timer.TmrSystemTimer();
        EXPECT_FALSE(tmr.isActive());
    }
}

TEST(SystemTimer, ExchangeClocksFromAnswer5506) {
    TimerHarness h;
    std::vector<std::string> panel;
    QObject::connect(&h.timer, &SystemTimer::clockShown,
                     [&](const std::string& t) { panel.push_back(t); });

    h.ticks(2);  // no offsets: the local time, every tick
    EXPECT_EQ(panel, (std::vector<std::string>{"10:00:00", "10:00:00"}));
    panel.clear();

    h.timer.Answer5506(
        AnswerOf("F1|100|100000500|\r\nF2|0|095959000|\r\nF3|0|100002000|\r\n"
                 "F4|-50|100000000|\r\nF9|x|y|\r\nF1|0|0|"));
    EXPECT_EQ(h.timer.state().ExchangeTimeOffsets, (std::array<int64_t, 4>{600, -1000, 2000, -50}));

    std::vector<std::string> expected = {G("郑州时间：10:00:00"), G("大连时间：09:59:59"),
                                         G("上海时间：10:00:02"), G("中金时间：09:59:59"),
                                         G("郑州时间：10:00:00")};
    h.ticks(25);
    EXPECT_EQ(panel, expected);  // only at ticks 5, 10, 15, 20 and 25

    // A failed answer changes nothing; a field that is not a number is a processing error.
    h.timer.Answer5506(AnswerOf("F1|0|0|\r\n", '1'));
    EXPECT_EQ(h.timer.state().ExchangeTimeOffsets[0], 600);
    ProgramContext& ctx = h.ctx;
    AnswerDispatcher d(ctx, {}, {});
    h.timer.registerAnswers(d);
    AnswerContent content;
    content.function = "5506";
    content.body = "F1|0|090000000|\r\nF2|abc|100000000|\r\n";
    d.TradeDataAvailable(BuildAnswer(content, AnswerOptions{}, ctx.Protocol));
    EXPECT_EQ(ctx.StatusDisplay.Kind, '1');
    EXPECT_EQ(ctx.StatusDisplay.Text,
              G("接收数据处理错误：") + "'abc' is not a valid integer value");
    EXPECT_EQ(h.timer.state().ExchangeTimeOffsets[0], 600);  // nothing of that answer taken
}

TEST(SystemTimer, SystemInformationFromAnswer5998) {
    TimerHarness h;
    h.ctx.Operator.SystemInfoText = G("登录时的系统信息");
    std::vector<std::string> shown;
    QObject::connect(&h.timer, &SystemTimer::systemInformationRead,
                     [&](const std::string& t) { shown.push_back(t); });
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
    static std::vector<std::string> logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            logged.push_back(m.toStdString());
        });

    TimerHarness h;
    TROperator& op = h.ctx.Operator;
    op.BillMode = "2";
    op.ServerKind = "2006";
    op.BillConfirmState = "0";
    op.BillConfirmMode = "1";
    op.WebBillUrl = "https://cfmmc.example/query";
    std::vector<QUrl> opened;
    int confirms = 0;
    QObject::connect(&h.timer, &SystemTimer::webBillLinkOpened,
                     [&](const QUrl& u) { opened.push_back(u); });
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
    h.ticks(2);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].query(QUrl::FullyEncoded).toStdString(),
              "companyID=0018&userid=80001&keyid=K1&passwd=s3cret");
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
    ASSERT_FALSE(h.statuses.empty());
    EXPECT_EQ(h.statuses.back().Kind, '1');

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
