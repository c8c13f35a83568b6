/*
 * Runs the entry form and the list of orders that are kept in a store file and sent to the server
 * later. The inputs pass a validation chain that asks for contract data (5200) and the largest
 * amount (5201); the confirm button then adds the order to the store, and LoadPreEntrusts rebuilds
 * the list from it. A send marks the order void, logs it and sends 5202, and a good answer turns
 * the mark to sent. List rows carry their index in the store as key, so the row actions reload the
 * store and look the index up again before they use it.
 */
#include "trading/parked_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/quote_frames.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/typed_fields.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/client_options.h"
#include "mainform/main_form.h"
#include "mainform/quote_intake.h"
#include "trading/core/answer_records.h"
#include "trading/core/contract_entry.h"
#include "trading/core/default_amounts.h"
#include "trading/core/entry_field_order.h"
#include "trading/core/order_log_lines.h"
#include "trading/core/price_rules.h"
#include "trading/default_amount_list.h"
#include "trading/entry_widgets.h"
#include "trading/modi_pre_entrust_dialog.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/page_steps.h"
#include "trading/query_support.h"

namespace {

using O = NormalOptions;
using entry_widgets::ValueLabel;

// The vector is static, so the returned reference stays valid after the call.
const std::vector<std::string>& FieldDefs() {
    static const std::vector<std::string> defs = {"Choose|ftString",       "PreEntrustNo|ftInteger",
                                                  "Code|ftString",         "Bs|ftString",
                                                  "Hd|ftString",           "Price|ftString",
                                                  "Amount|ftString",       "Status|ftString",
                                                  "Hedge|ftString",        "Time|ftString",
                                                  "futuexchtype|ftString", "fundaccount|ftString",
                                                  "bChoose|ftString"};
    return defs;
}

// A click in this column toggles the row's tick, so it must stay the position of the first column
// that buildList adds.
constexpr int kChooseColumn = 0;

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(U(text), parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox* Box(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QCheckBox(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

std::string Gbk(const QLineEdit* e) {
    return QStringToGbk(e->text());
}

// The items start with the code the server and the store use, so the first word is enough: "4 平今仓"
// gives "4".
std::string CodeOfItem(const QComboBox* combo) {
    return ItemWord(QStringToGbk(combo->currentText()), 0);
}

// Text that is no number, and a number outside 32 bits, counts as 0: "3000000000" gives 0 instead
// of a cut-off value.
int IntDef(std::string_view text) {
    long long n = 0;
    return TryParseInt(text, n) && n >= INT32_MIN && n <= INT32_MAX ? static_cast<int>(n) : 0;
}

// A limit of a quote that differs by more than 0.001 from the label's number (0 when it shows
// none).
bool LimitMoved(std::string_view quoted, const QLabel* label) {
    // An empty label counts as 0, so the first real limit of a quote replaces it. A quoted text
    // that is no price never counts as moved, and the label then keeps what it shows.
    const PriceUnits shown = PriceTextToUnits(QStringToGbk(label->text())).value_or(0);
    const std::optional<PriceUnits> q = PriceTextToUnits(quoted);
    return q && std::llabs(*q - shown) > kUnitsPerPrice / 1000;
}

}  // namespace

// ---- Making -------------------------------------------------------------------------------------

ParkedPage::ParkedPage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry,
                       OrderListPage& orders, const DefaultAmountList& defaults)
    : QObject(&form),
      form_(form),
      s_(services),
      entry_(entry),
      orders_(orders),
      defaults_(defaults),
      store_(services.clientFolder() + kStoreName) {
    setObjectName(QStringLiteral("ParkedPage"));
    // Times of stored orders and log lines come from this function, which can be replaced from
    // outside; now() falls back to LocalTimeNow when it is empty.
    localTime = &LocalTimeNow;
    buildUi();
    // This needs the list that buildUi has just made, as the chain inputs below need its edit
    // fields.
    form.RegisterList(dxTreeListPreEntrust, FieldDefs());

    // The three edit fields form one validation chain. A validator refuses its input by setting
    // the flag it gets by reference to false; leaving the flag alone accepts the input.
    const QString suffix = QString::fromLatin1(kChain);
    form.RegisterChainInput(suffix, EdtPreEntrustCode,
                            [this](QWidget* s, bool& a) { QueryPreCodeInfo(s, a); });
    form.RegisterChainInput(suffix, EdtPreEntrustAmount,
                            [this](QWidget* s, bool& a) { CheckPreAmount(s, a); });
    form.RegisterChainInput(suffix, EdtPreEntrustPrice,
                            [this](QWidget* s, bool& a) { QueryPreMaxAmount(s, a); });

    // The list's boxes as the client left them, kept until the close.
    connect(&s_.options, &ClientOptions::loaded, this, [this] {
        // These setChecked calls do not reload the list, because the boxes are wired to clicked,
        // which a change from code does not emit. The button caption is the reverse of the last
        // action: a stored "0" means the ticks were cleared last, so the button offers to select.
        const NormalOptions& o = s_.options.values();
        CheckBoxAlreadySend->setChecked(o.ParkedShowSent);
        CheckBoxRevoke->setChecked(o.ParkedShowCancelled);
        ChkAllowReSend->setChecked(o.ParkedSendAgain);
        btnSelectAll->setText(o.PreAllSelectOrNot == "0" ? U("全部选中") : U("全部清除"));
    });
    // The signal comes for a change of options in general; applyFieldOrder returns early when the
    // order of the inputs is still the same.
    connect(&s_.options, &ClientOptions::changed, this,
            [this] { applyFieldOrder(s_.options.values().Order); });
    // The three boxes reach the options at the close, unlike the select-all state, which
    // btnSelectAllClick writes at once.
    form.AddCloseStep([this] {
        s_.options.stage(&O::ParkedShowSent, CheckBoxAlreadySend->isChecked());
        s_.options.stage(&O::ParkedShowCancelled, CheckBoxRevoke->isChecked());
        s_.options.stage(&O::ParkedSendAgain, ChkAllowReSend->isChecked());
    });

    AnswerDispatcher& answers = s_.dispatcher;
    // Contract and price answers fill the visible inputs, so they are taken only while the page
    // shows. The 5202 route below leaves that test out: an order's result must reach the log and
    // the store even when the trader has gone to another page.
    const auto ownCheck = [this](const Answer& a) {
        return a.origin == PageId::Parked && s_.host.isShowing(PageId::Parked);
    };
    answers.addRoute("5200", {ownCheck, [this](const Answer& a) { Answer5200(a); }});
    answers.addRoute("5201", {ownCheck, [this](const Answer& a) { Answer5201(a); }});
    answers.addRoute("5202", {[](const Answer& a) { return a.origin == PageId::Parked; },
                              [this](const Answer& a) { Answer5202(a); }});

    // The quote intake may be absent; the page then works without live prices.
    if (MainQuoteIntake* quotes = form.Quotes())
        connect(quotes, &MainQuoteIntake::entryQuote, this, &ParkedPage::ApplyQuote);
    // The list is built when it is asked for, so it follows the code that stands in the field at
    // that moment, and a hidden page asks for no quotes.
    s_.timer.addQuoteCodes([this] {
        std::vector<std::string> codes;
        if (s_.host.isShowing(PageId::Parked)) codes.push_back(TrimStr(Gbk(EdtPreEntrustCode)));
        return codes;
    });
    // The store is read once the start has emptied a store of another day, and again whenever
    // the page is shown or refreshed.
    form.SetPageRefresh(s_.host.widget(PageId::Parked), [this] { LoadPreEntrusts(); });
    form.AddActivateStep([this] { LoadPreEntrusts(); });
}

void ParkedPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::Parked);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    buildEntry(page);
    buildList(page);
    // This sets the tab order of widgets made in buildEntry, so it has to come after it. It also
    // fills fieldOrder_, on which TabOrderOf and the focus helpers depend.
    applyFieldOrder({});
}

