/*
 * Sends one futures order as a batch of smaller ones and lists the batches with their withdrawal.
 * The inputs go through the validation chain, which asks the server about the contract (5200) and
 * the price with the largest amount (5201); the answers fill the limit labels, the tick and the
 * minimum hands that later checks read. The confirm button splits the amount into queue_, and
 * TmrBatch sends one line at a time (5457). BatchNo carries the state between timer and answers: 0
 * before the first order, -1 while its answer is awaited, then the number later orders are sent
 * with. A refused send, a failed answer or a timeout stops the run; orders already sent stay sent.
 */
#include "trading/batch_entrust_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "trading/core/answer_records.h"
#include "trading/core/order_log_lines.h"
#include "trading/core/order_ticket.h"
#include "trading/entry_widgets.h"
#include "trading/page_steps.h"
#include "trading/query_support.h"
#include "trading/quick_code_page.h"

namespace {

using entry_widgets::ArrowButton;
using entry_widgets::ArrowPair;
using entry_widgets::ValueLabel;
using query_support::SelectedRowOf;

QLabel* Caption(QWidget* parent, const char* text) {
    return new QLabel(U(text), parent);
}

std::string Gbk(const QLineEdit* edit) {
    return QStringToGbk(edit->text());
}

// Whole hands of a contract figure: the decimal cut to a whole number; 0 when it is no number or
// below 0.
long long TruncHands(const std::optional<double>& value) {
    // The negated comparison also turns away a NaN, which a plain test for below 0 would let
    // through. The upper bound keeps the cast inside the range of long long, where a larger double
    // would be undefined behaviour. So 2.9 gives 2, and -1, NaN and 2e12 give 0.
    if (!value || !(*value >= 0) || *value > 1e12) return 0;
    return static_cast<long long>(std::trunc(*value));
}

// Empty text and text that is no whole number both count as 0, so a caller that must tell "nothing
// there" from a real 0 has to test the text itself first, as CheckBatchAmount does with the
// maximum.
long long IntOr0(std::string_view text) {
    long long n = 0;
    return TryParseInt(TrimView(text), n) ? n : 0;
}

}  // namespace

// ---- Making -------------------------------------------------------------------------------------

BatchEntrustPage::BatchEntrustPage(TfrmMain& form, const PageServices& services,
                                   QuickCodePage& quickCodes)
    : QObject(&form), form_(form), s_(services) {
    setObjectName(QStringLiteral("BatchEntrustPage"));
    localTime = &LocalTimeNow;
    buildUi();

    const QString suffix = QString::fromLatin1(kChain);
    form.RegisterChainInput(suffix, EdtBatchEntrustCode,
                            [this](QWidget* s, bool& a) { CheckBatchCode(s, a); });
    form.RegisterChainInput(suffix, EdtBatchEntrustAmount,
                            [this](QWidget* s, bool& a) { CheckBatchAmount(s, a); });
    form.RegisterChainInput(suffix, EdtBatchEntrustPrice,
                            [this](QWidget* s, bool& a) { CheckBatchPrice(s, a); });
    form.RegisterChainInput(suffix, SpinEdtBatchCount,
                            [this](QWidget* s, bool& a) { CheckBatchCount(s, a); });
    form.RegisterChainInput(suffix, SpinEdtBatchPriceStep,
                            [this](QWidget* s, bool& a) { CheckBatchPriceLimits(s, a); });
    // The inputs outside the chain and the order button validate the chain before them too.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxBatchEntrustBs, ComboBoxBatchEntrustHd,
                                                      SpinEdtBatchInternal, BtnBatchOk})
        s_.inputs.WatchFocus(chainGroup(), w);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxBatchEntrustBs, ComboBoxBatchEntrustHd,
                                                      SpinEdtBatchInternal})
        s_.inputs.WatchKeys(w);
    // The arrow keys of the count, step and interval boxes spin them; only Enter moves on. This
    // filter goes on after the chain's key watch (start-up registers the chains), so it sees the
    // keys first.
    form.AddActivateStep([this] {
        for (QWidget* w : std::initializer_list<QWidget*>{SpinEdtBatchCount, SpinEdtBatchPriceStep,
                                                          SpinEdtBatchInternal})
            w->installEventFilter(this);
    });

    form.RegisterList(dxTreeListBatchEntrusts, BatchListFieldDefs());
    form.SetPageRefresh(s_.host.widget(PageId::BatchEntry), [this] { QueryBatchEntrusts(); });
    // "显示可撤委托" as the client left it.
    connect(&s_.options, &ClientOptions::loaded, this, [this] {
        // setChecked does not emit clicked, the signal the list query hangs on, so loading the
        // options sets the box without sending a request.
        CheckBoxBathHideWithdrw->setChecked(s_.options.values().BatchListPartShown);
    });
    form.AddCloseStep([this] {
        s_.options.stage(&NormalOptions::BatchListPartShown, CheckBoxBathHideWithdrw->isChecked());
    });

    AnswerDispatcher& answers = s_.dispatcher;
    // 5200 and 5201 are shared codes, so they are routed by a test on the answer, not claimed
    // outright. OwnsCheckAnswer takes just those this page asked for.
    answers.addRoute("5200", {[this](const Answer& a) { return OwnsCheckAnswer(a); },
                              [this](const Answer& a) { Answer5200(a); }});
    answers.addRoute("5201", {[this](const Answer& a) { return OwnsCheckAnswer(a); },
                              [this](const Answer& a) { Answer5201(a); }});
    // Only this page sends the batch orders and the batch query.
    answers.registerHandler("5457", [this](const Answer& a) { Answer5457(a); });
    answers.registerHandler("5458", [this](const Answer& a) { Answer5458(a); });
    // A withdrawal answer is taken when it carries this page's origin, and also while
    // withdrawalsAwaited_ says one is still due. btnBatchEntrustWitdrwClick raises that count and
    // Answer5427 lowers it; the two must stay paired or the route takes answers it should leave.
    answers.addRoute("5427", {[this](const Answer& a) {
                                  return a.origin == PageId::BatchEntry || withdrawalsAwaited_ > 0;
                              },
                              [this](const Answer& a) { Answer5427(a); }});

    connect(&form, &TfrmMain::pageChanged, this, [this] { pageLeft(); });
    // textEdited fires for typing and not for setText. Fill writes the code with setText, so an
    // expanded quick code does not start another expansion.
    connect(EdtBatchEntrustCode, &QLineEdit::textEdited, this,
            [this, &quickCodes] { quickCodes.ExpandQuickCode(*this); });
}

