// The main popup menu: page items with the keys their tabs name, the refresh, the help texts.
#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/ui/qt_gbk.h"
#include "mainform/main_form.h"

namespace {

// The help texts of the order sub-pages, in their tab order.
const char* const kOrderPageHelp[] = {
    "普通委托：\n"
    "本页分三部分：上部为委托输入，中部为合约信息，下部为当日委托和持仓。\n"
    "输入顺序为合约代码、买卖、开平、手数、价格；回车或上下箭头在输入框之间移动，"
    "在『确认』上回车即发出委托。\n"
    "输入合约代码后显示该合约的买价、卖价和涨跌停价；点击行情可把合约和价格带入委托。\n"
    "买卖框中按1为买入、按2为卖出；Alt+1、Alt+2在委托和持仓之间切换。",
    "关联委托：\n"
    "代理人先对关联客户做身份验证，验证通过的客户才能下单。\n"
    "可按单个客户委托，也可按组委托：按基数时每个组员按其基数乘以手数下单，"
    "按总数时总手数按各组员的基数比例分配。\n"
    "组委托可以撤单，也可查看每个组员的委托明细。",
    "止损止盈委托：\n"
    "持仓的最新价达到止损价或止盈价时，系统按设定的价格和手数发出平仓委托。",
    "行情触发委托：\n"
    "行情价格达到触发价并满足触发次数时发出委托；超过有效期的触发委托不再执行。",
    "成交触发委托：\n"
    "第一笔委托全部成交后，系统自动发出设定的第二笔委托。",
    "套利委托：\n"
    "按套利种类输入两腿合约和价差，价差在限价之内时两腿同时发出委托。",
    "批量委托：\n"
    "一笔委托按设定的笔数、时间间隔和价格步长拆分发出；批量进行中切换页面不影响发送。",
};

}  // namespace

QString TfrmMain::OrderPageHelp(int orderPageIndex) {
    constexpr int count = static_cast<int>(sizeof kOrderPageHelp / sizeof kOrderPageHelp[0]);
    // An index outside the table, such as the -1 of an empty tab control, gives an empty text,
    // which the help item takes as nothing to show.
    if (orderPageIndex < 0 || orderPageIndex >= count) return {};
    return U(kOrderPageHelp[orderPageIndex]);
}

void TfrmMain::buildPopupMenu() {
    PopupMenuMain = new QMenu(this);
    PopupMenuMain->setObjectName(QStringLiteral("PopupMenuMain"));
    auto item = [this](const char* name, const char* text, QKeySequence key = {}) {
        auto* action = new QAction(U(text), this);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // On the window as well, so the keys work while the menu is closed.
        addAction(action);
        PopupMenuMain->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { mnuClientReportClick(action); });
        return action;
    };
    mnuNormalEntrust = item("mnuNormalEntrust", "基本委托");
    mnuEntrust = item("mnuEntrust", "委托", Qt::Key_F3);
    mnuQueryEntrust = item("mnuQueryEntrust", "查询委托", Qt::Key_F4);
    mnuQueryReal = item("mnuQueryReal", "查询成交", Qt::Key_F6);
    mnuAssetHold = item("mnuAssetHold", "资金/持仓", Qt::Key_F7);
    mnuCurrents = item("mnuCurrents", "资金流水", Qt::Key_F8);
    mnuPreEntrust = item("mnuPreEntrust", "预埋单", Qt::Key_F9);
    mnuBankZz = item("mnuBankZz", "期银转帐", Qt::Key_F10);
    mnuModiPass = item("mnuModiPass", "修改密码", Qt::Key_F12);
    mnuConfig = item("mnuConfig", "系统设置");
    mnuClientReport = item("mnuClientReport", "帐单查询");
    PopupMenuMain->addSeparator();
    // The keys the hint line names.
    mnuHelp = item("mnuHelp", "帮助提示", Qt::Key_F1);
    mnuFlash = item("mnuFlash", "刷新", Qt::Key_F5);
}

void TfrmMain::contextMenuEvent(QContextMenuEvent* event) {
    // Controls with menus of their own (the lists) take their right clicks first.
    PopupMenuMain->popup(event->globalPos());
    event->accept();
}

void TfrmMain::mnuClientReportClick(QAction* sender) {
    if (!PassQueryThrottle(3)) return;

    auto show = [this](QWidget* page) {
        if (!PageShown(page)) return;
        pageByMenu_ = true;
        PageControlLumbrook->setCurrentWidget(page);
        pageByMenu_ = false;
    };
    if (sender == mnuNormalEntrust) {
        if (PageControlLumbrook->currentWidget() == TabsEntrust &&
            PageControlEntrust->currentWidget() == TabsNormalEntrust) {
            Q_EMIT normalEntryClearAsked();
            return;
        }
        show(TabsEntrust);
        PageControlEntrust->setCurrentWidget(TabsNormalEntrust);
    } else if (sender == mnuHelp) {
        const QString text = PageControlLumbrook->currentWidget() == TabsEntrust
                                 ? OrderPageHelp(PageControlEntrust->currentIndex())
                                 : QString();
        if (text.isEmpty()) return;
        auto* help = new QDialog(this);
        help->setObjectName(QStringLiteral("TfrmHelp"));
        help->setWindowTitle(U("信息提示"));
        help->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(help);
        layout->addWidget(new QLabel(U("帮助提示"), help));
        auto* memo = new QPlainTextEdit(text, help);
        memo->setObjectName(QStringLiteral("MemoInfo"));
        memo->setAccessibleName(U("帮助提示"));
        memo->setReadOnly(true);
        layout->addWidget(memo);
        help->resize(420, 300);
        help->open();  // window-modal, without a nested event loop
        return;
    } else if (sender == mnuBankZz) {
        if (!env_.ctx.Operator.BankOn) return;
        show(TabsBankZz);
    } else {
        const std::pair<QAction*, QWidget*> pages[] = {
            {mnuEntrust, TabsEntrust},           {mnuQueryEntrust, TabsQueryEntrust},
            {mnuQueryReal, TabsQueryReal},       {mnuAssetHold, TabsHold},
            {mnuCurrents, TabsCurrent},          {mnuPreEntrust, TabsPreEntrust},
            {mnuModiPass, TabSModiPass},         {mnuConfig, TabSConfig},
            {mnuClientReport, TabSClientReport},
        };
        for (const auto& [action, page] : pages)
            if (sender && sender == action) show(page);
    }
    mnuFlashClick();
}
