// TfrmMain: the window, its start-up and first activation, and the pages' registration.
#include "main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/scrambler.h"
#include "common/ui/accessible_names.h"
#include "common/ui/message_service.h"
#include "common/ui/move_label.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/list_looks.h"
#include "mainform/proxied_udp_channel.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"
#include "platform/look_store.h"

namespace {

// Paths are kept as byte strings in the system's 8-bit encoding; Qt's file classes and the message
// boxes get them through this conversion.
QString LocalPath(const std::string& path) {
    return QString::fromLocal8Bit(path.c_str());
}

// A folder that exists, made when missing; false when a file stands in its place or it cannot
// be made.
bool MakeFolder(const std::string& path) {
    const QString p = LocalPath(path);
    // The result of mkpath() is not used: the isDir() check below decides, and it also covers a
    // folder that was there before.
    QDir().mkpath(p);
    return QFileInfo(p).isDir();
}

// The label belongs to `bar`. A width of 0 sets no minimum, and a stretch above 0 lets the panel
// take a share of the spare width.
QLabel* AddPanel(QFrame* bar, QHBoxLayout* layout, const char* name, const QString& text, int width,
                 int stretch = 0) {
    auto* label = new QLabel(text, bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(4, 0, 4, 0);
    if (width > 0) label->setMinimumWidth(width);
    layout->addWidget(label, stretch);
    return label;
}

// The tab of page `index` in the highlight colour, the others as usual.
// The first page whose tab shows; -1 when none does.
int FirstShownPage(const QTabWidget* control) {
    for (int i = 0; i < control->count(); ++i)
        if (control->isTabVisible(i)) return i;
    return -1;
}

}  // namespace

// The window's pages by name: each page's widget and the control that holds its tab.
class TfrmMain::PageTable : public PageHost {
public:
    struct Entry {
        QTabWidget* control = nullptr;
        QWidget* widget = nullptr;
    };

    void add(PageId id, QTabWidget* control, QWidget* widget) { at(id) = {control, widget}; }
    QWidget* widget(PageId id) const override { return at(id).widget; }
    bool isCurrent(PageId id) const override {
        const Entry& e = at(id);
        return e.control && e.control->currentWidget() == e.widget;
    }
    bool isShowing(PageId id) const override {
        if (!isCurrent(id)) return false;
        const std::optional<PageId> parent = ParentPage(id);
        return !parent || isShowing(*parent);
    }
    void show(PageId id) override {
        if (const std::optional<PageId> parent = ParentPage(id)) show(*parent);
        const Entry& e = at(id);
        if (e.control) e.control->setCurrentWidget(e.widget);
    }
    bool isOffered(PageId id) const override {
        const Entry& e = at(id);
        const int index = e.control ? e.control->indexOf(e.widget) : -1;
        return index >= 0 && e.control->isTabVisible(index);
    }
    void highlight(PageId id) override {
        const Entry& e = at(id);
        if (e.control) TfrmMain::HighlightTab(e.control, e.control->indexOf(e.widget));
    }
    std::optional<PageId> idOf(const QWidget* widget) const {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].widget && entries_[i].widget == widget) return static_cast<PageId>(i);
        return std::nullopt;
    }
    void addTab(PageId parent, QWidget* tab, const QString& caption) override {
        if (QTabWidget* tabs = tabsOf(parent)) tabs->addTab(tab, caption);
    }
    // The tab control inside a page (GeneralSettings keeps the settings pages' tabs).
    void setTabs(PageId id, QTabWidget* tabs) { inner_[static_cast<size_t>(id)] = tabs; }
    QTabWidget* tabsOf(PageId id) const { return inner_[static_cast<size_t>(id)]; }

private:
    Entry& at(PageId id) { return entries_[static_cast<size_t>(id)]; }
    const Entry& at(PageId id) const { return entries_[static_cast<size_t>(id)]; }

    std::array<Entry, kPageCount> entries_{};
    std::array<QTabWidget*, kPageCount> inner_{};
};

// ExeDir has to end with a separator: "/app/" and client 1024 give "/app/1024/". The result ends
// with one as well, so callers append file names directly.
std::string MainEnvironment::clientFolder() const {
    return ctx.ExeDir + std::to_string(ctx.Operator.ClientNo) + "/";
}

TfrmMain::TfrmMain(MainEnvironment& env, QWidget* parent)
    : QMainWindow(parent),
      env_(env),
      pages_(std::make_unique<PageTable>()),
      dispatcher_(
          env.ctx, [this] { ShowStatusHint(); },
          [this](int kind) {
              if (playAlert) playAlert(kind);
          },
          &env.messages) {
    setObjectName(QStringLiteral("frmMain"));
    buildUi();
    buildPopupMenu();
    setUpSystemTimer();
    showLockDialog = [this](const QString& prompt, const std::string& scrambled,
                            std::function<void(bool)> done) {
        openLockDialog(prompt, scrambled, std::move(done));
    };
    // An answer of a number the window does not know gives the pages back and does nothing else.
    dispatcher_.unhandledFunction = [this](const Answer&) { PageControlLumbrook->setEnabled(true); };
    // A long answer (a day's orders or fills) is read on a worker: the window keeps painting.
    dispatcher_.setOffThreadAbove(kOffThreadAnswerBytes);
}

