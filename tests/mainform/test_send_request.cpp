// The one sender of the main window: its refusals, what it leaves behind, and the forced
// back-to-back send, against brokerage-sim.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "main_form_harness.h"
#include "support/qt_app.h"

namespace {

// A logged-in main window whose 5999 answers are counted.
struct Sender {
    Sender() {
        ok = h.login("80001", "111111") && h.open() != nullptr;
        if (!ok) return;
        h.form->Dispatcher().registerHandler("5999", [this](const Answer&) { ++answers; });
        QObject::connect(&h.base.sim.trade(), &PacketServer::requestRead,
                         [this](const QString& f) { requests << f; });
    }
    void prepare(const char* function = "5999") {
        TROperator& op = h.base.ctx.Operator;
        op.RequestFunction = function;
        op.RequestBody = CommonFields(op);
    }
    QString hint() const { return h.form->findChild<QLabel*>("pnlHint")->text(); }
    QColor hintColor() const {
        return h.form->findChild<QLabel*>("pnlHint")->palette().color(QPalette::WindowText);
    }

    MainHarness h;
    bool ok = false;
    int answers = 0;
    QStringList requests;
};

TEST(SendRequest, Rules) {
    struct Case {
        const char* name;
        std::function<void(Sender&)> arrange;
        bool sent;
        const char* box;   // the message box shown, or null
        const char* hint;  // the status line afterwards
        bool maySendAfter;
    } cases[] = {
        {"outstanding request", [](Sender& s) { s.h.base.ctx.Operator.MaySend = false; }, false,
         "上次请求未应答！", nullptr, false},
        {"closed connection",
         [](Sender& s) {
             s.h.base.socket.abort();
             s.h.base.messages.clear();
         },
         false, nullptr, "服务器忙或者与Internet连接断开！", true},
        {"free to send", [](Sender&) {}, true, nullptr, "正在等待『未定义[5999]』应答...", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sender s;
        ASSERT_TRUE(s.ok) << s.h.shownTexts();
        c.arrange(s);
        s.prepare();
        const int seq = s.h.base.ctx.RequestSeqNo;
        const QString hintBefore = s.hint();
        s.h.base.clock.advance(1234);
        EXPECT_EQ(s.h.form->SendRequest(), c.sent);
        const TROperator& op = s.h.base.ctx.Operator;
        EXPECT_EQ(op.MaySend, c.maySendAfter);
        if (c.box) {
            ASSERT_EQ(s.h.base.messages.shown.size(), 1u);
            EXPECT_EQ(s.h.base.messages.shown[0].text, U8(c.box));
            EXPECT_EQ(s.h.base.messages.shown[0].kind, MessageKind::Warning);
            EXPECT_EQ(s.h.base.ctx.RequestSeqNo, seq);  // refused before packing
            EXPECT_EQ(s.hint(), hintBefore);
        } else {
            EXPECT_TRUE(s.h.base.messages.shown.empty()) << s.h.shownTexts();
            EXPECT_EQ(s.h.base.ctx.RequestSeqNo, seq + 1);  // used up even when not sent
            EXPECT_EQ(s.hint(), U8(c.hint));
        }
        if (c.sent) {
            EXPECT_TRUE(op.AwaitingAnswer);
            EXPECT_EQ(op.RequestTime, s.h.base.clock.nowMs() / 1000.0);
            EXPECT_EQ(s.h.form->LastSentFunction(), "5999");
            EXPECT_EQ(s.hintColor(), QColor(Qt::black));
            ASSERT_TRUE(PumpUntil([&] { return s.answers == 1; }));
            EXPECT_TRUE(s.h.base.ctx.Operator.MaySend);
        } else if (c.hint) {
            EXPECT_EQ(s.hintColor(), QColor(255, 0, 0));
        }
    }
}

TEST(SendRequest, ForcedBackToBackSendsGoAndTheTimeOutNamesTheLastSent) {
    Sender s;
    ASSERT_TRUE(s.ok) << s.h.shownTexts();
    s.prepare("5999");
    ASSERT_TRUE(s.h.form->SendRequest());
    s.prepare("5999");
    s.h.base.ctx.Operator.MaySend = true;  // the sender forces the next one
    ASSERT_TRUE(s.h.form->SendRequestWithCount(1));
    EXPECT_EQ(s.h.base.ctx.SendBuffer.substr(kKestrionHeader.recordCount, 5), "1    ");
    ASSERT_TRUE(PumpUntil([&] { return s.answers == 2; }));
    EXPECT_EQ(s.requests.count("5999"), 2);

    // A refused send leaves the name of the last request that left.
    s.h.base.ctx.Operator.MaySend = false;
    s.prepare("5301");
    EXPECT_FALSE(s.h.form->SendRequest());
    EXPECT_EQ(s.h.form->LastSentFunction(), "5999");
}

TEST(SendRequest, ShortWriteDropsTheConnection) {
    Sender s;
    ASSERT_TRUE(s.ok) << s.h.shownTexts();
    s.h.env.writeRequest = [&s](const char* data, int len) {
        return s.h.base.socket.send(data, len / 2);  // half the packet leaves
    };
    s.prepare();
    EXPECT_FALSE(s.h.form->SendRequest());
    ASSERT_EQ(s.h.base.messages.shown.size(), 1u);
    EXPECT_EQ(s.h.base.messages.shown[0].text, U8("发送失败，请检查通讯线路！"));
    EXPECT_TRUE(s.h.base.ctx.Operator.MaySend);
    // The half packet is never followed by another on that stream: the connection is gone and
    // the reconnect countdown runs.
    EXPECT_EQ(s.h.base.socket.state(), TradeConnection::State::Closed);
    EXPECT_TRUE(s.h.form->TimrReconnect->isActive());
    EXPECT_EQ(s.h.form->findChild<QLabel*>("pnlSocketStatus")->text(), U8("通讯断开"));
    EXPECT_EQ(s.h.beeps, 1);
}

}  // namespace

namespace {

// A body is built field by field; a typed field holding the field separator or a line break
// would shift every later field, so the shell refuses the body and names the field.
TEST(SendRequest, TypedSeparatorInTheBodyIsRefusedNamingTheField) {
    Sender s;
    ASSERT_TRUE(s.ok) << s.h.shownTexts();
    const TROperator& op = s.h.base.ctx.Operator;
    EXPECT_EQ(RequestBody(op).field("1").empty(2).field("x").lastField("2").text(),
              CommonFields(op) + "1|||x|2");
    for (const char* typed : {"SR|705", "SR705\r", "SR\n705"}) {
        SCOPED_TRACE(typed);
        s.h.base.messages.clear();
        const std::string before = op.RequestBody;
        EXPECT_FALSE(s.h.form->Send(
            "5999", RequestBody(op).field("1").typed(typed, "合约代码").typed("|", "价格"),
            Origin::Unrouted()));
        ASSERT_EQ(s.h.base.messages.shown.size(), 1u);
        EXPECT_EQ(s.h.base.messages.shown.front().text, U8("合约代码不能含有“|”或换行符！"));
        EXPECT_EQ(op.RequestBody, before) << "nothing was written";
    }
    ASSERT_TRUE(
        s.h.form->Send("5999", RequestBody(op).typed("SR705", "合约代码"), Origin::Unrouted()));
    ASSERT_TRUE(PumpUntil([&] { return s.answers == 1; }));
    EXPECT_EQ(s.requests.count("5999"), 1);
}

}  // namespace
