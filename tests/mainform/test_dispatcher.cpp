// The answer dispatcher on a real trade connection to brokerage-sim, the sim scripted per case:
// framing across and within arrivals, joining, ciphers, failures, handler errors and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "answer_packet.h"
#include "common/gbk.h"
#include "common/inflate.h"
#include "common/net/trade_connection.h"
#include "common/packet.h"
#include "common/ui/message_service.h"
#include "mainform/answer_dispatcher.h"
#include "support/example_settings.h"
#include "support/fakes/fake_message_service.h"
#include "support/login_fixture.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"

namespace {

// Twelve bytes in two rows of six, each ended by CR LF. A cipher working in blocks of eight fills
// them up to 16, which is why the DES case expects four spaces after the rows.
const std::string kRows = "1|a|\r\n2|b|\r\n";
const std::string kEnd = "end|\r\n";
const char* const kSentinel = "5403";  // answered last in every case

// Builds the same text on each run. The middle factor scatters the numbers (0, 7919, 15838, and at
// i = 13 it wraps, 102947 - 100003 = 2944), so the text does not shrink to almost nothing when
// deflated. The size is tested before a row is added, so the text ends with a whole row at or just
// past 60000 bytes.
std::string LongRows() {
    std::string s;
    for (int i = 0; s.size() < 60000; ++i) s += std::to_string(i * 7919 % 100003) + "|row|\r\n";
    return s;
}

// What one handler call got.
struct Handled {
    std::string function;
    char returnCode;
    std::string text;
};

// A trade connection to the sim whose data events feed a dispatcher; everything the dispatcher
// shows is recorded.
class DispatchHarness {
public:
    // The protocol settings are copied from the sim before anything is packed or read: requests
    // and answers are understood at both ends only if both use the same ones.
    DispatchHarness() {
        ctx.Protocol = sim.protocol();
        // The status callback carries no argument; what is to be shown stands in the context. It
        // is copied at each call because the next status overwrites it.
        dispatcher = std::make_unique<AnswerDispatcher>(
            ctx, [this] { statuses.push_back(ctx.StatusDisplay); },
            [this](int kind) { alerts.push_back(kind); }, &messages);
        dispatcher->unhandledFunction = [this](const Answer& a) {
            unhandled.push_back(a.function);
        };
        // Keeps the joined size reported at each call, so a case can check both how often progress
        // was told and that it grew.
        dispatcher->addProgressListener(
            [this](std::string_view, size_t joined) { progress.push_back(joined); });
        // What the socket holds is taken in one go and passed on as it came, so packet borders and
        // arrival borders need not agree. The byte count is kept because a case whose packet is
        // thrown away without a message has no other sign that the bytes came in.
        QObject::connect(&conn, &TradeConnection::dataAvailable, [this] {
            const std::string data = conn.readAll();
            received += data.size();
            dispatcher->TradeDataAvailable(data);
        });
        // 5305 and 5401 are left out on purpose: two cases need an answer that finds no handler. A
        // new case with another number has to register it in its script.
        for (const char* f : {"5100", "5202", "5301", "5302", "5303", "5304", kSentinel}) record(f);
    }

    // The connection is made in the background, so a true result from the call is not enough;
    // events are run until the state says connected.
    bool connect() {
        return conn.connectTo("127.0.0.1", sim.tradePort()) &&
               PumpUntil([&] { return conn.state() == TradeConnection::State::Connected; });
    }

    // The answer's fields are copied out, so the record stands after the dispatcher has gone on to
    // other answers.
    void record(const std::string& function) {
        dispatcher->registerHandler(function, [this](const Answer& a) {
            handled.push_back({a.function, a.returnCode, a.text});
        });
    }

    // Packs and sends one request with a fixed body. False means it could not be packed or was not
    // taken whole by the connection.
    bool send(const std::string& function) {
        ctx.Operator.RequestFunction = function;
        ctx.Operator.RequestBody = "0||80001|111111|";
        int len = 0;
        std::string error;
        if (!PackRequest(ctx, ctx.SendBuffer, len, error)) return false;
        // Marks the request as outstanding, as the program does while it waits. The cases then see
        // from this flag whether the answer freed the slot.
        ctx.Operator.MaySend = false;
        return conn.send(ctx.SendBuffer.data(), len) == len;
    }