// The system timer's duties run inside TmrSystemTimer's beginTick()/endTick(); the modal
// windows it opens after a tick keep the tick open until they are closed.
void TfrmMain::setUpSystemTimer() {
    systemTimer_ = std::make_unique<SystemTimer>(
        env_.ctx, env_.clock, env_.messages, env_.tradeSocket, *this, [this] { ShowStatusHint(); },
        this);
    SystemTimer& timer = *systemTimer_;
    timer.attach(*TmrSystem);
    systemTick = [this] { systemTimer_->TmrSystemTimer(); };
    timer.windowsOpening = [this] { beginTick(); };
    timer.windowsClosed = [this] { endTick(); };
    timer.windowClosing = [this] { return closing(); };
    // The first tick: the login information and the start page.
    timer.addStep(TickStage::Start, [this](int64_t) {
        showLoginInformation();
        if (env_.ctx.Operator.ShowSystemInfo)
            showLoginInfoPage();
        else
            Q_EMIT ordersUnderEntryAsked();
        return true;
    });
    timer.addStep(TickStage::Lock, [this](int64_t) {
        idleLock();
        return true;
    });
    // A header that promised more bytes than come holds every later answer behind it: after a
    // request time-out with such a packet held, or once it has waited long with no byte coming,
    // the connection is dropped, and the reconnect starts the stream afresh.
    // The rest of that tick is skipped: its requests would only be refused on the closed
    // connection, over the reason shown.
    connect(&timer, &SystemTimer::requestTimedOut, this, [this] { timedOut_ = true; });
    timer.addStep(TickStage::TimeOut, [this](int64_t nowMs) {
        const bool timedOut = std::exchange(timedOut_, false);
        if (!dispatcher_.holdsPartialPacket() ||
            (!timedOut && nowMs - lastArrivalMs_ < kPartialPacketStallMs))
            return true;
        dropConnection(G("应答数据不完整"));
        return false;
    });
    connect(&timer, &SystemTimer::clockShown, this,
            [this](const std::string& text) { pnlTime->setText(QStringFromGbk(text)); });
    connect(&timer, &SystemTimer::systemInformationRead, this,
            [this](const std::string& text) { ShowSystemInformation(text); });
    connect(&timer, &SystemTimer::webBillLinkOpened, this, [this](const QUrl& link) {
        if (env_.openUrl)
            env_.openUrl(link);
        else
            QDesktopServices::openUrl(link);
    });
    timer.registerAnswers(dispatcher_);
}

// The login-information labels of the first tick.
void TfrmMain::showLoginInformation() {
    const TROperator& op = env_.ctx.Operator;
    const auto number = [](const std::string& text) {
        long long n = 0;
        return TryParseInt(text, n) ? static_cast<int>(n) : 0;
    };
    StxtLastTradeDate->setText(QStringFromGbk(IntDateToChineseText(number(op.LastTradeDate))));
    StxtCurrentTradeDate->setText(
        QStringFromGbk(IntDateToChineseText(number(op.CurrentTradeDate))));
    StxtLastLoginDate->setText(QStringFromGbk(IntDateToChineseText(number(op.LastLoginDate))));
    StxtLastLoginTime->setText(QStringFromGbk(IntTimeToText(number(op.LastLoginTime))));
    StxtLastLoginIp->setText(QStringFromGbk(op.LastLoginIp));
}

// The idle lock: after LockTime seconds without input the lock dialog opens after the tick; a
// cancelled dialog closes the window, and the timer never starts again.
void TfrmMain::idleLock() {
    if (!LockScreenFlag) return;
    ++IdleTicks;
    if (LockTime <= 0 || IdleTicks != LockTime * 5) return;
    const int kind = env_.ctx.Operator.PasswordKind;
    const QString prompt = kind == 1   ? QString::fromUtf8("交易密码：")
                           : kind == 3 ? QString::fromUtf8("资金密码：")
                                       : QString();
    const std::string scrambled = ScramblePassword(env_.ctx.Operator.Password, env_.ctx.Protocol);
    systemTimer_->deferWindow([this, prompt, scrambled](SystemTimer::WindowClosed closed) {
        auto done = [this, closed](bool ok) {
            if (!ok) {
                systemTimer_->shutdown();
                close();
            }
            closed();
        };
        if (showLockDialog && !lockDialog_)
            showLockDialog(prompt, scrambled, done);
        else
            done(true);  // the lock button's dialog already holds the screen
    });
}

TfrmMain::~TfrmMain() {
    // The pages react to the focus leaving their inputs as the window hides: hide it while every
    // member they reach is still there.
    closing_ = true;
    hide();
    // The trade connection outlives the window.
    disconnect(&env_.tradeSocket, nullptr, this, nullptr);
    // The filter was installed on the application by readLockOptions(). qApp is null when the
    // application object has gone before this window.
    if (qApp) qApp->removeEventFilter(this);
}

// ---- The window ----

QWidget* TfrmMain::addPage(PageId id, QTabWidget* control, const char* name, const char* caption) {
    auto* page = new QWidget(control);
    page->setObjectName(QString::fromLatin1(name));
    control->addTab(page, U(caption));
    pages_->add(id, control, page);
    return page;
}

PageHost& TfrmMain::Pages() {
    return *pages_;
}

PageServices TfrmMain::Services() {
    return PageServices{env_.ctx,
                        env_.messages,
                        env_.clock,
                        env_.inputs,
                        env_.looks,
                        options_,
                        dispatcher_,
                        *systemTimer_,
                        *pages_,
                        *this,
                        [this] { ShowStatusHint(); },
                        [this](int kind) {
                            if (playAlert) playAlert(kind);
                        }};
}

