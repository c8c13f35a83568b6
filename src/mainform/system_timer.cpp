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

namespace {

constexpr int64_t kDayMs = 86'400'000;

long long NumberOr0(std::string_view text) {
    long long n = 0;
    return TryParseInt(text, n) ? n : 0;
}

// A position of answer 5506 that must be a whole number.
long long WholeNumber(const ExchangeClockRecord& record, ExchangeClockField f) {
    const std::optional<long long> n = record.integer(f);
    if (!n) throw std::runtime_error("'" + record.text(f) + "' is not a valid integer value");
    return *n;
}

// Milliseconds since midnight as "HH:MM:SS", taken modulo one day.
std::string TimeText(int64_t ms) {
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
        if (end == std::string_view::npos) end = codes.size();
        if (codes.substr(start, end - start) == code) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

SystemTimer::SystemTimer(ProgramContext& ctx, const SteadyClock& clock, MessageService& messages,
                         TradeConnection& tradeSocket, Sender send,
                         std::function<void()> showStatus, QObject* parent)
    : QObject(parent),
      timeOfDayMs([] { return static_cast<int64_t>(QTime::currentTime().msecsSinceStartOfDay()); }),
      ctx_(ctx),
      clock_(clock),
      messages_(messages),
      tradeSocket_(tradeSocket),
      send_(std::move(send)),
      showStatus_(std::move(showStatus)) {}

void SystemTimer::attach(QTimer& timer) {
    timer_ = &timer;
}

void SystemTimer::bindWindowState(bool& agentDataPending, int& idleTicks, bool& lockScreenFlag,
                                  int& lockTime) {
    agentDataPending_ = &agentDataPending;
    idleTicks_ = &idleTicks;
    lockScreenFlag_ = &lockScreenFlag;
    lockTime_ = &lockTime;
}

void SystemTimer::shutdown() {
    shutDown_ = true;
    if (timer_) timer_->stop();
}

bool SystemTimer::send(const std::string& function, const std::string& body) {
    return send_ && send_(function, body, true);
}

void SystemTimer::setStatus(char kind, std::string text) {
    ctx_.StatusDisplay.Kind = kind;
    ctx_.StatusDisplay.Text = std::move(text);
    if (showStatus_) showStatus_();
}

// ---- Driving ------------------------------------------------------------------------------------

void SystemTimer::TmrSystemTimer() {
    if (inTick_ || shutDown_) return;
    inTick_ = true;
    if (timer_) timer_->stop();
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

void SystemTimer::deferMessage(MessageKind kind, const std::string& gbkText) {
    deferWindow([this, kind, text = QStringFromGbk(gbkText)](WindowClosed closed) {
        MsgBoxCentered(messages_, text, kind);
        closed();
    });
}

void SystemTimer::openNextDeferred() {
    if (deferred_.empty() || shutDown_) {
        deferred_.clear();
        endTick();
        return;
    }
    DeferredWindow open = std::move(deferred_.front());
    deferred_.pop_front();
    auto called = std::make_shared<bool>(false);
    QPointer<SystemTimer> self(this);
    open([self, called] {
        if (*called || !self) return;
        *called = true;
        QTimer::singleShot(0, self.data(), &SystemTimer::openNextDeferred);
    });
}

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
    checkTimeout();

    std::string priceWindowCode;
    if (ctx_.Operator.QuotesOn && priceWindow_.follow) priceWindowCode = priceWindow_.follow();

    if (repriceStep_ && !repriceStep_(clock_.nowMs())) return;
    Q_EMIT enableNormalEntrust();

    if (!state_.FirstTickDone) firstTick();

    Q_EMIT billDuties();
    webBill();
    keepAlive();
    drainQuotes();
    if (hooks.expireMarks) hooks.expireMarks(clock_.nowMs());
    subscribeQuotes(priceWindowCode);

    if (state_.PasswordChangedNotice) {
        state_.PasswordChangedNotice = false;
        deferMessage(MessageKind::Information, G("密码修改成功，请牢记！"));
    }
    if (ctx_.Operator.QuotesOn && state_.NoQuoteTicks < 30) ++state_.NoQuoteTicks;

    Q_EMIT detailWindow();
    statusClock();
    Q_EMIT quotePanelRule();
    idleLock();
}

void SystemTimer::checkTimeout() {
    TROperator& op = ctx_.Operator;
    if (op.MaySend || !op.AwaitingAnswer) return;
    const int64_t sentMs = std::llround(op.RequestTime * 1000.0);
    if (clock_.nowMs() - sentMs < kRequestTimeoutMs) return;
    op.MaySend = true;
    op.AwaitingAnswer = false;  // given up: the next request counts afresh
    const std::string function = hooks.sentFunction ? hooks.sentFunction() : op.RequestFunction;
    setStatus('1', G("『") + FunctionName(std::string_view(TrimStr(function))) +
                       G("』请求等待应答超时！！！"));
    Q_EMIT requestTimedOut();
}

void SystemTimer::firstTick() {
    state_.FirstTickDone = true;
    TROperator& op = ctx_.Operator;
    const std::string common = CommonFields(op);

    if (op.QuotesOn) send("5308", common);
    if (op.ShowSystemInfo) send("5998", common + "0|");

    if (hooks.showLoginInfo) {
        LoginInfoTexts info;
        info.lastTradeDate = IntDateToChineseText(static_cast<int>(NumberOr0(op.LastTradeDate)));
        info.currentTradeDate =
            IntDateToChineseText(static_cast<int>(NumberOr0(op.CurrentTradeDate)));
        info.lastLoginDate = IntDateToChineseText(static_cast<int>(NumberOr0(op.LastLoginDate)));
        info.lastLoginTime = IntTimeToText(static_cast<int>(NumberOr0(op.LastLoginTime)));
        info.lastLoginIp = op.LastLoginIp;
        hooks.showLoginInfo(info);
    }

    if (op.BillConfirmState == "1") {
        send("5306", common + "0|0|0|" + op.LastTradeDate + "|");
        Q_EMIT billRequestedAtStart();
    }
    if (*agentDataPending_) {
        *agentDataPending_ = false;
        if (op.Rights.find('1') != std::string::npos) send("5420", common);
    }
    send("5309", common + "||0||\r\n");

    if (hooks.showStartPage) hooks.showStartPage(op.ShowSystemInfo);
}

void SystemTimer::webBill() {
    TROperator& op = ctx_.Operator;
    if (op.BillMode == "1") return;
    const bool confirmed =
        op.ServerKind == "2006" ? op.BillConfirmState == "2" : op.BillConfirmState == "0";

    if (!state_.WebBillRequested && !confirmed) {
        state_.WebBillRequested = true;
        send("5507", CommonFields(op) + "||||||");
    }

    if (!op.WebBillUrl.empty() && (state_.WebBillOpen == "1" || state_.WebBillOpen == "2")) {
        const bool withKey = state_.WebBillOpen == "1";
        state_.WebBillOpen = "0";
        // The link carries the bill password: it goes to the browser and nowhere else.
        const std::optional<QUrl> link =
            WebBillLink(op.WebBillUrl, withKey, state_.WebBillCompanyId, op.ClientNo,
                        state_.WebBillKeyId, state_.WebBillPassword);
        if (!link) {
            setStatus('1', G("监控中心查询地址无效：只能打开http或https地址"));
        } else {
            state_.WebBillOpened = true;
            if (hooks.openUrl) hooks.openUrl(*link);
        }
    }

    if (op.BillMode == "2" && !confirmed && state_.WebBillOpened && !state_.WebBillConfirmDone) {
        state_.WebBillConfirmDone = true;
        if (op.BillConfirmMode != "1" && !op.BillConfirmMode.empty()) {
            Q_EMIT enableBillConfirm();
        } else {
            Q_EMIT confirmBill();
        }
    }
}

std::optional<QUrl> SystemTimer::WebBillLink(const std::string& baseUrl, bool withKey,
                                             const std::string& companyId, int clientNo,
                                             const std::string& keyId,
                                             const std::string& password) {
    const QUrl base(QStringFromGbk(TrimView(baseUrl)), QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        base.host().isEmpty() || base.hasQuery() || base.hasFragment() ||
        !base.userInfo().isEmpty())
        return std::nullopt;
    QByteArray text = base.toEncoded();
    if (withKey) {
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

void SystemTimer::keepAlive() {
    const bool connected = tradeSocket_.state() == TradeConnection::State::Connected;
    if (++state_.KeepAliveTicks >= kKeepConnectTicks) {
        state_.KeepAliveTicks = 0;
        if (connected && hooks.sendKeepConnect) {
            const std::string self = std::to_string(ctx_.Operator.ClientNo);
            hooks.sendKeepConnect(self);
            if (hooks.queryClientItems) {
                const std::string all = G("全部");
                for (const std::string& item : hooks.queryClientItems()) {
                    const std::string client = item.substr(0, item.find(' '));
                    if (client.empty() || client == all || client == self) continue;
                    hooks.sendKeepConnect(client);
                }
            }
        }
        state_.QuoteSubscribeDirty = true;
    }
    if (++state_.TestTicks >= kTestTicks) {
        state_.TestTicks = 0;
        if (connected) tradeSocket_.send("Test", 4);
    }
}

// The quote server sends only the codes it was told of: the rows on screen, the price window's
// and the entry pages' codes. The notice goes again when something shown changed (the dirty
// flag) or when the price window took a code not yet watched.
void SystemTimer::subscribeQuotes(const std::string& priceWindowCode) {
    std::string windowCode = TrimStr(priceWindowCode);
    if (!state_.QuoteSubscribeDirty &&
        (windowCode.empty() || HoldsCode(state_.WatchedCodes, windowCode)))
        return;
    if (windowCode.empty() && priceWindow_.code) windowCode = TrimStr(priceWindow_.code());
    state_.QuoteSubscribeDirty = false;
    std::string codes = hooks.visibleQuoteCodes ? hooks.visibleQuoteCodes() : std::string();
    auto add = [&codes](std::string_view code) {
        code = TrimView(code);
        if (code.empty() || HoldsCode(codes, code)) return;
        codes += code;
        codes += ',';
    };
    add(windowCode);
    for (const auto& provider : quoteCodes_)
        for (const std::string& code : provider()) add(code);
    state_.WatchedCodes = codes;
    if (!codes.empty() && hooks.sendQuoteLogin) hooks.sendQuoteLogin(codes);
}

void SystemTimer::drainQuotes() {
    if (hooks.drainQuotes) hooks.drainQuotes(kQuotesPerTick);
}

void SystemTimer::statusClock() {
    if (!hooks.showClock) return;
    const auto& offsets = state_.ExchangeTimeOffsets;
    const bool none = offsets[0] == 0 && offsets[1] == 0 && offsets[2] == 0 && offsets[3] == 0;
    if (none) {
        hooks.showClock(TimeText(timeOfDayMs()));
        return;
    }
    ++state_.ClockTicks;
    if (state_.ClockTicks % 5 != 0) return;
    static const char* const kNames[] = {"郑州时间：", "大连时间：", "上海时间：", "中金时间："};
    const size_t exchange = static_cast<size_t>(state_.ClockTicks / 5 - 1);
    hooks.showClock(G(kNames[exchange]) + TimeText(timeOfDayMs() + offsets[exchange]));
    if (state_.ClockTicks >= 20) state_.ClockTicks = 0;
}

void SystemTimer::idleLock() {
    if (!*lockScreenFlag_) return;
    ++*idleTicks_;
    if (*lockTime_ <= 0 || *idleTicks_ != *lockTime_ * 5 || !hooks.lockScreen) return;
    const int kind = ctx_.Operator.PasswordKind;
    const QString prompt = kind == 1   ? QString::fromUtf8("交易密码：")
                           : kind == 3 ? QString::fromUtf8("资金密码：")
                                       : QString();
    const std::string scrambled = ScramblePassword(ctx_.Operator.Password, ctx_.Protocol);
    deferWindow([this, prompt, scrambled](WindowClosed closed) {
        hooks.lockScreen(prompt, scrambled, [this, closed](bool ok) {
            if (!ok) {
                shutdown();
                if (hooks.closeMainWindow) hooks.closeMainWindow();
            }
            closed();
        });
    });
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
    if (!std::all_of(offsets.begin(), offsets.end(), [](int64_t o) { return o == 0; })) return;
    const TROperator& op = ctx_.Operator;
    send("5506", CommonFields(op) + op.LoginEcho + "|");
}

// Exchange time differences: per exchange F1-F4 a correction in ms and the exchange's time of
// day HHMMSSmmm; the offset is taken against the local time of day as each record is read.
void SystemTimer::Answer5506(const Answer& answer) {
    if (!answer.ok()) return;
    std::array<std::optional<int64_t>, 4> offsets;
    ForEachRecord(answer.text, [&](std::string_view line) {
        const ExchangeClockRecord record(line);
        const std::optional<int> exchange = record.exchangeIndex();
        if (!exchange) return;
        const long long correction = WholeNumber(record, ExchangeClockField::Correction);
        const long long time = WholeNumber(record, ExchangeClockField::TimeOfDay);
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
    if (TrimView(text).empty()) text = ctx_.Operator.SystemInfoText;
    if (hooks.showSystemInfo) hooks.showSystemInfo(text);
}
