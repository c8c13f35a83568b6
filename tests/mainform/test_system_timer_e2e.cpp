// The system timer's first tick against brokerage-sim: its start-up requests leave back to back
// on the trade connection, the dispatcher hands their answers on, and the answers 5998 and 5506
// reach the system information and the exchange clocks.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/packet.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/system_timer.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/manual_clock.h"
#include "support/login_fixture.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "system_handlers.h"

namespace {

TEST(SystemTimerE2E, FirstTickRequestsAreAnsweredAndDispatched) {
    WidgetTestApp();
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    sim.office().setClock([] { return TenOClock(); });

    ProgramContext ctx;
    ctx.Protocol = sim.protocol();
    TROperator& op = ctx.Operator;
    op.ClientNo = 80001;
    op.Password = "111111";
    op.QuotesOn = true;
    op.ShowSystemInfo = true;
    op.Rights = "56";
    op.BillMode = "1";
    op.MaySend = true;
    op.AwaitingAnswer = true;

    ManualClock clock;
    FakeMessageService messages;
    TradeConnection conn;
    AnswerDispatcher dispatcher(ctx, {}, {}, &messages);
    QObject::connect(&conn, &TradeConnection::dataAvailable,
                     [&] { dispatcher.TradeDataAvailable(conn.readAll()); });

    // The main window's sender as far as the timer needs it.
    struct Sender : RequestSender {
        ProgramContext& ctx;
        TradeConnection& conn;
        ManualClock& clock;
        std::vector<std::string> sent;
        Sender(ProgramContext& c, TradeConnection& t, ManualClock& m) : ctx(c), conn(t), clock(m) {}
        bool Send(const std::string& function, const RequestBody& body, Origin,
                  SendMode mode) override {
            TROperator& op = ctx.Operator;
            if (mode.force) op.MaySend = true;
            if (!op.MaySend) return false;
            op.RequestFunction = function;
            op.RequestBody = body.text();
            int len = 0;
            std::string error;
            if (!PackRequest(ctx, ctx.SendBuffer, len, error)) return false;
            if (conn.send(ctx.SendBuffer.data(), len) != len) return false;
            op.MaySend = false;
            op.AwaitingAnswer = true;
            op.RequestTime = static_cast<double>(clock.nowMs()) / 1000.0;
            sent.push_back(function);
            return true;
        }
        const std::string& LastSentFunction() const override { return sent.back(); }
    } sender(ctx, conn, clock);
    const std::vector<std::string>& sent = sender.sent;
    SystemTimer timer(ctx, clock, messages, conn, sender, {});
    timer.timeOfDayMs = [] { return int64_t{36'000'000}; };
    timer.registerAnswers(dispatcher);
    std::vector<std::string> answered;
    for (const char* f : {"5308", "5309"})
        dispatcher.registerHandler(f, [&](const Answer& a) {
            EXPECT_TRUE(a.ok()) << a.errorText;
            EXPECT_FALSE(a.text.empty());
            answered.push_back(a.function);
        });
    std::string systemInfo;
    QObject::connect(&timer, &SystemTimer::systemInformationRead, [&](const std::string& text) {
        systemInfo = text;
        answered.push_back("5998");
    });

    ASSERT_TRUE(conn.connectTo("127.0.0.1", sim.tradePort()));
    ASSERT_TRUE(PumpUntil([&] { return conn.state() == TradeConnection::State::Connected; }));
    timer.tick();
    EXPECT_EQ(sent, (std::vector<std::string>{"5308", "5998", "5309"}));
    ASSERT_TRUE(PumpUntil([&] { return answered.size() == 3; }));
    EXPECT_EQ(answered, sent);  // in the order sent
    EXPECT_NE(systemInfo.find(G("模拟交易系统")), std::string::npos);
    EXPECT_TRUE(op.MaySend);

    ASSERT_TRUE(sender.Send("5506", RequestBody(op), Origin::Unrouted(), {}));
    ASSERT_TRUE(PumpUntil([&] { return timer.state().ExchangeTimeOffsets[0] != 0; }));
    const auto& offsets = timer.state().ExchangeTimeOffsets;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(offsets[i], kExchangeClockSkewMs[i]) << i;

    // Nothing is outstanding: no time-out however long the next ticks wait.
    clock.advance(60'000);
    timer.tick();
    EXPECT_EQ(ctx.StatusDisplay.Text.find(G("超时")), std::string::npos);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