void TfrmMain::buildUi() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    SplitterPrice = new QSplitter(Qt::Vertical, central);
    SplitterPrice->setObjectName(QStringLiteral("SplitterPrice"));
    SplitterPrice->setChildrenCollapsible(false);
    outer->addWidget(SplitterPrice);

    // Quote area.
    pnlPriceList = new QFrame(SplitterPrice);
    pnlPriceList->setObjectName(QStringLiteral("pnlPriceList"));
    auto* priceLayout = new QVBoxLayout(pnlPriceList);
    priceLayout->setContentsMargins(0, 0, 0, 0);
    PageControlPrice = new QTabWidget(pnlPriceList);
    PageControlPrice->setObjectName(QStringLiteral("PageControlPrice"));
    PageControlPrice->setTabPosition(QTabWidget::South);
    priceLayout->addWidget(PageControlPrice);
    TabSSelectedPrice =
        addPage(PageId::OwnQuotes, PageControlPrice, "TabSSelectedPrice", "自选行情");
    TabSShPrice = addPage(PageId::ShanghaiQuotes, PageControlPrice, "TabSShPrice", "上海");
    TabSDlPrice = addPage(PageId::DalianQuotes, PageControlPrice, "TabSDlPrice", "大连");
    TabSZzPrice = addPage(PageId::ZhengzhouQuotes, PageControlPrice, "TabSZzPrice", "郑州");
    TabSSjPrice = addPage(PageId::FinancialQuotes, PageControlPrice, "TabSSjPrice", "中金");
    tsArbitrade = addPage(PageId::CombinationQuotes, PageControlPrice, "tsArbitrade", "组合行情");

    // Trade area: the main page control and the status bar.
    pnlTrade = new QFrame(SplitterPrice);
    pnlTrade->setObjectName(QStringLiteral("pnlTrade"));
    pnlTrade->setMinimumHeight(280);
    auto* tradeLayout = new QVBoxLayout(pnlTrade);
    tradeLayout->setContentsMargins(0, 0, 0, 0);
    tradeLayout->setSpacing(2);
    PageControlLumbrook = new QTabWidget(pnlTrade);
    PageControlLumbrook->setObjectName(QStringLiteral("PageControlLumbrook"));
    tradeLayout->addWidget(PageControlLumbrook, 1);

    TabsEntrust = addPage(PageId::Entry, PageControlLumbrook, "TabsEntrust", "委托F3");
    TabsQueryEntrust =
        addPage(PageId::OrderQuery, PageControlLumbrook, "TabsQueryEntrust", "查委托F4");
    TabsQueryReal = addPage(PageId::FillQuery, PageControlLumbrook, "TabsQueryReal", "查成交F6");
    TabsHold = addPage(PageId::Funds, PageControlLumbrook, "TabsHold", "资金/持仓F7");
    TabsCurrent = addPage(PageId::FundFlow, PageControlLumbrook, "TabsCurrent", "查流水F8");
    TabsPreEntrust = addPage(PageId::Parked, PageControlLumbrook, "TabsPreEntrust", "预埋单F9");
    TabsBankZz = addPage(PageId::Transfer, PageControlLumbrook, "TabsBankZz", "转帐F10");
    TabSModiPass = addPage(PageId::Password, PageControlLumbrook, "TabSModiPass", "密码F12");
    TabSClientReport = addPage(PageId::Bills, PageControlLumbrook, "TabSClientReport", "帐单");
    TabSConfig = addPage(PageId::Settings, PageControlLumbrook, "TabSConfig", "系统");
    tsSeeOperator = addPage(PageId::OrderLog, PageControlLumbrook, "tsSeeOperator", "委托日志");
    TabsServers = addPage(PageId::Services, PageControlLumbrook, "TabsServers", "特色服务");

    // The order page: the order sub-pages above the returns panel.
    auto* entrustLayout = new QVBoxLayout(TabsEntrust);
    entrustLayout->setContentsMargins(0, 0, 0, 0);
    splMidBottom = new QSplitter(Qt::Vertical, TabsEntrust);
    splMidBottom->setObjectName(QStringLiteral("splMidBottom"));
    splMidBottom->setChildrenCollapsible(false);
    entrustLayout->addWidget(splMidBottom);
    PageControlEntrust = new QTabWidget(splMidBottom);
    PageControlEntrust->setObjectName(QStringLiteral("PageControlEntrust"));
    pnlEntrustBottom = new QFrame(splMidBottom);
    pnlEntrustBottom->setObjectName(QStringLiteral("pnlEntrustBottom"));
    pnlEntrustBottom->setFrameShape(QFrame::StyledPanel);
    pnlEntrustBottom->setMinimumHeight(50);
    splMidBottom->setStretchFactor(0, 1);
    TabsNormalEntrust =
        addPage(PageId::NormalEntry, PageControlEntrust, "TabsNormalEntrust", "普通委托");
    TabsCombineEntrust =
        addPage(PageId::AgentEntry, PageControlEntrust, "TabsCombineEntrust", "代理委托");
    TabsStopEntrust =
        addPage(PageId::StopEntry, PageControlEntrust, "TabsStopEntrust", "止损止赢单");
    TabsPriceSpringEntrust = addPage(PageId::PriceTriggerEntry, PageControlEntrust,
                                     "TabsPriceSpringEntrust", "行情触发单");
    TabsBusinSpringEntrust = addPage(PageId::FillTriggerEntry, PageControlEntrust,
                                     "TabsBusinSpringEntrust", "成交触发单");
    TabsArbitrageEntrust =
        addPage(PageId::ArbitrageEntry, PageControlEntrust, "TabsArbitrageEntrust", "套利单");
    TabsBatchEntrust =
        addPage(PageId::BatchEntry, PageControlEntrust, "TabsBatchEntrust", "批量委托");

    // The settings page.
    auto* configLayout = new QVBoxLayout(TabSConfig);
    configLayout->setContentsMargins(0, 0, 0, 0);
    PageControlConfig = new QTabWidget(TabSConfig);
    PageControlConfig->setObjectName(QStringLiteral("PageControlConfig"));
    configLayout->addWidget(PageControlConfig);
    TabSLogin = addPage(PageId::LoginInfo, PageControlConfig, "TabSLogin", "登录信息");
    {
        auto* grid = new QGridLayout(TabSLogin);
        const std::pair<const char*, QLabel**> rows[] = {
            {"上次交易日：", &StxtLastTradeDate},   {"当前交易日：", &StxtCurrentTradeDate},
            {"上次登录日期：", &StxtLastLoginDate}, {"上次登录时间：", &StxtLastLoginTime},
            {"上次登录地址：", &StxtLastLoginIp},
        };
        const char* names[] = {"StxtLastTradeDate", "StxtCurrentTradeDate", "StxtLastLoginDate",
                               "StxtLastLoginTime", "StxtLastLoginIp"};
        int row = 0;
        for (const auto& [caption, label] : rows) {
            grid->addWidget(new QLabel(U(caption), TabSLogin), row, 0);
            *label = new QLabel(TabSLogin);
            (*label)->setObjectName(QString::fromLatin1(names[row]));
            grid->addWidget(*label, row, 1);
            ++row;
        }
        MemoSystemInfo = new QPlainTextEdit(TabSLogin);
        MemoSystemInfo->setObjectName(QStringLiteral("MemoSystemInfo"));
        MemoSystemInfo->setReadOnly(true);
        MemoSystemInfo->setAccessibleName(U("系统信息"));
        grid->addWidget(MemoSystemInfo, row, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(row, 1);
    }
    TabSNormalConfig =
        addPage(PageId::GeneralSettings, PageControlConfig, "TabSNormalConfig", "一般设置");
    {
        // The tabs of "一般设置": each settings page adds its own.
        auto* layout = new QVBoxLayout(TabSNormalConfig);
        layout->setContentsMargins(2, 2, 2, 2);
        PageControlNormalConfig = new QTabWidget(TabSNormalConfig);
        PageControlNormalConfig->setObjectName(QStringLiteral("PageControlNormalConfig"));
        pages_->setTabs(PageId::GeneralSettings, PageControlNormalConfig);
        layout->addWidget(PageControlNormalConfig);
    }
    TabsEntrustOrder =
        addPage(PageId::EntryOrderSettings, PageControlConfig, "TabsEntrustOrder", "委托设置");
    TabsBail = addPage(PageId::ContractInfo, PageControlConfig, "TabsBail", "合约信息");
    TabSSelectPriceCode =
        addPage(PageId::OwnQuoteSettings, PageControlConfig, "TabSSelectPriceCode", "自选行情");
    TabSCombineEntrustConfig =
        addPage(PageId::AgentSettings, PageControlConfig, "TabSCombineEntrustConfig", "代理委托");
    TabSStopEntrustConfig =
        addPage(PageId::StopSettings, PageControlConfig, "TabSStopEntrustConfig", "止损止赢");
    TabSAutoUpgrade = addPage(PageId::Upgrade, PageControlConfig, "TabSAutoUpgrade", "在线升级");
    TabSCharacterLink =
        addPage(PageId::Links, PageControlConfig, "TabSCharacterLink", "个性化链接");
    TabSNewCombine = addPage(PageId::CombinationQuoteSettings, PageControlConfig, "TabSNewCombine",
                             "组合行情设置");

    // Status bar: connection word, status line, trade site, display mode, clock.
    PnlStatus = new QFrame(pnlTrade);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    auto* statusLayout = new QHBoxLayout(PnlStatus);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(2);
    pnlSocketStatus = AddPanel(PnlStatus, statusLayout, "pnlSocketStatus", U("通讯正常"), 64);
    pnlHint = AddPanel(PnlStatus, statusLayout, "pnlHint", QString(), 0, 1);
    pnlHint->setMinimumWidth(120);
    pnlTradeIp = AddPanel(PnlStatus, statusLayout, "pnlTradeIp", QString(), 90);
    pnlTradeIp->installEventFilter(this);
    pnlShowMode = AddPanel(PnlStatus, statusLayout, "pnlShowMode", U("显示模式"), 0);
    pnlTime = AddPanel(PnlStatus, statusLayout, "pnlTime", QString(), 64);
    tradeLayout->addWidget(PnlStatus);

    SplitterPrice->setStretchFactor(0, 1);
    SplitterPrice->setStretchFactor(1, 0);
    setCentralWidget(central);
    resize(700, 610);

    TmrSystem = new QTimer(this);
    TmrSystem->setObjectName(QStringLiteral("TmrSystem"));
    TmrSystem->setInterval(kSystemIntervalMs);
    connect(TmrSystem, &QTimer::timeout, this, &TfrmMain::TmrSystemTimer);
    TimrReconnect = new QTimer(this);
    TimrReconnect->setObjectName(QStringLiteral("TimrReconnect"));
    TimrReconnect->setInterval(kReconnectIntervalMs);
    connect(TimrReconnect, &QTimer::timeout, this, &TfrmMain::TimrReconnectTimer);
    connect(PageControlLumbrook, &QTabWidget::currentChanged, this,
            &TfrmMain::PageControlLumbrookChange);
    for (QTabWidget* control :
         {PageControlLumbrook, PageControlEntrust, PageControlConfig, PageControlPrice})
        connect(control, &QTabWidget::currentChanged, this, [this, control] {
            if (const std::optional<PageId> page = pages_->idOf(control->currentWidget()))
                Q_EMIT pageChanged(*page);
        });
}