    // Looks at the last call alone. The sentinel is requested after the case has settled, so once
    // it stands last, the case's own calls are all before it.
    bool sentinelHandled() const {
        return !handled.empty() && handled.back().function == kSentinel;
    }

    // Picks the texts of one kind in the order shown. In the cases below '1' is the red of a
    // failure and '0' the black of ordinary messages.
    std::vector<std::string> statusTexts(char kind) const {
        std::vector<std::string> out;
        for (const TRDisplay& s : statuses)
            if (s.Kind == kind) out.push_back(s.Text);
        return out;
    }

    struct AppFirst {
        AppFirst() { WidgetTestApp(); }  // before the sim, which would make a core application
    } app;
    // Members are built from top to bottom and destroyed in reverse, so the sim and the context
    // outlive the connection and the dispatcher that work with them. Keep this order when adding
    // members.
    RunningSim sim;
    ProgramContext ctx;
    TradeConnection conn;
    FakeMessageService messages;
    std::unique_ptr<AnswerDispatcher> dispatcher;
    std::vector<TRDisplay> statuses;
    std::vector<int> alerts;
    std::vector<Handled> handled;
    std::vector<std::string> unhandled;
    std::vector<size_t> progress;
    size_t received = 0;
};

// The raw bytes of a whole answer with the default options, for scripts that glue several answers
// together or feed a dispatcher without a connection.
std::string Packets(const std::string& function, const std::string& body,
                    const ProtocolSettings& settings) {
    AnswerContent content;
    content.function = function;
    content.body = body;
    return BuildAnswer(content, AnswerOptions{}, settings);
}

// One row of the table below, filled by position, so fields at the end may be left out and an
// empty pair of braces in the place of `settled` picks the default. A case that expects no handler
// call has to give its own `settled`, because the default would hold at once, before the answer
// came.
struct DispatchCase {
    const char* name;
    std::function<void(DispatchHarness&)> script;  // scripts the sim, sets handlers
    std::vector<std::string> requests;
    std::vector<Handled> expected;  // handler calls before the sentinel's
    // Holds once the case's answers are all in (before the sentinel request goes out); default:
    // the expected handler calls and message boxes are there.
    std::function<bool(DispatchHarness&)> settled;
    std::function<void(DispatchHarness&)> check;  // further checks after the sentinel
    bool maySendAfter = true;                     // before the sentinel
};

std::vector<DispatchCase> Cases() {
    // Static because the scripts and checks run after this function has returned; a plain local
    // would be gone by then. It also lets the lambdas use the text without capturing it.
    static const std::string longRows = LongRows();
    return {
        {"answer in single bytes",
         [](DispatchHarness& h) { h.sim.script().answer("5301", kRows).inSingleBytes(); },
         {"5301"},
         {{"5301", '0', kRows}},
         {},
         [](DispatchHarness& h) {
             // The front entry is the case's own status; the sentinel adds another black one
             // behind it before this check runs.
             EXPECT_EQ(h.statusTexts('0').front(), G("『查委托』返回成功！"));
             EXPECT_TRUE(h.alerts.empty());
         }},
        {"two answers in one arrival",
         [](DispatchHarness& h) {
             // Both packets are sent in reply to the single request for 5301. The answer to 5303
             // was not asked for, yet it goes to its handler like the first.
             h.sim.script().raw("5301", Packets("5301", kRows, h.sim.protocol()) +
                                            Packets("5303", "x|\r\n", h.sim.protocol()));
         },
         {"5301"},
         {{"5301", '0', kRows}, {"5303", '0', "x|\r\n"}}},
        {"three-packet compressed answer",
         [](DispatchHarness& h) {
             // The split counts deflated bytes, so the text is deflated here first to learn their
             // number. Adding 2 rounds the third up: 100 bytes give pieces of 34, 34 and 32, while
             // 33 would leave a fourth packet with one byte.
             const size_t zipped = DeflateZlib(longRows).size();
             h.sim.script().answer("5302", longRows).compressed().splitAt((zipped + 2) / 3);
         },
         {"5302"},
         {{"5302", '0', longRows}},
         {},
         [](DispatchHarness& h) {
             const std::string working =
                 G("正在处理『查成交』请等待...升级过程中其他页面将暂不可用！");
             const std::vector<std::string> shown = h.statusTexts('0');
             // Two of the three packets leave the answer unfinished and show the working text; the
             // third completes it and shows the result instead. The same two packets give the two
             // progress reports.
             EXPECT_EQ(std::count(shown.begin(), shown.end(), working), 2);
             ASSERT_EQ(h.progress.size(), 2u);
             EXPECT_LT(h.progress[0], h.progress[1]);
         }},
        {"DES keeps its padding",
         [](DispatchHarness& h) { h.sim.script().answer("5301", kRows).withCipher('1'); },
         {"5301"},
         {{"5301", '0', kRows + "    "}}},
        {"unknown cipher kind: message, packet dropped, request still outstanding",
         [](DispatchHarness& h) { h.sim.script().answer("5301", kRows).withCipher('7'); },
         {"5301"},
         {},
         [](DispatchHarness& h) { return !h.messages.shown.empty(); },
         [](DispatchHarness& h) {
             // The size is asserted first because the next lines index into the list. It also
             // shows that one bad packet brings up one box, not several.
             ASSERT_EQ(h.messages.shown.size(), 1u);
             EXPECT_EQ(h.messages.shown[0].text, U8("不支持该种加密方式"));
             EXPECT_EQ(h.messages.shown[0].kind, MessageKind::Warning);
         },
         false},
        {"bad start byte: buffer emptied",
         [](DispatchHarness& h) { h.sim.script().answer("5301", kRows).withBadStart(); },
         {"5301"},
         {},
         [](DispatchHarness& h) { return h.received >= 80 + kRows.size(); },
         [](DispatchHarness& h) { EXPECT_EQ(h.statuses.size(), 1u); },  // the sentinel's
         false},
        {"failure: red status with the server's text, alert, the case still runs",
         [](DispatchHarness& h) { h.sim.script().fail("5202", '1', G("可用资金不足")); },
         {"5202"},
         {{"5202", '1', ""}},
         {},
         [](DispatchHarness& h) {
             // Comparing the whole list also proves that no second red status was shown.
             EXPECT_EQ(h.statusTexts('1'),
                       std::vector<std::string>{G("委托确认失败：可用资金不足")});
             EXPECT_EQ(h.alerts, std::vector<int>{6});
         }},
        {"a failed packet drops what was joined before it",
         [](DispatchHarness& h) {
             // An answer of 24 bytes cut into pieces of 8, of which the script sends the first
             // packet alone. The dispatcher is thus holding 8 bytes of an unfinished answer when
             // the failed packet of the same number arrives, and the handler must get the failed
             // packet's text without them.
             AnswerContent first;
             first.function = "5301";
             first.body = kRows + kRows;
             AnswerOptions split;
             split.compressAbove = 0;
             split.packetBody = 8;
             AnswerContent failed;
             failed.function = "5301";
             failed.returnCode = '1';
             failed.errorText = "x";
             failed.body = "tail|\r\n";
             const ProtocolSettings& p = h.sim.protocol();
             h.sim.script().raw("5301", BuildAnswerPackets(first, split, p)[0] +
                                            BuildAnswer(failed, AnswerOptions{}, p));
         },
         {"5301"},
         {{"5301", '1', "tail|\r\n"}},
         {},
         [](DispatchHarness& h) {
             EXPECT_EQ(h.statusTexts('1'), std::vector<std::string>{G("查委托失败：x")});
         }},
        {"login check failure: black status, no alert",
         [](DispatchHarness& h) { h.sim.script().fail("5100", '1', G("密码错误")); },
         {"5100"},
         {{"5100", '1', ""}},
         {},
         [](DispatchHarness& h) {
             // A failed login check is reported in the ordinary colour, so the text is looked for
             // under '0' and the two lists that other failures fill must stay empty.
             EXPECT_EQ(h.statusTexts('0').front(), G("『客户校验』失败：密码错误"));
             EXPECT_TRUE(h.statusTexts('1').empty());
             EXPECT_TRUE(h.alerts.empty());
         }},
        {"a handler that throws: buffers emptied, shown, the next answer handled",
         [](DispatchHarness& h) {
             // The constructor gave 5304 a recording handler; it is taken out so that the throwing
             // one stands in its place.
             h.dispatcher->unregisterHandler("5304");
             h.dispatcher->registerHandler(
                 "5304", [](const Answer&) { throw std::runtime_error("bad field"); });
             h.sim.script().answer("5304", kRows);
         },
         {"5304"},
         {},
         [](DispatchHarness& h) { return !h.statusTexts('1').empty(); },
         [](DispatchHarness& h) {
             // The text of the exception follows the Chinese words unchanged. That the sentinel
             // was answered afterwards shows the throw did not leave the dispatcher stuck.
             EXPECT_EQ(h.statusTexts('1'),
                       std::vector<std::string>{G("接收数据处理错误：") + "bad field"});
         }},
        {"inflate bomb refused",
         [](DispatchHarness& h) {
             // 65 MiB, or 68157440 bytes, of one character deflate to a small part of that, so a
             // modest arrival asks for a very large buffer. The refusal has to come from the limit
             // on the inflated size, since the stream itself is sound.
             h.sim.script().answer("5301", std::string(size_t{65} << 20, '0')).compressed();
         },
         {"5301"},
         {},
         [](DispatchHarness& h) { return !h.statusTexts('1').empty(); },
         [](DispatchHarness& h) {
             EXPECT_EQ(h.statusTexts('1'),
                       std::vector<std::string>{G("接收数据处理错误：『查委托』应答数据解压失败")});
             // Nothing that was inflated before the refusal may remain, or it would be joined to
             // the next answer.
             EXPECT_TRUE(h.dispatcher->answerText().empty());
         }},
        {"a number of the table without a handler yet",
         [](DispatchHarness& h) { h.sim.script().answer("5401", kRows); },
         {"5401"},
         {},
         [](DispatchHarness& h) { return !h.statuses.empty(); },
         [](DispatchHarness& h) {
             // The packet's outcome stays: nothing writes over it.
             for (const auto& s : h.statuses) {
                 // The list holds the sentinel's status too, so the loop accepts any success text
                 // rather than one answer's name.
                 EXPECT_EQ(s.Text.find(G("未定义")), std::string::npos) << GbkToUtf8(s.Text);
                 EXPECT_NE(s.Text.find(G("』返回成功！")), std::string::npos) << GbkToUtf8(s.Text);
             }
             // A number in the table is known even while no handler is registered, so it must not
             // be reported as unhandled; the next case has the opposite.
             EXPECT_TRUE(h.unhandled.empty());
         }},
        {"a number outside the table",
         [](DispatchHarness& h) { h.sim.script().answer("5305", kRows); },
         {"5305"},
         {},
         [](DispatchHarness& h) { return !h.unhandled.empty(); },
         [](DispatchHarness& h) { EXPECT_EQ(h.unhandled, std::vector<std::string>{"5305"}); }},
    };
}

// Runs each case on a fresh sim, connection and dispatcher: script, connect, request, wait until
// settled, then one more request on the same connection. Answering that sentinel proves that the
// fault left the byte stream in step and the dispatcher working.
TEST(Dispatcher, ScriptedFaultsThroughTheTradeConnection) {
    for (const DispatchCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        DispatchHarness h;
        ASSERT_TRUE(h.sim.ok());
        c.script(h);
        // The answers are scripted before the connection is made, so no request can reach the sim
        // ahead of its script.
        h.sim.script().answer(kSentinel, kEnd);
        ASSERT_TRUE(h.connect());

        for (const std::string& f : c.requests) ASSERT_TRUE(h.send(f));
        // Both arms become one std::function type. The default refers to the case by reference,
        // which holds as long as the loop's current round.
        const auto settled = c.settled ? c.settled : [&c](DispatchHarness& x) {
            return x.handled.size() >= c.expected.size();
        };
        ASSERT_TRUE(PumpUntil([&] { return settled(h); }, 15000));
        // Has to be looked at before the sentinel is sent: sending clears the flag and the
        // sentinel's answer sets it again, which would hide what the case left.
        EXPECT_EQ(h.ctx.Operator.MaySend, c.maySendAfter);
        EXPECT_TRUE(h.dispatcher->recvBuffer().empty());

        ASSERT_TRUE(h.send(kSentinel));
        ASSERT_TRUE(PumpUntil([&] { return h.sentinelHandled(); }, 15000));
        // The wait above ended with the sentinel as the last entry, so removing it leaves the
        // case's own calls to compare.
        h.handled.pop_back();
        // Stops here on a different count, so the loop below cannot index past the recorded calls.
        ASSERT_EQ(h.handled.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(h.handled[i].function, c.expected[i].function);
            EXPECT_EQ(h.handled[i].returnCode, c.expected[i].returnCode);
            EXPECT_EQ(h.handled[i].text, c.expected[i].text);
        }
        // True for the cases that kept their request outstanding as well: the sentinel's answer
        // frees the slot.
        EXPECT_TRUE(h.ctx.Operator.MaySend);
        // By now the records also hold what the sentinel caused. A check that counts statuses has
        // to include its entry, as the bad start byte case does with its 1.
        if (c.check) c.check(h);
    }
}

// A handler that lets a further data event run the dispatcher (as a modal box does) sees only
// later bytes: every answer is dispatched once, in order.
TEST(Dispatcher, NestedDataEventSeesOnlyLaterBytes) {
    ProgramContext ctx;
    ctx.Protocol = ExampleSettings();
    AnswerDispatcher d(ctx, {}, {});
    const std::string third = Packets("5303", "c|\r\n", ctx.Protocol);
    std::vector<std::string> order;
    d.registerHandler("5301", [&](const Answer& a) {
        order.push_back(a.function);
        // At this point the answer to 5302 from the first arrival has not been handled. The inner
        // call must take it before the new 5303, and the packet being handled must already be out
        // of the buffer, or it would be dispatched again and call this handler without end.
        d.TradeDataAvailable(third);
    });
    for (const char* f : {"5302", "5303"})
        d.registerHandler(f, [&](const Answer& a) { order.push_back(a.function); });

    d.TradeDataAvailable(Packets("5301", "a|\r\n", ctx.Protocol) +
                         Packets("5302", "b|\r\n", ctx.Protocol));
    EXPECT_EQ(order, (std::vector<std::string>{"5301", "5302", "5303"}));
    EXPECT_TRUE(d.recvBuffer().empty());
}

// An arrival far larger than the buffers keep (a long answer that came in at once) is not held
// while its answer's handler runs, nor afterwards; the bytes of the next packet that came with
// it stay and complete it.
TEST(Dispatcher, LargeArrivalIsNotHeld) {
    ProgramContext ctx;
    ctx.Protocol = ExampleSettings();
    AnswerDispatcher d(ctx, {}, {});
    std::string rows;
    // At least three times the kept capacity, while the checks below allow two. Holding on to the
    // arrival would therefore show.
    for (int i = 0; rows.size() < 3 * PacketReader::kKeptCapacity; ++i)
        rows += std::to_string(i) + "|" + std::to_string(i * 7919 % 100003) + "|row|\r\n";
    AnswerContent big;
    big.function = "5301";
    big.body = rows;
    AnswerOptions plain;
    // Left undeflated so that the arrival is really as large as the rows; deflated it could fit
    // into the buffers.
    plain.compressAbove = 0;
    const std::string next = Packets("5302", kRows, ctx.Protocol);
    // Five bytes short of a whole packet, so 5302 cannot be handled with the first arrival and has
    // to wait in the buffer.
    const std::string head = next.substr(0, next.size() - 5);

    std::vector<Handled> handled;
    size_t heldInHandler = 0;
    d.registerHandler("5301", [&](const Answer& a) {
        handled.push_back({a.function, a.returnCode, a.text});
        // Measured while the handler runs, because a handler may stay open for long, for example
        // under a modal box.
        heldInHandler = d.heldCapacity();
    });
    d.registerHandler("5302", [&](const Answer& a) {
        handled.push_back({a.function, a.returnCode, a.text});
    });

    d.TradeDataAvailable(BuildAnswer(big, plain, ctx.Protocol) + head);
    // One call so far: the large answer was complete and the cut packet was not.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].text, rows);
    EXPECT_LE(heldInHandler, 2 * PacketReader::kKeptCapacity);
    // The tail has to survive byte for byte when the large storage is given up.
    EXPECT_EQ(d.recvBuffer(), head);
    EXPECT_LE(d.heldCapacity(), 2 * PacketReader::kKeptCapacity);

    // The missing five bytes complete the packet; the text is right only if the kept head was
    // neither lost nor changed.
    d.TradeDataAvailable(next.substr(head.size()));
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[1].function, "5302");
    EXPECT_EQ(handled[1].text, kRows);
    EXPECT_TRUE(d.recvBuffer().empty());
}

