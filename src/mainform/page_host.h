#pragma once
// The pages of the main window by name, and the narrow host through which the pages find, show
// and test them. The page controls stay the shell's: a page fills the widget it is given, and
// asks the host which page is in front instead of comparing the controls' current widgets.
#include <optional>

class QString;
class QWidget;

enum class PageId {
    // The main pages, in tab order.
    Entry,       // 委托F3: the order sub-pages over the returns panel
    OrderQuery,  // 查委托F4
    FillQuery,   // 查成交F6
    Funds,       // 资金/持仓F7
    FundFlow,    // 查流水F8
    Parked,      // 预埋单F9
    Transfer,    // 转帐F10
    Password,    // 密码F12
    Bills,       // 帐单
    Settings,    // 系统
    OrderLog,    // 委托日志
    Services,    // 特色服务
    // The order sub-pages of Entry.
    NormalEntry,
    AgentEntry,
    StopEntry,
    PriceTriggerEntry,
    FillTriggerEntry,
    ArbitrageEntry,
    BatchEntry,
    // The settings sub-pages of Settings.
    LoginInfo,
    GeneralSettings,  // 一般设置: the settings pages add their own tabs to it
    EntryOrderSettings,
    ContractInfo,
    OwnQuoteSettings,
    AgentSettings,
    StopSettings,
    Upgrade,
    Links,
    CombinationQuoteSettings,
    // The quote pages.
    OwnQuotes,
    ShanghaiQuotes,
    DalianQuotes,
    ZhengzhouQuotes,
    FinancialQuotes,
    CombinationQuotes,
};
constexpr int kPageCount = static_cast<int>(PageId::CombinationQuotes) + 1;

// The page a sub-page lies on (Entry for the order sub-pages, Settings for the settings pages);
// none for the main and the quote pages.
std::optional<PageId> ParentPage(PageId page);

class PageHost {
public:
    // The page's widget, which the page's own class fills.
    virtual QWidget* widget(PageId page) const = 0;
    // The page is in front: it and the page it lies on are the current pages of their controls.
    virtual bool isShowing(PageId page) const = 0;
    // The page is the current page of its control (the page it lies on may be behind another).
    virtual bool isCurrent(PageId page) const = 0;
    // Brings the page to the front, the page it lies on first, as clicks on their tabs would.
    virtual void show(PageId page) = 0;
    // The page's tab is offered (the rights and the kind of login may hide it).
    virtual bool isOffered(PageId page) const = 0;
    // The page's tab in the highlight colour, the other tabs of its control plain.
    virtual void highlight(PageId page) = 0;
    // A tab of a page's own added to the tabs of `parent` (the settings tabs of GeneralSettings).
    virtual void addTab(PageId parent, QWidget* tab, const QString& caption) = 0;

protected:
    ~PageHost() = default;
};
