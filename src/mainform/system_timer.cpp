/*
 * Runs the main window's periodic work as steps grouped by stage, one tick at a time. The QTimer
 * stands still from the start of a tick until its last deferred window has closed, so ticks do not
 * overlap. The steps read and write flags and counters in state_, which lets one stage make work
 * due for another, as the keep-alive does for the quote subscription. Requests leave through
 * RequestSender, and the answers registered here bring back the exchange clocks and the system
 * information. After shutdown no further tick runs.
 */
#include "system_timer.h"

#include <QTime>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "answer_dispatcher.h"
#include "common/code_tables.h"
#include "common/common_fields.h"
#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/scrambler.h"
#include "common/ui/qt_gbk.h"
#include "trading/core/answer_records.h"
#include "trading/core/margin_settings.h"

namespace {

constexpr int64_t kDayMs = 86'400'000;

// A position of answer 5506 that must be a whole number.
long long WholeNumber(const ExchangeClockRecord& record, ExchangeClockField f) {
    const std::optional<long long> n = record.integer(f);
    if (!n) throw std::runtime_error("'" + record.text(f) + "' is not a valid integer value");
    return *n;
}

// Milliseconds since midnight as "HH:MM:SS", taken modulo one day.
std::string TimeText(int64_t ms) {
    // The remainder keeps the sign of its left side, so a negative time needs a day added: -1000
    // becomes 86399000, shown as "23:59:59". An exchange offset can push the time past midnight
    // either way.
    ms %= kDayMs;
    if (ms < 0) ms += kDayMs;
    const int64_t s = ms / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return text;
}

// True when the list of codes (each followed by ',') holds `code` as a whole entry: "cu0705"
// is not held by "xcu0705,".
bool HoldsCode(std::string_view codes, std::string_view code) {
    size_t start = 0;
    while (start < codes.size()) {
        size_t end = codes.find(',', start);
        // A last entry without a comma still counts, up to the end of the text.
        if (end == std::string_view::npos) end = codes.size();
        if (codes.substr(start, end - start) == code) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

SystemTimer::SystemTimer(ProgramContext& ctx, const SteadyClock& clock, MessageService& messages,
                         TradeConnection& tradeSocket, RequestSender& send,
                         std::function<void()> showStatus, QObject* parent)
    : QObject(parent),
      timeOfDayMs([] { return static_cast<int64_t>(QTime::currentTime().msecsSinceStartOfDay()); }),
      ctx_(ctx),
      clock_(clock),
      messages_(messages),
      tradeSocket_(tradeSocket),
      send_(send),
      showStatus_(std::move(showStatus)) {
    // Wraps a member function without a time argument as a step. These are added first, so within
    // a stage they run before the steps that other objects add later.
    const auto own = [this](TickStage stage, bool (SystemTimer::*step)()) {
        addStep(stage, [this, step](int64_t) { return (this->*step)(); });
    };
    own(TickStage::TimeOut, &SystemTimer::checkTimeout);
    own(TickStage::Start, &SystemTimer::firstTick);
    own(TickStage::WebBill, &SystemTimer::webBill);
    own(TickStage::KeepAlive, &SystemTimer::keepAlive);
    own(TickStage::Subscribe, &SystemTimer::subscribeQuotes);
    own(TickStage::Notices, &SystemTimer::notices);
    own(TickStage::Clock, &SystemTimer::statusClock);
}

// Without an attached timer the start and stop calls are skipped, and ticks come from direct calls
// of TmrSystemTimer.
void SystemTimer::attach(QTimer& timer) {
    timer_ = &timer;
}

void SystemTimer::addStep(TickStage stage, Step step) {
    steps_[static_cast<size_t>(stage)].push_back(std::move(step));
}

// The flag matters as well as the stop: a tick already running would otherwise start the timer
// again in endTick, and windows still waiting would open.
void SystemTimer::shutdown() {
    shutDown_ = true;
    if (timer_) timer_->stop();
}

// Leaves the way back of the last page request alone, so a timer request cannot draw a page's
// answer elsewhere. The default mode frees the request slot first, which lets several requests
// follow one another within one tick.
bool SystemTimer::send(const std::string& function, const RequestBody& body) {
    return send_.Send(function, body, Origin::Unrouted());
}

void SystemTimer::setStatus(char kind, std::string text) {
    ctx_.StatusDisplay.Kind = kind;
    ctx_.StatusDisplay.Text = std::move(text);
    if (showStatus_) showStatus_();
}

// ---- Driving ------------------------------------------------------------------------------------

void SystemTimer::TmrSystemTimer() {
    // inTick_ stays set while deferred windows are open, not just during tick(), so a call that
    // comes in from a window's event loop returns here.
    if (inTick_ || shutDown_) return;
    inTick_ = true;
    if (timer_) timer_->stop();
    // An exception ends this tick's remaining steps but not the timer: windows deferred before it
    // still open, and endTick starts the timer again.
    try {
        tick();
    } catch (const std::exception& e) {
        qWarning("system timer: %s", e.what());
    } catch (...) {
        qWarning("system timer: unknown error");
    }
    if (deferred_.empty()) {
        endTick();
        return;
    }
    // The windows open from the event loop, after the tick has returned.
    windowsOpen_ = true;
    if (windowsOpening) windowsOpening();
    QTimer::singleShot(0, this, &SystemTimer::openNextDeferred);
}

void SystemTimer::deferWindow(DeferredWindow open) {
    deferred_.push_back(std::move(open));
}

// The text is converted now and held by the closure, so the caller's string need not live until
// the window opens.
void SystemTimer::deferMessage(MessageKind kind, const std::string& gbkText) {
    deferWindow([this, kind, text = QStringFromGbk(gbkText)](WindowClosed closed) {
        MsgBoxCentered(messages_, text, kind);
        closed();
    });
}

void SystemTimer::openNextDeferred() {
    // After a shutdown the waiting windows are dropped unopened, but the tick is still ended so
    // that windowsClosed follows windowsOpening.
    if (deferred_.empty() || shutDown_) {
        deferred_.clear();
        endTick();
        return;
    }
    DeferredWindow open = std::move(deferred_.front());
    deferred_.pop_front();
    // The shared flag lets the callback count once; a second call would start another chain and
    // open two windows at a time. The QPointer covers a window that closes after this object is
    // gone.
    auto called = std::make_shared<bool>(false);
    QPointer<SystemTimer> self(this);
    open([self, called] {
        if (*called || !self) return;
        *called = true;
        // Goes through the event loop, so the closed window's call stack unwinds before the next
        // one opens.
        QTimer::singleShot(0, self.data(), &SystemTimer::openNextDeferred);
    });
}

// The timer starts last, after windowsClosed has run and windowClosing has been asked, since a
// closing main window must not get another tick. The interval therefore counts from the end of the
// work, not from its start.
void SystemTimer::endTick() {
    inTick_ = false;
    if (windowsOpen_) {
        windowsOpen_ = false;
        if (windowsClosed) windowsClosed();
    }
    if (windowClosing && windowClosing()) shutDown_ = true;
    if (timer_ && !shutDown_) timer_->start();
}

// ---- The steps ----------------------------------------------------------------------------------

void SystemTimer::tick() {
    const int64_t nowMs = clock_.nowMs();
    for (int stage = 0; stage < kTickStageCount; ++stage) {
        if (stage == static_cast<int>(TickStage::Start)) {
            if (state_.FirstTickDone) continue;
            // Set before the steps run, so the start requests are not repeated even if one of them
            // throws. If an earlier stage ends the tick, the flag is still down and the start
            // stage waits for a later tick.
            state_.FirstTickDone = true;
        }
        // A step that returns false ends the tick for the rest of its stage and for the stages
        // after it.
        for (const Step& step : steps_[static_cast<size_t>(stage)])
            if (!step(nowMs)) return;
    }
}

bool SystemTimer::checkTimeout() {
    TROperator& op = ctx_.Operator;
    if (op.MaySend || !op.AwaitingAnswer) return true;
    // RequestTime is in seconds on the same clock: 12.5 becomes 12500 ms. A time from another
    // clock would make the difference meaningless.
    const int64_t sentMs = std::llround(op.RequestTime * 1000.0);
    if (clock_.nowMs() - sentMs < kRequestTimeoutMs) return true;
    // The slot is free before the status and the signal go out, so a receiver can already send.
    // With AwaitingAnswer cleared, the next tick does not report the same request again.
    op.MaySend = true;
    op.AwaitingAnswer = false;  // given up: the next request counts afresh
    setStatus('1', G("『") + FunctionName(std::string_view(TrimStr(send_.LastSentFunction()))) +
                       G("』请求等待应答超时！！！"));
    Q_EMIT requestTimedOut();
    return true;
}

bool SystemTimer::firstTick() {
    TROperator& op = ctx_.Operator;
    if (op.QuotesOn) send("5308", RequestBody(op));
    if (op.ShowSystemInfo) send("5998", RequestBody(op).field("0"));
    if (op.BillConfirmState == "1") {
        // The bill's pages start empty before its first page is asked.
        Q_EMIT billRequestedAtStart();
        send("5306", RequestBody(op).field("0").field("0").field("0").field(op.LastTradeDate));
    }
    if (state_.AgentDataPending) {
        // Cleared whether or not the operator's rights allow the request, so the question is
        // settled once.
        state_.AgentDataPending = false;
        if (op.Rights.find('1') != std::string::npos) send("5420", RequestBody(op));
    }
    // The first page of the margin settings; the margin list asks the others.
    send("5309", MarginSettingsBody(op, {}));
    return true;
}

bool SystemTimer::webBill() {
    TROperator& op = ctx_.Operator;
    if (op.BillMode == "1") return true;
    // Which state means confirmed depends on the server kind: "2" for kind 2006, "0" for the
    // others.
    const bool confirmed =
        op.ServerKind == "2006" ? op.BillConfirmState == "2" : op.BillConfirmState == "0";

    if (!state_.WebBillRequested && !confirmed) {
        state_.WebBillRequested = true;
        send("5507", RequestBody(op).empty(6));
    }

    if (!op.WebBillUrl.empty() && (state_.WebBillOpen == "1" || state_.WebBillOpen == "2")) {
        const bool withKey = state_.WebBillOpen == "1";
        // Reset before the link is built, so each order to open is carried out once; an address
        // that is refused gives one status message, not one per tick.
        state_.WebBillOpen = "0";
        // The link carries the bill password: it goes to the browser and nowhere else.
        const std::optional<QUrl> link =
            WebBillLink(op.WebBillUrl, withKey, state_.WebBillCompanyId, op.ClientNo,
                        state_.WebBillKeyId, state_.WebBillPassword);
        if (!link) {
            setStatus('1', G("监控中心查询地址无效：只能打开http或https地址"));
        } else {
            state_.WebBillOpened = true;
            Q_EMIT webBillLinkOpened(*link);
        }
    }

    // Needs the page to have been opened, which may have happened just above in the same tick. An
    // empty confirm mode counts like "1" and confirms at once; other modes enable the confirmation
    // for the user.
    if (op.BillMode == "2" && !confirmed && state_.WebBillOpened && !state_.WebBillConfirmDone) {
        state_.WebBillConfirmDone = true;
        if (op.BillConfirmMode != "1" && !op.BillConfirmMode.empty()) {
            Q_EMIT enableBillConfirm();
        } else {
            Q_EMIT confirmBill();
        }
    }
    return true;
}

std::optional<QUrl> SystemTimer::WebBillLink(const std::string& baseUrl, bool withKey,
                                             const std::string& companyId, int clientNo,
                                             const std::string& keyId,
                                             const std::string& password) {
    const QUrl base(QStringFromGbk(TrimView(baseUrl)), QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    // The base must be a plain http or https address with a host. A query or fragment is refused
    // because the key part below adds its own "?", which would otherwise land inside the existing
    // one.
    if (!base.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        base.host().isEmpty() || base.hasQuery() || base.hasFragment() ||
        !base.userInfo().isEmpty())
        return std::nullopt;
    QByteArray text = base.toEncoded();
    if (withKey) {
        // Each value is percent-encoded, so a '&' or '=' in it cannot split the parameters: "a&b"
        // becomes "a%26b".
        auto value = [](const std::string& v) {
            return QByteArray(v.data(), static_cast<qsizetype>(v.size())).toPercentEncoding();
        };
        text += "/loginByKey.do?companyID=" + value(companyId) +
                "&userid=" + value(std::to_string(clientNo)) + "&keyid=" + value(keyId) +
                "&passwd=" + value(password);
    }
    QUrl link = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!link.isValid()) return std::nullopt;
    return link;
}

bool SystemTimer::keepAlive() {
    const bool connected = tradeSocket_.state() == TradeConnection::State::Connected;
    // The keep-alive period makes the quote subscription due (the returns' channel keeps its
    // own clients connected in the same period).
    if (++state_.KeepAliveTicks >= kKeepConnectTicks) {
        state_.KeepAliveTicks = 0;
        state_.QuoteSubscribeDirty = true;
    }
    // The count runs on while disconnected, so a reconnect does not set off a test at once; it
    // comes when the running period ends.
    if (++state_.TestTicks >= kTestTicks) {
        state_.TestTicks = 0;
        if (connected) tradeSocket_.send("Test", 4);
    }
    return true;
}

bool SystemTimer::watches(std::string_view code) const {
    return HoldsCode(state_.WatchedCodes, code);
}

// The quote server sends only the codes it was told of: the rows on screen, the entry pages'
// codes and the price window's. The notice goes again when something shown changed (the dirty
// flag; the price window sets it when it takes a code not yet watched).
bool SystemTimer::subscribeQuotes() {
    if (!state_.QuoteSubscribeDirty) return true;
    // Cleared before the codes are gathered, so a change flagged while that goes on is kept for a
    // later tick.
    state_.QuoteSubscribeDirty = false;
    std::string codes;
    for (const auto& provider : quoteCodes_)
        for (const std::string& each : provider()) {
            const std::string_view code = TrimView(each);
            // Blank codes and repeats are dropped and the first place is kept: "cu0705", "al0706",
            // "cu0705" give "cu0705,al0706,".
            if (code.empty() || HoldsCode(codes, code)) continue;
            codes += code;
            codes += ',';
        }
    // Stored even when empty, so watches() then says no for every code; the notice itself is left
    // out in that case.
    state_.WatchedCodes = codes;
    if (!codes.empty()) Q_EMIT quoteLoginDue(codes);
    return true;
}

bool SystemTimer::notices() {
    if (state_.PasswordChangedNotice) {
        state_.PasswordChangedNotice = false;
        deferMessage(MessageKind::Information, G("密码修改成功，请牢记！"));
    }
    // The count stops at 30, so it can run for days without overflowing and still tell that the
    // limit was reached.
    if (ctx_.Operator.QuotesOn && state_.NoQuoteTicks < 30) ++state_.NoQuoteTicks;
    return true;
}

bool SystemTimer::statusClock() {
    const auto& offsets = state_.ExchangeTimeOffsets;
    const bool none = offsets[0] == 0 && offsets[1] == 0 && offsets[2] == 0 && offsets[3] == 0;
    // With no exchange clock known, the local time is shown at every tick.
    if (none) {
        Q_EMIT clockShown(TimeText(timeOfDayMs()));
        return true;
    }
    ++state_.ClockTicks;
    if (state_.ClockTicks % 5 != 0) return true;
    static const char* const kNames[] = {"郑州时间：", "大连时间：", "上海时间：", "中金时间："};
    // Ticks 5, 10, 15 and 20 give the indexes 0 to 3, so each exchange's time stands for five
    // ticks. The reset at 20 keeps the index inside the four names.
    const size_t exchange = static_cast<size_t>(state_.ClockTicks / 5 - 1);
    Q_EMIT clockShown(G(kNames[exchange]) + TimeText(timeOfDayMs() + offsets[exchange]));
    if (state_.ClockTicks >= 20) state_.ClockTicks = 0;
    return true;
}

// ---- Answers ------------------------------------------------------------------------------------

void SystemTimer::registerAnswers(AnswerDispatcher& dispatcher) {
    dispatcher.registerHandler("5506", [this](const Answer& a) { Answer5506(a); });
    dispatcher.registerHandler("5998", [this](const Answer& a) { Answer5998(a); });
    // Every order answer asks for the exchange clocks while none is known.
    dispatcher.addTap("5301", [this](const Answer&) { askExchangeClocks(); });
}

void SystemTimer::askExchangeClocks() {
    const auto& offsets = state_.ExchangeTimeOffsets;
    // An offset of 0 stands for unknown. As soon as one exchange has an offset, order answers no
    // longer cause this request.
    if (!std::all_of(offsets.begin(), offsets.end(), [](int64_t o) { return o == 0; })) return;
    const TROperator& op = ctx_.Operator;
    send("5506", RequestBody(op).field(op.LoginEcho));
}

// Exchange time differences: per exchange F1-F4 a correction in ms and the exchange's time of
// day HHMMSSmmm; the offset is taken against the local time of day as each record is read.
void SystemTimer::Answer5506(const Answer& answer) {
    if (!answer.ok()) return;
    // Gathered apart from state_: WholeNumber throws on a bad field, and the exception then leaves
    // before any offset is replaced. An exchange without a record keeps its earlier offset.
    std::array<std::optional<int64_t>, 4> offsets;
    ForEachRecord(answer.text, [&](std::string_view line) {
        const ExchangeClockRecord record(line);
        const std::optional<int> exchange = record.exchangeIndex();
        if (!exchange) return;
        const long long correction = WholeNumber(record, ExchangeClockField::Correction);
        const long long time = WholeNumber(record, ExchangeClockField::TimeOfDay);
        // Worked example: 93015250 is 09:30:15.250, so 9 * 3600000 + 30 * 60000 + 15250 = 34215250
        // ms. With a correction of 0 and a local time of 34210000 ms the offset is 5250. The last
        // five digits are seconds and milliseconds together and need no factor.
        const int64_t exchangeMs = correction + (time / 10000000) * 3600000 +
                                   ((time % 10000000) / 100000) * 60000 + time % 100000;
        offsets[static_cast<size_t>(*exchange)] = exchangeMs - timeOfDayMs();
    });
    // Taken over only when the whole answer could be read.
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i]) state_.ExchangeTimeOffsets[i] = *offsets[i];
}

void SystemTimer::Answer5998(const Answer& answer) {
    if (!answer.ok()) return;
    std::string text = SystemInfoRecord(answer.text).text(SystemInfoField::Text);
    // An answer with a blank text falls back to the text kept with the operator, while a failed
    // answer sends no signal at all.
    if (TrimView(text).empty()) text = ctx_.Operator.SystemInfoText;
    Q_EMIT systemInformationRead(text);
}