// Creates the widgets in an order the later steps rely on: inputs() needs the eight input pointers
// set, and the change signals are connected last, when the label that inputChanged clears exists.
void BatchEntrustPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::BatchEntry);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    // The inputs and the buttons share one panel: the chain validates inputs of one panel.
    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("pnlBatchEntrust"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    EdtBatchEntrustCode = new QLineEdit(panel);
    EdtBatchEntrustCode->setObjectName(QStringLiteral("EdtBatchEntrustCode"));
    ComboBoxBatchEntrustBs = new QComboBox(panel);
    ComboBoxBatchEntrustBs->setObjectName(QStringLiteral("ComboBoxBatchEntrustBs"));
    ComboBoxBatchEntrustBs->addItems({U("1 买入"), U("2 卖出")});
    ComboBoxBatchEntrustHd = new QComboBox(panel);
    ComboBoxBatchEntrustHd->setObjectName(QStringLiteral("ComboBoxBatchEntrustHd"));
    ComboBoxBatchEntrustHd->addItems({U("1 开仓"), U("2 平仓"), U("4 平今仓")});
    EdtBatchEntrustAmount = new QLineEdit(panel);
    EdtBatchEntrustAmount->setObjectName(QStringLiteral("EdtBatchEntrustAmount"));
    EdtBatchEntrustPrice = new QLineEdit(panel);
    EdtBatchEntrustPrice->setObjectName(QStringLiteral("EdtBatchEntrustPrice"));
    SpinEdtBatchCount = new QSpinBox(panel);
    SpinEdtBatchCount->setObjectName(QStringLiteral("SpinEdtBatchCount"));
    // The lower bound of 1 means the count handed to BatchSplitRefusal and SplitBatch is at least
    // one order.
    SpinEdtBatchCount->setRange(1, kMaxCount);
    // A plain line edit, not a spin box, because it holds a decimal price difference. The two
    // arrow buttons and the Up and Down keys step it through UpDownStopLossClick, and its text
    // must be parsed before each use.
    SpinEdtBatchPriceStep = new QLineEdit(QStringLiteral("0"), panel);
    SpinEdtBatchPriceStep->setObjectName(QStringLiteral("SpinEdtBatchPriceStep"));
    UpDownStopLossUp = ArrowButton(panel, "UpDownStopLossUp", Qt::UpArrow);
    UpDownStopLossDown = ArrowButton(panel, "UpDownStopLossDown", Qt::DownArrow);
    UpDownStopLossUp->setAccessibleName(U("每笔价差加一个价位"));
    UpDownStopLossDown->setAccessibleName(U("每笔价差减一个价位"));
    SpinEdtBatchInternal = new QSpinBox(panel);
    SpinEdtBatchInternal->setObjectName(QStringLiteral("SpinEdtBatchInternal"));
    // An interval of 0 is allowed; BtnBatchOkClick turns it into the timer's own poll interval.
    SpinEdtBatchInternal->setRange(0, kMaxIntervalSeconds);
    for (QWidget* w : inputs()) w->setMinimumWidth(90);

    const std::pair<const char*, QWidget*> rows[] = {
        {"合约代码", EdtBatchEntrustCode},    {"买卖方向", ComboBoxBatchEntrustBs},
        {"开 平 仓", ComboBoxBatchEntrustHd}, {"委托手数", EdtBatchEntrustAmount},
        {"委托价格", EdtBatchEntrustPrice},   {"拆分笔数", SpinEdtBatchCount},
        {"每笔价差", SpinEdtBatchPriceStep},  {"每笔间隔", SpinEdtBatchInternal},
    };
    int row = 0;
    for (const auto& [caption, input] : rows) {
        grid->addWidget(Caption(panel, caption), row, 0);
        grid->addWidget(input, row, 1);
        ++row;
    }
    // Rows 6 and 7 are the places of the step and the interval in the table above, counted from 0.
    // Moving or inserting an entry there means changing these numbers and the button row 8 as
    // well.
    grid->addWidget(ArrowPair(panel, UpDownStopLossUp, UpDownStopLossDown), 6, 2);
    grid->addWidget(Caption(panel, "秒"), 7, 2);

    // The contract's figures beside the inputs.
    const std::pair<const char*, QLabel**> values[] = {{"跌停价:", &lblDownLimitedBatch},
                                                       {"涨停价:", &lblUpLimitedBatch},
                                                       {"可用金:", &lblEnableBalaBatch},
                                                       {"最大量:", &lblBatchMaxAmount}};
    const char* names[] = {"lblDownLimitedBatch", "lblUpLimitedBatch", "lblEnableBalaBatch",
                           "lblBatchMaxAmount"};
    // values and names run in parallel, so entry i of both must mean the same label. The pointers
    // to the members let the loop store each new label in its field.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(Caption(panel, values[i].first), i, 3);
        *values[i].second = ValueLabel(panel, names[i], 70);
        grid->addWidget(*values[i].second, i, 4);
    }

    BtnBatchOk = new QPushButton(U("确认"), panel);
    BtnBatchOk->setObjectName(QStringLiteral("BtnBatchOk"));
    BtnBatchCancel = new QPushButton(U("取消"), panel);
    BtnBatchCancel->setObjectName(QStringLiteral("BtnBatchCancel"));
    // Enter on a focused button presses it, as Space does.
    BtnBatchOk->setAutoDefault(true);
    BtnBatchCancel->setAutoDefault(true);
    lblBatchStatus = new QLabel(U("发送状态："), panel);
    lblBatchStatus->setObjectName(QStringLiteral("lblBatchStatus"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnBatchOk);
    buttons->addWidget(BtnBatchCancel);
    buttons->addWidget(lblBatchStatus, 1);
    grid->addLayout(buttons, 8, 0, 1, 5);
    grid->setColumnStretch(5, 1);
    outer->addWidget(panel);

    auto* listBar = new QHBoxLayout;
    CheckBoxBathHideWithdrw = new QCheckBox(U("显示可撤委托"), page);
    CheckBoxBathHideWithdrw->setObjectName(QStringLiteral("CheckBoxBathHideWithdrw"));
    btnBatchEntrustWitdrw = new QPushButton(U("撤消委托"), page);
    btnBatchEntrustWitdrw->setObjectName(QStringLiteral("btnBatchEntrustWitdrw"));
    listBar->addWidget(CheckBoxBathHideWithdrw);
    listBar->addWidget(btnBatchEntrustWitdrw);
    listBar->addStretch(1);
    outer->addLayout(listBar);

    dxTreeListBatchEntrusts = new TNewList(page);
    dxTreeListBatchEntrusts->setObjectName(QStringLiteral("dxTreeListBatchEntrusts"));
    dxTreeListBatchEntrusts->setAccessibleName(QString::fromUtf8("批量委托"));
    query_support::AddColumns(*dxTreeListBatchEntrusts, {{"批号", 70},
                                                         {"合约", 60},
                                                         {"买卖", 45},
                                                         {"开平", 50},
                                                         {"均价", 70},
                                                         {"委托手数", 60},
                                                         {"套保", 45},
                                                         {"", 40}});
    outer->addWidget(dxTreeListBatchEntrusts, 1);

    TmrBatch = new QTimer(this);
    TmrBatch->setObjectName(QStringLiteral("TmrBatch"));
    TmrBatch->setInterval(kPollMs);
    connect(TmrBatch, &QTimer::timeout, this, &BatchEntrustPage::TmrBatchTimer);

    connect(BtnBatchOk, &QPushButton::clicked, this, &BatchEntrustPage::BtnBatchOkClick);
    connect(BtnBatchCancel, &QPushButton::clicked, this, &BatchEntrustPage::BtnBatchCancelClick);
    connect(UpDownStopLossUp, &QToolButton::clicked, this, [this] { UpDownStopLossClick(true); });
    connect(UpDownStopLossDown, &QToolButton::clicked, this,
            [this] { UpDownStopLossClick(false); });
    connect(btnBatchEntrustWitdrw, &QPushButton::clicked, this,
            &BatchEntrustPage::btnBatchEntrustWitdrwClick);
    // Connected to clicked, not toggled, so a change made by the program sends no query. A click
    // asks the server again, and Answer5458 applies the filter while it fills the list.
    connect(CheckBoxBathHideWithdrw, &QCheckBox::clicked, this,
            &BatchEntrustPage::QueryBatchEntrusts);
    connect(dxTreeListBatchEntrusts, &QAbstractItemView::doubleClicked, this,
            &BatchEntrustPage::btnBatchEntrustWitdrwClick);
    dxTreeListBatchEntrusts->installEventFilter(this);

    // Every change of an input: the maximum is asked again, the input is pending.
    for (QLineEdit* e : {EdtBatchEntrustCode, EdtBatchEntrustAmount, EdtBatchEntrustPrice,
                         SpinEdtBatchPriceStep})
        connect(e, &QLineEdit::textChanged, this, [this, e] { inputChanged(e); });
    // Connected after the items were added: addItems moves the index of an empty box from -1 to 0,
    // which would otherwise count as a change of the input.
    for (QComboBox* c : {ComboBoxBatchEntrustBs, ComboBoxBatchEntrustHd})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { inputChanged(c); });
    for (QSpinBox* b : {SpinEdtBatchCount, SpinEdtBatchInternal})
        connect(b, &QSpinBox::valueChanged, this, [this, b] { inputChanged(b); });
}

