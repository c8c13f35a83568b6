#pragma once
// TfrmMain, the main trading window: the shell around the pages. It owns the window with its page
// controls and status line, takes over the trade connection from the login, sends every request
// (SendRequest), reconnects and logs in again after a lost connection, opens the UDP channels,
// and hands answers to the dispatcher. The pages live elsewhere: each page is made by a factory
// of the environment during start-up and registers with the shell what the shell must know of it
// (lists, answer handlers, validation inputs, option loaders, refresh actions).
//
// Seams for the system timer (its work is filled in by the timer's module):
//   - TmrSystem (200 ms) runs TmrSystemTimer, which calls `systemTick` between beginTick() and
//     endTick(). A modal window that the tick opens after it ends calls beginTick() before it
//     opens and endTick() after it closed; the calls nest.
//   - While a tick runs (tickRunning()), a lost connection is remembered; the last endTick()
//     handles it. Only while the window closes is a loss ignored.
//   - LastSentFunction(): the function number of the last request that left, for the time-out
//     text; kept apart from RequestFunction, which a sender may already have changed.
#include <QMainWindow>
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/common_fields.h"
#include "common/operator_record.h"
#include "common/request_body.h"
#include "common/ui/input_registry.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/client_options.h"
#include "mainform/page_host.h"
#include "mainform/page_services.h"
#include "mainform/request_sender.h"
#include "mainform/system_timer.h"
#include "mainform/udp_channel.h"

class IniFile;
class LookStore;
class MessageService;
class ProcessStarter;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QFrame;
class QSplitter;
class QTabWidget;
class QTimer;
class SteadyClock;
class TMoveLabel;
class TNewList;
class TradeConnection;
class TfrmMain;
class MainQuoteIntake;
class MainReturnIntake;

// What the main window works with; owned by the program block (or a test).
struct MainEnvironment {
    ProgramContext& ctx;
    TradeConnection& tradeSocket;  // connected by the login
    MessageService& messages;
    const SteadyClock& clock;
    LookStore& looks;
    InputRegistry& inputs;
    std::string programVersion;  // the program's file version, a.b.c.dddd

    // The UDP channels; empty: DefaultUdpChannels() (direct sockets; none through a proxy).
    UdpChannelFactory udpChannels;
    // The pages, made in this order during start-up.
    std::vector<std::function<void(TfrmMain&)>> pages;
    // The short beep of a lost connection; empty: QApplication::beep().
    std::function<void()> beep;
    // Writes a packed request and returns how many bytes were taken; empty: the trade
    // connection's send.
    std::function<int(const char* data, int len)> writeRequest;
    // Opens a link in the browser; empty: the desktop's handler.
    std::function<void(const QUrl&)> openUrl;
    // Starts programs (this one again after a switch of the trade server); null: the system's.
    ProcessStarter* processes = nullptr;

    // The client's folder: ExeDir followed by the client number and '/'.
    std::string clientFolder() const;
};

// True for the input events that reset the idle count of the screen lock: key releases, key
// presses that give a character or come with Alt, and mouse button presses, releases and double
// clicks. Mouse moves and the wheel do not count.
bool ResetsIdleCount(const QEvent& event);

class TfrmMain : public QMainWindow, public RequestSender {
    Q_OBJECT

public:
    static constexpr int kSystemIntervalMs = 200;
    static constexpr int kReconnectIntervalMs = 1000;
    static constexpr int kReconnectSeconds = 5;
    // A packet held unfinished this long with no byte coming drops the connection.
    static constexpr int64_t kPartialPacketStallMs = 30'000;
    static constexpr int kMaxLockTime = 59940;  // seconds (999 minutes)
    // The quote area's greatest height while its limit ("限制行情代码显示个数") is on.
    static constexpr int kQuoteAreaLimit = 270;
    // Answers of several packets from this many bytes on are read off this thread.
    static constexpr size_t kOffThreadAnswerBytes = size_t{256} << 10;