// Failures on the way to a handler are shown in Chinese, naming the answer where it is known;
// the slot is free again and the case does not run.
TEST(Dispatcher, FailureTextsForTheTrader) {
    ProgramContext ctx;
    ctx.Protocol = ExampleSettings();
    AnswerOptions plain;
    // No cipher and no deflating, so changing the one mark below is enough to make the packet
    // contradict its body.
    plain.cipherKind = '0';
    plain.compressAbove = 0;
    AnswerContent rows;
    rows.function = "5302";
    rows.body = kRows;
    std::string notDeflated = BuildAnswer(rows, plain, ctx.Protocol);
    notDeflated[5] = '1';  // marked compressed, the body is not a zlib stream
    struct Case {
        const char* name;
        std::string arrival;
        AnswerHandler handler;
        std::string shown;
    } cases[] = {
        {"answer that does not inflate", notDeflated, [](const Answer&) { ADD_FAILURE(); },
         G("接收数据处理错误：『查成交』应答数据解压失败")},
        {"handler throws something that is no exception", Packets("5302", kRows, ctx.Protocol),
         [](const Answer&) { throw 7; }, G("接收数据处理错误：未知错误")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made without callbacks or a message service, so the result is read from the context,
        // where the status is left for display.
        AnswerDispatcher d(ctx, {}, {});
        d.registerHandler("5302", c.handler);
        // The context is shared by both cases and the first one sets this to true, so it is
        // cleared again for each.
        ctx.Operator.MaySend = false;
        d.TradeDataAvailable(c.arrival);
        EXPECT_EQ(ctx.StatusDisplay.Kind, '1');
        EXPECT_EQ(ctx.StatusDisplay.Text, c.shown);
        EXPECT_TRUE(ctx.Operator.MaySend);
        EXPECT_TRUE(d.recvBuffer().empty());
    }
}

// Pins the table at its edges: 5455 is in it while its neighbours 5454 and 5456 are not, and text
// that is no number is refused rather than misread.
TEST(Dispatcher, TableHoldsThePagesNumbers) {
    for (const char* f : {"5100", "5309", "5431", "5455", "5510", "5998", "9003", "9004"})
        EXPECT_TRUE(AnswerDispatcher::InDispatchTable(f)) << f;
    for (const char* f : {"5105", "5305", "5454", "5456", "5999", "abc", ""})
        EXPECT_FALSE(AnswerDispatcher::InDispatchTable(f)) << f;
}

// ---- The worker path -----------------------------------------------------------------------------

// What a dispatcher showed and left once an arrival was taken.
struct Outcome {
    std::vector<TRDisplay> statuses;
    std::vector<int> alerts;
    std::vector<Handled> handled;
    bool maySend = false;
    bool busy = false;
    bool bufferEmpty = false;
};

// A dispatcher on the example settings that records what it shows and handles; `offThreadAbove`
// as the main window sets it (0: every answer read here).
struct WorkerHarness {
    explicit WorkerHarness(size_t offThreadAbove) {
        WidgetTestApp();
        ctx.Protocol = ExampleSettings();
        d = std::make_unique<AnswerDispatcher>(
            ctx, [this] { out.statuses.push_back(ctx.StatusDisplay); },
            [this](int kind) { out.alerts.push_back(kind); });
        d->setOffThreadAbove(offThreadAbove);
        for (const char* f : {"5301", "5302"})
            d->registerHandler(f, [this](const Answer& a) {
                out.handled.push_back({a.function, a.returnCode, a.text});
            });
    }

    // Feeds `arrival` as a request's answer and waits until the dispatcher is idle again.
    Outcome take(const std::string& arrival) {
        // Records of an earlier arrival are dropped, so one harness can take several in turn and
        // each result stands alone.
        out = {};
        ctx.Operator.MaySend = false;
        d->TradeDataAvailable(arrival);
        // The result of the wait is not used. If the worker does not finish in 15 seconds, `busy`
        // is recorded as true and the comparison fails on it.
        PumpUntil([&] { return !d->busy(); }, 15000);
        out.maySend = ctx.Operator.MaySend;
        out.busy = d->busy();
        out.bufferEmpty = d->recvBuffer().empty();
        return out;
    }

    ProgramContext ctx;
    std::unique_ptr<AnswerDispatcher> d;
    Outcome out;
};

// 65536 bytes; an arrival has to be larger than this to be given to the worker.
constexpr size_t kOffThreadAbove = 64 << 10;

// A deflated answer of many packets, larger than kOffThreadAbove, plain so that its bytes can be
// spoiled; `spoil` changes its last packet.
std::string LongAnswer(const ProtocolSettings& settings,
                       const std::function<void(std::string& lastPacket)>& spoil = {}) {
    std::string rows;
    // About 390000 bytes of rows with three changing numbers in each. They must stay above 65536
    // bytes after deflating, which the check at the end confirms; more regular rows could shrink
    // below the limit and the worker would not be used.
    for (int i = 0; rows.size() < 6 * kOffThreadAbove; ++i)
        rows += std::to_string(i) + "|" + std::to_string(i * 7919 % 100003) + "|" +
                std::to_string(i * 104729 % 1000003) + "|row|\r\n";
    AnswerContent content;
    content.function = "5301";
    content.body = rows;
    AnswerOptions options;
    options.cipherKind = '0';
    options.compress = true;
    options.packetBody = 4096;
    std::vector<std::string> packets = BuildAnswerPackets(content, options, settings);
    EXPECT_GT(packets.size(), 8u);
    // Applied to the last packet before joining, so the packets ahead of it are read without
    // trouble and the fault appears at the very end.
    if (spoil) spoil(packets.back());
    std::string all;
    for (const std::string& p : packets) all += p;
    EXPECT_GT(all.size(), kOffThreadAbove);
    return all;
}

void ExpectSameOutcome(const Outcome& worker, const Outcome& here) {
    // An assertion that fails here leaves this helper alone; the calling test goes on. The texts
    // of the handled answers are not compared here, just their number.
    ASSERT_EQ(worker.statuses.size(), here.statuses.size());
    for (size_t i = 0; i < here.statuses.size(); ++i) {
        EXPECT_EQ(worker.statuses[i].Kind, here.statuses[i].Kind) << i;
        EXPECT_EQ(worker.statuses[i].Text, here.statuses[i].Text) << i;
    }
    EXPECT_EQ(worker.alerts, here.alerts);
    EXPECT_EQ(worker.handled.size(), here.handled.size());
    EXPECT_EQ(worker.maySend, here.maySend);
    EXPECT_FALSE(worker.busy);
    EXPECT_TRUE(worker.bufferEmpty);
}

// A long answer read by the worker ends as one read here: the same answer, or the same refusal
// when its last packet does not decipher or inflate; the next answer is then handled.
TEST(DispatcherWorker, ALongAnswerEndsAsWhenReadHere) {
    const ProtocolSettings settings = ExampleSettings();
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
        bool handled;
        std::string shown;  // the last status text
        bool maySend;
    } cases[] = {
        {"whole", {}, true, G("『查委托』返回成功！"), true},
        {"last packet does not inflate",
         [](std::string& p) { p.replace(p.size() - 4, 4, "\xde\xad\xbe\xef"); }, false,
         G("接收数据处理错误：『查委托』应答数据解压失败"), true},
        {"last packet of an unknown cipher kind", [](std::string& p) { p[19] = '7'; }, false,
         G("不支持该种加密方式"), false},  // the request stays outstanding, as read here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string arrival = LongAnswer(settings, c.spoil);
        // The same bytes go to two dispatchers that differ in the limit alone, so a difference in
        // the outcome comes from the worker path.
        WorkerHarness worker(kOffThreadAbove);
        WorkerHarness here(0);
        const Outcome offThread = worker.take(arrival);
        const Outcome inThread = here.take(arrival);
        ExpectSameOutcome(offThread, inThread);
        ASSERT_FALSE(inThread.statuses.empty());
        EXPECT_EQ(inThread.statuses.back().Text, c.shown);
        EXPECT_EQ(inThread.maySend, c.maySend);
        ASSERT_EQ(offThread.handled.size(), c.handled ? 1u : 0u);
        if (c.handled) {
            EXPECT_EQ(offThread.handled[0].text, inThread.handled[0].text);
        }
        EXPECT_TRUE(worker.d->answerText().empty());

        // Goes to the dispatcher that has just met the fault. It must neither join old text to
        // this answer nor remain busy, also where the earlier request was left outstanding.
        const Outcome next = worker.take(Packets("5302", kRows, settings));
        ASSERT_EQ(next.handled.size(), 1u);
        EXPECT_EQ(next.handled[0].function, "5302");
        EXPECT_EQ(next.handled[0].text, kRows);
        EXPECT_TRUE(next.maySend);
        EXPECT_EQ(next.statuses.back().Text, G("『查成交』返回成功！"));
    }
}