std::vector<QWidget*> BatchEntrustPage::inputs() const {
    return {EdtBatchEntrustCode,  ComboBoxBatchEntrustBs, ComboBoxBatchEntrustHd,
            EdtBatchEntrustAmount, EdtBatchEntrustPrice,  SpinEdtBatchCount,
            SpinEdtBatchPriceStep, SpinEdtBatchInternal};
}

// ---- Small helpers ------------------------------------------------------------------------------

QString BatchEntrustPage::chainGroup() const {
    return TfrmMain::ChainGroup(QString::fromLatin1(kChain));
}

void BatchEntrustPage::markChanged(QWidget* control) {
    s_.inputs.MarkInputChanged(chainGroup(), control);
}

// The largest amount belongs to one exact set of inputs, so a change of whichever input makes it
// stale. It stays blank until the next 5201 answer, and CheckBatchAmount skips its upper bound
// meanwhile. Code that wants an input checked again without losing the maximum calls markChanged
// instead.
void BatchEntrustPage::inputChanged(QWidget* control) {
    lblBatchMaxAmount->clear();
    markChanged(control);
}

void BatchEntrustPage::warn(const std::string& gbkText) {
    s_.alert(6);
    MsgBoxCentered(s_.messages, QStringFromGbk(gbkText), MessageKind::Warning);
}

// The one way a validator turns an input down: it tells the user, marks the input as still to be
// checked and clears accept. Without the mark the chain could take the same text as already
// checked.
void BatchEntrustPage::refuse(QWidget* input, const std::string& gbkText, bool& accept) {
    warn(gbkText);
    markChanged(input);
    accept = false;
}

// Opening has a minimum of its own; both kinds of closing share the other. The first word of the
// item decides, so "1 开仓" gives the opening figure and "2 平仓" or "4 平今仓" the closing one. The item
// texts in buildUi must keep their leading code.
long long BatchEntrustPage::minimumHands() const {
    const std::string hd = ItemWord(QStringToGbk(ComboBoxBatchEntrustHd->currentText()), 0);
    return hd == "1" ? BatchMinOpenLots : BatchMinCloseLots;
}

long long BatchEntrustPage::typedHands() const {
    return IntOr0(Gbk(EdtBatchEntrustAmount));
}

