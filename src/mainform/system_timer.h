#pragma once
// The main window's system timer: every periodic duty of the running client in one tick, run
// every 200 ms by the window's timer (TmrSystem). The timer stands still while a tick runs and
// while the windows that the tick asked for are open; those windows and boxes are opened after
// the tick's steps, from the event loop, one after the other. Duties of pages that are not part
// of the main window's shell are hooks that those pages fill; an empty hook is a duty not done.
//
// Every time-out and interval is measured on the steady clock given. Only the status clock and
// the exchange offsets of answer 5506, which show the time of day, read the local time of day.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/operator_record.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"

class QTimer;
class TradeConnection;
class AnswerDispatcher;
struct Answer;

// State of the main window kept for the timer (a fresh window starts with these values).
struct SystemTimerState {
    bool FirstTickDone = false;
    bool AgentDataPending = true;            // cleared by whichever sends 5420 first
    int KeepAliveTicks = 0;                  // period 65
    int TestTicks = 0;                       // period 100
    std::string WatchedCodes;                // codes last subscribed, each followed by ','
    bool QuoteSubscribeDirty = false;
    bool QuoteReceived = false;
    int NoQuoteTicks = 0;
    std::array<int64_t, 4> ExchangeTimeOffsets{};  // ms: Zhengzhou, Dalian, Shanghai, financial
    int ClockTicks = 0;
    int IdleTicks = 0;
    bool LockScreenFlag = false;
    int LockTime = 0;  // seconds of idle time before the lock
    // Monitoring-centre web bill: the 5507 answer fills the open mode ("1" with the key, "2" the
    // plain address, "0" done) and the key data.
    std::string WebBillOpen;
    std::string WebBillCompanyId;
    std::string WebBillKeyId;
    std::string WebBillPassword;
    bool WebBillRequested = false;
    bool WebBillOpened = false;
    bool WebBillConfirmDone = false;
    bool PasswordChangedNotice = false;  // set by the password change answer
};

// The login-information labels of the first tick (GBK).
struct LoginInfoTexts {
    std::string lastTradeDate;
    std::string currentTradeDate;
    std::string lastLoginDate;
    std::string lastLoginTime;
    std::string lastLoginIp;
};

// What the shell gives the tick, in the order a tick runs it. Pages follow the tick through the
// timer's signals and add the codes they watch with addQuoteCodes().
struct SystemTimerHooks {
    // The function number of the request that left last (the time-out names it); empty:
    // RequestFunction.
    std::function<std::string()> sentFunction;
    // First tick: the login-information labels.
    std::function<void(const LoginInfoTexts&)> showLoginInfo;
    // First tick: the start page (the system information page when `systemInfo`).
    std::function<void(bool systemInfo)> showStartPage;
    // Opens a link with the shell (the browser).
    std::function<void(const QUrl&)> openUrl;
    // The item texts of the order-query client box (each client there is kept connected).
    std::function<std::vector<std::string>()> queryClientItems;
    // Sends the UDP "KeepConnect" notice for a client number to the push server.
    std::function<void(const std::string& clientNo)> sendKeepConnect;
    // Drains the window's quote queues, at most `maxPerQueue` records of each.
    std::function<void(int maxPerQueue)> drainQuotes;
    // Ends cell flashing and return highlighting, with the steady clock's time.
    std::function<void(int64_t nowMs)> expireMarks;
    // The quote subscription: the codes of the quote rows shown on screen, each followed by ','
    // (empty while the quote area is hidden); the "Login" notice with the codes to the quote
    // server.
    std::function<std::string()> visibleQuoteCodes;
    std::function<void(const std::string& watchedCodes)> sendQuoteLogin;
    // The status clock panel's text (GBK).
    std::function<void(const std::string& text)> showClock;
    // Shows the lock dialog: the prompt's suffix ("交易密码：" or "资金密码："), the scrambled
    // password to compare with, and the outcome (false: cancelled).
    std::function<void(const QString& prompt, const std::string& scrambledPassword,
                       std::function<void(bool ok)> done)>
        lockScreen;
    // Closes the main window (the lock dialog was cancelled).
    std::function<void()> closeMainWindow;
    // Answer 5998: the system information text (GBK) for the memo and its page.
    std::function<void(const std::string& text)> showSystemInfo;
};

class SystemTimer : public QObject {
    Q_OBJECT

public:
    // Sends a request: function number, plain body, and whether MaySend is set first.
    using Sender =
        std::function<bool(const std::string& function, const std::string& body, bool force)>;
    // Opens a deferred window and calls `closed` once it has closed (the timer stands still
    // until then).
    using WindowClosed = std::function<void()>;
    using DeferredWindow = std::function<void(WindowClosed closed)>;

    static constexpr int kIntervalMs = 200;
    static constexpr int64_t kRequestTimeoutMs = 8000;
    static constexpr int kKeepConnectTicks = 65;
    static constexpr int kTestTicks = 100;
    static constexpr int kQuotesPerTick = 51;

    // `showStatus` is the main window's ShowStatusHint (ctx.StatusDisplay has changed).
    SystemTimer(ProgramContext& ctx, const SteadyClock& clock, MessageService& messages,
                TradeConnection& tradeSocket, Sender send, std::function<void()> showStatus,
                QObject* parent = nullptr);