void ParkedPage::buildEntry(QWidget* page) {
    // The cast relies on buildUi having put a QVBoxLayout on the page before it calls this method.
    auto* outer = static_cast<QVBoxLayout*>(page->layout());
    // The inputs and the buttons share one panel: the chain validates inputs of one panel.
    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("pnlPreEntrust"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    EdtPreEntrustCode = new QLineEdit(panel);
    EdtPreEntrustCode->setObjectName(QStringLiteral("EdtPreEntrustCode"));
    ComboBoxPreEntrustBs = new QComboBox(panel);
    ComboBoxPreEntrustBs->setObjectName(QStringLiteral("ComboBoxPreEntrustBs"));
    ComboBoxPreEntrustBs->addItems({U("1 买入"), U("2 卖出")});
    ComboBoxPreEntrustHd = new QComboBox(panel);
    ComboBoxPreEntrustHd->setObjectName(QStringLiteral("ComboBoxPreEntrustHd"));
    ComboBoxPreEntrustHd->addItems({U("1 开仓"), U("2 平仓"), U("4 平今仓")});
    EdtPreEntrustPrice = new QLineEdit(panel);
    EdtPreEntrustPrice->setObjectName(QStringLiteral("EdtPreEntrustPrice"));
    EdtPreEntrustAmount = new QLineEdit(panel);
    EdtPreEntrustAmount->setObjectName(QStringLiteral("EdtPreEntrustAmount"));
    const std::pair<QLabel*, QWidget*> rows[] = {
        {Caption(panel, "LblCodePre", "合约"), EdtPreEntrustCode},
        {Caption(panel, "lblBsPre", "买卖"), ComboBoxPreEntrustBs},
        {Caption(panel, "lbHdPre", "开平仓"), ComboBoxPreEntrustHd},
        {Caption(panel, "lblAmountPre", "手数"), EdtPreEntrustAmount},
        {Caption(panel, "lblPricePre", "价格"), EdtPreEntrustPrice},
    };
    int row = 0;
    for (const auto& [label, input] : rows) {
        label->setBuddy(input);
        input->setMinimumWidth(90);
        grid->addWidget(label, row, 0);
        grid->addWidget(input, row, 1);
        ++row;
    }
    chkEntrustHedgePre = Box(panel, "chkEntrustHedgePre", "套保");
    BtnPreEntrust = Button(panel, "BtnPreEntrust", "确认");
    BrnPreEntrustCancel = Button(panel, "BrnPreEntrustCancel", "取消");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkEntrustHedgePre);
    buttons->addWidget(BtnPreEntrust);
    buttons->addWidget(BrnPreEntrustCancel);
    // After the five inputs row is 5, so the buttons stand below them and span the caption and
    // input columns.
    grid->addLayout(buttons, row, 0, 1, 2);

    // Contract data beside the inputs.
    const std::pair<const char*, QLabel**> info[] = {
        {"交易码：", &lblAccountPre},     {"可用资金", &lblEnableBalaPre},
        {"涨停价", &lblUpLimitedPre},     {"跌停价", &lblDownLimitedPre},
        {"最大可委托", &lblMaxAmountPre}, {"买价", &lblprebuyprice},
        {"买量", &lblprebuyamount},       {"卖价", &lblpresaleprice},
        {"卖量", &lblpresaleamount},
    };
    const char* names[] = {"lblAccountPre",     "lblEnableBalaPre", "lblUpLimitedPre",
                           "lblDownLimitedPre", "lblMaxAmountPre",  "lblprebuyprice",
                           "lblprebuyamount",   "lblpresaleprice",  "lblpresaleamount"};
    for (int i = 0; i < 9; ++i) {
        const int line = i % 5;
        const int col = 2 + (i / 5) * 2;
        grid->addWidget(Caption(panel, nullptr, info[i].first), line, col);
        *info[i].second = ValueLabel(panel, names[i]);
        grid->addWidget(*info[i].second, line, col + 1);
    }
    // Column 6 holds nothing and takes the spare width, which keeps the fields together on the
    // left.
    grid->setColumnStretch(6, 1);
    outer->addWidget(panel);

    auto* stat = new QFrame(page);
    stat->setObjectName(QStringLiteral("pnlPreEntrustStat"));
    stat->setFrameShape(QFrame::StyledPanel);
    auto* statLine = new QHBoxLayout(stat);
    statLine->setContentsMargins(4, 0, 4, 0);
    StatAccountPre = ValueLabel(stat, "StatAccountPre");
    StatEnableBalaPre = ValueLabel(stat, "StatEnableBalaPre");
    StatLastPricePre = ValueLabel(stat, "StatLastPricePre");
    StatUpDownLimitedPre = ValueLabel(stat, "StatUpDownLimitedPre", 120);
    StatMaxAmountPre = ValueLabel(stat, "StatMaxAmountPre");
    for (QLabel* l : {StatAccountPre, StatEnableBalaPre, StatLastPricePre, StatUpDownLimitedPre,
                      StatMaxAmountPre})
        statLine->addWidget(l);
    statLine->addStretch(1);
    outer->addWidget(stat);

    connect(BtnPreEntrust, &QPushButton::clicked, this, &ParkedPage::BtnPreEntrustClick);
    connect(BrnPreEntrustCancel, &QPushButton::clicked, this,
            &ParkedPage::BrnPreEntrustCancelClick);
    // textEdited comes from typing, not from setText or clear. Code that fills a field itself
    // therefore has to call markChanged where the chain should check the field again, as Fill
    // does.
    connect(EdtPreEntrustCode, &QLineEdit::textEdited, this, [this] {
        markChanged(EdtPreEntrustCode);
        Q_EMIT codeEdited();
    });
    for (QLineEdit* e : {EdtPreEntrustPrice, EdtPreEntrustAmount})
        connect(e, &QLineEdit::textEdited, this, [this, e] { markChanged(e); });
    // activated is likewise emitted for the user's choice alone, so setCurrentIndex marks nothing.
    for (QComboBox* c : {ComboBoxPreEntrustBs, ComboBoxPreEntrustHd})
        connect(c, &QComboBox::activated, this, [this, c] { markChanged(c); });
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxPreEntrustBs, ComboBoxPreEntrustHd,
                                                      chkEntrustHedgePre}) {
        s_.inputs.WatchKeys(w);
    }
    // The two combo boxes and the confirm button are not inputs of the chain. The event filter
    // makes the chain check the inputs before them when one of them gets the focus.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ComboBoxPreEntrustBs, ComboBoxPreEntrustHd, BtnPreEntrust})
        w->installEventFilter(this);
    // Enter on a focused button presses it, as Space does.
    BtnPreEntrust->setAutoDefault(true);
    BrnPreEntrustCancel->setAutoDefault(true);
}