// Takes the leading codes of the two boxes, so "2 卖出" becomes "2". The exchange is no input of the
// page: it comes from the shared operator data, where Answer5200 puts it, so a ticket taken before
// that answer carries whatever exchange stood there.
BatchTicket BatchEntrustPage::ticket() const {
    BatchTicket t;
    t.exchType = s_.op().ExchType;
    t.code = Gbk(EdtBatchEntrustCode);
    t.openClose = ItemWord(QStringToGbk(ComboBoxBatchEntrustHd->currentText()), 0);
    t.buySell = ItemWord(QStringToGbk(ComboBoxBatchEntrustBs->currentText()), 0);
    return t;
}

// localTime can be replaced, which lets the log records be stamped with a given time. An empty
// function falls back to the system's, since calling it would throw.
std::tm BatchEntrustPage::now() const {
    return localTime ? localTime() : LocalTimeNow();
}

void BatchEntrustPage::setInputsEnabled(bool enabled) {
    for (QWidget* w : inputs()) w->setEnabled(enabled);
    UpDownStopLossUp->setEnabled(enabled);
    UpDownStopLossDown->setEnabled(enabled);
}

// Each field whose value really changes passes through inputChanged, so it becomes pending in the
// chain and the maximum is cleared. The open/close and buy/sell boxes keep their choice for the
// next batch.
void BatchEntrustPage::resetInputs() {
    EdtBatchEntrustCode->clear();
    EdtBatchEntrustAmount->clear();
    EdtBatchEntrustPrice->clear();
    SpinEdtBatchCount->setValue(1);
    SpinEdtBatchPriceStep->setText(QStringLiteral("0"));
    SpinEdtBatchInternal->setValue(0);
}

void BatchEntrustPage::focusCode() {
    if (s_.host.isShowing(PageId::BatchEntry) && EdtBatchEntrustCode->isEnabled())
        EdtBatchEntrustCode->setFocus();
}

// ---- The entry target of the quick codes and the quote clicks -----------------------------------

bool BatchEntrustPage::EntryShowing() const {
    return s_.host.isShowing(PageId::BatchEntry);
}

std::string BatchEntrustPage::EntryCode() const {
    return Gbk(EdtBatchEntrustCode);
}

// The setters work through the same change signals as typing, so a filled value is checked like a
// typed one. A running batch is not affected: its orders come from queue_ and ticket_, not from
// the boxes.
void BatchEntrustPage::Fill(const EntryDraft& d) {
    const OrderTicket& t = d.ticket;
    switch (d.from) {
        case EntryDraft::From::QuickCode:
            EdtBatchEntrustCode->setText(QStringFromGbk(t.code));
            // Either the whole code is selected, so the next key replaces it, or the cursor goes
            // to the end without a selection, so typing continues the code.
            if (d.selectCode)
                EdtBatchEntrustCode->selectAll();
            else
                EdtBatchEntrustCode->end(false);
            return;
        case EntryDraft::From::QuoteCode:
            EdtBatchEntrustCode->setText(QStringFromGbk(t.code));
            EdtBatchEntrustCode->selectAll();
            // The amount comes before the price on this page.
            if (s_.host.isShowing(PageId::BatchEntry) && EdtBatchEntrustAmount->isEnabled())
                EdtBatchEntrustAmount->setFocus();
            return;
        case EntryDraft::From::QuotePrice:
            // A click on a price prepares an opening order. Just the code "2" picks selling; other
            // values, an empty one included, mean buying.
            ComboBoxBatchEntrustHd->setCurrentIndex(0);
            ComboBoxBatchEntrustBs->setCurrentIndex(t.buySell == "2" ? 1 : 0);
            EdtBatchEntrustCode->setText(QStringFromGbk(t.code));
            EdtBatchEntrustPrice->setText(QStringFromGbk(t.price));
            focusCode();
            return;
        default:
            return;  // the other drafts are the normal entry's
    }
}

void BatchEntrustPage::FocusAfterDoubleClick() {
    // The code while it is empty, else the amount, which comes before the price on this page.
    if (TrimView(Gbk(EdtBatchEntrustCode)).empty()) {
        focusCode();
    } else if (s_.host.isShowing(PageId::BatchEntry) && EdtBatchEntrustAmount->isEnabled()) {
        EdtBatchEntrustAmount->setFocus();
    }
}

// ---- Validators ---------------------------------------------------------------------------------

void BatchEntrustPage::CheckBatchCode(QWidget*, bool& accept) {
    const std::string code = Gbk(EdtBatchEntrustCode);
    if (TrimView(code).empty()) {
        refuse(EdtBatchEntrustCode, G("输入非法不能为空！"), accept);
        return;
    }
    // Leaving accept untouched lets the user move on before the server has answered. If the
    // contract is then refused, Answer5200 marks the code as pending again and brings the focus
    // back.
    if (!s_.send("5200", ContractCheckBody(s_.op(), code), Origin::Page(PageId::BatchEntry))) {
        s_.alert(6);
        markChanged(EdtBatchEntrustCode);
        accept = false;
    }
}

// An empty or unreadable amount counts as 0 hands and fails against a minimum of 1 or more. The
// upper bound applies just while the maximum is known.
void BatchEntrustPage::CheckBatchAmount(QWidget*, bool& accept) {
    const long long hands = typedHands();
    const long long least = minimumHands();
    if (hands < least) {
        refuse(EdtBatchEntrustAmount,
               G("委托手数小于最小开仓量[") + std::to_string(least) + G("]！"), accept);
        return;
    }
    // With a maximum of 5 and 8 hands typed, Answer5201 marks the amount but leaves the label, so
    // the next check refuses the 8 here. Typing 4 clears the label, and the amount passes until
    // 5201 is answered again.
    const std::string most = TrimStr(QStringToGbk(lblBatchMaxAmount->text()));
    if (!most.empty() && hands > IntOr0(most))
        refuse(EdtBatchEntrustAmount, G("委托手数大于最大开仓量[") + most + G("]！"), accept);
}