// The caller need not know which control holds the page: indexOf() gives -1 in the others and they
// are passed over. The tab is hidden, not removed, so page indexes stay the same and the page can
// be shown again.
void TfrmMain::SetPageShown(QWidget* page, bool shown) {
    for (QTabWidget* control :
         {PageControlLumbrook, PageControlEntrust, PageControlConfig, PageControlPrice}) {
        const int index = control->indexOf(page);
        if (index >= 0) control->setTabVisible(index, shown);
    }
}

// Tells whether the page's own tab is shown, not whether the page is in front. A page in none of
// the four controls gives false.
bool TfrmMain::PageShown(const QWidget* page) const {
    for (const QTabWidget* control :
         {PageControlLumbrook, PageControlEntrust, PageControlConfig, PageControlPrice}) {
        const int index = control->indexOf(const_cast<QWidget*>(page));
        if (index >= 0) return control->isTabVisible(index);
    }
    return false;
}

bool TfrmMain::QuoteAreaShown() const {
    return pnlPriceList && !pnlPriceList->isHidden();
}

void TfrmMain::warning(const char* utf8) {
    MsgBoxCentered(env_.messages, U(utf8), MessageKind::Warning);
}

// ---- Start-up ----

bool TfrmMain::FormCreate() {
    if (started_) return true;
    // What can stop the start is checked first, so that a stopped start has taken nothing over.
    if (!checkStart()) return false;
    TROperator& op = env_.ctx.Operator;

    // Working state.
    ClientAccounts.clear();
    MinQueryIntervalMs = 1000;
    SaveListLooks = true;
    systemTimer_->state().AgentDataPending = true;
    HasQueried = false;

    takeOverConnection();

    // The agent pages show once the agent data has come.
    SetPageShown(TabsCombineEntrust, false);
    SetPageShown(TabSCombineEntrustConfig, false);
    op.AgentNo = 0;

    dispatcher_.setWayBack(PageId::NormalEntry);

    // The quote lists and the returns list, before the pages that hook into them.
    if (!quoteIntake_) {
        quoteIntake_ = new MainQuoteIntake(*this, env_.clock);
        returnIntake_ = new MainReturnIntake(*this, env_.clock);
        quoteIntake_->hooks.errorRow = [this](const std::string& text) {
            returnIntake_->AddErrorRow(text);
        };
        returnIntake_->hooks.showSystemNotice = [this](const std::string& text) {
            ShowSystemInformation(text);
        };
        quoteIntake_->hooks.subscribeDirty = [this] {
            systemTimer_->state().QuoteSubscribeDirty = true;
        };
        connect(&options_, &ClientOptions::changed, this, [this] {
            quoteIntake_->FlashPriceFlag = options_.values().FlashPriceFlag;
            returnIntake_->bOpenAutoFitDropParmeter = options_.values().bOpenAutoFitDropParmeter;
        });
    }

    // The pages make their controls and register their lists, handlers and inputs.
    for (const auto& makePage : env_.pages)
        if (makePage) makePage(*this);
    NameInputsByCaptions(this);

    truncateParkedOrders();

    looksLoaded_ = true;
    for (const QPointer<TNewList>& list : lists_)
        if (list) applyLooks(*list);

    showPagesByRights();
    loadOptions();
    fitTabRows();
    applyWindowPlace();
    openUdpChannels();
    registerChains();
    pnlTradeIp->setText(QStringFromGbk(op.TradeSiteName));
    readLockOptions();
    // The display flags of the quote area (only with quotes on) and the returns panel, as the
    // client left them; both off for the fund password.
    {
        const bool fund = op.PasswordKind == 3;
        pnlPriceList->setVisible(op.QuotesOn && !fund && options_.values().ShowQuotes);
        pnlEntrustBottom->setVisible(!fund && options_.values().ShowReturns);
    }
    // The trade area is at least 280 high, and never lower than its pages need to show whole;
    // the window no lower than that, nor than 480 with the quote area (310 without).
    pnlTrade->setMinimumHeight(std::max(280, pnlTrade->layout()->minimumSize().height()));
    setMinimumHeight(std::max(QuoteAreaShown() ? 480 : 310, minimumSizeHint().height()));
    TmrSystem->start();

    setTitles();
    if (op.PasswordKind == 3) {
        for (QWidget* page : {TabsEntrust, TabsQueryEntrust, TabsQueryReal, TabsPreEntrust,
                              TabSModiPass, TabSConfig, TabSClientReport})
            SetPageShown(page, false);
        for (QAction* item : {mnuNormalEntrust, mnuEntrust, mnuQueryEntrust, mnuQueryReal,
                              mnuAssetHold, mnuCurrents, mnuPreEntrust, mnuModiPass, mnuConfig,
                              mnuClientReport})
            item->setEnabled(false);
    }
    ClientAccounts.push_back(std::to_string(op.ClientNo) + "|" + op.ClientName + "|" + op.Password);
    // The scrolling hint on the status bar, beside the status line (the page tabs keep their
    // room); empty, it scrolls its own hint.
    MoveLabel = new TMoveLabel(PnlStatus);
    MoveLabel->setObjectName(QStringLiteral("MoveLabel"));
    MoveLabel->setFixedWidth(200);
    MoveLabel->Interval = 500;
    if (auto* bar = qobject_cast<QHBoxLayout*>(PnlStatus->layout()))
        bar->insertWidget(bar->indexOf(pnlTradeIp), MoveLabel);
    MoveLabel->StartMove();
    SetPageShown(TabsServers, op.ServerKind == "2006" && op.ServersTabFlag == "1");

    env_.messages.setMainWindow(this);
    started_ = true;
    return true;
}