    explicit TfrmMain(MainEnvironment& env, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Start-up, once, before the window is first shown. False when it stopped: the client folder
    // or its Log folder cannot be made (the message names the path) or the proxy port is not a
    // number (the message names the setting); then nothing was bound, registered or taken over.
    bool FormCreate();
    // The first activation of the window; later calls return at once.
    void FormActivate();

    // ---- Request sending and the trade connection ----
    // The one writer of a request (RequestSender): sets the answers' way back from `from` (the
    // RequestPage and RequestSubPage of the dispatcher's answers), writes the request's function
    // and body, frees the request slot first when the mode forces it, and sends, with the
    // mode's record count when it gives one. True when it left.
    bool Send(const std::string& function, const RequestBody& body, Origin from,
              SendMode mode = {}) override;
    // Sends RequestFunction/RequestBody as Send wrote them; true when the request left.
    bool SendRequest();
    // The same with the packet's record count.
    bool SendRequestWithCount(int count);
    void TradeSessionConnected(int error);
    void TradeSessionClosed(int error);
    void TradeSessionError(int error);
    void TradeDataAvailable();
    // The reconnect countdown's one-second tick.
    void TimrReconnectTimer();
    int ReconnectTag() const { return reconnectTag_; }
    const std::string& LastSentFunction() const override { return lastSentFunction_; }

    // ---- Status line, page change, screen lock ----
    void ShowStatusHint();
    // Refreshes the page shown (by its registered refresh action).
    void mnuFlashClick();
    void PageControlLumbrookChange(int index);
    // The query throttle at a part of its interval (the page change uses a quarter of it): a
    // refusal warns and changes nothing.
    bool PassQueryThrottle(int64_t divisor = 1);
    void btnLockScreenClick();
    // Double click on the trade-server panel: after a Yes, the window closes and the program
    // starts again, for a login on another server.
    void pnlTradeIpDblClick();
    // Closes the window and starts the program again (the new run begins at the login).
    void CloseAndStartAgain();
    // An item of the main popup menu: its page, then the refresh of the page shown (the query
    // throttle at a third of the interval first). Null: no page change, the refresh alone.
    void mnuClientReportClick(QAction* sender);
    // The help text of the order sub-page shown (empty for the others).
    static QString OrderPageHelp(int orderPageIndex);

    // ---- System timer ----
    // The tick's work, filled in by the system timer's module.
    std::function<void()> systemTick;
    void TmrSystemTimer();
    void beginTick();
    void endTick();
    bool tickRunning() const { return tickDepth_ > 0; }
    bool closing() const { return closing_; }

    // ---- Registration by the pages ----
    // The list's objectName names its looks. Field definitions replace the list's own when
    // given. Lists registered during start-up get their looks at the looks step; later ones at
    // once.
    void RegisterList(TNewList* list, std::vector<std::string> fieldDefs = {});
    const std::vector<QPointer<TNewList>>& Lists() const { return lists_; }
    // A column the login decides on (shown or not whatever the stored looks say); pages call it
    // while they are made, before the looks step reads the stored looks.
    void SetColumnShown(const char* list, const char* column, bool shown);
    // An input of the chain "frmMain" + groupSuffix; start-up registers the chains in their
    // fixed input order (later ones at once).
    void RegisterChainInput(const QString& groupSuffix, QWidget* control, TInputCheckEvent check);
    static QString ChainGroup(const QString& groupSuffix) { return "frmMain" + groupSuffix; }
    // The client's options (LumbrookNormal.ini). Start-up loads them with every button of the
    // window blocked, so that loading starts nothing; pages follow them through changed().
    ClientOptions& Options() { return options_; }
    // The client box of a page: the user's client as "number name", chosen.
    void FillClientBox(QComboBox& box) const;
    // Clients that log in again after the user on a new connection, in the order given (a
    // client without its password in ClientAccounts is left out).
    void AddReloginClients(std::function<std::vector<std::string>()> clients);
    // What mnuFlashClick does while `page` shows (an order sub-page on the order page).
    void SetPageRefresh(QWidget* page, std::function<void()> refresh);
    // Runs while the window closes, before the options are written: a page stages the options it
    // keeps in its controls (ClientOptions::stage).
    void AddCloseStep(std::function<void()> step);
    // Runs at the first activation, after the page controls are on their first pages.
    void AddActivateStep(std::function<void()> step);
    AnswerDispatcher& Dispatcher() { return dispatcher_; }
    // The 200 ms system timer's duties; pages add their steps.
    SystemTimer& Timer() { return *systemTimer_; }
    MainEnvironment& Environment() { return env_; }
    // The pages of the window by name.
    PageHost& Pages();
    // What the pages work with (made during start-up, for the pages' constructors).
    PageServices Services();

    // The tab at `index` in the highlight colour, the others plain.
    static void HighlightTab(QTabWidget* control, int index);
    // Shows or hides the tab of `page` in whichever page control holds it.
    void SetPageShown(QWidget* page, bool shown);
    bool PageShown(const QWidget* page) const;

    // The quote area above the pages shows.
    bool QuoteAreaShown() const;

    UdpChannel* WSocketRealBack() const { return returns_.get(); }
    UdpChannel* WSocketPrice() const { return quotes_.get(); }
    // The quote lists and the returns list with their channels' intake (made by FormCreate
    // before the pages, so that the pages fill their hooks).
    MainQuoteIntake* Quotes() const { return quoteIntake_; }
    MainReturnIntake* Returns() const { return returnIntake_; }

    // The system information (GBK) in MemoSystemInfo, with the login information page shown.
    void ShowSystemInformation(const std::string& gbkText);

    // ---- Hooks filled by other modules ----
    // Alert sounds (kind 0-6).
    std::function<void(int kind)> playAlert;
    // The lock dialog: prompt suffix ("交易密码：" or "资金密码："), the scrambled password to
    // compare with, and the outcome (false: cancelled, the window closes). The window's own
    // TfrmLockTime unless replaced.
    std::function<void(const QString& prompt, const std::string& scrambledPassword,
                       std::function<void(bool ok)> done)>
        showLockDialog;
    // The lock dialog on screen, or nullptr.
    QDialog* LockDialog() const { return lockDialog_; }

    // ---- Window state ----
    std::vector<std::string> ClientAccounts;  // client|name|password
    int64_t MinQueryIntervalMs = 1000;
    int64_t LastQueryTimeMs = 0;
    bool HasQueried = false;  // LastQueryTimeMs holds a time
    bool SaveListLooks = true;
    bool KeepFailHintOnce = false;
    std::string LastHintText;    // GBK
    std::string DisconnectText;  // GBK
    int IdleTicks = 0;
    bool LockScreenFlag = false;
    int LockTime = 600;        // seconds
    QString ApplicationTitle;  // "『client』--name"

    // ---- Controls ----
    // The main popup menu; its items' keys work whenever the window is active.
    QMenu* PopupMenuMain = nullptr;
    TMoveLabel* MoveLabel = nullptr;  // the scrolling hint beside the page tabs
    QAction* mnuNormalEntrust = nullptr;
    QAction* mnuEntrust = nullptr;
    QAction* mnuQueryEntrust = nullptr;
    QAction* mnuQueryReal = nullptr;
    QAction* mnuAssetHold = nullptr;
    QAction* mnuCurrents = nullptr;
    QAction* mnuPreEntrust = nullptr;
    QAction* mnuBankZz = nullptr;
    QAction* mnuModiPass = nullptr;
    QAction* mnuConfig = nullptr;
    QAction* mnuClientReport = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuFlash = nullptr;
    QFrame* pnlPriceList = nullptr;
    QSplitter* SplitterPrice = nullptr;
    QFrame* pnlTrade = nullptr;
    QTabWidget* PageControlPrice = nullptr;
    QTabWidget* PageControlLumbrook = nullptr;
    QTabWidget* PageControlEntrust = nullptr;
    QTabWidget* PageControlConfig = nullptr;
    QTabWidget* PageControlNormalConfig = nullptr;  // the tabs of "一般设置"
    QSplitter* splMidBottom = nullptr;
    QFrame* pnlEntrustBottom = nullptr;
    QFrame* PnlStatus = nullptr;
    QLabel* pnlSocketStatus = nullptr;
    QLabel* pnlHint = nullptr;
    QLabel* pnlTradeIp = nullptr;
    QLabel* pnlShowMode = nullptr;
    QLabel* pnlTime = nullptr;
    QTimer* TmrSystem = nullptr;
    // The login information page.
    QLabel* StxtLastTradeDate = nullptr;
    QLabel* StxtCurrentTradeDate = nullptr;
    QLabel* StxtLastLoginDate = nullptr;
    QLabel* StxtLastLoginTime = nullptr;
    QLabel* StxtLastLoginIp = nullptr;
    QPlainTextEdit* MemoSystemInfo = nullptr;
    QTimer* TimrReconnect = nullptr;

    // Main pages.
    QWidget* TabsEntrust = nullptr;
    QWidget* TabsQueryEntrust = nullptr;
    QWidget* TabsQueryReal = nullptr;
    QWidget* TabsHold = nullptr;
    QWidget* TabsCurrent = nullptr;
    QWidget* TabsPreEntrust = nullptr;
    QWidget* TabsBankZz = nullptr;
    QWidget* TabSModiPass = nullptr;
    QWidget* TabSClientReport = nullptr;
    QWidget* TabSConfig = nullptr;
    QWidget* tsSeeOperator = nullptr;
    QWidget* TabsServers = nullptr;
    // Order pages.
    QWidget* TabsNormalEntrust = nullptr;
    QWidget* TabsCombineEntrust = nullptr;
    QWidget* TabsStopEntrust = nullptr;
    QWidget* TabsPriceSpringEntrust = nullptr;
    QWidget* TabsBusinSpringEntrust = nullptr;
    QWidget* TabsArbitrageEntrust = nullptr;
    QWidget* TabsBatchEntrust = nullptr;
    // Settings pages.
    QWidget* TabSLogin = nullptr;
    QWidget* TabSNormalConfig = nullptr;
    QWidget* TabsEntrustOrder = nullptr;
    QWidget* TabsBail = nullptr;
    QWidget* TabSSelectPriceCode = nullptr;
    QWidget* TabSCombineEntrustConfig = nullptr;
    QWidget* TabSStopEntrustConfig = nullptr;
    QWidget* TabSAutoUpgrade = nullptr;
    QWidget* TabSCharacterLink = nullptr;
    QWidget* TabSNewCombine = nullptr;
    // Quote pages.
    QWidget* TabSSelectedPrice = nullptr;
    QWidget* TabSShPrice = nullptr;
    QWidget* TabSDlPrice = nullptr;
    QWidget* TabSZzPrice = nullptr;
    QWidget* TabSSjPrice = nullptr;
    QWidget* tsArbitrade = nullptr;

Q_SIGNALS:
    // "基本委托" while the normal entry shows: the entry clears itself.
    void normalEntryClearAsked();
    // The first tick without system information: the orders under the entry are shown and asked.
    void ordersUnderEntryAsked();
    // The user turned to the order page (before its refresh): pages put their parts of it back.
    void entryPageChosen();
    // The server closed the trade connection (the reconnect countdown starts).
    void connectionClosed();
    // `page` became the current page of its control.
    void pageChanged(PageId page);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Loss {
        enum class Kind { Closed, Error } kind;
        int error;
    };
    class PageTable;
    struct ChainInput {
        QString group;  // suffix
        QPointer<QWidget> control;
        TInputCheckEvent check;
    };

    QWidget* addPage(PageId id, QTabWidget* control, const char* name, const char* caption);
    void buildUi();
    void buildPopupMenu();
    void setUpSystemTimer();
    void showLoginInfoPage();
    void showLoginInformation();
    void idleLock();
    // Shows TfrmLockTime application-modal, freed once it has closed.
    void openLockDialog(const QString& prompt, const std::string& scrambledPassword,
                        std::function<void(bool ok)> done);
    bool checkStart();
    void takeOverConnection();
    void truncateParkedOrders();
    void applyLooks(TNewList& list);
    void showPagesByRights();
    void loadOptions();
    void openUdpChannels();
    void registerChains();
    void registerChainInput(const ChainInput& input);
    void readLockOptions();
    void setTitles();
    bool sendPacked(const int* count);
    bool sendText(const std::string& function, std::string body, SendMode mode = {});
    void handleLoss(const Loss& loss);
    void setSocketWord(bool connected);
    void reloginClients();
    void warning(const char* utf8);
    void saveOnClose();
    void applyWindowPlace();
    // The trade area and the returns panel at their stored heights, once the window is laid out.
    void applyPanelHeights();
    // Every tab of the window's tab rows fits its row (no scroll arrows to lose tabs behind).
    void fitTabRows();

    MainEnvironment& env_;
    std::unique_ptr<PageTable> pages_;
    AnswerDispatcher dispatcher_;
    std::unique_ptr<SystemTimer> systemTimer_;
    std::unique_ptr<UdpChannel> returns_;
    std::unique_ptr<UdpChannel> quotes_;
    MainQuoteIntake* quoteIntake_ = nullptr;  // children of the window
    MainReturnIntake* returnIntake_ = nullptr;
    std::vector<QPointer<TNewList>> lists_;
    std::vector<ChainInput> chainInputs_;
    ClientOptions options_;
    std::map<const QWidget*, std::function<void()>> refresh_;
    std::vector<std::function<void()>> activateSteps_;
    std::vector<std::function<void()>> closeSteps_;
    std::vector<std::function<std::vector<std::string>()>> reloginClients_;
    std::vector<Loss> pendingLosses_;
    std::string lastSentFunction_;
    int reconnectTag_ = 0;
    int tickDepth_ = 0;
    bool started_ = false;      // FormCreate ran to its end
    bool looksLoaded_ = false;  // the looks step has run
    bool chainsRegistered_ = false;
    bool activated_ = false;
    bool closing_ = false;
    bool closeDone_ = false;  // the close's notices and writes have run
    bool panelsPlaced_ = false;  // the stored panel heights were applied to the shown window
    QPointer<QDialog> lockDialog_;  // TfrmLockTime while it shows
    bool pageByMenu_ = false;  // a menu item changes the page: no page-change handling
    bool sentUnanswered_ = false;  // a request of this window left (AwaitingAnswer is its own)
    int64_t lastArrivalMs_ = 0;    // when the trade connection last brought bytes
    bool timedOut_ = false;        // the request timed out in this tick
    std::string dropReason_;       // why the window dropped the connection itself (GBK)
    // Drops the trade connection, `why` (GBK) said with the loss; the reconnect follows.
    void dropConnection(const std::string& why);
};