void ParkedPage::buildList(QWidget* page) {
    auto* outer = static_cast<QVBoxLayout*>(page->layout());
    auto* bar = new QHBoxLayout;
    btnSingelSend = Button(page, "btnSingelSend", "发送");
    btnAllSend = Button(page, "btnAllSend", "全部发送");
    btnSingleRevoke = Button(page, "btnSingleRevoke", "单笔作废");
    btnAllRevoke = Button(page, "btnAllRevoke", "全部作废");
    btnSelectAll = Button(page, "btnSelectAll", "全部选中");
    CheckBoxAlreadySend = Box(page, "CheckBoxAlreadySend", "显示已发送");
    CheckBoxRevoke = Box(page, "CheckBoxRevoke", "显示作废");
    ChkAllowReSend = Box(page, "ChkAllowReSend", "允许再次发送");
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnSingelSend, btnAllSend, btnSingleRevoke, btnAllRevoke, btnSelectAll,
             CheckBoxAlreadySend, CheckBoxRevoke, ChkAllowReSend})
        bar->addWidget(w);
    bar->addStretch(1);
    outer->addLayout(bar);

    dxTreeListPreEntrust = new TNewList(page);
    dxTreeListPreEntrust->setObjectName(QStringLiteral("dxTreeListPreEntrust"));
    dxTreeListPreEntrust->setAccessibleName(U("预埋单"));
    query_support::AddColumns(*dxTreeListPreEntrust, {{"是否选中", 60},
                                                      {"预委托号", 60},
                                                      {"合约", 70},
                                                      {"买卖", 50},
                                                      {"开平", 60},
                                                      {"价格", 70},
                                                      {"手数", 60},
                                                      {"状态", 60},
                                                      {"套保", 50},
                                                      {"委托时间", 70},
                                                      {"", 40},
                                                      {"", 80}});
    outer->addWidget(dxTreeListPreEntrust, 1);
    dxTreeListPreEntrust->SetCellStyleHandler([this](int row, int column, TNewListCellStyle& s) {
        // A selected row keeps the list's own colours, so that its text stays readable on the
        // selection.
        if (s.selected) return;
        const auto& lines = dxTreeListPreEntrust->DataLines();
        if (row < 0 || row >= static_cast<int>(lines.size())) return;
        const ParkedLine line(lines[static_cast<size_t>(row)]);
        const std::string status = TrimStr(line.text(ParkedField::Status));
        // The status colours the whole row first. The tests on the cell's text further down then
        // override it, so a sent row is purple except in its buy/sell and open/close cells.
        if (status == G("已发送")) s.textColor = QColor(128, 0, 128);
        if (status == G("作废")) s.textColor = Qt::red;
        // The column tag is the field's number counted from 1, hence tag - 1 below; a tag under 1
        // means that the column shows no field.
        const int tag = dxTreeListPreEntrust->ColumnTag(column);
        if (tag < 1) return;
        const std::string text = TrimStr(GetFieldView(lines[static_cast<size_t>(row)], tag - 1));
        if (text == G("买入"))
            s.textColor = QColor(0, 128, 0);
        else if (text == G("卖出"))
            s.textColor = Qt::blue;
        else if (text == G("开仓"))
            s.textColor = QColor(128, 128, 0);
        else if (text == G("平仓") || text == G("平今仓"))
            s.textColor = QColor(0, 0, 128);
    });

    pmPreEntrust = new QMenu(dxTreeListPreEntrust);
    pmPreEntrust->setObjectName(QStringLiteral("pmPreEntrust"));
    // Makes a menu item and ties it to a method of the page. The buttons of the bar are connected
    // to the same methods, so menu and bar cannot differ in what they do.
    const auto item = [this](const char* name, const char* caption, void (ParkedPage::*run)()) {
        QAction* a = pmPreEntrust->addAction(U(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    mnuPreEntrustSingelSend =
        item("mnuPreEntrustSingelSend", "选中发送", &ParkedPage::mnuPreEntrustSingelSendClick);
    mnuPreEntrustAllSend =
        item("mnuPreEntrustAllSend", "全部发送", &ParkedPage::mnuPreEntrustAllSendClick);
    pmPreEntrust->addSeparator()->setObjectName(QStringLiteral("mnuPreEntrustSep"));
    mnuPreEntrustSingelRevoke =
        item("mnuPreEntrustSingelRevoke", "单笔作废", &ParkedPage::mnuPreEntrustSingelRevokeClick);
    mnuPreEntrustAllRevoke =
        item("mnuPreEntrustAllRevoke", "全部作废", &ParkedPage::mnuPreEntrustAllRevokeClick);
    dxTreeListPreEntrust->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dxTreeListPreEntrust, &QWidget::customContextMenuRequested, pmPreEntrust,
            [this](const QPoint& at) {
                // For a scroll area the requested position is relative to the viewport, so it is
                // mapped from there and not from the list widget, whose header would shift the
                // menu.
                pmPreEntrust->popup(dxTreeListPreEntrust->viewport()->mapToGlobal(at));
            });

    connect(btnSingelSend, &QPushButton::clicked, this, &ParkedPage::mnuPreEntrustSingelSendClick);
    connect(btnAllSend, &QPushButton::clicked, this, &ParkedPage::mnuPreEntrustAllSendClick);
    connect(btnSingleRevoke, &QPushButton::clicked, this,
            &ParkedPage::mnuPreEntrustSingelRevokeClick);
    connect(btnAllRevoke, &QPushButton::clicked, this, &ParkedPage::mnuPreEntrustAllRevokeClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &ParkedPage::btnSelectAllClick);
    // The filter is applied while the rows are built, so changing one of these boxes needs a full
    // reload.
    for (QCheckBox* box : {CheckBoxAlreadySend, CheckBoxRevoke})
        connect(box, &QCheckBox::clicked, this, &ParkedPage::LoadPreEntrusts);
    connect(dxTreeListPreEntrust, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == kChooseColumn) ToggleChosen(i.row());
    });
    connect(dxTreeListPreEntrust, &QAbstractItemView::doubleClicked, this,
            &ParkedPage::dxTreeListPreEntrustDblClick);
}