// Recolours the whole bar, so the tab highlighted before goes back to the normal text colour
// without being remembered. An index of -1 leaves no tab highlighted.
void TfrmMain::HighlightTab(QTabWidget* control, int index) {
    QTabBar* bar = control->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        bar->setTabTextColor(i, i == index ? bar->palette().color(QPalette::Highlight)
                                           : bar->palette().color(QPalette::WindowText));
}

bool TfrmMain::checkStart() {
    const TROperator& op = env_.ctx.Operator;
    const std::string folder = env_.clientFolder();
    // The client folder comes first because "Log/" lies inside it. The first folder that fails
    // ends the start with its path in an error box; the box has no parent, as the window is not
    // shown yet.
    for (const std::string& path : {folder, folder + "Log/"}) {
        if (!MakeFolder(path)) {
            std::string shown = path;
            // The message shows the path without its closing slash; a path that is only "/" is
            // kept whole.
            if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
            env_.messages.show(nullptr, MessageKind::Error, LocalPath(shown));
            return false;
        }
    }
    if (op.UseProxy) {
        long long port = 0;
        // The port matters when a proxy is used, so a bad value does not stop a direct connection.
        // Spaces are trimmed, 0 and 65535 pass, while 65536, -1 and "80a" stop the start.
        if (!TryParseInt(TrimView(op.ProxyPort), port) || port < 0 || port > 65535) {
            env_.messages.show(nullptr, MessageKind::Error,
                               U("Kestrion.ini [Address] ProxyPort: 『") +
                                   QStringFromGbk(op.ProxyPort) + U("』不是有效的端口号"));
            return false;
        }
    }
    return true;
}

void TfrmMain::takeOverConnection() {
    TradeConnection* sock = &env_.tradeSocket;
    // The login form let go of the connection; nothing but this window handles it now.
    disconnect(sock, &TradeConnection::sessionConnected, nullptr, nullptr);
    // A null receiver drops the slots of all objects for this signal, this window's included, so
    // each signal ends up connected exactly once by the lines below.
    disconnect(sock, &TradeConnection::sessionClosed, nullptr, nullptr);
    disconnect(sock, &TradeConnection::dataAvailable, nullptr, nullptr);
    disconnect(sock, &TradeConnection::socketError, nullptr, nullptr);
    connect(sock, &TradeConnection::socketError, this, &TfrmMain::TradeSessionError);
    connect(sock, &TradeConnection::sessionConnected, this, &TfrmMain::TradeSessionConnected);
    connect(sock, &TradeConnection::sessionClosed, this, &TfrmMain::TradeSessionClosed);
    connect(sock, &TradeConnection::dataAvailable, this, &TfrmMain::TradeDataAvailable);
    // The connection was usually opened by the login, so no sessionConnected will come for it; the
    // status word is taken from the present state.
    setSocketWord(sock->state() == TradeConnection::State::Connected);
}