    // The window's timer (TmrSystem): it is stopped while a tick and its windows run and
    // started again afterwards. Its timeout is connected to TmrSystemTimer by the caller.
    void attach(QTimer& timer);
    // One tick as the timer runs it: the timer stops, the steps run, the deferred windows open
    // one after the other from the event loop, and the timer starts again unless the window is
    // closing. A call while the windows of the last tick are still open does nothing.
    void TmrSystemTimer();
    // Around the deferred windows of a tick (the main window's beginTick/endTick).
    std::function<void()> windowsOpening;
    std::function<void()> windowsClosed;
    // True while the main window closes: the timer is not started again.
    std::function<bool()> windowClosing;

    // Values the main window shares with other duties (the page change sends 5420 too, input
    // resets the idle count, the options set the lock): the timer then uses the window's own in
    // place of those in state().
    void bindWindowState(bool& agentDataPending, int& idleTicks, bool& lockScreenFlag,
                         int& lockTime);
    // The steps of one tick.
    void tick();
    // The window closes: the timer never starts again.
    void shutdown();
    bool isShutDown() const { return shutDown_; }
    // A tick or its windows are still running.
    bool inTick() const { return inTick_; }

    // A window or box to open after this tick.
    void deferWindow(DeferredWindow open);
    void deferMessage(MessageKind kind, const std::string& gbkText);
    size_t deferredCount() const { return deferred_.size(); }

    // Registers the answers 5506 and 5998 with the dispatcher, and the ask for the exchange
    // clocks (5506) after every order answer 5301 while all four offsets are still 0.
    void registerAnswers(AnswerDispatcher& dispatcher);
    void Answer5506(const Answer& answer);
    void Answer5998(const Answer& answer);

    // Keyboard or mouse-button input.
    void resetIdle() { *idleTicks_ = 0; }
    int idleTicks() const { return *idleTicks_; }

    // The codes an entry page watches at the quote server (asked at every subscription check;
    // an empty list while the page does not show).
    void addQuoteCodes(std::function<std::vector<std::string>()> codes) {
        quoteCodes_.push_back(std::move(codes));
    }

    // The five-level price window, set by its owner. Each tick with quotes on, `follow` lets
    // the window follow the active entry's contract and gives the code the window took then
    // (empty when it kept its code or there is no window); `code` gives the window's contract
    // (empty while it has none). The window's contract is watched at the quote server, and a
    // code it takes that is not watched yet sends the notice again.
    struct PriceWindow {
        std::function<std::string()> follow;
        std::function<std::string()> code;
    };
    void setPriceWindow(PriceWindow window) { priceWindow_ = std::move(window); }
    // The cancel-and-reprice step of the page that keeps the queue, run every tick right after
    // the request time-out check with the steady clock's time; false ends the tick there.
    void setRepriceStep(std::function<bool(int64_t nowMs)> step) { repriceStep_ = std::move(step); }

    SystemTimerState& state() { return state_; }
    const SystemTimerState& state() const { return state_; }
    SystemTimerHooks hooks;
    // The local time of day in milliseconds since midnight (the status clock, answer 5506).
    std::function<int64_t()> timeOfDayMs;

    // The link of the monitoring centre's query page: the address must be http or https with a
    // host and no query; every query value is percent-encoded. Nothing when refused.
    static std::optional<QUrl> WebBillLink(const std::string& baseUrl, bool withKey,
                                           const std::string& companyId, int clientNo,
                                           const std::string& keyId, const std::string& password);

Q_SIGNALS:
    // The request time-out freed the slot: the order buttons are enabled again.
    void requestTimedOut();
    // Each tick, after the time-out check: the normal order button is enabled when it is not.
    void enableNormalEntrust();
    // First tick: the day bill 5306 went out (the bill pages start empty, the bill at start is
    // awaited).
    void billRequestedAtStart();
    // Each tick: the bill's message and window (they use deferWindow).
    void billDuties();
    // The web bill was opened and the bill mode confirms through the page: the confirm button
    // is enabled, or the bill is confirmed at once.
    void enableBillConfirm();
    void confirmBill();
    // Each tick: the order detail window (it uses deferWindow) and the quote panel's size rule.
    void detailWindow();
    void quotePanelRule();

private:
    bool send(const std::string& function, const std::string& body);
    void askExchangeClocks();
    void checkTimeout();
    void firstTick();
    void webBill();
    void keepAlive();
    void drainQuotes();
    void subscribeQuotes(const std::string& priceWindowCode);
    void statusClock();
    void idleLock();
    void openNextDeferred();
    void endTick();
    void setStatus(char kind, std::string text);

    ProgramContext& ctx_;
    const SteadyClock& clock_;
    MessageService& messages_;
    TradeConnection& tradeSocket_;
    Sender send_;
    std::function<void()> showStatus_;
    QPointer<QTimer> timer_;
    SystemTimerState state_;
    bool* agentDataPending_ = &state_.AgentDataPending;
    int* idleTicks_ = &state_.IdleTicks;
    bool* lockScreenFlag_ = &state_.LockScreenFlag;
    int* lockTime_ = &state_.LockTime;
    std::deque<DeferredWindow> deferred_;
    std::vector<std::function<std::vector<std::string>()>> quoteCodes_;
    PriceWindow priceWindow_;
    std::function<bool(int64_t nowMs)> repriceStep_;
    bool inTick_ = false;
    bool windowsOpen_ = false;  // windowsOpening was called
    bool shutDown_ = false;
};