void ParkedPage::applyFieldOrder(const std::string& stored) {
    // Turns the stored field names into widgets. A name that matches none of the five is passed
    // over and gets no place in the order.
    std::vector<QWidget*> order;
    for (const std::string& name : EntryFieldOrder(stored)) {
        if (name == G("合约"))
            order.push_back(EdtPreEntrustCode);
        else if (name == G("买卖"))
            order.push_back(ComboBoxPreEntrustBs);
        else if (name == G("开平仓"))
            order.push_back(ComboBoxPreEntrustHd);
        else if (name == G("价格"))
            order.push_back(EdtPreEntrustPrice);
        else if (name == G("手数"))
            order.push_back(EdtPreEntrustAmount);
    }
    if (order == fieldOrder_) return;
    // fieldOrder_ keeps the inputs alone; the hedge box and the buttons are added to the local
    // copy just for the tab chain. The pairs must be set from front to back, since each call
    // places its second widget behind the first.
    fieldOrder_ = order;
    order.insert(order.end(), {chkEntrustHedgePre, BtnPreEntrust, BrnPreEntrustCancel});
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

int ParkedPage::TabOrderOf(const QWidget* control) const {
    // A widget that is not among the inputs gets the size of the list: with five inputs the
    // positions are 0 to 4 and a button yields 5, which sorts it after them.
    const auto it = std::find(fieldOrder_.begin(), fieldOrder_.end(), control);
    return static_cast<int>(it - fieldOrder_.begin());
}

// ---- Small helpers ------------------------------------------------------------------------------

QString ParkedPage::chainGroup() const {
    return TfrmMain::ChainGroup(QString::fromLatin1(kChain));
}

void ParkedPage::markChanged(QWidget* control) {
    s_.inputs.MarkInputChanged(chainGroup(), control);
}

void ParkedPage::alert() {
    s_.alert(6);
}

void ParkedPage::warn(const QString& text) {
    MsgBoxCentered(s_.messages, text, MessageKind::Warning);
}

void ParkedPage::inform(const QString& text) {
    MsgBoxCentered(s_.messages, text, MessageKind::Information);
}

std::tm ParkedPage::now() const {
    return localTime ? localTime() : LocalTimeNow();
}

void ParkedPage::focusFirstOf(std::initializer_list<QWidget*> candidates) {
    // The earliest candidate in tab order wins, whatever order the caller names them in. When that
    // one is disabled the focus stays where it is; no later candidate is tried.
    QWidget* first = nullptr;
    for (QWidget* w : candidates)
        if (!first || TabOrderOf(w) < TabOrderOf(first)) first = w;
    if (first && first->isEnabled()) first->setFocus();
}

void ParkedPage::focusFirstInput() {
    if (!fieldOrder_.empty() && fieldOrder_.front()->isEnabled()) fieldOrder_.front()->setFocus();
}

bool ParkedPage::sendContractCheck(const std::string& code) {
    // The origin brings the answer back to this page's 5200 route. The change dialog uses this
    // same call, and Answer5200 passes the answer on while the dialog is open.
    return s_.send("5200", ContractCheckBody(s_.op(), code), Origin::Page(PageId::Parked));
}

bool ParkedPage::loadStore() {
    std::string error;
    if (store_.load(&error)) return true;
    warn(U("读预埋单文件失败：") + QStringFromGbk(error));
    return false;
}

bool ParkedPage::saveStore() {
    std::string error;
    if (store_.save(&error)) return true;
    warn(U("保存预埋单失败：") + QStringFromGbk(error));
    // Reading the file again drops the change that could not be saved, so it does not show in the
    // list or slip into the next save. Pointers into store_.orders taken before a failed save must
    // not be used after it.
    store_.load();
    return false;
}

bool ParkedPage::SetPreEntrustStatus(const char* status, long long index) {
    // The index is a place in the store, not a row of the list. False means that there is no such
    // order or that the new status could not be saved.
    ParkedOrder* o = store_.at(index);
    if (!o) return false;
    o->status = status;
    return saveStore();
}

std::vector<size_t> ParkedPage::listedOrders() const {
    // Gives the store indexes of the shown rows from top to bottom, as a copy that stays valid
    // while a caller reloads the store or the list. With orders 0, 1 and 2, of which 1 is hidden
    // as sent, the result is 0 and 2, so actions on "all" orders leave hidden ones alone. A key
    // past the end is dropped, as the store may have shrunk since the list was filled.
    std::vector<size_t> out;
    for (int row = 0; row < dxTreeListPreEntrust->RowCount(); ++row) {
        const uint32_t key = dxTreeListPreEntrust->RowKey(row);
        if (key < store_.orders.size()) out.push_back(key);
    }
    return out;
}

long long ParkedPage::focusedOrder() const {
    int row = dxTreeListPreEntrust->currentIndex().row();
    // Without a usable current row the selected one is taken; -1 tells the caller that there is
    // neither.
    if (row < 0 || row >= dxTreeListPreEntrust->RowCount())
        row = query_support::SelectedRowOf(*dxTreeListPreEntrust);
    if (row < 0) return -1;
    return dxTreeListPreEntrust->RowKey(row);
}

// ---- Validators ---------------------------------------------------------------------------------

void ParkedPage::QueryPreCodeInfo(QWidget*, bool& accept) {
    if (RefuseBodySeparator(s_.messages, EdtPreEntrustCode, U("合约代码"))) {
        alert();
        markChanged(EdtPreEntrustCode);
        accept = false;
        return;
    }
    // The text goes into the request as typed; trimming serves just the test for an empty field
    // and the remembered code.
    const std::string code = Gbk(EdtPreEntrustCode);
    if (TrimView(code).empty()) {
        alert();
        warn(U("输入非法不能为空！"));
        markChanged(EdtPreEntrustCode);
        accept = false;
        return;
    }
    const bool sent = sendContractCheck(code);
    // The answer is read without the code it was asked for, so the code is kept here. Answer5200
    // copies it to checkedCode_ when the check succeeds, and a refused check leaves the earlier
    // one in force.
    lastCheckedCode_ = TrimStr(code);
    // With no request out, no answer will fill the contract data, so the input is refused and
    // marked as changed again.
    if (!sent) {
        accept = false;
        markChanged(EdtPreEntrustCode);
        alert();
    }
}

void ParkedPage::CheckPreAmount(QWidget*, bool& accept) {
    const std::string amount = Gbk(EdtPreEntrustAmount);
    // This tests just that the text is a number. "0" and "-3" pass here and are refused by the
    // confirm button.
    long long hands = 0;
    // An amount not typed yet is the order button's to refuse.
    if (TrimView(amount).empty() || TryParseInt(amount, hands)) return;
    alert();
    warn(U("委托手数输入非法！3"));
    markChanged(EdtPreEntrustAmount);
    accept = false;
}

void ParkedPage::QueryPreMaxAmount(QWidget*, bool& accept) {
    std::string price = Gbk(EdtPreEntrustPrice);
    double value = 0;
    if (TrimView(price).empty()) {
        // An empty price is allowed and goes to the check as "0".
        price = "0";
    } else if (!TryParseDecimal(price, value)) {
        alert();
        warn(U("委托价输入非法!"));
        accept = false;
        return;
    }
    // With the price ahead of the code in the tab order, the trader has not come to the code yet,
    // so the limit labels may belong to another contract. Both the limit test and the request are
    // then left out.
    if (TabOrderOf(EdtPreEntrustPrice) < TabOrderOf(EdtPreEntrustCode)) return;
    // The limits come from the labels, which Answer5200 fills and ApplyQuote keeps up to date, so
    // the test uses what the trader sees.
    const PriceLimitCheck check = CheckPriceLimits(price, QStringToGbk(lblUpLimitedPre->text()),
                                                   QStringToGbk(lblDownLimitedPre->text()));
    if (check.breach != LimitBreach::None) {
        const bool below = check.breach == LimitBreach::BelowLower;
        alert();
        warn(below ? U("委托价小于跌停价:") + lblDownLimitedPre->text()
                   : U("委托价高于涨停价:") + lblUpLimitedPre->text());
        accept = false;
        return;
    }
    // The ticket has no amount: the answer is the largest amount the account can order at this
    // price, which Answer5201 shows.
    OrderTicket ticket;
    ticket.code = Gbk(EdtPreEntrustCode);
    ticket.openClose = CodeOfItem(ComboBoxPreEntrustHd);
    ticket.buySell = CodeOfItem(ComboBoxPreEntrustBs);
    ticket.price = price;
    ticket.hedge = chkEntrustHedgePre->isChecked();
    if (!s_.send("5201", PriceCheckBody(s_.op(), ticket), Origin::Page(PageId::Parked))) {
        accept = false;
        alert();
    }
}

// ---- The entry ----------------------------------------------------------------------------------

void ParkedPage::BtnPreEntrustClick() {
    const std::string hd = CodeOfItem(ComboBoxPreEntrustHd);
    // An unconfirmed bill blocks opening alone: code "1" is refused, while "2" and "4", which
    // close a position, go on.
    if (s_.op().BillConfirmState == "1" && hd == "1") {
        warn(U("您的最后一次帐单没有确认，只能平仓，不能开仓！"));
        return;
    }
    const std::string amountText = TrimStr(Gbk(EdtPreEntrustAmount));
    long long hands = 0;
    // The first test that fails sets the message. The order matters, since hands has a meaning
    // only after the text was read as a number.
    const char* refusal = nullptr;
    if (amountText.empty())
        refusal = "请输入委托手数！";
    else if (!TryParseInt(amountText, hands))
        refusal = "请正确输入委托手数！";
    else if (hands <= 0)
        refusal = "委托手数必须大于0！";
    if (refusal) {
        warn(U(refusal));
        EdtPreEntrustAmount->setFocus();
        return;
    }
    // The store's lines are '|'-separated, as the order request is.
    if (RefuseBodySeparator(s_.messages, EdtPreEntrustCode, U("合约代码")) ||
        RefuseBodySeparator(s_.messages, EdtPreEntrustPrice, U("委托价格")))
        return;
    // The file is read before the order is added, because the save writes the store as held in
    // memory and would otherwise put older content over the file.
    if (!loadStore()) return;

    ParkedOrder o;
    o.code = TrimStr(Gbk(EdtPreEntrustCode));
    o.buySell = CodeOfItem(ComboBoxPreEntrustBs);
    o.openClose = hd;
    o.price = TrimStr(Gbk(EdtPreEntrustPrice));
    // The amount is stored with separators, 1200 as "1,200", so a reader that needs a number has
    // to remove them first, as the change dialog's opening does.
    o.amount = InsertThousandsSep(std::to_string(hands));
    // The stored value is the reverse of the tick: "0" means hedging, "1" means none. Reading it
    // back has to follow the same rule.
    o.hedge = chkEntrustHedgePre->isChecked() ? "0" : "1";
    o.time = ParkedTimeText(now());
    // The exchange and the trading code of this code's own contract check; without one the
    // order goes out with them empty and the server takes the contract's own.
    if (!checkedCode_.empty() && UpperCaseAscii(o.code) == UpperCaseAscii(checkedCode_)) {
        // The comparison above ignores case because Answer5200 may have rewritten the field in the
        // exchange's own case after the check, while checkedCode_ holds the code as typed.
        o.exchType = checkedExchType_;
        o.account = checkedAccount_;
    }
    store_.add(std::move(o));
    // When the save fails the entry keeps its text, so the trader can press the button again.
    if (!saveStore()) return;

    LoadPreEntrusts();
    lblMaxAmountPre->clear();
    StatMaxAmountPre->clear();
    clearEntry();
}

void ParkedPage::clearEntry() {
    // Direction, open/close and the hedge box keep their state for the next order. Clearing emits
    // no textEdited, so the fields are not marked as changed and codeEdited is not sent.
    EdtPreEntrustCode->clear();
    EdtPreEntrustAmount->clear();
    EdtPreEntrustPrice->clear();
    focusFirstInput();
}

void ParkedPage::BrnPreEntrustCancelClick() {
    clearEntry();
}

bool ParkedPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that returns because the window became active again or a popup closed is no step
        // from one input to the next. Checking then would repeat a warning as soon as its own
        // message box closes.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            s_.inputs.ValidateInputsBefore(chainGroup(), static_cast<QWidget*>(watched));
        if (watched == BtnPreEntrust) {
            QPalette p = BtnPreEntrust->palette();
            p.setColor(QPalette::ButtonText, Qt::blue);
            BtnPreEntrust->setPalette(p);
        }
    } else if (event->type() == QEvent::FocusOut && watched == BtnPreEntrust) {
        // An empty palette removes the blue text and lets the button take its colours from its
        // parent again.
        BtnPreEntrust->setPalette(QPalette());
    }
    // The filter just watches; returning false lets the widget handle the event as usual.
    return false;
}