// The local tests run from cheap to dear: a number, not below 0, inside the limits, and then the
// server's check. Its answer brings the maximum, so this step is what fills lblBatchMaxAmount. The
// ticket is built from the boxes as they stand now.
void BatchEntrustPage::CheckBatchPrice(QWidget*, bool& accept) {
    const std::string price = TrimStr(Gbk(EdtBatchEntrustPrice));
    const std::optional<PriceUnits> units = PriceTextToUnits(price);
    // A price that is no number would be sent as a market order: it is refused.
    if (!units) {
        refuse(EdtBatchEntrustPrice, G("委托价输入非法！"), accept);
        return;
    }
    if (*units < 0) {
        refuse(EdtBatchEntrustPrice, G("委托价不能小于0！"), accept);
        return;
    }
    const std::string up = QStringToGbk(lblUpLimitedBatch->text());
    const std::string down = QStringToGbk(lblDownLimitedBatch->text());
    // An empty lower limit means no contract figures are at hand, either before the first 5200
    // answer or after an accepted order cleared them. The comparison with both limits is skipped
    // then.
    if (!TrimView(down).empty()) {
        const LimitBreach breach = CheckPriceLimits(price, up, down).breach;
        if (breach != LimitBreach::None) {
            refuse(EdtBatchEntrustPrice,
                   breach == LimitBreach::BelowLower ? G("委托价小于跌停价:") + down
                                                     : G("委托价高于涨停价:") + up,
                   accept);
            return;
        }
    }
    OrderTicket t;
    const BatchTicket batch = ticket();
    t.code = batch.code;
    t.openClose = batch.openClose;
    t.buySell = batch.buySell;
    t.price = price;
    if (!s_.send("5201", PriceCheckBody(s_.op(), t), Origin::Page(PageId::BatchEntry))) {
        s_.alert(6);
        markChanged(EdtBatchEntrustPrice);
        accept = false;
    }
}

// Uses the same rule as the confirm button, with the amount and minimum of this moment. The button
// asks again because the amount or the open/close choice can change after the count was accepted.
void BatchEntrustPage::CheckBatchCount(QWidget*, bool& accept) {
    if (const auto why = BatchSplitRefusal(typedHands(), minimumHands(), SpinEdtBatchCount->value()))
        refuse(SpinEdtBatchCount, *why, accept);
}

// Refuses a step that is no price, then compares the typed price with the limits. The price the
// step leads to at the end of the batch is compared in BtnBatchOkClick, once the split is known.
void BatchEntrustPage::CheckBatchPriceLimits(QWidget*, bool& accept) {
    if (!PriceTextToUnits(Gbk(SpinEdtBatchPriceStep))) {
        refuse(SpinEdtBatchPriceStep, G("每笔价差输入不合法！"), accept);
        return;
    }
    const std::string price = TrimStr(Gbk(EdtBatchEntrustPrice));
    const std::string up = QStringToGbk(lblUpLimitedBatch->text());
    const std::string down = QStringToGbk(lblDownLimitedBatch->text());
    if (TrimView(down).empty()) return;
    const LimitBreach breach = CheckPriceLimits(price, up, down).breach;
    if (breach == LimitBreach::BelowLower)
        refuse(SpinEdtBatchPriceStep, G("委托价小于跌停价:") + down, accept);
    else if (breach == LimitBreach::AboveUpper)
        refuse(SpinEdtBatchPriceStep, G("委托价高于涨停价:") + up, accept);
}

// The tick of the checked contract is the amount of one step. Text that cannot be stepped is
// reported and left as typed, and the focus returns to the box in both cases so the arrow keys go
// on working.
void BatchEntrustPage::UpDownStopLossClick(bool up) {
    const std::optional<std::string> next =
        StepBatchPriceStep(Gbk(SpinEdtBatchPriceStep), BatchPriceTick, up);
    if (!next) {
        warn(G("每笔价差输入不合法！"));
    } else {
        SpinEdtBatchPriceStep->setText(QStringFromGbk(*next));
    }
    SpinEdtBatchPriceStep->setFocus();
}

// ---- Starting and stopping ----------------------------------------------------------------------

