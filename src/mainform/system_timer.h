#pragma once
// The main window's system timer: every periodic duty of the running client in one tick, run
// every 200 ms by the window's timer (TmrSystem). The timer stands still while a tick runs and
// while the windows that the tick asked for are open; those windows and boxes are opened after
// the tick's steps, from the event loop, one after the other. A tick is a list of steps in
// stages (TickStage): the timer's own, and those the shell, the intakes and the pages add.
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
#include "mainform/request_sender.h"

class QTimer;
class TradeConnection;
class AnswerDispatcher;
struct Answer;

// The timer's state (a fresh window starts with these values).
struct SystemTimerState {
    bool FirstTickDone = false;
    // The agent data 5420 is still to be asked: the first tick, the first turn to the order
    // page or to a settings page asks it, whichever comes first.
    bool AgentDataPending = true;
    int KeepAliveTicks = 0;                  // period 65
    int TestTicks = 0;                       // period 100
    std::string WatchedCodes;                // codes last subscribed, each followed by ','
    bool QuoteSubscribeDirty = false;
    bool QuoteReceived = false;
    int NoQuoteTicks = 0;
    std::array<int64_t, 4> ExchangeTimeOffsets{};  // ms: Zhengzhou, Dalian, Shanghai, financial
    int ClockTicks = 0;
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

// The stages of one tick, in the order a tick runs them. The timer's own duties are steps of
// their stages (marked so), added before any other; the shell, the intakes and the pages add
// theirs with addStep, each keeping its own state. Steps of one stage run in the order added.
enum class TickStage {
    TimeOut,      // the request time-out (the timer's own)
    PriceWindow,  // the five-level price window follows the active entry
    Reprice,      // the cancel-and-reprice queue
    Entry,        // the order buttons given back after their pause
    Start,        // the first tick only: the start-up requests (the timer's own), the start page
    Bills,        // the bill's message and window
    WebBill,      // the monitoring centre's bill (the timer's own)
    KeepAlive,    // the raw test of the trade connection (the timer's own), the keep-alives
    Quotes,       // the quote queues drained, the highlights expired
    Subscribe,    // the quote subscription (the timer's own)
    Notices,      // the password notice, the ticks without quotes (the timer's own)
    Windows,      // the order detail window
    Clock,        // the status clock (the timer's own)
    QuotePanel,   // the quote panel's size rule
    Lock,         // the idle lock
};
constexpr int kTickStageCount = static_cast<int>(TickStage::Lock) + 1;

class SystemTimer : public QObject {
    Q_OBJECT

public:
    // One step of a tick with the steady clock's time; false ends the tick there.
    using Step = std::function<bool(int64_t nowMs)>;
    // Opens a deferred window and calls `closed` once it has closed (the timer stands still
    // until then).
    using WindowClosed = std::function<void()>;
    using DeferredWindow = std::function<void(WindowClosed closed)>;

    static constexpr int kIntervalMs = 200;
    static constexpr int64_t kRequestTimeoutMs = 8000;
    static constexpr int kKeepConnectTicks = 65;
    static constexpr int kTestTicks = 100;
    static constexpr int kQuotesPerTick = 51;

    // `send` sends the timer's requests (and names the last that left, for the time-out);
    // `showStatus` is the main window's ShowStatusHint (ctx.StatusDisplay has changed).
    SystemTimer(ProgramContext& ctx, const SteadyClock& clock, MessageService& messages,
                TradeConnection& tradeSocket, RequestSender& send, std::function<void()> showStatus,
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

    // A step of `stage`, after the steps of that stage added before it. The steps of Start run
    // on the first tick only.
    void addStep(TickStage stage, Step step);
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

    // Codes watched at the quote server, asked at every subscription check in the order added
    // (the rows on screen first; an entry page's code while the page shows; the price window's
    // contract). Codes are trimmed, empty ones dropped, each taken once.
    void addQuoteCodes(std::function<std::vector<std::string>()> codes) {
        quoteCodes_.push_back(std::move(codes));
    }
    // True when the codes last subscribed hold `code` as a whole entry.
    bool watches(std::string_view code) const;

    SystemTimerState& state() { return state_; }
    const SystemTimerState& state() const { return state_; }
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
    // First tick: the day bill 5306 goes out next (the bill pages start empty, the bill at start
    // is awaited).
    void billRequestedAtStart();
    // The web bill was opened and the bill mode confirms through the page: the confirm button
    // is enabled, or the bill is confirmed at once.
    void enableBillConfirm();
    void confirmBill();
    // The monitoring centre's page, for the browser (the link carries the bill password).
    void webBillLinkOpened(const QUrl& link);
    // The codes to watch changed: the "Login" notice with them goes to the quote server.
    void quoteLoginDue(const std::string& watchedCodes);
    // The status clock panel's text (GBK).
    void clockShown(const std::string& text);
    // Answer 5998: the system information text (GBK) for the memo and its page.
    void systemInformationRead(const std::string& text);

private:
    bool send(const std::string& function, const RequestBody& body);
    bool checkTimeout();
    bool firstTick();
    bool webBill();
    bool keepAlive();
    bool subscribeQuotes();
    bool notices();
    bool statusClock();
    void askExchangeClocks();
    void openNextDeferred();
    void endTick();
    void setStatus(char kind, std::string text);

    ProgramContext& ctx_;
    const SteadyClock& clock_;
    MessageService& messages_;
    TradeConnection& tradeSocket_;
    RequestSender& send_;
    std::function<void()> showStatus_;
    QPointer<QTimer> timer_;
    SystemTimerState state_;
    std::array<std::vector<Step>, kTickStageCount> steps_;
    std::deque<DeferredWindow> deferred_;
    std::vector<std::function<std::vector<std::string>()>> quoteCodes_;
    bool inTick_ = false;
    bool windowsOpen_ = false;  // windowsOpening was called
    bool shutDown_ = false;
};