// ---- The list -----------------------------------------------------------------------------------

void ParkedPage::LoadPreEntrusts() {
    std::string error;
    // A failed read does not stop the method: the list is built from what the store holds then,
    // and the error goes to the status line at the end. No box is opened, since this also runs
    // whenever the page is shown.
    const bool read = store_.load(&error);
    TNewList& list = *dxTreeListPreEntrust;
    // The selection and the scroll position have to be taken before ClearRows, which loses them.
    // With nothing selected, row 0 is used.
    const int selected = std::max(0, query_support::SelectedRowOf(list));
    const int top = list.verticalScrollBar()->value();
    std::vector<std::string> lines;
    std::vector<uint32_t> keys;
    const bool showSent = CheckBoxAlreadySend->isChecked();
    const bool showVoid = CheckBoxRevoke->isChecked();
    for (size_t i = 0; i < store_.orders.size(); ++i) {
        const ParkedOrder& o = store_.orders[i];
        // The two boxes decide about sent and void orders; an order of another status is listed
        // whatever they say.
        if (o.status == parked_status::kSent && !showSent) continue;
        if (o.status == parked_status::kVoid && !showVoid) continue;
        lines.push_back(o.RowLine());
        // The key is the place in the store, which differs from the row once an order is hidden:
        // with order 1 left out, row 1 carries key 2.
        keys.push_back(static_cast<uint32_t>(i));
    }
    list.ClearRows();
    list.AddRows(std::move(lines), std::move(keys));
    // The selection goes by row number and not by order. When a row drops out, the one that moved
    // into its place is selected, and row 0 when the old number is past the end.
    if (list.RowCount() > 0) {
        // The row keeps its place; the focus stays where the trader works.
        list.SelectRow(selected < list.RowCount() ? selected : 0);
        list.verticalScrollBar()->setValue(top);
    }
    if (!read) s_.status('1', G("读预埋单文件失败：") + error);
}

void ParkedPage::sendRunStarted() {
    // The two counters belong to one run. Answer5202 compares them to find out when the run's last
    // order has been confirmed, so both must start at 0 together.
    PreEntrustSent = 0;
    PreEntrustAnswered = 0;
}

void ParkedPage::orderSent() {
    ++PreEntrustSent;
    // The normal entry's tag and timer are used for parked orders too, and start afresh with each
    // order that goes out.
    entry_.RecvMessageTag = 0;
    entry_.tmrRecvMessage->start();
}