void BatchEntrustPage::BtnBatchOkClick() {
    // Repeats the chain's local checks, since this slot must not rely on them having run, then
    // splits, shows the plan, logs and starts. Nothing is sent and no state of the run is touched
    // before the user answers Yes; each return above that leaves the page as it was, apart from
    // the pending marks.
    if (running_) return;
    const long long least = minimumHands();
    const long long total = typedHands();
    const int count = SpinEdtBatchCount->value();
    if (const auto why = BatchSplitRefusal(total, least, count)) {
        warn(*why);
        // Without a minimum the contract must be checked again.
        markChanged(least <= 0 ? static_cast<QWidget*>(EdtBatchEntrustCode) : SpinEdtBatchCount);
        return;
    }
    const std::string priceText = TrimStr(Gbk(EdtBatchEntrustPrice));
    const std::optional<PriceUnits> base = PriceTextToUnits(priceText);
    if (!base || *base < 0) {
        // An empty base means the text was no number; a filled one can get here just by being
        // below 0.
        warn(G(base ? "委托价不能小于0！" : "委托价输入非法！"));
        markChanged(EdtBatchEntrustPrice);
        return;
    }
    const std::string stepText = TrimStr(Gbk(SpinEdtBatchPriceStep));
    const std::optional<PriceUnits> step = PriceTextToUnits(stepText);
    if (!step) {
        warn(G("每笔价差输入不合法！"));
        markChanged(SpinEdtBatchPriceStep);
        return;
    }
    // Prices off the contract's tick would be refused in the middle of the batch.
    if (!IsTickMultiple(*base, BatchPriceTick) || !IsTickMultiple(*step, BatchPriceTick)) {
        warn(G("该合约的最小价差为：") + FormatPrice(static_cast<double>(BatchPriceTick) /
                                                     kUnitsPerPrice));
        markChanged(IsTickMultiple(*base, BatchPriceTick) ? static_cast<QWidget*>(SpinEdtBatchPriceStep)
                                                          : EdtBatchEntrustPrice);
        return;
    }
    const std::vector<BatchLine> lines = SplitBatch(total, least, count, *base, *step);

    const std::string down = QStringToGbk(lblDownLimitedBatch->text());
    // The typed price was compared by CheckBatchPrice; here the last line of the split is, because
    // the step moves it away from the typed one. Selling from 100 with a step of -1 in 3 orders
    // can end below a lower limit of 99 although 100 is allowed. back() needs at least one line,
    // which the refusal test above has to ensure.
    if (!TrimView(down).empty()) {
        const std::string up = QStringToGbk(lblUpLimitedBatch->text());
        const std::string last = lines.back().priceText();
        const LimitBreach breach = CheckPriceLimits(last, up, down).breach;
        if (breach != LimitBreach::None) {
            warn(G("最后一笔委托价『") + last +
                 (breach == LimitBreach::BelowLower ? G("』小于跌停价:") + down
                                                    : G("』高于涨停价:") + up));
            markChanged(SpinEdtBatchPriceStep);
            return;
        }
    }
    const QString question =
        QStringFromGbk(BatchPlanText(lines) + "\r\n" + G("是否确认此批量委托？"));
    if (MsgBoxCentered(s_.messages, question, MessageKind::Information, MessageButtons::YesNo) !=
        MessageButton::Yes)
        return;

    BatchOrderLogInput log;
    log.clientNo = s_.op().ClientNo;
    log.exchType = s_.op().ExchType;
    log.code = Gbk(EdtBatchEntrustCode);
    log.openClose = QStringToGbk(ComboBoxBatchEntrustHd->currentText());
    log.buySell = QStringToGbk(ComboBoxBatchEntrustBs->currentText());
    log.price = Gbk(EdtBatchEntrustPrice);
    log.hands = Gbk(EdtBatchEntrustAmount);
    log.count = count;
    log.step = Gbk(SpinEdtBatchPriceStep);
    const std::tm t = now();
    WriteOrderLogOrSay(s_, BatchOrderLogRecord(t, log), t);

    // The run works from copies: the lines, the ticket and the count. BatchNo goes back to 0 so
    // the first order opens a batch of its own and does not join the previous one.
    queue_.assign(lines.begin(), lines.end());
    BatchNo = 0;
    ticket_ = ticket();
    count_ = count;
    const int seconds = SpinEdtBatchInternal->value();
    // The timer ticks every kPollMs whatever the interval is; the interval is kept by comparing
    // times. 5 seconds gives 5000, and 0 gives one order per poll.
    intervalMs_ = seconds < 1 ? kPollMs : seconds * 1000LL;
    running_ = true;
    BtnBatchOk->setEnabled(false);
    BtnBatchOk->setText(U("委托中..."));
    BtnBatchCancel->setText(U("停止"));
    setInputsEnabled(false);
    // Due at once, so the direct call below sends the first order without waiting for a tick. If
    // that send is refused, the batch has already ended again when the call returns.
    nextDueMs_ = s_.clock.nowMs();
    TmrBatch->start();
    TmrBatchTimer();
}

// Undoes what the start did to the timer, the buttons and the inputs. It leaves queue_ and BatchNo
// alone; the next start sets both anew. It must run before focusCode, which does nothing while the
// code box is disabled.
void BatchEntrustPage::endBatch() {
    running_ = false;
    TmrBatch->stop();
    BtnBatchOk->setEnabled(true);
    BtnBatchOk->setText(U("确认"));
    BtnBatchCancel->setText(U("取消"));
    setInputsEnabled(true);
}

// Does nothing when no batch runs, because the answer of the last order comes after the run has
// ended. The inputs keep their values, unlike after a completed batch. An empty reason leaves the
// status line as it is.
void BatchEntrustPage::failBatch(const std::string& why) {
    if (!running_) return;
    endBatch();
    if (!why.empty()) s_.status('1', why);
}

void BatchEntrustPage::BtnBatchCancelClick() {
    // While a batch runs this button is the stop button: the lines not yet sent are dropped, and
    // an option decides whether the inputs stay. Otherwise it is a plain cancel and clears them
    // regardless of that option.
    if (running_) {
        endBatch();
        queue_.clear();
        BatchNo = 0;
        if (!s_.options.values().bbatchOrderNotClearLastOrderData) resetInputs();
    } else {
        resetInputs();
    }
    focusCode();
}

void BatchEntrustPage::TmrBatchTimer() {
    if (!running_ || asking_) return;
    const int64_t nowMs = s_.clock.nowMs();
    // Just the first answer is waited for with a limit, since the other orders cannot go without
    // its batch number. The test stands before the due time, so a long interval does not delay it.
    if (BatchNo == -1 && nowMs - firstSentMs_ >= SystemTimer::kRequestTimeoutMs) {
        failBatch(G("批量委托首笔委托应答超时，批量委托已停止！"));
        return;
    }
    if (nowMs < nextDueMs_) return;
    // Moved on even when nothing can be sent below. With 5 s between orders and the first sent at
    // 0, a tick at 5 s that still finds no batch number sets the next due time to 10 s; a number
    // arriving at 6 s lets the second order go at 10 s.
    nextDueMs_ = nowMs + intervalMs_;
    // Until the first order's answer gives the batch number, no other order goes.
    if (BatchNo == -1 || queue_.empty()) return;

    // Built before BatchNo becomes -1, so the first request carries 0 and not the waiting mark.
    // Later ones carry the number Answer5457 stored.
    const RequestBody body = BatchOrderBody(s_.op(), ticket_, queue_.front(), BatchNo);
    if (BatchNo == 0) {
        BatchNo = -1;
        firstSentMs_ = nowMs;
    }
    // A refused send says why on the status line: the batch stops there.
    if (!s_.send("5457", body, Origin::Unrouted())) {
        failBatch({});
        return;
    }
    // Removed after the send was accepted. Of 3 orders, 2 are left after the first, and the line
    // shows 3 - 2 = 1 sent.
    queue_.pop_front();
    if (!queue_.empty()) {
        lblBatchStatus->setText(U("发送状态：已经发送") +
                                QString::number(count_ - static_cast<int>(queue_.size())));
        return;
    }
    // The run ends with the last send, not with its answer. Answer5457 still handles that answer,
    // logs it and asks for the list.
    endBatch();
    if (!s_.options.values().bbatchOrderNotClearLastOrderData) resetInputs();
    focusCode();
    lblBatchStatus->setText(U("发送状态：发送完成"));
}

// ---- Leaving the page ---------------------------------------------------------------------------