// Bytes after a long answer wait for the worker and are then taken in turn.
TEST(DispatcherWorker, LaterBytesWaitForTheWorker) {
    WorkerHarness h(kOffThreadAbove);
    const std::string next = Packets("5302", kRows, h.ctx.Protocol);
    h.d->TradeDataAvailable(LongAnswer(h.ctx.Protocol) + next);
    // No events have been run since the arrival was fed, so the worker's result cannot have been
    // taken yet and both checks hold whatever its speed.
    EXPECT_TRUE(h.d->busy());
    EXPECT_TRUE(h.out.handled.empty()) << "the answer after it waits";
    ASSERT_TRUE(PumpUntil([&] { return h.out.handled.size() == 2; }, 15000));
    EXPECT_EQ(h.out.handled[0].function, "5301");
    EXPECT_EQ(h.out.handled[1].function, "5302");
    EXPECT_EQ(h.out.handled[1].text, kRows);
    EXPECT_FALSE(h.d->busy());
}

// A new connection while the worker reads: its answer is dropped, and the first answer of the
// new connection is handled at once and alone.
TEST(DispatcherWorker, AReconnectDropsTheWorkersAnswer) {
    WorkerHarness h(kOffThreadAbove);
    h.d->TradeDataAvailable(LongAnswer(h.ctx.Protocol));
    ASSERT_TRUE(h.d->busy());
    // Stands for the new connection. The dispatcher is free at once, although the worker may still
    // be reading the old answer.
    h.d->clear();
    EXPECT_FALSE(h.d->busy());
    h.ctx.Operator.MaySend = false;
    h.d->TradeDataAvailable(Packets("5302", kRows, h.ctx.Protocol));
    // Checked without running events: the short answer is handled inside the call and does not
    // queue behind the worker.
    ASSERT_EQ(h.out.handled.size(), 1u);
    EXPECT_EQ(h.out.handled[0].function, "5302");
    EXPECT_TRUE(h.ctx.Operator.MaySend);
    const std::string shown = h.ctx.StatusDisplay.Text;
    PumpUntil([] { return false; }, 1000);  // the worker's result comes back and is dropped
    EXPECT_EQ(h.out.handled.size(), 1u);
    EXPECT_EQ(h.ctx.StatusDisplay.Text, shown);
    EXPECT_FALSE(h.d->busy());
    // The same number as the dropped answer, so leftover text of that one would show up in front
    // of these rows.
    const Outcome after = h.take(Packets("5301", kRows, h.ctx.Protocol));
    ASSERT_EQ(after.handled.size(), 1u);
    EXPECT_EQ(after.handled[0].text, kRows);
}

}  // namespace