bool ParkedPage::SendPreEntrust(size_t index) {
    ParkedOrder* o = store_.at(static_cast<long long>(index));
    if (!o) return false;
    std::string refusal;
    // The ticket is made before the status is touched, so an order that cannot be turned into a
    // request is refused with its reason and stays as it was.
    const std::optional<OrderTicket> ticket = ParkedTicket(*o, refusal);
    if (!ticket) {
        warn(QStringFromGbk(refusal));
        return false;
    }
    if (!ParkedSendable(*o, ChkAllowReSend->isChecked())) {
        warn(U("预委托状态已经为『") + QStringFromGbk(ParkedStatusText(o->status)) + U("』！"));
        return false;
    }
    // Both copies are needed: the status to put back after a failed send, and the order as it was
    // for the log line. The pointer o cannot serve for this, since the next call overwrites the
    // status and reloads the store when its save fails.
    const std::string before = o->status;
    const ParkedOrder sent = *o;
    // The order is stored as void before it leaves, and nothing is sent when that cannot be saved.
    // Until the answer comes it therefore never looks unsent in the file, even if the program ends
    // in between; Answer5202 then sets it to sent.
    if (!SetPreEntrustStatus(parked_status::kVoid, static_cast<long long>(index))) return false;
    const std::tm t = now();
    // The result is ignored on purpose of the order: a log line that cannot be written is told on
    // the status line and does not hold the send back.
    WriteOrderLogOrSay(s_, ParkedOrderLogRecord(t, s_.op().ClientNo, sent), t);
    if (s_.send("5202", NewOrderBody(s_.op(), *ticket), Origin::Page(PageId::Parked))) return true;
    // It did not leave: the order keeps its status.
    SetPreEntrustStatus(before.c_str(), static_cast<long long>(index));
    return false;
}

void ParkedPage::mnuPreEntrustSingelSendClick() {
    if (!loadStore()) return;
    sendRunStarted();
    const bool again = ChkAllowReSend->isChecked();
    for (const size_t i : listedOrders()) {
        // The order is looked up anew on each pass, because a failed save inside SendPreEntrust
        // reloads the store and ends the life of older pointers. What counts here is the tick in
        // the first column, not the row selection.
        const ParkedOrder* o = store_.at(static_cast<long long>(i));
        if (!o || !o->chosen) continue;
        if (!ParkedSendable(*o, again)) {
            warn(U("选中笔预委托状态已经为『") + QStringFromGbk(ParkedStatusText(o->status)) +
                 U("』！"));
            continue;
        }
        // An order that fails is passed over and the run goes on with the next ticked one, whereas
        // a run over the whole list stops at the first failure.
        if (SendPreEntrust(i)) orderSent();
    }
    // The hint below appears when nothing went out, whether no row was ticked or the ticked ones
    // were refused.
    if (PreEntrustSent > 0) {
        LoadPreEntrusts();
        return;
    }
    inform(U("请选中可以发送的预埋单,勾选\"允许再次发送\"可以发送已经发送过的预埋单"));
}

void ParkedPage::mnuPreEntrustAllSendClick() {
    if (dxTreeListPreEntrust->RowCount() == 0) {
        warn(U("没有预委托纪录"));
        return;
    }
    if (!loadStore()) return;
    sendRunStarted();
    const bool again = ChkAllowReSend->isChecked();
    for (const size_t i : listedOrders()) {
        const ParkedOrder* o = store_.at(static_cast<long long>(i));
        if (!o) break;  // the store could not be read again
        if (!ParkedSendable(*o, again)) {
            warn(U("有一笔预委托状态已经为『") + QStringFromGbk(ParkedStatusText(o->status)) +
                 U("』！"));
            continue;
        }
        // SendPreEntrust has already told the reason or put the status back, so the run just ends;
        // orders sent before it stay sent.
        if (!SendPreEntrust(i)) break;
        orderSent();
    }
    // Also after a run that stopped: the list shows what went out.
    LoadPreEntrusts();
}

void ParkedPage::mnuPreEntrustSingelRevokeClick() {
    TNewList& list = *dxTreeListPreEntrust;
    if (list.RowCount() == 0) {
        warn(U("没有预委托纪录"));
        return;
    }
    const std::vector<int> selected = list.SelectedRows();
    if (selected.empty()) {
        warn(U("没有选择预委托纪录"));
        return;
    }
    // With several rows selected, the first one is taken. The key is read from the list, which
    // loadStore does not rebuild, and is then looked up in the fresh store.
    const uint32_t index = list.RowKey(selected.front());
    if (!loadStore()) return;
    const ParkedOrder* o = store_.at(index);
    if (!o) return;
    if (o->status == parked_status::kVoid) {
        warn(U("预委托状态已经为『") + QStringFromGbk(ParkedStatusText(o->status)) + U("』！"));
        return;
    }
    SetPreEntrustStatus(parked_status::kVoid, index);
    // The list is rebuilt even when the save failed; it then shows the status that the file still
    // has.
    LoadPreEntrusts();
}

void ParkedPage::mnuPreEntrustAllRevokeClick() {
    TNewList& list = *dxTreeListPreEntrust;
    if (list.RowCount() == 0) {
        warn(U("没有预委托纪录"));
        return;
    }
    if (list.SelectedRows().empty()) {
        warn(U("没有选择预委托纪录"));
        return;
    }
    if (!loadStore()) return;
    bool any = false;
    // The statuses change in memory and are written with a single save after the loop, so a failed
    // save undoes the whole step. Orders that the two boxes hide are not in the list and keep
    // their status.
    for (const size_t i : listedOrders()) {
        ParkedOrder& o = store_.orders[i];
        if (o.status == parked_status::kVoid) continue;
        o.status = parked_status::kVoid;
        any = true;
    }
    if (!any) {
        warn(U("已发送和作废的预埋单不能作废！"));
        return;
    }
    saveStore();
    LoadPreEntrusts();
}

void ParkedPage::ToggleChosen(int row) {
    TNewList& list = *dxTreeListPreEntrust;
    if (row < 0 || row >= list.RowCount()) return;
    const uint32_t index = list.RowKey(row);
    if (!loadStore()) return;
    ParkedOrder* o = store_.at(index);
    if (!o) return;
    o->chosen = !o->chosen;
    // One row is redrawn in place, so a click on a tick neither moves the selection nor scrolls
    // the list. After a failed save the row keeps its old tick, as the file does.
    if (saveStore()) list.UpdateRow(row, o->RowLine());
}

void ParkedPage::btnSelectAllClick() {
    // The caption is the button's state: it names what this click will do and is swapped for the
    // next one. The constructor sets the same two texts from the stored option, so they have to
    // match there.
    const bool choose = btnSelectAll->text() == U("全部选中");
    btnSelectAll->setText(choose ? U("全部清除") : U("全部选中"));
    std::string error;
    // A setting that cannot be saved is told, but the rows are ticked or cleared all the same.
    if (!s_.options.set(&O::PreAllSelectOrNot, std::string(choose ? "1" : "0"), &error))
        warn(U("保存设置失败：") + QStringFromGbk(error));
    if (!loadStore()) return;
    for (const size_t i : listedOrders()) store_.orders[i].chosen = choose;
    saveStore();
    LoadPreEntrusts();
}