void BatchEntrustPage::pageLeft() {
    // Leaves at once when no batch runs, when the question is already pending, or when the page
    // still shows. Two cases remain: another sub-page of the order page was chosen, or the order
    // page itself was left while this stayed its current sub-page.
    if (!running_ || asking_ || s_.host.isShowing(PageId::BatchEntry)) return;
    const bool subPageLeft = s_.host.isShowing(PageId::Entry);
    // The order page itself was left: the batch page stays its sub-page.
    if (!subPageLeft && !s_.host.isCurrent(PageId::BatchEntry)) return;
    // Asked once the page change is done; no order leaves meanwhile.
    asking_ = true;
    // Leaving the order page is always asked about. Between sub-pages, AllBatchChangePage switches
    // the question off, and the batch is then stopped without one.
    const bool ask = !subPageLeft || !s_.options.values().AllBatchChangePage;
    QTimer::singleShot(0, this, [this, ask] { askStop(ask); });
}

// Without a question the answer counts as stop, and the box is not shown. No brings the batch page
// back and the run goes on; the due time has usually passed by then, so the next order can go with
// the next tick.
void BatchEntrustPage::askStop(bool ask) {
    const bool stop = !ask || MsgBoxCentered(s_.messages, U("正在进行批量委托，是否要停止？"),
                                             MessageKind::Information,
                                             MessageButtons::YesNo) == MessageButton::Yes;
    // Cleared before the test of running_: the box lets events through, so a failed answer may
    // have ended the batch while it was open. Returning with the flag still set would keep the
    // timer idle in later batches.
    asking_ = false;
    if (!running_) return;
    if (!stop) {
        s_.host.show(PageId::BatchEntry);
        return;
    }
    endBatch();
    queue_.clear();
    BatchNo = 0;
    resetInputs();
}

// ---- The batch list and its withdrawal ----------------------------------------------------------

void BatchEntrustPage::QueryBatchEntrusts() {
    // Tag 0 tells Answer5458 to replace the rows instead of adding to them.
    dxTreeListBatchEntrusts->SetTag(0);
    s_.send("5458", BatchQueryBody(s_.op()), Origin::Unrouted());
}

// Keeps the text until the refreshed list is in; Answer5458 then shows it and empties it. A second
// text before that answer replaces the first.
void BatchEntrustPage::showAfterList(std::string gbkText) {
    pendingStatus_ = std::move(gbkText);
    QueryBatchEntrusts();
}

void BatchEntrustPage::btnBatchEntrustWitdrwClick() {
    TNewList& list = *dxTreeListBatchEntrusts;
    if (list.RowCount() == 0) {
        MsgBoxCentered(s_.messages, U("没有委托记录！"), MessageKind::Information);
        return;
    }
    const int row = SelectedRowOf(list);
    if (row < 0) {
        MsgBoxCentered(s_.messages, U("没有选择记录！"), MessageKind::Information);
        return;
    }
    if (MsgBoxCentered(s_.messages, U("是否真的要撤消该委托？"), MessageKind::Information,
                       MessageButtons::YesNo) != MessageButton::Yes)
        return;
    // The key is the record's index in listed_, so the right batch is found even if rows stand in
    // another order than they arrived. The bounds test covers a key that fits no stored record.
    const uint32_t key = list.RowKey(row);
    if (key >= listed_.size()) return;
    const BatchOrderRecord& record = listed_[key];
    const std::string serial = record.trimmed(BatchOrderField::BatchNo);
    // The origin lets the answer find its way back through the 5427 route. The count rises and the
    // log is written just for a request that went out.
    if (!s_.send("5427", BatchWithdrawBody(s_.op(), serial), Origin::Page(PageId::BatchEntry)))
        return;
    ++withdrawalsAwaited_;
    const auto field = [&](std::string_view name) {
        return query_support::RowField(list, row, name);
    };
    BatchWithdrawLogInput log;
    log.clientNo = s_.op().ClientNo;
    log.exchType = s_.op().ExchType;
    log.code = field("v_report_code");
    log.hd = field("c_direction");
    log.bs = field("c_bs");
    log.hedge = field("c_hedge");
    log.price = field("e_entrust_price");
    log.hands = field("i_entrust_amount");
    const std::tm t = now();
    WriteOrderLogOrSay(s_, BatchWithdrawLogRecord(t, log), t);
}

// ---- Answers ------------------------------------------------------------------------------------

bool BatchEntrustPage::OwnsCheckAnswer(const Answer& a) const {
    // An answer that comes after the page was left is not taken here, so it cannot move the focus
    // or change the figures of a page nobody sees.
    return a.origin == PageId::BatchEntry && s_.host.isShowing(PageId::BatchEntry);
}

// A refusal leaves the old figures and marks the code as pending. A success replaces the exchange,
// the limits, the tick and both minimums together; the checks of amount, price, count and step
// read these until the next contract answer.
void BatchEntrustPage::Answer5200(const Answer& a) {
    if (!a.ok()) {
        markChanged(EdtBatchEntrustCode);
        if (EdtBatchEntrustCode->isEnabled()) EdtBatchEntrustCode->setFocus();
        return;
    }
    const ContractRecord contract(a.text);
    // Written to the operator data shared with other pages, where ticket() and the log records
    // read it. A running batch keeps the exchange copied into ticket_.
    s_.op().ExchType = contract.trimmed(ContractField::ExchType);
    lblEnableBalaBatch->setText(QStringFromGbk(
        FormatMoney(contract.number(ContractField::EnableBalance).value_or(0), false)));
    lblDownLimitedBatch->setText(QStringFromGbk(contract.trimmed(ContractField::LowerLimit)));
    lblUpLimitedBatch->setText(QStringFromGbk(contract.trimmed(ContractField::UpperLimit)));
    const std::optional<PriceUnits> tick = PriceTextToUnits(contract.text(ContractField::PriceTick));
    // A missing, unreadable or negative tick is stored as 0, the mark for an unknown tick.
    BatchPriceTick = tick && *tick > 0 ? *tick : 0;
    BatchMinOpenLots = TruncHands(contract.number(ContractField::MinOpenHands));
    BatchMinCloseLots = TruncHands(contract.number(ContractField::MinCloseHands));
}