// Column visibility that the login answer decides, written before the lists load their looks.
void TfrmMain::SetColumnShown(const char* list, const char* column, bool shown) {
    // Uses the key and value name that ReadListLooks() reads, so the flag reaches the list with
    // its other looks. The result of the write is not looked at: after a failure the list shows
    // the column as stored before.
    env_.looks.WriteValue(ColumnLookKey(list, column), "Visible", shown ? "1" : "0");
}

// Parked orders live for one day: a store from another day starts empty.
void TfrmMain::truncateParkedOrders() {
    const QString path = LocalPath(env_.clientFolder() + "FerrowinPreEntrust.ini");
    const QFileInfo info(path);
    // The day is taken from the file's last change: one last written yesterday at 23:59 is emptied
    // at a start at 00:01, one written today is kept. A missing file needs nothing.
    if (!info.isFile() || info.lastModified().date() == QDate::currentDate()) return;
    QFile file(path);
    // Opening with Truncate already cuts the file to zero length, so nothing is written; the empty
    // file stays in place.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.close();
}

void TfrmMain::applyLooks(TNewList& list) {
    // Numbers first: a column keeps its field wherever the stored layout puts it.
    list.NumberColumns();
    // Runs after NumberColumns(), as reading may move the columns to their stored positions.
    ReadListLooks(env_.looks, list);
    list.ClearSortMarks();
}

void TfrmMain::showPagesByRights() {
    const TROperator& op = env_.ctx.Operator;
    SetPageShown(TabSSelectPriceCode, op.QuotesOn);
    SetPageShown(TabsBankZz, op.BankOn);
    // Rights is a text in which the presence of a digit grants something, wherever it stands. With
    // "25" the stop-order pages and the two combination pages show, while the pages for 3, 4 and 6
    // are hidden.
    const auto has = [&op](char digit) { return op.Rights.find(digit) != std::string::npos; };
    SetPageShown(TabSStopEntrustConfig, has('2'));
    SetPageShown(TabsStopEntrust, has('2'));
    SetPageShown(TabsPriceSpringEntrust, has('3'));
    SetPageShown(TabsBusinSpringEntrust, has('4'));
    SetPageShown(TabSNewCombine, has('5'));
    SetPageShown(tsArbitrade, has('5'));
    SetPageShown(TabsBatchEntrust, has('6'));
    // Hidden for each client, whatever Rights holds.
    SetPageShown(TabsArbitrageEntrust, false);
}

void TfrmMain::loadOptions() {
    // Loading sets the option boxes; their click handlers are for the user's clicks.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    // Finds buttons at any depth that exist at this moment, so the page makers must have run
    // before. Check boxes and radio buttons are covered; combo boxes and edits still send their
    // signals.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        blockers.push_back(std::make_unique<QSignalBlocker>(button));
    // changed() and loaded() are emitted inside this call, while the buttons are still blocked;
    // the blockers let go when the function returns.
    options_.load(env_.clientFolder() + "LumbrookNormal.ini");
}

void TfrmMain::openUdpChannels() {
    const TROperator& op = env_.ctx.Operator;
    // A factory given in the environment takes the place of the default one, which is built on
    // channels that can go through the proxy.
    const UdpChannelFactory make =
        env_.udpChannels ? env_.udpChannels : DefaultUdpChannels(ProxiedUdpChannels());
    std::string error;
    returns_ = make(UdpChannel::Kind::Returns, op);
    // Attached before the channel is opened, so that an error sent on the channel just below finds
    // the intake already there.
    returnIntake_->attach(returns_.get());
    // A port that cannot be opened does not stop the start: the failure is sent out as a channel
    // error and the window runs on.
    if (returns_ && !returns_->open(op.LocalPushPort, error))
        Q_EMIT returns_->channelError(QString::fromStdString(error));
    // With quotes off quotes_ stays null, which is why closeEvent() tests it before use.
    if (op.QuotesOn) {
        quotes_ = make(UdpChannel::Kind::Quotes, op);
        quoteIntake_->attach(quotes_.get());
        if (quotes_ && !quotes_->open(op.LocalQuotePort, error))
            Q_EMIT quotes_->channelError(QString::fromStdString(error));
    }
}

void TfrmMain::registerChainInput(const ChainInput& input) {
    // An entry without a control is passed over and leaves no gap in its chain.
    if (!input.control) return;
    const QString group = ChainGroup(input.group);
    env_.inputs.RegisterInput(group, input.control, input.check);
    env_.inputs.WatchFocus(group, input.control);
    env_.inputs.WatchKeys(input.control);
}

void TfrmMain::registerChains() {
    // Each chain keeps the order its page gave its inputs; what an earlier window left in a
    // chain of the same name goes first.
    std::vector<QString> groups;
    // Chains are cleared in a pass of their own, each once: for inputs in chains A, B, A the
    // groups are A and B. Clearing while registering would drop inputs of the same chain
    // registered a moment before.
    for (const ChainInput& input : chainInputs_)
        if (std::find(groups.begin(), groups.end(), input.group) == groups.end()) {
            groups.push_back(input.group);
            env_.inputs.UnregisterGroup(ChainGroup(input.group));
        }
    for (const ChainInput& input : chainInputs_) registerChainInput(input);
    // From here on RegisterChainInput() registers an input at once; before, it only collects it.
    chainsRegistered_ = true;
}

void TfrmMain::FillClientBox(QComboBox& box) const {
    const TROperator& op = env_.ctx.Operator;
    // Clearing and filling the box changes its current index; the block keeps handlers from taking
    // that for the user's choice.
    const QSignalBlocker block(&box);
    box.clear();
    // The text is the number, a space and the name, with the name converted from GBK; the login's
    // client is the box's one entry.
    box.addItem(QString::number(op.ClientNo) + ' ' + QStringFromGbk(op.ClientName));
    box.setCurrentIndex(0);
}

void TfrmMain::readLockOptions() {
    LockScreenFlag = options_.values().LockScreenFlag;
    LockTime = options_.values().LockTime;
    if (LockTime > kMaxLockTime) {
        LockTime = kMaxLockTime;
        options_.set(&NormalOptions::LockTime, LockTime);
    }
    IdleTicks = 0;
    // The idle count follows the flag, also when the option is switched on later.
    qApp->installEventFilter(this);
}