void ParkedPage::dxTreeListPreEntrustDblClick() {
    if (dxTreeListPreEntrust->RowCount() == 0) {
        warn(U("列表框内没有数据！"));
        return;
    }
    const long long index = focusedOrder();
    // One change dialog can be open at a time, so a second double click does nothing. The pointer
    // also steers Answer5200, which hands contract answers to the dialog while it is set.
    if (frmModiPreEntrust || !loadStore()) return;
    const ParkedOrder* o = store_.at(index);
    if (!o) return;
    if (o->status == parked_status::kVoid) {
        warn(U("作废的单子不能修改！"));
        return;
    }
    auto* dialog = new TfrmModiPreEntrust(
        s_.messages, s_.inputs, [this](const std::string& code) { return sendContractCheck(code); },
        s_.alert, &form_);
    frmModiPreEntrust = dialog;
    dialog->edtPrecode->setText(QStringFromGbk(o->code));
    dialog->EntrustBsPre->setCurrentIndex(TrimStr(o->buySell) == "1" ? 0 : 1);
    const std::string hd = TrimStr(o->openClose);
    // The codes are not the item positions: "1" is item 0, "2" item 1, and what remains, such as
    // "4", item 2.
    dialog->EntrustHdPre->setCurrentIndex(hd == "1" ? 0 : hd == "2" ? 1 : 2);
    dialog->edtPrice->setText(QStringFromGbk(o->price));
    // The hands without separators: the dialog steps and checks whole numbers.
    dialog->edtAmount->setText(QStringFromGbk(RemoveCommas(o->amount)));
    // The stored "1" means no hedging, so the box is ticked for other values.
    dialog->chkEntrustHedgePre->setChecked(TrimStr(o->hedge) != "1");
    // The index is kept by value until the dialog closes. The order itself cannot be kept, as an
    // answer or a reload may replace the store meanwhile.
    const size_t at = static_cast<size_t>(index);
    connect(dialog, &QDialog::finished, this,
            [this, at](int result) { dialogClosed(result == QDialog::Accepted, at); });
    // Modal without a nested event loop: the outcome comes with finished().
    dialog->open();
}

void ParkedPage::dialogClosed(bool accepted, size_t index) {
    TfrmModiPreEntrust* dialog = frmModiPreEntrust;
    // Clearing the member first sends later contract answers to the page again and allows a new
    // dialog. The object is deleted later, since this runs inside its own finished signal and its
    // fields are still read below.
    frmModiPreEntrust = nullptr;
    if (!dialog) return;
    dialog->deleteLater();
    if (!accepted || !loadStore()) return;
    ParkedOrder* o = store_.at(static_cast<long long>(index));
    if (!o) return;
    // The order is tested again because it may have become void while the dialog was open, for
    // instance through a send.
    if (o->status == parked_status::kVoid) {
        warn(U("作废的单子不能修改！"));
        return;
    }
    long long hands = 0;
    TryParseInt(Gbk(dialog->edtAmount), hands);
    // The contract code is not taken over from the dialog, so the stored exchange and account
    // still belong to the order. Its status and tick stay as they are too, while the time becomes
    // that of the change.
    o->buySell = CodeOfItem(dialog->EntrustBsPre);
    o->openClose = CodeOfItem(dialog->EntrustHdPre);
    o->price = TrimStr(Gbk(dialog->edtPrice));
    o->amount = InsertThousandsSep(std::to_string(hands));
    o->hedge = dialog->chkEntrustHedgePre->isChecked() ? "0" : "1";
    o->time = ParkedTimeText(now());
    if (saveStore()) LoadPreEntrusts();
}

// ---- Quotes and answers -------------------------------------------------------------------------

void ParkedPage::ApplyQuote(const QuoteFields& q) {
    // The codes must match exactly, case and blanks included. Answer5200 puts the typed code into
    // the exchange's case, after which quotes for it are accepted.
    if (!s_.host.isShowing(PageId::Parked) || Gbk(EdtPreEntrustCode) != q.f(0)) return;
    lblprebuyprice->setText(QStringFromGbk(std::string(q.f(4))));
    lblprebuyamount->setText(QStringFromGbk(std::string(q.f(5))));
    lblpresaleprice->setText(QStringFromGbk(std::string(q.f(7))));
    lblpresaleamount->setText(QStringFromGbk(std::string(q.f(8))));
    // The limits are rewritten just when their value has changed, so the text set by the contract
    // answer stays as long as it means the same price.
    if (LimitMoved(q.f(17), lblUpLimitedPre))
        lblUpLimitedPre->setText(QStringFromGbk(std::string(q.f(17))));
    if (LimitMoved(q.f(18), lblDownLimitedPre))
        lblDownLimitedPre->setText(QStringFromGbk(std::string(q.f(18))));
}

void ParkedPage::Answer5200(const Answer& a) {
    const ContractRecord contract(a.text);
    // While the dialog is open the answer belongs to its check. The page's labels and the code,
    // exchange and account remembered for the next new order must not change then.
    if (frmModiPreEntrust) {
        frmModiPreEntrust->ContractAnswered(a.ok(), contract);
        return;
    }
    if (!a.ok()) {
        // The field is marked and gets the focus back, so that the refused code is checked again
        // once the trader has corrected it or moves on.
        markChanged(EdtPreEntrustCode);
        if (EdtPreEntrustCode->isEnabled()) EdtPreEntrustCode->setFocus();
        return;
    }
    TROperator& op = s_.op();
    const auto trimmed = [&](ContractField f) { return contract.trimmed(f); };
    // The largest amount was worked out for the earlier contract, so it is removed until a new
    // price check brings one.
    lblMaxAmountPre->clear();
    StatMaxAmountPre->clear();
    // This writes to the operator record that the pages share, not to a field of this page.
    op.ExchType = trimmed(ContractField::ExchType);
    // The financial exchange takes no hedging orders.
    if (op.ExchType == "4") chkEntrustHedgePre->setChecked(false);
    chkEntrustHedgePre->setEnabled(op.ExchType != "4");
    const std::string account = TradeCodeOf(op, op.ExchType);
    lblAccountPre->setText(QStringFromGbk(account));
    lblEnableBalaPre->setText(QStringFromGbk(
        FormatMoney(contract.number(ContractField::EnableBalance).value_or(0), false)));
    lblDownLimitedPre->setText(QStringFromGbk(contract.text(ContractField::LowerLimit)));
    lblUpLimitedPre->setText(QStringFromGbk(contract.text(ContractField::UpperLimit)));
    {
        // The blocker keeps this rewrite in the exchange's case from reaching the field's
        // listeners as a change of code.
        const QSignalBlocker block(EdtPreEntrustCode);
        EdtPreEntrustCode->setText(
            QStringFromGbk(CodeInExchangeCase(Gbk(EdtPreEntrustCode), op.ExchType)));
    }
    StatAccountPre->setText(lblAccountPre->text());
    StatEnableBalaPre->setText(QStringFromGbk(contract.text(ContractField::EnableBalance)));
    StatLastPricePre->setText(QStringFromGbk(trimmed(ContractField::LastPrice)));
    StatUpDownLimitedPre->setText(QStringFromGbk(trimmed(ContractField::LowerLimit) + "~" +
                                                 trimmed(ContractField::UpperLimit)));
    lblprebuyprice->setText(QStringFromGbk(trimmed(ContractField::BidPrice)));
    lblprebuyamount->setText(QStringFromGbk(trimmed(ContractField::BidVolume)));
    lblpresaleprice->setText(QStringFromGbk(trimmed(ContractField::AskPrice)));
    lblpresaleamount->setText(QStringFromGbk(trimmed(ContractField::AskVolume)));
    // These three values are set together and only after a good answer, so that BtnPreEntrustClick
    // can never join one contract's code with another's exchange or account.
    checkedCode_ = lastCheckedCode_;
    checkedExchType_ = op.ExchType;
    checkedAccount_ = account;
}