void BatchEntrustPage::Answer5201(const Answer& a) {
    if (!a.ok()) {
        markChanged(EdtBatchEntrustPrice);
        if (EdtBatchEntrustPrice->isEnabled()) EdtBatchEntrustPrice->setFocus();
        return;
    }
    const std::string most = PriceCheckRecord(a.text).trimmed(PriceCheckField::MaxHands);
    lblBatchMaxAmount->setText(QStringFromGbk(most));
    // Compared with the hands in the box now, which may differ from those at the time of the
    // request. An empty maximum sets no bound. The mark is set without clearing the label, so
    // CheckBatchAmount can still refuse the amount with it.
    if (!most.empty() && IntOr0(most) < typedHands()) {
        s_.status('1', G("超出最大可委托量[") + most + "]");
        s_.alert(6);
        markChanged(EdtBatchEntrustAmount);
        if (EdtBatchEntrustAmount->isEnabled()) EdtBatchEntrustAmount->setFocus();
    }
}

void BatchEntrustPage::Answer5457(const Answer& a) {
    // Copied on entry, because the branches below may write a status of their own and the log
    // record should hold the one that came with the answer.
    const std::string status = s_.ctx.StatusDisplay.Text;
    std::string tail;
    if (!a.ok()) {
        failBatch({});
    } else {
        const BatchConfirmRecord confirm(a.text);
        const long long batch = confirm.integer(BatchConfirmField::BatchNo).value_or(0);
        if (batch <= 0) {
            // A success without a batch number: whether the order was taken is unknown, and
            // the next order would start a batch of its own.
            tail = G("批量委托确认没有返回批号，批量委托已停止！");
            failBatch({});
            // Written here and not through failBatch, which stays silent once the run has ended,
            // as it has after a batch of a single order.
            s_.status('1', tail);
        } else {
            // This releases the timer: from now on the waiting orders may go, each with this
            // number.
            BatchNo = batch;
            tail = G("批量委托成功，批号：") + confirm.trimmed(BatchConfirmField::BatchNo) +
                   G("，委托号：") + confirm.trimmed(BatchConfirmField::EntrustNo);
            // A new batch needs a new contract check.
            for (QLabel* l :
                 {lblUpLimitedBatch, lblEnableBalaBatch, lblDownLimitedBatch, lblBatchMaxAmount})
                l->clear();
            showAfterList(tail);
        }
    }
    const std::tm t = now();
    WriteOrderLogOrSay(s_, OrderAnswerLogRecord(t, status, tail), t);
}

// Fills the list and restores the selection and scroll position by row, not by batch: with row 3
// selected and just 2 rows left, row 0 is selected. A failed answer is read as no records, so with
// tag 0 the list ends up empty.
void BatchEntrustPage::Answer5458(const Answer& a) {
    TNewList& list = *dxTreeListBatchEntrusts;
    const int selected = SelectedRowOf(list);
    const int top = list.verticalScrollBar()->value();
    if (list.Tag() == 0) {
        list.ClearRows();
        listed_.clear();
    }
    const bool openOnly = CheckBoxBathHideWithdrw->isChecked();
    std::vector<std::string> rows;
    std::vector<uint32_t> keys;
    ForEachRecord(a.ok() ? std::string_view(a.text) : std::string_view(), [&](std::string_view line) {
        const BatchOrderRecord record(line);
        if (openOnly && !BatchStatusWithdrawable(BatchStatusText(record))) return;
        rows.push_back(BatchListRow(record));
        // Taken before the record is stored, so the key equals its index. Filtered records are not
        // stored, which keeps the keys without gaps: 0, 1, 2, or from 20 on when 20 records were
        // kept.
        keys.push_back(static_cast<uint32_t>(listed_.size()));
        listed_.push_back(record);
    });
    list.AddRows(std::move(rows), std::move(keys));
    if (list.RowCount() > 0) {
        list.SelectRow(selected >= 0 && selected < list.RowCount() ? selected : 0);
        list.verticalScrollBar()->setValue(top);
    }
    // A message from an accepted order or withdrawal is shown once, after the rows are in. The
    // list then goes to the top, which overrides the restored scroll position.
    if (!pendingStatus_.empty()) {
        s_.status('2', pendingStatus_);
        pendingStatus_.clear();
        list.scrollToTop();
    }
}

void BatchEntrustPage::Answer5427(const Answer& a) {
    // The test keeps the count from going below 0 when an answer is taken by its origin alone.
    if (withdrawalsAwaited_ > 0) --withdrawalsAwaited_;
    const std::string status = s_.ctx.StatusDisplay.Text;
    std::string tail;
    // A success without a complete line has no record to read: the list is not asked again, yet
    // the answer is still logged with an empty tail.
    if (a.ok() && a.text.find("\r\n") != std::string::npos) {
        const CombineWithdrawRecord withdrawn(a.text);
        const std::string serial = withdrawn.trimmed(CombineWithdrawField::Serial);
        tail = G("批量委托撤单发送成功，批号：") + serial;
        showAfterList(tail + G("，撤单笔数：") + withdrawn.trimmed(CombineWithdrawField::Count));
    }
    const std::tm t = now();
    WriteOrderLogOrSay(s_, OrderAnswerLogRecord(t, status, tail), t);
}

// ---- Keys ---------------------------------------------------------------------------------------

bool BatchEntrustPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == dxTreeListBatchEntrusts) {
        if (key == Qt::Key_Delete) {
            btnBatchEntrustWitdrwClick();
            return true;
        }
        return false;
    }
    // False passes the key on, so Enter reaches the chain's key watch and digits reach the box. Up
    // and Down are consumed below, which keeps the chain from using them to move between inputs.
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    const bool up = key == Qt::Key_Up;
    if (watched == SpinEdtBatchPriceStep) {
        UpDownStopLossClick(up);
    } else if (auto* box = qobject_cast<QSpinBox*>(watched)) {
        // stepBy stays within the range of the box, so Down on a count of 1 leaves it at 1.
        box->stepBy(up ? 1 : -1);
    }
    return true;
}