void TfrmMain::setTitles() {
    const TROperator& op = env_.ctx.Operator;
    // The title texts are joined as GBK bytes and converted once at the end, because the company
    // name and the client name are in GBK already; the literals go through G() to match.
    const IniFile ini(env_.ctx.ExeDir + "Kestrion.ini");
    const std::string company = ini.ReadString("Param", "Company");
    const std::string head = company.empty() ? G("Tarnvik电子网上交易系统") : company;
    const std::string client = std::to_string(op.ClientNo);
    // Company "ABC", version "3.1" and client 1024 give "ABC(V3.1)--『1024』".
    setWindowTitle(
        QStringFromGbk(head + "(V" + env_.programVersion + G(")--『") + client + G("』")));
    ApplicationTitle = QStringFromGbk(G("『") + client + G("』--") + op.ClientName);
}

void TfrmMain::FormActivate() {
    // Each activation of the window calls this, but the work is done once. Before FormCreate() has
    // succeeded the flag is left alone, so a later activation can still do it.
    if (activated_ || !started_) return;
    activated_ = true;
    for (QTabWidget* control :
         {PageControlLumbrook, PageControlPrice, PageControlEntrust, PageControlConfig}) {
        const int first = FirstShownPage(control);
        // A control whose tabs are all hidden keeps its current index and gets no highlight.
        if (first < 0) continue;
        // The page is chosen silently: PageControlLumbrookChange() would otherwise run for a
        // choice the user did not make.
        const QSignalBlocker block(control);
        control->setCurrentIndex(first);
        if (control != PageControlLumbrook) HighlightTab(control, first);
    }
    // Steps run in the order they were added, with the first pages already in front and signals
    // flowing again.
    for (const auto& step : activateSteps_)
        if (step) step();

    // Registers this client's return address with the push server.
    returnIntake_->FormActivated();
}

bool TfrmMain::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    if (e->type() == QEvent::Show) applyPanelHeights();
    return handled;
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // From here on a lost connection is the close itself.
    closing_ = true;
    // The timer's work ends before the connections are closed, so that no tick sends a request or
    // starts a reconnect on a closing one.
    systemTimer_->shutdown();
    TmrSystem->stop();
    TimrReconnect->stop();
    // A window can get more than one close event; the log-outs and the saving are done for the
    // first.
    if (!closeDone_) {
        closeDone_ = true;
        // The servers stop sending to this client: returns and notices, and the watched quotes.
        if (returnIntake_) returnIntake_->SendLogOut();
        // The log-outs need open channels, so they go out before the close() calls below.
        // WatchedCodes names the quotes the server is to stop sending.
        if (quoteIntake_ && env_.ctx.Operator.QuotesOn)
            quoteIntake_->SendQuoteLogOut(std::to_string(env_.ctx.Operator.ClientNo),
                                          systemTimer_->state().WatchedCodes);
        env_.tradeSocket.close();
        if (returns_) returns_->close();
        if (quotes_) quotes_->close();
        // A window whose start was stopped has loaded neither options nor looks, so it has nothing
        // to keep.
        if (started_) saveOnClose();
    }
    QMainWindow::closeEvent(e);
}

// What the next start of this client reads: the list looks (unless the defaults were restored),
// the window's size and place and the options the controls keep; then the temporary folder goes.
// Each step runs whatever the one before it met: a failed write is reported once, at the end.
void TfrmMain::saveOnClose() {
    std::vector<std::string> failures;
    std::string error;
    if (SaveListLooks) {
        env_.looks.BeginWrites();
        for (const QPointer<TNewList>& list : lists_) {
            if (list && !WriteListLooks(env_.looks, *list, &error)) {
                failures.push_back(error);
                break;
            }
        }
        if (!env_.looks.EndWrites(&error)) failures.push_back(error);
    }

    const QRect place = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    options_.stage(&NormalOptions::Heigth, place.height());
    options_.stage(&NormalOptions::Width, place.width());
    options_.stage(&NormalOptions::Top, place.y());
    options_.stage(&NormalOptions::Left, place.x());
    // A window never shown has no heights of its own: the stored ones stay.
    if (panelsPlaced_) {
        options_.stage(&NormalOptions::EntrustHeight, pnlTrade->height());
        options_.stage(&NormalOptions::pnlEnTrustBottomHeight, pnlEntrustBottom->height());
    }
    // Options of controls this window does not have keep the values read at start.
    const NormalOptions kept = options_.values();
    for (auto member : {&NormalOptions::EntrustStyle, &NormalOptions::CombinePrice,
                        &NormalOptions::AlphaBlend, &NormalOptions::BatchListPartShown,
                        &NormalOptions::AgentHideWithdrawn, &NormalOptions::AgentHideFilled,
                        &NormalOptions::AgentLockPriceAmount, &NormalOptions::AgentConfirmDetails,
                        &NormalOptions::ParkedShowSent, &NormalOptions::ParkedShowCancelled,
                        &NormalOptions::ParkedSendAgain, &NormalOptions::QuickCode,
                        &NormalOptions::QuickCodeType, &NormalOptions::AllBatchChangePage,
                        &NormalOptions::ShowHedge, &NormalOptions::ShowDropOpen,
                        &NormalOptions::ShowDropTodayDrop, &NormalOptions::DoubleClickWithdrw,
                        &NormalOptions::WithdrwEntrust,
                        &NormalOptions::ShowQuotes, &NormalOptions::ShowReturns})
        options_.stage(member, kept.*member);
    options_.stage(&NormalOptions::AlphaBlendValue, kept.AlphaBlendValue);
    for (const auto& step : closeSteps_)
        if (step) step();
    if (!options_.saveStaged(&error)) failures.push_back(error);

    // The program's temporary folder with everything in it; a link in it is removed, never
    // followed.
    std::error_code removeError;
    std::filesystem::remove_all(std::filesystem::path(env_.ctx.ExeDir) / "temp", removeError);
    if (MoveLabel) MoveLabel->StopMove();

    if (!failures.empty())
        MsgBoxCentered(env_.messages,
                       QString::fromUtf8("保存设置失败：") + QString::fromStdString(failures.front()),
                       MessageKind::Warning);
}

// ---- Registration ----