void ParkedPage::Answer5201(const Answer& a) {
    if (!a.ok()) {
        markChanged(EdtPreEntrustPrice);
        EdtPreEntrustPrice->setFocus();
        return;
    }
    const PriceCheckRecord check(a.text);
    lblMaxAmountPre->setText(QStringFromGbk(check.text(PriceCheckField::MaxHands)));
    StatMaxAmountPre->setText(QStringFromGbk(check.trimmed(PriceCheckField::MaxHands)));
    const std::string typed = TrimStr(Gbk(EdtPreEntrustAmount));
    // The amount is compared only if it comes before the price in the tab order, since otherwise
    // the trader types it later with the limit in view. With a limit of 5 and 10 typed, the trader
    // is sent back to the amount; an empty field counts as 0 and passes.
    if (TabOrderOf(EdtPreEntrustAmount) < TabOrderOf(EdtPreEntrustPrice) &&
        IntDef(check.trimmed(PriceCheckField::MaxHands)) < IntDef(typed)) {
        alert();
        s_.status('1', G("超出最大可委托量[") + typed + G("手]"));
        markChanged(EdtPreEntrustAmount);
        EdtPreEntrustAmount->setFocus();
    }
}

void ParkedPage::Answer5202(const Answer& a) {
    const std::tm t = now();
    // The dispatcher's outcome text of the answer, which the order log records.
    const std::string status = s_.ctx.StatusDisplay.Text;
    std::string tail;
    if (!a.ok()) {
        // The server's text up to its first line end.
        tail = a.errorText.substr(0, a.errorText.find("\r\n"));
        if (tail.empty()) tail = a.errorText;
        s_.status('1', tail);
        WriteOrderLogOrSay(s_, OrderAnswerLogRecord(t, status, tail), t);
        // A refused order stays void, as SendPreEntrust left it, and is not counted as answered.
        // The page therefore stays in front after a run with a refusal.
        return;
    }
    tail = OrderSentText(OrderConfirmRecord(a.text).trimmed(OrderConfirmField::EntrustNo));
    s_.status('2', tail);
    WriteOrderLogOrSay(s_, OrderAnswerLogRecord(t, status, tail), t);

    const ParkedConfirmRecord confirm(a.text);
    std::string error;
    // The file is read again because storeIndex is checked against the number of orders and the
    // status is then saved over the file's content.
    const bool read = store_.load(&error);
    const std::optional<size_t> index =
        read ? confirm.storeIndex(store_.orders.size()) : std::nullopt;
    if (!index) {
        // Taken by the server, but no line of the store is marked sent: said, never hidden.
        s_.status('1', read ? tail + G("，预委托号不在预埋单中：") +
                                  confirm.trimmed(ParkedConfirmField::PreEntrustNo)
                            : tail + G("，读预埋单文件失败：") + error);
        return;
    }
    SetPreEntrustStatus(parked_status::kSent, static_cast<long long>(*index));
    LoadPreEntrusts();
    ++PreEntrustAnswered;
    // The page changes to the normal entry after the last confirmation of the run: with three
    // orders sent, the third good answer does it. The order list is refreshed there so that the
    // new orders appear, and the option, when set, keeps this page in front.
    if (PreEntrustAnswered == PreEntrustSent &&
        !s_.options.values().bPreEntrustPageTransEntrstPage) {
        s_.host.show(PageId::NormalEntry);
        orders_.RefreshEntrustList();
    }
}

// ---- Entry target -------------------------------------------------------------------------------

bool ParkedPage::EntryShowing() const {
    return s_.host.isShowing(PageId::Parked);
}

std::string ParkedPage::EntryCode() const {
    return Gbk(EdtPreEntrustCode);
}

void ParkedPage::Fill(const EntryDraft& d) {
    const OrderTicket& t = d.ticket;
    switch (d.from) {
        case EntryDraft::From::QuickCode:
            EdtPreEntrustCode->setText(QStringFromGbk(t.code));
            if (d.selectCode)
                EdtPreEntrustCode->selectAll();
            else
                EdtPreEntrustCode->end(false);
            return;
        case EntryDraft::From::QuoteCode:
            EdtPreEntrustCode->setText(QStringFromGbk(t.code));
            EdtPreEntrustCode->selectAll();
            // Price and amount belonged to the contract that stood here before, so a newly picked
            // code empties them.
            EdtPreEntrustPrice->clear();
            EdtPreEntrustAmount->clear();
            focusFirstOf({EdtPreEntrustCode, EdtPreEntrustPrice, EdtPreEntrustAmount});
            return;
        case EntryDraft::From::QuotePrice:
            break;
        default:
            return;  // the other drafts are the normal entry's
    }
    // A click on a price starts an opening order: item 0 is "1 开仓". A direction other than "2"
    // becomes buy.
    ComboBoxPreEntrustHd->setCurrentIndex(0);
    ComboBoxPreEntrustBs->setCurrentIndex(t.buySell == "2" ? 1 : 0);
    EdtPreEntrustCode->setText(QStringFromGbk(t.code));
    EdtPreEntrustPrice->setText(QStringFromGbk(t.price));
    // Texts and items set from code emit no signal of an edit, so the inputs are marked by hand.
    // This comes before the focus moves, because the move is what starts the chain's checks.
    for (QWidget* w : fieldOrder_) markChanged(w);
    // The default hands of the contract; no offset on this page.
    if (const DefaultAmountRow* row = defaults_.find(t.code)) {
        // A contract with default hands has its amount filled in, so the price is the field left
        // to confirm and is selected for overtyping. Without a default the amount is emptied and
        // the earlier of the two fields gets the focus.
        EdtPreEntrustAmount->setText(
            QStringFromGbk(ApplyDefaultAmount(*row, t.buySell == "1", t.price, {}, {}).amount));
        EdtPreEntrustPrice->setFocus();
        EdtPreEntrustPrice->selectAll();
        return;
    }
    EdtPreEntrustAmount->clear();
    focusFirstOf({EdtPreEntrustAmount, EdtPreEntrustPrice});
}

void ParkedPage::FocusAfterDoubleClick() {
    // Without a code there is no contract to price, so the code comes first whatever the tab order
    // says.
    if (EdtPreEntrustCode->text().isEmpty()) {
        EdtPreEntrustCode->setFocus();
        return;
    }
    focusFirstOf({EdtPreEntrustPrice, EdtPreEntrustAmount});
}