void TfrmMain::RegisterList(TNewList* list, std::vector<std::string> fieldDefs) {
    // A null list is ignored, and empty `fieldDefs` leave the list's own definitions as they are.
    // The list is kept as a QPointer, so it may be deleted before the window.
    if (!list) return;
    if (!fieldDefs.empty()) list->SetFieldDefs(std::move(fieldDefs));
    lists_.emplace_back(list);
    if (looksLoaded_) applyLooks(*list);
}

void TfrmMain::RegisterChainInput(const QString& groupSuffix, QWidget* control,
                                  TInputCheckEvent check) {
    chainInputs_.push_back({groupSuffix, control, std::move(check)});
    // Before registerChains() has run the input is only collected, so that clearing the old chains
    // there cannot lose it.
    if (chainsRegistered_) registerChainInput(chainInputs_.back());
}

void TfrmMain::SetPageRefresh(QWidget* page, std::function<void()> refresh) {
    // A page has one refresh function: a second call for the same page replaces the first.
    refresh_[page] = std::move(refresh);
}

// The size and place the window had when it last closed: at least 700 x 580 and never larger
// than the free area of the screen it was on (a stored size or place is whatever the file says);
// a place of 0, 0 centres it on the screen, and a window that would reach past an edge of its
// screen is moved back onto it.
void TfrmMain::applyWindowPlace() {
    const NormalOptions& o = options_.values();
    // With its height limited, the quote area leaves the rest to the trade area.
    if (o.ShowPriceLimitFlag) {
        pnlPriceList->setMaximumHeight(kQuoteAreaLimit);
        PageControlPrice->setMaximumHeight(kQuoteAreaLimit);
    }
    // Never below what the contents need either.
    QSize size =
        QSize(std::max(700, o.Width), std::max(580, o.Heigth)).expandedTo(minimumSizeHint());
    const QScreen* s = QGuiApplication::screenAt(QPoint(o.Left, o.Top));
    if (!s) s = screen();
    const QRect free = s ? s->availableGeometry() : QRect();
    if (s) size = size.boundedTo(free.size());
    if (o.Top == 0 && o.Left == 0) {
        resize(size);
        if (s) {
            QRect r(QPoint(), size);
            r.moveCenter(free.center());
            move(r.topLeft());
        }
        return;
    }
    QRect r(QPoint(o.Left, o.Top), size);
    if (s) {
        if (r.bottom() > free.bottom()) r.moveBottom(free.bottom());
        if (r.right() > free.right()) r.moveRight(free.right());
        if (r.top() < free.top()) r.moveTop(free.top());
        if (r.left() < free.left()) r.moveLeft(free.left());
    }
    setGeometry(r);
}

void TfrmMain::applyPanelHeights() {
    if (panelsPlaced_ || !started_) return;
    panelsPlaced_ = true;
    const NormalOptions& o = options_.values();
    const auto place = [](QSplitter* splitter, int lowerHeight) {
        const QList<int> sizes = splitter->sizes();
        if (sizes.size() != 2 || lowerHeight <= 0) return;
        const int total = sizes[0] + sizes[1];
        splitter->setSizes({std::max(0, total - lowerHeight), lowerHeight});
    };
    if (QuoteAreaShown()) place(SplitterPrice, o.EntrustHeight);
    if (!pnlEntrustBottom->isHidden()) place(splMidBottom, o.pnlEnTrustBottomHeight);
}

void TfrmMain::fitTabRows() {
    // Narrow tabs keep the main row within the smallest window.
    PageControlLumbrook->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 3px 5px; border: 1px solid palette(mid); border-bottom: none;"
        " background: palette(button); margin-top: 2px; }"
        "QTabBar::tab:selected { background: palette(window); margin-top: 0px; }"));
    for (QTabWidget* control : findChildren<QTabWidget*>()) {
        control->setUsesScrollButtons(false);
        control->setElideMode(Qt::ElideNone);
        // The row's own arrows (unused now) are named for the bus all the same.
        for (QToolButton* arrow : control->tabBar()->findChildren<QToolButton*>())
            arrow->setAccessibleName(arrow->arrowType() == Qt::LeftArrow ? U("标签向左滚动")
                                                                         : U("标签向右滚动"));
    }
}

void TfrmMain::AddCloseStep(std::function<void()> step) {
    // Steps run in the order added, inside saveOnClose(); a value a step stages is written with
    // the others.
    closeSteps_.push_back(std::move(step));
}

void TfrmMain::AddActivateStep(std::function<void()> step) {
    // A step added after the first activation is not run, since FormActivate() does its work once.
    activateSteps_.push_back(std::move(step));
}

// ---- System timer ----

void TfrmMain::TmrSystemTimer() {
    // The open tick holds back the handling of a lost connection, so the duties in systemTick do
    // not have the connection's state changed under them.
    beginTick();
    if (systemTick) systemTick();
    endTick();
}

void TfrmMain::beginTick() {
    ++tickDepth_;
}

void TfrmMain::endTick() {
    // A tick that opens a modal window goes from 1 to 2; the tick's own end gives 1 and the losses
    // wait, and closing the window gives 0 and lets them through. The test keeps an unmatched call
    // from going below zero.
    if (tickDepth_ > 0) --tickDepth_;
    if (tickDepth_ > 0) return;
    std::vector<Loss> losses;
    // The swap empties the member before handling starts, so a loss added by handleLoss() goes
    // into a fresh list and does not disturb the loop.
    losses.swap(pendingLosses_);
    for (const Loss& loss : losses) handleLoss(loss);
}

void TfrmMain::ShowSystemInformation(const std::string& gbkText) {
    // The text is set even when the page cannot be shown, so it is there once the page is opened.
    MemoSystemInfo->setPlainText(QStringFromGbk(gbkText));
    showLoginInfoPage();
}

// The settings page is hidden for a fund-password login: the page in front stays then.
void TfrmMain::showLoginInfoPage() {
    if (!PageShown(TabSConfig)) return;
    // The outer control brings the settings page forward and the inner one picks the login tab in
    // it; either alone could leave the text out of sight.
    PageControlLumbrook->setCurrentWidget(TabSConfig);
    PageControlConfig->setCurrentWidget(TabSLogin);
}
