/*
 * Takes a futures order from five inputs, has the code and price checked while the focus moves
 * through them, and sends it as one or more 5202 requests. The 5200 answer sets the operator's
 * ExchType, the limit labels and the arrow steps; the open/close items, the market price rule and
 * the letter case of the code then depend on these. The 5201 answer gives the most hands allowed.
 * Quotes, fills and picks from other pages write into the same inputs through ApplyQuote and Fill.
 * The configured field order decides which checks run and where the focus goes, and orderSentAtMs_
 * keeps the order button blocked while an answer is awaited.
 */
#include "trading/normal_entrust_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/order_log.h"
#include "common/push_frames.h"
#include "common/quote_frames.h"
#include "common/ui/click_first_button.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/typed_fields.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"
#include "trading/core/answer_records.h"
#include "trading/core/default_amounts.h"
#include "trading/core/entry_field_order.h"
#include "trading/core/order_log_lines.h"
#include "trading/core/price_rules.h"
#include "trading/core/query_rules.h"
#include "trading/entry_widgets.h"
#include "trading/default_amount_list.h"
#include "trading/page_steps.h"

namespace {

// Gives `def` for text that is no integer and for one outside 32 bits: IntDef("3000000000", 0) is
// 0, not a cut-off number. The callers here pass 0, so an empty amount counts as no amount.
int IntDef(std::string_view text, int def) {
    long long n = 0;
    if (!TryParseInt(text, n) || n < INT32_MIN || n > INT32_MAX) return def;
    return static_cast<int>(n);
}

// True when the GBK text holds the GBK character `ch` at a character boundary.
bool HoldsGbk(std::string_view s, std::string_view ch) {
    // The scan moves by whole characters, two bytes after a lead byte. A byte-wise search could
    // match the second byte of one character together with the first byte of the next and find a
    // character that is not in the text. A lead byte that ends the text counts as one byte, so the
    // loop still ends.
    for (size_t i = 0; i + ch.size() <= s.size();) {
        if (s.compare(i, ch.size(), ch) == 0) return true;
        i += IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return false;
}

// Lowers A to Z and steps over the second byte of a GBK character, which may itself lie in the
// range of the ASCII letters: the pair 0x81 0x41 stays as it is, while a lone 0x41 becomes 0x61.
// Lowering each byte blindly would turn such a character into another one.
std::string LowerCaseAscii(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (IsGbkLeadByte(c) && i + 1 < out.size()) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(U(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

using entry_widgets::ArrowButton;
using entry_widgets::ArrowPair;
using entry_widgets::ValueLabel;

}  // namespace

// ---- Making
// ---------------------------------------------------------------------------------------

NormalEntrustPage::NormalEntrustPage(TfrmMain& form, const PageServices& services,
                                     const DefaultAmountList& defaults)
    : QObject(&form), form_(form), s_(services), defaults_(defaults) {
    setObjectName(QStringLiteral("NormalEntrustPage"));
    // now() calls through this pointer for the times in the order log, so another clock can be set
    // in its place. With none set, now() gives a zeroed tm.
    localTime = &LocalTimeNow;
    // Must come first: the chain registrations and connections below use the widgets it makes.
    buildUi();

    const QString suffix = QString::fromLatin1(kChain);
    // The code, the amount and the price are the three inputs with a validator in the chain. The
    // direction and open/close boxes have none, so eventFilter starts the checks of the inputs
    // before them when they take the focus. A validator that sets its flag to false refuses the
    // input.
    form.RegisterChainInput(suffix, ComboBoxNormalEntrustCode,
                            [this](QWidget* s, bool& a) { QueryCodeInfo(s, a); });
    form.RegisterChainInput(suffix, EdtNormalEntrustAmount,
                            [this](QWidget* s, bool& a) { CheckBsSelected(s, a); });
    form.RegisterChainInput(suffix, EdtNormalEntrustPrice,
                            [this](QWidget* s, bool& a) { QueryMaxAmount(s, a); });
    // Nothing is loaded at this point. Until the options first report a change, the default field
    // order from buildUi holds and the direction and open/close boxes have no items.
    connect(&s_.options, &ClientOptions::changed, this,
            [this] { loadOptions(s_.options.values()); });
    // The checks the inputs sent when the focus reached 确认 answer after a click's refusal: the
    // refusal stays the last word on the status line.
    // The contract data asked from the normal entry (or while the order query shows); the other
    // entry pages route their own.
    AnswerDispatcher& answers = s_.dispatcher;
    answers.addRoute("5200", {[this](const Answer& a) { return OwnsContractAnswer(a); },
                              [this](const Answer& a) {
                                  Answer5200(a);
                                  showHeldRefusal();
                              }});
    answers.addRoute("5201", {[this](const Answer& a) { return OwnsEntryAnswer(a); },
                              [this](const Answer& a) {
                                  Answer5201(a);
                                  showHeldRefusal();
                              }});
    answers.registerHandler("5201", [this](const Answer&) { showHeldRefusal(); });
    answers.addRoute("5202", {[this](const Answer& a) { return OwnsEntryAnswer(a); },
                              [this](const Answer& a) { Answer5202(a); }});
    answers.registerHandler("5202", [this](const Answer& a) { OtherOrderAnswered(a); });

    // Quotes of the entry's contract and the closing orders of opening fills.
    if (MainQuoteIntake* quotes = form.Quotes())
        connect(quotes, &MainQuoteIntake::entryQuote, this, &NormalEntrustPage::ApplyQuote);
    if (MainReturnIntake* returns = form.Returns()) {
        connect(returns, &MainReturnIntake::refreshCodeInfoAsked, this,
                &NormalEntrustPage::RefreshCodeInfo);
        connect(returns, &MainReturnIntake::closingOrderPrefill, this,
                [this](const ClosingPrefill& p) { Fill(EntryDraft::FromOpeningFill(p)); });
    }
    // With showDefaultBS off, each choice of the entry page starts without a direction. Index -1
    // is what CheckBsSelected and the order button look for, so the user has to pick a side again.
    connect(&form, &TfrmMain::entryPageChosen, this, [this] {
        if (!s_.options.values().showDefaultBS) ComboBoxNormalEntrustBs->setCurrentIndex(-1);
    });
    connect(&form, &TfrmMain::normalEntryClearAsked, this,
            &NormalEntrustPage::BrnNormalEntrustCancelClick);
    form.SetPageRefresh(s_.host.widget(PageId::NormalEntry), [this] { RefreshNormalPage(); });
    form.AddActivateStep([this] { focusFirstInput(); });
    connect(PageControlEntrustHold, &QTabWidget::currentChanged, this,
            [this] { PageControlEntrustHoldChange(); });
    // The first tick without system information starts on the orders under the entry.
    connect(&form, &TfrmMain::ordersUnderEntryAsked, this, [this] {
        // QTabWidget emits currentChanged when the index really changes. If the orders are already
        // on top, showUnder would do nothing and the list would not be asked for, so the change is
        // run by hand.
        if (!shows(UnderEntry::Orders))
            showUnder(UnderEntry::Orders);  // runs the change
        else
            PageControlEntrustHoldChange();
    });
    // "委托切换" and "持仓切换": keys of the window, in no menu.
    for (const auto& [key, orders] : {std::pair{Qt::ALT | Qt::Key_1, true},
                                      std::pair{Qt::ALT | Qt::Key_2, false}}) {
        // A shortcut works only for an action that belongs to a widget, hence the addAction on the
        // form. Alt+1 leads to the orders and Alt+2 to the holdings; both handlers do nothing
        // while another page shows.
        auto* action = new QAction(&form);
        action->setObjectName(QString::fromLatin1(orders ? "N4" : "N5"));
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        form.addAction(action);
        connect(action, &QAction::triggered, this, orders ? &NormalEntrustPage::N4Click
                                                          : &NormalEntrustPage::N5Click);
    }
    // A price written by code while the edit has no focus drops the kept selection. Code that
    // wants the quotes to go on following its price must therefore set priceSelectionKept_ after
    // setText, as ApplyQuote and Fill do; set before, it would be lost at once.
    connect(EdtNormalEntrustPrice, &QLineEdit::textChanged, this, [this] {
        if (!EdtNormalEntrustPrice->hasFocus()) priceSelectionKept_ = false;
    });

    // The system timer gives the order button back after its pause and after a time-out.
    SystemTimer& timer = s_.timer;
    timer.addStep(TickStage::Entry, [this](int64_t) {
        enableOrderButton();
        return true;
    });
    connect(&timer, &SystemTimer::requestTimedOut, this, [this] {
        orderSentAtMs_.reset();
        BtnNormalEntrust->setEnabled(true);
    });
    // The entry's code is watched at the quote server while the page shows.
    timer.addQuoteCodes([this] {
        std::vector<std::string> codes;
        if (NormalPageActive())
            codes.push_back(TrimStr(QStringToGbk(ComboBoxNormalEntrustCode->currentText())));
        return codes;
    });
}

// Makes the widgets, puts them in the default field order and connects the user's actions last.
// The connections to the form, the quotes and the timer belong to the constructor.
void NormalEntrustPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::NormalEntry);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    // The inputs and the buttons share one panel: the chain validates inputs of one panel.
    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("pnlNormalEntrust"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    LblCode = Caption(panel, "LblCode", "合约代码");
    lblBs = Caption(panel, "lblBs", "买卖");
    lbHd = Caption(panel, "lbHd", "开平");
    lblPrice = Caption(panel, "lblPrice", "委托价格");
    lblAmount = Caption(panel, "lblAmount", "委托手数");

    ComboBoxNormalEntrustCode = new QComboBox(panel);
    ComboBoxNormalEntrustCode->setObjectName(QStringLiteral("ComboBoxNormalEntrustCode"));
    ComboBoxNormalEntrustCode->setEditable(true);
    // By default Enter in an editable combo box adds the typed text to its items. NoInsert keeps
    // the list as SetCodeList filled it.
    ComboBoxNormalEntrustCode->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxNormalEntrustBs = new QComboBox(panel);
    ComboBoxNormalEntrustBs->setObjectName(QStringLiteral("ComboBoxNormalEntrustBs"));
    ComboBoxNormalEntrustHd = new QComboBox(panel);
    ComboBoxNormalEntrustHd->setObjectName(QStringLiteral("ComboBoxNormalEntrustHd"));
    EdtNormalEntrustPrice = new QLineEdit(panel);
    EdtNormalEntrustPrice->setObjectName(QStringLiteral("EdtNormalEntrustPrice"));
    EdtNormalEntrustAmount = new QLineEdit(panel);
    EdtNormalEntrustAmount->setObjectName(QStringLiteral("EdtNormalEntrustAmount"));
    for (QWidget* w : std::initializer_list<QWidget*>{
             ComboBoxNormalEntrustCode, ComboBoxNormalEntrustBs, ComboBoxNormalEntrustHd,
             EdtNormalEntrustPrice, EdtNormalEntrustAmount})
        w->setMinimumWidth(90);

    UpDownPriceUp = ArrowButton(panel, "UpDownPriceUp", Qt::UpArrow);
    UpDownPriceDown = ArrowButton(panel, "UpDownPriceDown", Qt::DownArrow);
    UpDownAmountUp = ArrowButton(panel, "UpDownAmountUp", Qt::UpArrow);
    UpDownAmountDown = ArrowButton(panel, "UpDownAmountDown", Qt::DownArrow);
    UpDownPriceUp->setAccessibleName(U("委托价格加一个价位"));
    UpDownPriceDown->setAccessibleName(U("委托价格减一个价位"));
    UpDownAmountUp->setAccessibleName(U("委托手数加"));
    UpDownAmountDown->setAccessibleName(U("委托手数减"));
    ComboBoxNormalEntrustCode->lineEdit()->setAccessibleName(U("合约代码"));
    StaticTextPrice = new QLabel(U("固定价"), panel);
    StaticTextPrice->setObjectName(QStringLiteral("StaticTextPrice"));
    StaticTextPrice->setToolTip(U("双击切换跟随价与固定价"));
    // A QLabel has no signal for a double click, so eventFilter picks it out of the label's
    // events.
    StaticTextPrice->installEventFilter(this);

    chkEntrustHedge = new QCheckBox(U("套保"), panel);
    chkEntrustHedge->setObjectName(QStringLiteral("chkEntrustHedge"));
    BtnNormalEntrust = new ClickFirstButton(U("确认"), panel);
    BtnNormalEntrust->setObjectName(QStringLiteral("BtnNormalEntrust"));
    BrnNormalEntrustCancel = new QPushButton(U("取消"), panel);
    BrnNormalEntrustCancel->setObjectName(QStringLiteral("BrnNormalEntrustCancel"));

    grid->addWidget(LblCode, 0, 0);
    grid->addWidget(ComboBoxNormalEntrustCode, 0, 1);
    grid->addWidget(lblBs, 1, 0);
    grid->addWidget(ComboBoxNormalEntrustBs, 1, 1);
    grid->addWidget(lbHd, 2, 0);
    grid->addWidget(ComboBoxNormalEntrustHd, 2, 1);
    grid->addWidget(lblAmount, 3, 0);
    grid->addWidget(EdtNormalEntrustAmount, 3, 1);
    grid->addWidget(ArrowPair(panel, UpDownAmountUp, UpDownAmountDown), 3, 2);
    grid->addWidget(lblPrice, 4, 0);
    grid->addWidget(EdtNormalEntrustPrice, 4, 1);
    {
        auto* priceSide = new QWidget(panel);
        auto* line = new QHBoxLayout(priceSide);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(ArrowPair(priceSide, UpDownPriceUp, UpDownPriceDown));
        StaticTextPrice->setParent(priceSide);
        line->addWidget(StaticTextPrice);
        grid->addWidget(priceSide, 4, 2);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkEntrustHedge);
    buttons->addWidget(BtnNormalEntrust);
    buttons->addWidget(BrnNormalEntrustCancel);
    grid->addLayout(buttons, 5, 0, 1, 3);

    // Contract data beside the inputs.
    const std::pair<const char*, QLabel**> info[] = {
        {"交易编码", &lblAccount},     {"可用资金", &lblEnableBala},
        {"涨停价", &lblUpLimited},     {"跌停价", &lblDownLimited},
        {"最大可委托", &lblMaxAmount}, {"资金可开", &lblenableMaxAmount},
        {"买价", &lblNormalBuyPrice},  {"买量", &lblNormalBuyAmounmt},
        {"卖价", &lblNormalSalePrice}, {"卖量", &lblNormalSaleAmount},
    };
    // The names run parallel to `info`: name i goes to label i. A new figure needs an entry at the
    // same place in both arrays and a higher loop bound.
    const char* names[] = {"lblAccount",         "lblEnableBala",       "lblUpLimited",
                           "lblDownLimited",     "lblMaxAmount",        "lblenableMaxAmount",
                           "lblNormalBuyPrice",  "lblNormalBuyAmounmt", "lblNormalSalePrice",
                           "lblNormalSaleAmount"};
    // The ten figures fill two blocks of five rows, each a caption column and a value column. For
    // i = 7 the row is 2 and the column 3 + 1 * 2 = 5, so the caption is in column 5 and its value
    // in column 6. Column 7 takes the spare width.
    for (int i = 0; i < 10; ++i) {
        const int row = i % 5;
        const int col = 3 + (i / 5) * 2;
        grid->addWidget(new QLabel(U(info[i].first), panel), row, col);
        *info[i].second = ValueLabel(panel, names[i]);
        grid->addWidget(*info[i].second, row, col + 1);
    }
    grid->setColumnStretch(7, 1);
    outer->addWidget(panel);

    // The contract's figures in one line.
    auto* stat = new QFrame(page);
    stat->setObjectName(QStringLiteral("pnlNormalEntrustStat"));
    stat->setFrameShape(QFrame::StyledPanel);
    auto* statLayout = new QHBoxLayout(stat);
    statLayout->setContentsMargins(4, 0, 4, 0);
    StatAccount = ValueLabel(stat, "StatAccount");
    StatEnableBala = ValueLabel(stat, "StatEnableBala");
    StatLastPrice = ValueLabel(stat, "StatLastPrice");
    StatUpDownLimited = ValueLabel(stat, "StatUpDownLimited", 120);
    StatMaxAmount = ValueLabel(stat, "StatMaxAmount");
    for (QLabel* l : {StatAccount, StatEnableBala, StatLastPrice, StatUpDownLimited, StatMaxAmount})
        statLayout->addWidget(l);
    statLayout->addStretch(1);
    outer->addWidget(stat);

    // Orders and holdings under the entry.
    PageControlEntrustHold = new QTabWidget(page);
    PageControlEntrustHold->setObjectName(QStringLiteral("PageControlEntrustHold"));
    TabsEntrustHoldEntrust = new QWidget(PageControlEntrustHold);
    TabsEntrustHoldEntrust->setObjectName(QStringLiteral("TabsEntrustHoldEntrust"));
    TabsEntrustHoldHold = new QWidget(PageControlEntrustHold);
    TabsEntrustHoldHold->setObjectName(QStringLiteral("TabsEntrustHoldHold"));
    // shows() and showUnder() cast UnderEntry to the tab index, so the tabs must be added in the
    // order of that enum. Adding the first tab makes it current and emits currentChanged; the
    // constructor connects that signal after buildUi, so no list is asked for while the page is
    // being made.
    PageControlEntrustHold->addTab(TabsEntrustHoldEntrust, U("委托[1]"));
    PageControlEntrustHold->addTab(TabsEntrustHoldHold, U("持仓[2]"));
    outer->addWidget(PageControlEntrustHold, 1);

    // Made here but not started. The first click on the order button that gets as far as sending
    // starts it.
    tmrRecvMessage = new QTimer(this);
    tmrRecvMessage->setObjectName(QStringLiteral("tmrRecvMessage"));
    tmrRecvMessage->setInterval(kRecvMessageIntervalMs);
    connect(tmrRecvMessage, &QTimer::timeout, this, &NormalEntrustPage::tmrRecvMessageTimer);

    // The default field order until the options give the client's own.
    applyFieldOrder({});

    connect(BtnNormalEntrust, &QPushButton::clicked, this,
            [this] { BtnNormalEntrustClick(BtnNormalEntrust); });
    connect(BrnNormalEntrustCancel, &QPushButton::clicked, this,
            &NormalEntrustPage::BrnNormalEntrustCancelClick);
    connect(UpDownPriceUp, &QToolButton::clicked, this, [this] { UpDownPriceClick(true); });
    connect(UpDownPriceDown, &QToolButton::clicked, this, [this] { UpDownPriceClick(false); });
    connect(UpDownAmountUp, &QToolButton::clicked, this, [this] { UpDownAmountClick(true); });
    connect(UpDownAmountDown, &QToolButton::clicked, this, [this] { UpDownAmountClick(false); });
    // textEdited and activated report the user's own input, unlike textChanged and
    // currentIndexChanged. Code set by Fill or rewritten by Answer5200 therefore does not run the
    // change handler, which would clear the price; where Fill wants that handling, it calls the
    // handler itself.
    connect(ComboBoxNormalEntrustCode->lineEdit(), &QLineEdit::textEdited, this,
            [this] { ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustCode); });
    connect(ComboBoxNormalEntrustCode, &QComboBox::activated, this,
            [this] { ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustCode); });
    connect(ComboBoxNormalEntrustBs, &QComboBox::activated, this,
            [this] { ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustBs); });
    connect(ComboBoxNormalEntrustHd, &QComboBox::activated, this,
            [this] { ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustHd); });
    // The price edit has no such connection. It is marked as changed whenever the focus enters it.
    connect(EdtNormalEntrustAmount, &QLineEdit::textEdited, this,
            [this] { ComboBoxNormalEntrustCodeChange(EdtNormalEntrustAmount); });
    // Enter and the arrows move between the five inputs; the page's own key handling is
    // installed after, so it sees a key before the move.
    for (QWidget* w : inputs()) {
        s_.inputs.WatchKeys(w);
        w->installEventFilter(this);
    }
    s_.inputs.WatchKeys(chkEntrustHedge);
    BtnNormalEntrust->installEventFilter(this);
    // Enter on a focused button presses it, as Space does.
    BtnNormalEntrust->setAutoDefault(true);
    BrnNormalEntrustCancel->setAutoDefault(true);
}

// Runs at every change of the options, also of ones that have nothing to do with the entry, so the
// steps below leave alone what already fits: the direction items are added once, the field order
// is set when it differs and the open/close items are rebuilt when their texts differ.
void NormalEntrustPage::loadOptions(const NormalOptions& o) {
    bEntrustHint = o.bEntrustHint;
    bShdlshijia = o.bShdlshijia;
    bNotClearLastOrderData = o.bNotClearLastOrderData;
    bAutoOrderToHold = o.bAutoOrderToHold;
    ShowDropOpen = o.ShowDropOpen;
    ShowDropTodayDrop = o.ShowDropTodayDrop;
    EntrustPriceChangFlag = o.EntrustPriceChangFlag;
    StaticTextPrice->setText(U(o.EntrustPriceChangFlag ? "跟随价" : "固定价"));
    chkEntrustHedge->setVisible(o.ShowHedge);
    applyFieldOrder(o.Order);
    // The buy/sell items once, preselected as the option says; the open/close items follow the
    // reverse-open and close-today options.
    if (ComboBoxNormalEntrustBs->count() == 0) {
        const QSignalBlocker block(ComboBoxNormalEntrustBs);
        ComboBoxNormalEntrustBs->addItems({U("1 买入"), U("2 卖出")});
        // Adding items to an empty combo box selects the first one. The -1 has to be set after
        // that, or the entry would start on buying although the option asks for no default.
        ComboBoxNormalEntrustBs->setCurrentIndex(o.showDefaultBS ? 0 : -1);
    }
    QStringList hd = {U("1 开仓"), U("2 平仓")};
    if (o.ShowDropOpen) hd << U("5 反向开仓");
    if (o.ShowDropTodayDrop) hd << U("6 平仓+平今");
    QStringList shown;
    for (int i = 0; i < ComboBoxNormalEntrustHd->count(); ++i)
        shown << ComboBoxNormalEntrustHd->itemText(i);
    // An equal list is not touched, so the chosen item survives the write of an unrelated option.
    // A rebuilt one starts on its first item. With ShowDropOpen on and ShowDropTodayDrop off the
    // texts are "1 开仓", "2 平仓" and "5 反向开仓".
    if (shown != hd) {
        const QSignalBlocker block(ComboBoxNormalEntrustHd);
        ComboBoxNormalEntrustHd->clear();
        ComboBoxNormalEntrustHd->addItems(hd);
        ComboBoxNormalEntrustHd->setCurrentIndex(0);
    }
}

// A fixed list for steps that treat the five inputs alike, such as marking them or watching their
// keys. Its order means nothing; the configured order is in fieldOrder_.
std::vector<QWidget*> NormalEntrustPage::inputs() const {
    return {ComboBoxNormalEntrustCode, ComboBoxNormalEntrustBs, ComboBoxNormalEntrustHd,
            EdtNormalEntrustPrice, EdtNormalEntrustAmount};
}

// Stores the order for TabOrderOf and links the widgets pair by pair, since setTabOrder takes two
// at a time. The hedge box, 确认 and 取消 follow the last input. An empty order is stored and changes
// no tab links.
void NormalEntrustPage::SetInputOrder(const std::vector<QWidget*>& order) {
    fieldOrder_ = order;
    QWidget* previous = nullptr;
    for (QWidget* w : fieldOrder_) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    if (previous) {
        QWidget::setTabOrder(previous, chkEntrustHedge);
        QWidget::setTabOrder(chkEntrustHedge, BtnNormalEntrust);
        QWidget::setTabOrder(BtnNormalEntrust, BrnNormalEntrustCancel);
    }
}

// Turns the stored order into widgets by the GBK names that EntryFieldOrder gives; a name that
// matches none of the five is passed over. The names must agree with the ones compared here, or
// the field drops out of the tab order.
void NormalEntrustPage::applyFieldOrder(const std::string& stored) {
    std::vector<QWidget*> order;
    for (const std::string& name : EntryFieldOrder(stored)) {
        if (name == G("合约"))
            order.push_back(ComboBoxNormalEntrustCode);
        else if (name == G("买卖"))
            order.push_back(ComboBoxNormalEntrustBs);
        else if (name == G("开平仓"))
            order.push_back(ComboBoxNormalEntrustHd);
        else if (name == G("价格"))
            order.push_back(EdtNormalEntrustPrice);
        else if (name == G("手数"))
            order.push_back(EdtNormalEntrustAmount);
    }
    if (order != fieldOrder_) SetInputOrder(order);
}

// The position of an input in the configured order, from 0. A widget that is not in the order gets
// the size of the list, so it compares as later than each placed one. The checks use this to tell
// which inputs the user has already passed.
int NormalEntrustPage::TabOrderOf(const QWidget* control) const {
    const auto it = std::find(fieldOrder_.begin(), fieldOrder_.end(), control);
    return static_cast<int>(it - fieldOrder_.begin());
}

// ---- Small helpers ------------------------------------------------------------------------------

bool NormalEntrustPage::shows(UnderEntry tab) const {
    return PageControlEntrustHold->currentIndex() == static_cast<int>(tab);
}

void NormalEntrustPage::showUnder(UnderEntry tab) {
    PageControlEntrustHold->setCurrentIndex(static_cast<int>(tab));
}

void NormalEntrustPage::redStatus(const char* utf8) {
    setStatus('1', G(utf8));
    // A request of the chain still on its way would write its outcome over the refusal.
    if (!ctx().Operator.MaySend) heldRefusal_ = G(utf8);
}

// Repeats a refusal that redStatus kept because a request was still on its way. It is emptied
// after being shown, so a later answer does not bring it back. The 5200 and 5201 routes call this
// after their own handling, which may write the status line too.
void NormalEntrustPage::showHeldRefusal() {
    if (heldRefusal_.empty()) return;
    setStatus('1', heldRefusal_);
    heldRefusal_.clear();
}

void NormalEntrustPage::alert() {
    s_.alert(6);
}

void NormalEntrustPage::warn(const QString& text) {
    MsgBoxCentered(s_.messages, text, MessageKind::Warning);
}

QString NormalEntrustPage::chainGroup() const {
    return TfrmMain::ChainGroup(QString::fromLatin1(kChain));
}

// Makes the chain treat the input as not yet checked. The validators call this when they refuse,
// so that the input is checked again on the next pass instead of counting as done.
void NormalEntrustPage::markChanged(QWidget* control) {
    s_.inputs.MarkInputChanged(chainGroup(), control);
}

bool NormalEntrustPage::send(const std::string& function, const RequestBody& body, Origin from) {
    return s_.send(function, body, from);
}

// The origin given here decides who takes the answer: OwnsEntryAnswer compares the answer's origin
// with the normal entry page.
bool NormalEntrustPage::sendContractCheck(const std::string& code, Origin from) {
    return send("5200", ContractCheckBody(ctx().Operator, code), from);
}

bool NormalEntrustPage::NormalPageActive() const {
    return s_.host.isShowing(PageId::NormalEntry);
}

std::tm NormalEntrustPage::now() const {
    if (localTime) return localTime();
    return std::tm{};
}

void NormalEntrustPage::writeLog(const std::string& record) {
    WriteOrderLogOrSay(s_, record, now());
}

// When the first field is disabled the focus stays where it is; the next field is not tried.
void NormalEntrustPage::focusFirstInput() {
    for (QWidget* w : fieldOrder_) {
        if (TabOrderOf(w) == 0) {
            if (w->isEnabled()) w->setFocus();
            return;
        }
    }
}

// Labels are drawn with WindowText, line edits with Text, and combo boxes with Text or ButtonText
// depending on the style, so all three roles are set for each widget. The callers pass (128, 0, 0)
// for buying and (0, 128, 0) for selling.
void NormalEntrustPage::colourInputs(const QColor& color) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             ComboBoxNormalEntrustCode, ComboBoxNormalEntrustBs, ComboBoxNormalEntrustHd,
             EdtNormalEntrustAmount, EdtNormalEntrustPrice, LblCode, lblBs, lbHd, lblAmount,
             lblPrice}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        p.setColor(QPalette::ButtonText, color);
        w->setPalette(p);
    }
}

// ---- Validators ---------------------------------------------------------------------------------

void NormalEntrustPage::QueryCodeInfo(QWidget*, bool& accept) {
    const std::string code = QStringToGbk(ComboBoxNormalEntrustCode->currentText());
    // Runs before the code can reach a request body, where a separator inside it would be read as
    // the border between two fields.
    if (RefuseBodySeparator(s_.messages, ComboBoxNormalEntrustCode, U("合约代码"))) {
        alert();
        markChanged(ComboBoxNormalEntrustCode);
        accept = false;
        return;
    }
    if (code.empty()) {
        alert();
        warn(U("合约代码输入非法不能为空！"));
        markChanged(ComboBoxNormalEntrustCode);
        accept = false;
        return;
    }
    // An accepted code means that the request has left, not that the contract exists. A code the
    // server does not know comes back through the failure branch of Answer5200, which marks the
    // input and returns the focus to it.
    const bool sent = sendContractCheck(code, Origin::Page(PageId::NormalEntry));
    LastCheckedCode = TrimStr(code);
    if (!sent) {
        accept = false;
        alert();
        markChanged(ComboBoxNormalEntrustCode);
    }
    StatMaxAmount->clear();
}

// Registered for the amount, yet it looks at the direction, which has no validator of its own. It
// does not touch the accept flag; it moves the focus to the direction box and puts the refusal on
// the status line.
void NormalEntrustPage::CheckBsSelected(QWidget*, bool&) {
    if (ComboBoxNormalEntrustBs->currentIndex() < 0) {
        ComboBoxNormalEntrustBs->setFocus();
        redStatus("请选择买卖方向！");
    }
}

// Checks the price against the limits and asks with 5201 how many hands are possible. The chain
// passes a widget as the sender: an empty price then counts as "0" and other text that is no
// number is refused. Answer5200 passes null after new contract data, and then an unreadable price
// brings no message box at this point.
void NormalEntrustPage::QueryMaxAmount(QWidget* sender, bool& accept) {
    std::string price = QStringToGbk(EdtNormalEntrustPrice->text());
    double parsed = 0;
    if (!TryParseDecimal(price, parsed) && sender) {
        if (TrimView(price).empty()) {
            price = "0";
        } else {
            alert();
            warn(U("委托价输入非法！"));
            markChanged(EdtNormalEntrustPrice);
            accept = false;
            return;
        }
    }
    const TROperator& op = ctx().Operator;
    if (op.SkipMaxAmountCheck) return;
    // With the price placed before the code, the contract is not settled yet when the price is
    // left. Its limits and its most hands cannot be judged, so both checks are left out.
    if (TabOrderOf(EdtNormalEntrustPrice) < TabOrderOf(ComboBoxNormalEntrustCode)) return;

    // The limit test, not for a price typed on the price edit itself.
    if (sender != EdtNormalEntrustPrice) {
        const std::string up = QStringToGbk(lblUpLimited->text());
        const std::string down = QStringToGbk(lblDownLimited->text());
        const PriceLimitCheck check = CheckPriceLimits(price, up, down);
        if (check.upperInvalid || check.lowerInvalid)
            setStatus('1', G("涨跌停价不是数字，不检查：") + (check.upperInvalid ? up : down));
        // A price of 3950 against an upper limit of 3900 lands here. The amount is cleared
        // together with the price, so a following 5200 answer finds no hands and does not run this
        // check again on the emptied price.
        if (check.breach != LimitBreach::None) {
            const bool below = check.breach == LimitBreach::BelowLower;
            alert();
            warn(below ? U("委托价小于跌停价:") + lblDownLimited->text()
                       : U("委托价高于涨停价:") + lblUpLimited->text());
            EdtNormalEntrustPrice->clear();
            EdtNormalEntrustAmount->clear();
            accept = false;
            markChanged(EdtNormalEntrustPrice);
            return;
        }
    }

    const std::string hd = ItemWord(QStringToGbk(ComboBoxNormalEntrustHd->currentText()), 0);
    // The items "5" and "6" close an existing holding, so their most hands come from
    // HoldingsListed and not from a 5201 answer.
    if (hd == "5" || hd == "6") return;
    OrderTicket ticket;
    ticket.code = QStringToGbk(ComboBoxNormalEntrustCode->currentText());
    ticket.openClose = hd;
    ticket.buySell = ItemWord(QStringToGbk(ComboBoxNormalEntrustBs->currentText()), 0);
    ticket.price = price;
    ticket.hedge = chkEntrustHedge->isChecked();
    if (!send("5201", PriceCheckBody(op, ticket), Origin::Page(PageId::NormalEntry))) {
        accept = false;
        markChanged(EdtNormalEntrustPrice);
        alert();
    }
}

// Asks for the data of the code in the box again; a blank code sends nothing.
void NormalEntrustPage::RefreshCodeInfo() {
    const std::string code = QStringToGbk(ComboBoxNormalEntrustCode->currentText());
    if (!TrimView(code).empty()) sendContractCheck(code, Origin::Unrouted());
}

// ---- Quotes and returns -------------------------------------------------------------------------

bool NormalEntrustPage::PriceWholeSelected() const {
    // Tells whether a quote may replace the price. An empty price may be replaced, and so may one
    // that is wholly selected: "3500" with four characters selected, but not with two. This
    // protects a price the user is typing. Without the focus the edit's own selection says nothing
    // reliable, so the state kept at the focus loss decides.
    const QLineEdit& price = *EdtNormalEntrustPrice;
    if (price.text().isEmpty()) return true;
    if (!price.hasFocus()) return priceSelectionKept_;
    return price.hasSelectedText() && price.selectionLength() == price.text().size();
}

// Shows a quote of the entry's contract and lets the price follow it. The code in the box must
// equal the quote's code byte for byte, including its letter case, so the rewriting of the code in
// Answer5200 bears on whether quotes match here.
void NormalEntrustPage::ApplyQuote(const QuoteFields& q) {
    if (!NormalPageActive() || QStringToGbk(ComboBoxNormalEntrustCode->currentText()) != q.f(0)) return;
    lblNormalBuyPrice->setText(QStringFromGbk(std::string(q.f(4))));
    lblNormalBuyAmounmt->setText(QStringFromGbk(std::string(q.f(5))));
    lblNormalSalePrice->setText(QStringFromGbk(std::string(q.f(7))));
    lblNormalSaleAmount->setText(QStringFromGbk(std::string(q.f(8))));
    if (!PriceWholeSelected()) return;

    FollowPriceInput in;
    const std::string bs = QStringToGbk(ComboBoxNormalEntrustBs->currentText());
    // Takes the leading digit of the item, "1" from "1 买入". With nothing chosen there is no space
    // to find and the whole empty text is taken. The view points into `bs`, which must stay a
    // named local until FollowPrice has run.
    in.direction = std::string_view(bs).substr(0, bs.find(' '));
    in.followPrice = EntrustPriceChangFlag;
    const std::string price = QStringToGbk(EdtNormalEntrustPrice->text());
    in.price = price;
    if (const DefaultAmountRow* row = defaults_.find(q.f(0))) in.bsPrice = row->bsPrice;
    in.combinePrice = s_.options.values().CombinePrice;
    // No value means that the price stays as it is. In both cases the text is selected again,
    // which keeps it open for the next quote.
    if (const auto next = FollowPrice(in, q)) {
        EdtNormalEntrustPrice->setText(QStringFromGbk(*next));
        markChanged(EdtNormalEntrustPrice);
    }
    EdtNormalEntrustPrice->selectAll();
    priceSelectionKept_ = true;

    // A missing or unreadable limit becomes 0 and leaves its label as it was, so a quote without
    // limits does not wipe those from the 5200 answer. The range in the one-line figures needs
    // both of them.
    const double down = SafeStrToFloat(q.f(18), 0);
    const double up = SafeStrToFloat(q.f(17), 0);
    if (down > 0) lblDownLimited->setText(QStringFromGbk(FixedTwo(down)));
    if (up > 0) lblUpLimited->setText(QStringFromGbk(FixedTwo(up)));
    if (down > 0 && up > 0)
        StatUpDownLimited->setText(QStringFromGbk(TrimStr(q.f(18)) + "~" + TrimStr(q.f(17))));
}

std::string NormalEntrustPage::EntryCode() const {
    return QStringToGbk(ComboBoxNormalEntrustCode->currentText());
}

// Picks the candidate that comes first in the configured order, whatever order the caller names
// them in. If that one is disabled, the focus does not move.
void NormalEntrustPage::focusFirstOf(std::initializer_list<QWidget*> candidates) {
    QWidget* first = nullptr;
    for (QWidget* w : candidates)
        if (!first || TabOrderOf(w) < TabOrderOf(first)) first = w;
    if (first && first->isEnabled()) first->setFocus();
}

// Finds an item by its leading word: code "4" matches "4 平今仓". The result goes straight into
// setCurrentIndex, where -1 means that nothing is chosen, so a code missing from the list leaves
// the box open instead of on a wrong item.
int NormalEntrustPage::itemOfCode(const QComboBox& combo, const std::string& code) {
    if (code.empty()) return -1;
    for (int i = 0; i < combo.count(); ++i)
        if (ItemWord(QStringToGbk(combo.itemText(i)), 0) == code) return i;
    return -1;
}

// The one way in for orders prepared elsewhere. Each source returns from its own case, except
// OpeningFill, which breaks out to the code after the switch. A new source without a return would
// be handled as the closing order of an opening fill.
void NormalEntrustPage::Fill(const EntryDraft& d) {
    const OrderTicket& t = d.ticket;
    switch (d.from) {
        case EntryDraft::From::WithdrawnOrder:
            ComboBoxNormalEntrustCode->setEditText(QStringFromGbk(t.code));
            ComboBoxNormalEntrustBs->setCurrentIndex(
                itemOfCode(*ComboBoxNormalEntrustBs, t.buySell));
            ComboBoxNormalEntrustHd->setCurrentIndex(
                itemOfCode(*ComboBoxNormalEntrustHd, t.openClose));
            EdtNormalEntrustAmount->setText(QStringFromGbk(d.amount));
            return;
        case EntryDraft::From::Holding:
        case EntryDraft::From::ReverseOpen:
            fillFromClose(d);
            return;
        case EntryDraft::From::QuoteCode:
        case EntryDraft::From::QuotePrice:
            fillFromQuote(d);
            return;
        case EntryDraft::From::OpeningFill:
            break;
        case EntryDraft::From::RepricedOrder:
            ComboBoxNormalEntrustCode->setEditText(QStringFromGbk(t.code));
            return;
        case EntryDraft::From::QuickCode:
            ComboBoxNormalEntrustCode->setEditText(QStringFromGbk(t.code));
            // With the code selected, the next key replaces it; with the cursor at its end, the
            // next key extends it.
            if (d.selectCode)
                ComboBoxNormalEntrustCode->lineEdit()->selectAll();
            else
                ComboBoxNormalEntrustCode->lineEdit()->end(false);
            return;
    }
    // A closing order of an opening fill. A close-today order exists on the Shanghai exchange
    // only; its items follow the exchange.
    if (d.shanghai) {
        // ExchType is set ahead of the 5200 answer because RebuildOpenCloseItems reads it: "4 平今仓"
        // is in the list for exchange "3" alone, and the index chosen below relies on it.
        ctx().Operator.ExchType = "3";
        RebuildOpenCloseItems();
    }
    const bool sell = t.buySell == "2";
    ComboBoxNormalEntrustCode->setEditText(QStringFromGbk(t.code));
    ComboBoxNormalEntrustBs->setCurrentIndex(sell ? 1 : 0);
    colourInputs(sell ? QColor(0, 128, 0) : QColor(128, 0, 0));
    // Indexes into the list for exchange "3": 0 opens, 1 closes and 2 closes today. The count test
    // keeps the present choice when the list has no third item.
    const int hd = t.openClose == "4" ? 2 : 1;
    if (hd < ComboBoxNormalEntrustHd->count()) ComboBoxNormalEntrustHd->setCurrentIndex(hd);
    EdtNormalEntrustAmount->setText(QStringFromGbk(d.amount));
    EdtNormalEntrustAmount->selectAll();
    EdtNormalEntrustPrice->setText(QStringFromGbk(t.price));
    EdtNormalEntrustPrice->selectAll();
    priceSelectionKept_ = true;
    for (QWidget* w : inputs()) markChanged(w);
    if (EdtNormalEntrustPrice->isEnabled() && EdtNormalEntrustPrice->isVisible())
        EdtNormalEntrustPrice->setFocus();
}

// A picked code starts a new entry: price and amount are emptied and the focus goes to the first
// of the three fields. A picked price fills the direction, the open/close item and the price as
// well, and the amount if the contract has a default.
void NormalEntrustPage::fillFromQuote(const EntryDraft& d) {
    const OrderTicket& t = d.ticket;
    if (bAutoOrderToHold) {
        form_.KeepFailHintOnce = true;
        // Switching the tab asks for the holdings through its change handler. When the tab is
        // already on top no change is reported, so the signal is sent directly; either way they
        // are asked for once.
        if (!shows(UnderEntry::Holdings))
            showUnder(UnderEntry::Holdings);  // asks the holdings
        else
            Q_EMIT holdingsAsked();
    }
    ComboBoxNormalEntrustCode->setEditText(QStringFromGbk(t.code));
    if (d.from == EntryDraft::From::QuoteCode) {
        ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustCode);
        ComboBoxNormalEntrustCode->lineEdit()->selectAll();
        // The entry-only third item ("4 平今仓" or "5 反向开仓") goes back to closing.
        if (ComboBoxNormalEntrustHd->currentIndex() == 2) ComboBoxNormalEntrustHd->setCurrentIndex(1);
        EdtNormalEntrustPrice->clear();
        EdtNormalEntrustAmount->clear();
        focusFirstOf({ComboBoxNormalEntrustCode, EdtNormalEntrustPrice, EdtNormalEntrustAmount});
        return;
    }
    RefreshCodeInfo();
    const bool sell = t.buySell == "2";
    if (ComboBoxNormalEntrustHd->count() > 0)
        ComboBoxNormalEntrustHd->setCurrentIndex(itemOfCode(*ComboBoxNormalEntrustHd, t.openClose));
    ComboBoxNormalEntrustBs->setCurrentIndex(sell ? 1 : 0);
    colourInputs(sell ? QColor(0, 128, 0) : QColor(128, 0, 0));
    // This clears the price, so it must run before the picked price is written in the next step.
    // The other way round the entry would lose the price the user clicked.
    ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustCode);
    EdtNormalEntrustPrice->setText(QStringFromGbk(t.price));
    for (QWidget* w : inputs()) markChanged(w);
    // The default row replaces both the amount and the price just written, the price by the row's
    // offset within the limits passed along. The focus then goes to the price.
    if (const DefaultAmountRow* row = defaults_.find(t.code)) {
        // The contract's default hands, and its offset from the picked price.
        const DefaultPick pick =
            ApplyDefaultAmount(*row, !sell, t.price, d.upperLimit, d.lowerLimit);
        EdtNormalEntrustAmount->setText(QStringFromGbk(pick.amount));
        EdtNormalEntrustPrice->setText(QStringFromGbk(pick.price));
    } else if (TabOrderOf(EdtNormalEntrustAmount) < TabOrderOf(EdtNormalEntrustPrice)) {
        // No default amounts: the amount when it comes before the price, else the price.
        EdtNormalEntrustAmount->setFocus();
        return;
    }
    EdtNormalEntrustPrice->setFocus();
    EdtNormalEntrustPrice->selectAll();
    priceSelectionKept_ = true;
}

// A holding's close shows the normal page, chooses the direction and open/close items with the
// entry's change handling, sets the amount and focuses the price or the amount (whichever comes
// first). A close runs the code's enter and change handling (the price is cleared); a reverse
// open picks the item "5" and keeps the price.
void NormalEntrustPage::fillFromClose(const EntryDraft& d) {
    const OrderTicket& t = d.ticket;
    const bool reverseOpen = d.from == EntryDraft::From::ReverseOpen;
    s_.host.show(PageId::NormalEntry);
    QComboBox* code = ComboBoxNormalEntrustCode;
    // Only the Shanghai exchange closes today: its items must be there to be chosen.
    if (!reverseOpen && t.openClose == "4") ctx().Operator.ExchType = "3";
    // Rebuilds the open/close items from the ExchType set just before. This has to happen before
    // itemOfCode looks for "4" below, which would otherwise give -1 and leave nothing chosen.
    if (!reverseOpen) ComboBoxNormalEntrustCodeEnter(code);
    code->setEditText(QStringFromGbk(t.code));
    ComboBoxNormalEntrustBs->setCurrentIndex(itemOfCode(*ComboBoxNormalEntrustBs, t.buySell));
    if (reverseOpen) {
        ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustBs);
        ComboBoxNormalEntrustHd->setCurrentIndex(itemOfCode(*ComboBoxNormalEntrustHd, t.openClose));
        ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustHd);
    } else {
        ComboBoxNormalEntrustHd->setCurrentIndex(itemOfCode(*ComboBoxNormalEntrustHd, t.openClose));
        ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustBs);
        ComboBoxNormalEntrustCodeChange(code);
    }
    EdtNormalEntrustAmount->setText(QString::fromStdString(d.amount));
    QLineEdit* first = TabOrderOf(EdtNormalEntrustPrice) < TabOrderOf(EdtNormalEntrustAmount)
                           ? EdtNormalEntrustPrice
                           : EdtNormalEntrustAmount;
    first->setFocus();
    first->selectAll();
}

void NormalEntrustPage::FocusAfterDoubleClick() {
    if (ComboBoxNormalEntrustCode->currentText().trimmed().isEmpty())
        ComboBoxNormalEntrustCode->setFocus();
    else
        focusFirstOf({EdtNormalEntrustPrice, EdtNormalEntrustAmount});
}

// ---- Entry handlers -----------------------------------------------------------------------------

void NormalEntrustPage::RebuildOpenCloseItems() {
    // Builds the items the contract's exchange allows. With ShowDropOpen and ShowDropTodayDrop on,
    // exchange "3" gets the items 1, 2, 4, 5 and 6, while "1", "2" and "4" get 1, 2 and 5. With an
    // ExchType that is none of these, such as an empty one before the first 5200 answer, the list
    // stays as it is.
    const std::string& exch = ctx().Operator.ExchType;
    std::vector<const char*> items;
    if (exch == "1" || exch == "2" || exch == "4") {
        items = {"1 开仓", "2 平仓"};
        if (ShowDropOpen) items.push_back("5 反向开仓");
    } else if (exch == "3") {
        items = {"1 开仓", "2 平仓", "4 平今仓"};
        if (ShowDropOpen) items.push_back("5 反向开仓");
        if (ShowDropTodayDrop) items.push_back("6 平仓+平今");
    } else {
        return;
    }
    const int old = ComboBoxNormalEntrustHd->currentIndex();
    const QSignalBlocker block(ComboBoxNormalEntrustHd);
    ComboBoxNormalEntrustHd->clear();
    for (const char* item : items) ComboBoxNormalEntrustHd->addItem(U(item));
    // The old index again (nothing chosen stays so); the first item when the new list is shorter.
    const int count = static_cast<int>(items.size());
    ComboBoxNormalEntrustHd->setCurrentIndex(old < 0 ? -1 : old < count ? old : 0);
}

// Runs when the focus enters an input. The items are renewed first, as an answer may have changed
// ExchType since. The price counts as changed on every entry: its 5201 check also depends on the
// direction, the open/close item and the hedge box, which may have changed while the price text
// did not.
void NormalEntrustPage::ComboBoxNormalEntrustCodeEnter(QWidget* sender) {
    RebuildOpenCloseItems();
    if (sender == EdtNormalEntrustPrice) markChanged(EdtNormalEntrustPrice);
    s_.inputs.ValidateInputsBefore(chainGroup(), sender);
}

void NormalEntrustPage::ComboBoxNormalEntrustCodeChange(QWidget* sender) {
    if (sender == ComboBoxNormalEntrustBs) {
        const std::string text = QStringToGbk(ComboBoxNormalEntrustBs->currentText());
        // The side is read from the character in the item, and with no item chosen neither colour
        // nor focus changes. Moving the focus to the box also brings its FocusIn handling, and
        // with it the checks of the inputs before it.
        if (HoldsGbk(text, G("买"))) {
            colourInputs(QColor(128, 0, 0));
            ComboBoxNormalEntrustBs->setFocus();
        } else if (HoldsGbk(text, G("卖"))) {
            colourInputs(QColor(0, 128, 0));
            ComboBoxNormalEntrustBs->setFocus();
        }
    }
    ComboBoxNormalEntrustCode->lineEdit()->deselect();
    // A price belongs to the contract it was typed for, so a new code drops it. Callers that have
    // a price to set must set it after this handler.
    if (sender == ComboBoxNormalEntrustCode) {
        EdtNormalEntrustPrice->clear();
        Q_EMIT codeEdited();
    }
    if (sender) markChanged(sender);
}

void NormalEntrustPage::SetCodeList(const std::vector<std::string>& items,
                                    const std::string& hint) {
    // Replaces the items without disturbing what the user types. The text is saved first because
    // clear() empties the edit as well, and it is written back last because filling the empty box
    // and setting index -1 both change the edit again. The blocker keeps these passing states from
    // listeners of the combo box.
    QComboBox* combo = ComboBoxNormalEntrustCode;
    const QString typed = combo->currentText();
    const QSignalBlocker blocker(combo);
    // The typed code stays as typed: no completion from the items.
    combo->setCompleter(nullptr);
    combo->clear();
    for (const std::string& item : items) combo->addItem(QStringFromGbk(item));
    combo->setCurrentIndex(-1);
    combo->setEditText(typed);
    combo->setToolTip(QStringFromGbk(hint));
}

// The keys 1 and 2 stand for the first two items, in the order loadOptions adds them.
// setCurrentIndex does not emit activated, so the change handler is called by hand.
void NormalEntrustPage::ComboBoxNormalEntrustBsKeyPress(char key) {
    if (key != '1' && key != '2') return;
    ComboBoxNormalEntrustBs->setCurrentIndex(key == '1' ? 0 : 1);
    ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustBs);
}

void NormalEntrustPage::ComboBoxNormalEntrustCodeKeyPress(int key) {
    // Key_Return is the main Enter key and Key_Enter the one on the number pad. The event filter
    // hands over each key of the code box and still lets it pass, so Enter also moves the focus
    // on.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    s_.timer.state().QuoteSubscribeDirty = true;
    if (bAutoOrderToHold) {
        form_.KeepFailHintOnce = true;
        showUnder(UnderEntry::Holdings);
        Q_EMIT holdingsAsked();
    }
}

void NormalEntrustPage::ComboBoxNormalEntrustHdExit() {
    // The items "5" and "6" are sized from the holdings. Asking for them when the box is left
    // gives HoldingsListed the chance to show the most hands, and findHolding fresh rows, before
    // the order button is pressed.
    const std::string hd = ItemWord(QStringToGbk(ComboBoxNormalEntrustHd->currentText()), 0);
    if (hd == "5" || hd == "6") Q_EMIT holdingsAsked();
}

void NormalEntrustPage::BtnNormalEntrustExit() {
    QPalette p = BtnNormalEntrust->palette();
    p.setColor(QPalette::ButtonText, Qt::black);
    BtnNormalEntrust->setPalette(p);
}

// Empties the code, the amount and the price; the direction and the open/close item stay chosen.
// Nothing is sent, so an order already on its way is not affected.
void NormalEntrustPage::BrnNormalEntrustCancelClick() {
    ComboBoxNormalEntrustCode->setEditText(QString());
    EdtNormalEntrustAmount->clear();
    EdtNormalEntrustPrice->clear();
    focusFirstInput();
}

void NormalEntrustPage::UpDownPriceClick(bool up) {
    // An empty price starts at one step (StepPriceText does that too).
    const auto stepped = StepPriceText(QStringToGbk(EdtNormalEntrustPrice->text()), UpDownPriceTag, up);
    if (!stepped) {
        alert();
        warn(U("委托价输入非法！1"));
        markChanged(EdtNormalEntrustPrice);
        EdtNormalEntrustPrice->setFocus();
        return;
    }
    EdtNormalEntrustPrice->setText(QString::fromStdString(*stepped));
    EdtNormalEntrustPrice->setFocus();
}

// Steps by the contract's smallest opening amount. With a step of 5, 3 goes up to 8 and down to 0,
// since 3 - 5 is raised to 0. An amount of 1 does not go down, and a negative one is left as
// typed. Empty text counts as 0.
void NormalEntrustPage::UpDownAmountClick(bool up) {
    QString text = EdtNormalEntrustAmount->text();
    if (text.isEmpty()) text = QStringLiteral("0");
    long long amount = 0;
    if (!TryParseInt(QStringToGbk(text), amount)) {
        alert();
        warn(U("委托价手数非法！"));
        markChanged(EdtNormalEntrustAmount);
        EdtNormalEntrustAmount->setFocus();
        return;
    }
    if (amount < 0) return;
    if (up) {
        amount += UpDownAmountTag;
    } else if (amount > 1) {
        amount -= UpDownAmountTag;
        if (amount < 0) amount = 0;
    }
    EdtNormalEntrustAmount->setText(QString::number(amount));
    EdtNormalEntrustAmount->setFocus();
}

// The highlight is set here too because the change handler does not run when the orders are
// already on top. The list pointer may be null, and then the focus stays.
void NormalEntrustPage::N4Click() {
    if (!NormalPageActive()) return;
    showUnder(UnderEntry::Orders);
    if (OrderList) OrderList->setFocus();
    TfrmMain::HighlightTab(PageControlEntrustHold, PageControlEntrustHold->currentIndex());
}

void NormalEntrustPage::N5Click() {
    if (!NormalPageActive()) return;
    showUnder(UnderEntry::Holdings);
    if (HoldingsList) HoldingsList->setFocus();
    TfrmMain::HighlightTab(PageControlEntrustHold, PageControlEntrustHold->currentIndex());
}

void NormalEntrustPage::PageControlEntrustHoldChange() {
    TfrmMain::HighlightTab(PageControlEntrustHold, PageControlEntrustHold->currentIndex());
    if (shows(UnderEntry::Orders)) {
        Q_EMIT entrustListRefreshAsked();
    } else if (shows(UnderEntry::Holdings)) {
        Q_EMIT holdingsAsked();
    }
}

// Called by the timer's entry step and by the page refresh, either of which can fall between
// sending an order and its answer. The time of the last send therefore decides, not the mere call.
void NormalEntrustPage::enableOrderButton() {
    // An order whose answer is still awaited keeps the button blocked, up to the request
    // time-out: a second click would send it twice.
    if (orderSentAtMs_ && s_.clock.nowMs() - *orderSentAtMs_ < SystemTimer::kRequestTimeoutMs)
        return;
    orderSentAtMs_.reset();
    BtnNormalEntrust->setEnabled(true);
}

void NormalEntrustPage::RefreshNormalPage() {
    focusFirstInput();
    enableOrderButton();
    if (shows(UnderEntry::Orders)) {
        Q_EMIT entrustListRefreshAsked();
    } else {
        Q_EMIT holdingsAsked();
    }
}

void NormalEntrustPage::tmrRecvMessageTimer() {
    tmrRecvMessage->stop();
    // Every eighth tick asks for the orders again: the tag runs from 1 to 7 without effect, and 8
    // starts it over at 0. The round is counted even if another page or the holdings show, when no
    // request is made. Stopping and starting the timer makes the next interval begin after this
    // work.
    if (++RecvMessageTag > 7) {
        if (NormalPageActive() && shows(UnderEntry::Orders)) Q_EMIT entrustListRefreshAsked();
        RecvMessageTag = 0;
    }
    tmrRecvMessage->start();
}

// Writes the opposite of the present mode into the options; the member and the caption follow
// through loadOptions, not here. When following is switched on for an entered code, the whole
// price is selected, which is the state PriceWholeSelected needs to let the next quote replace it.
void NormalEntrustPage::StaticTextPriceDblClick() {
    const bool follow = !EntrustPriceChangFlag;
    SetOptionOrSay(s_, &NormalOptions::EntrustPriceChangFlag, follow);
    if (!follow || ComboBoxNormalEntrustCode->currentText().trimmed().isEmpty()) return;
    ComboBoxNormalEntrustCodeChange(ComboBoxNormalEntrustBs);
    EdtNormalEntrustPrice->setFocus();
    EdtNormalEntrustPrice->selectAll();
}

// Adds the page's reactions to focus and keys. It returns false and lets the widget handle the
// event as well, except for the keys 1 and 2 on the direction box, where the box's own keyboard
// search must not act on the same key.
bool NormalEntrustPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StaticTextPrice) {
        if (event->type() == QEvent::MouseButtonDblClick) StaticTextPriceDblClick();
        return false;
    }
    switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == BtnNormalEntrust) {
                // Focus on 确认 runs the checks of the inputs before it. Their requests may still be
                // open when the click is handled, which is why redStatus keeps a copy of its
                // refusal.
                s_.inputs.ValidateInputsBefore(chainGroup(), BtnNormalEntrust);
            } else if (watched == ComboBoxNormalEntrustBs || watched == ComboBoxNormalEntrustHd) {
                ComboBoxNormalEntrustCodeEnter(static_cast<QWidget*>(watched));
            } else {
                // The chain's own inputs: the registry has validated those before already.
                RebuildOpenCloseItems();
                if (watched == EdtNormalEntrustPrice) markChanged(EdtNormalEntrustPrice);
            }
            break;
        case QEvent::FocusOut:
            // Qt deselects after this; the quotes keep following a price that was selected.
            if (watched == EdtNormalEntrustPrice)
                priceSelectionKept_ = EdtNormalEntrustPrice->hasSelectedText() &&
                                      EdtNormalEntrustPrice->selectionLength() ==
                                          EdtNormalEntrustPrice->text().size();
            if (watched == ComboBoxNormalEntrustHd) ComboBoxNormalEntrustHdExit();
            if (watched == BtnNormalEntrust) BtnNormalEntrustExit();
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (watched == ComboBoxNormalEntrustBs && !key->text().isEmpty()) {
                const char c = key->text().at(0).toLatin1();
                if (c == '1' || c == '2') {
                    ComboBoxNormalEntrustBsKeyPress(c);
                    return true;
                }
            }
            if (watched == ComboBoxNormalEntrustCode) ComboBoxNormalEntrustCodeKeyPress(key->key());
            break;
        }
        default:
            break;
    }
    return false;
}

// ---- The order button ---------------------------------------------------------------------------

// The holding the items 5 and 6 close: of the entry's contract, on the other side, the first
// in the rows' order under the entry.
bool NormalEntrustPage::findHolding(bool buying, HoldingRow& out) const {
    // Goes by the rows as listed, so the order on screen decides between several matching
    // holdings. A row's key is its index in holdings_, and a key beyond the vector is skipped.
    // Buying closes a sold holding, hence side "2" for it. Unreadable hands count as 0, which
    // makes the caller refuse the order.
    const TNewList* list = HoldingsList;
    if (!list) return false;
    const std::string code = QStringToGbk(ComboBoxNormalEntrustCode->currentText());
    const std::string side = buying ? "2" : "1";
    for (int row = 0; row < list->RowCount(); ++row) {
        const uint32_t key = list->RowKey(row);
        if (key >= holdings_.size()) continue;
        const HoldRecord& hold = holdings_[key];
        if (hold.text(HoldField::Code) != code || hold.text(HoldField::BuySell) != side) continue;
        out.exchType = hold.trimmed(HoldField::ExchType);
        out.totalEnable = hold.integer(HoldField::TotalEnableAmount).value_or(0);
        out.todayOpenEnable = hold.integer(HoldField::TodayEnableAmount).value_or(0);
        return true;
    }
    return false;
}

// Takes over the rows that findHolding later reads by row key, so the rows of HoldingsList must be
// keyed by their position in this same vector.
void NormalEntrustPage::HoldingsListed(std::vector<HoldRecord> holdings) {
    holdings_ = std::move(holdings);
    // The hands a reverse or close-holding order of the entry's contract may use.
    const std::string code = QStringToGbk(ComboBoxNormalEntrustCode->currentText());
    const std::string bs = ItemWord(QStringToGbk(ComboBoxNormalEntrustBs->currentText()), 0);
    const std::string hd = ItemWord(QStringToGbk(ComboBoxNormalEntrustHd->currentText()), 0);
    for (const HoldRecord& hold : holdings_) {
        const std::string& side = hold.text(HoldField::BuySell);
        // The direction that closes this holding: a sold one ("2") is closed by buying ("1") and a
        // bought one by selling. Any other side gives an empty text and is skipped. With "6 平仓+平今"
        // and buying chosen, a sold holding of 12 usable hands shows 12 as the most.
        const std::string closing = side == "2" ? "1" : side == "1" ? "2" : "";
        if (hold.text(HoldField::Code) != code || closing.empty() || bs != closing) continue;
        if (hd != "5" && hd != "6") continue;
        const QString most =
            QStringFromGbk(FormatIntMoney(hold.number(HoldField::TotalEnableAmount).value_or(0)));
        StatMaxAmount->setText(most);
        lblMaxAmount->setText(most);
    }
}

// Sends the orders in the given order and logs each one after it has gone out. The first refused
// send ends the loop with false; orders before it have been sent and logged. The time is stored
// for each order, so enableOrderButton counts from the last one. The log keeps both the item
// chosen and the open/close code sent, as an entered "6" goes out as "4", "2" or both.
bool NormalEntrustPage::sendOrders(const std::vector<OrderTicket>& orders) {
    const TROperator& op = ctx().Operator;
    for (const OrderTicket& o : orders) {
        if (!send("5202", NewOrderBody(op, o), Origin::Page(PageId::NormalEntry))) return false;
        orderSentAtMs_ = s_.clock.nowMs();
        NormalOrderLogInput in;
        in.clientNo = op.ClientNo;
        in.account = QStringToGbk(lblAccount->text());
        in.exchType = op.ExchType;
        in.code = o.code;
        in.enteredOpenClose = QStringToGbk(ComboBoxNormalEntrustHd->currentText());
        in.sentOpenClose = o.openClose;
        in.buySell = QStringToGbk(ComboBoxNormalEntrustBs->currentText());
        in.hedge = o.hedge;
        in.price = o.price;
        in.hands = std::to_string(o.hands);
        writeLog(NormalOrderLogRecord(now(), in));
    }
    return true;
}

// Each check returns before anything is sent, and the orders are built after the last one has
// passed. Most refusals go to the status line through redStatus, so that answers of checks still
// on their way do not cover them.
void NormalEntrustPage::BtnNormalEntrustClick(QObject* sender) {
    MessageService& messages = s_.messages;
    const TROperator& op = ctx().Operator;
    if (bEntrustHint && MsgBoxCentered(messages, U("确认下单？"), MessageKind::Question,
                                       MessageButtons::YesNo) != MessageButton::Yes)
        return;
    if (RefuseBodySeparator(messages, ComboBoxNormalEntrustCode, U("合约代码"))) {
        alert();
        return;
    }
    const std::string hdItem = QStringToGbk(ComboBoxNormalEntrustHd->currentText());
    const std::string hd = ItemWord(hdItem, 0);
    if (op.BillConfirmState == "1" && hd == "1") {
        warn(U("您的最后一次帐单没有确认，只能平仓，不能开仓！"));
        return;
    }
    const std::string amountText = TrimStr(QStringToGbk(EdtNormalEntrustAmount->text()));
    if (amountText.empty()) {
        EdtNormalEntrustAmount->setFocus();
        redStatus("请输入委托手数！");
        return;
    }
    if (ComboBoxNormalEntrustBs->currentIndex() < 0) {
        ComboBoxNormalEntrustBs->setFocus();
        redStatus("请选择买卖方向！");
        return;
    }
    long long amount = 0;
    if (!TryParseInt(amountText, amount)) {
        EdtNormalEntrustAmount->setFocus();
        redStatus("委托手数输入非法！");
        return;
    }
    if (amount < 1) {
        EdtNormalEntrustAmount->setFocus();
        redStatus("委托手数不能小于等于零！");
        return;
    }
    std::string price = TrimStr(QStringToGbk(EdtNormalEntrustPrice->text()));
    double value = 0;
    // An empty price passes with `value` still 0 and so joins the zero price handled below.
    if (!price.empty() && !TryParseDecimal(price, value)) {
        EdtNormalEntrustPrice->setFocus();
        warn(U("价格输入非法"));
        return;
    }
    if (value < 0) {
        EdtNormalEntrustPrice->setFocus();
        redStatus("委托价格不能小于零！");
        return;
    }
    // A zero or empty price is a market order.
    const bool exch23 = op.ExchType == "2" || op.ExchType == "3";
    const std::string bsItem = QStringToGbk(ComboBoxNormalEntrustBs->currentText());
    const bool buying = HoldsGbk(bsItem, G("买"));
    if (value == 0) {
        // Tests isHidden and not isVisible. The box belongs to a settings tab, and isVisible is
        // false whenever a parent is not shown, which would switch the rule off while the user is
        // on the entry page. isHidden is true when the box itself is hidden.
        if (chkShdlshijia && !chkShdlshijia->isHidden() && bShdlshijia && exch23) {
            // Buying takes the upper limit and selling the lower one: with limits 3500 and 3900, a
            // buy at price 0 goes out at 3900. An empty limit label leaves `value` at 0, and the
            // next test then decides.
            price = TrimStr(QStringToGbk(buying ? lblUpLimited->text() : lblDownLimited->text()));
            value = SafeStrToFloat(price, 0);
        }
        // Reached with a price that is still 0 after the rule above. Exchanges "2" and "3" refuse
        // it unless ServerKind is "2006"; in the other cases the order goes out with the price
        // "0".
        if (value == 0 && op.ServerKind != "2006" && exch23) {
            EdtNormalEntrustPrice->setFocus();
            redStatus("当前合约不允许市价委托！");
            return;
        }
        if (price.empty()) price = "0";
    }
    // The price may by now be the text of a limit label instead of what the user typed, so it is
    // read once more.
    if (!TryParseDecimal(price, value) && sender) {
        EdtNormalEntrustPrice->setFocus();
        redStatus("委托价格输入非法！");
        return;
    }
    if (hd != "1" && hd != "2" && hd != "4" && hd != "5" && hd != "6") {
        ComboBoxNormalEntrustHd->setFocus();
        redStatus("请选择开平方向！");
        return;
    }

    showUnder(UnderEntry::Orders);
    OrderTicket ticket;
    ticket.code = QStringToGbk(ComboBoxNormalEntrustCode->currentText());
    ticket.buySell = ItemWord(bsItem, 0);
    ticket.hedge = chkEntrustHedge->isChecked();
    ticket.price = price;
    // Copies the ticket when it is called, so the shared fields must be set before the first order
    // is built. Open/close and hands are what differ between the orders of one click.
    const auto order = [&ticket](const std::string& openClose, long long hands) {
        OrderTicket o = ticket;
        o.openClose = openClose;
        o.hands = hands;
        return o;
    };

    std::vector<OrderTicket> orders;
    if (hd == "1" || hd == "2" || hd == "4") {
        orders.push_back(order(hd, amount));
    } else {
        HoldingRow holding;
        if (!findHolding(buying, holding) || holding.totalEnable < amount) {
            warn(U("可用持仓不足！"));
            return;
        }
        // Exchange "3" closes today's hands with "4" and older ones with "2"; elsewhere one "2"
        // closes all. Example on "3" with item 5 and 10 hands, 12 usable of which 4 from today:
        // "4" for 4, "2" for 6, then "1" for 10 in the same direction. With no hands from today a
        // single "2" for 10 closes, and with 10 or more a single "4".
        if (holding.exchType != "3") {
            orders.push_back(order("2", amount));
        } else if (holding.todayOpenEnable < amount) {
            if (holding.todayOpenEnable > 0) orders.push_back(order("4", holding.todayOpenEnable));
            orders.push_back(order("2", amount - std::max(0LL, holding.todayOpenEnable)));
        } else {
            orders.push_back(order("4", amount));
        }
        // The opening order comes after the closing ones and sendOrders stops at a refusal, so it
        // is not sent when the send of a close was refused.
        if (hd == "5") orders.push_back(order("1", amount));
    }

    // The button waits for the answer. It is disabled once the orders are out: disabling the
    // focused button moves the focus, whose handlers would hold the order back. A refused send
    // stops the click and leaves it enabled, as no answer will come for it.
    if (sendOrders(orders)) BtnNormalEntrust->setEnabled(false);
    // Starts the count of tmrRecvMessageTimer afresh, so the next repeated request for the orders
    // comes eight full intervals after this click.
    RecvMessageTag = 0;
    tmrRecvMessage->start();
    OrderSentRefresh = true;
}

// ---- Answers ------------------------------------------------------------------------------------

void NormalEntrustPage::clearEntryCaptions() {
    for (QLabel* l : {lblAccount, lblEnableBala, lblDownLimited, lblUpLimited, StatAccount,
                      StatEnableBala, StatLastPrice, StatUpDownLimited, StatMaxAmount})
        l->clear();
}

bool NormalEntrustPage::OwnsContractAnswer(const Answer& a) const {
    return OwnsEntryAnswer(a) || s_.host.isShowing(PageId::OrderQuery);
}

// The answer must stem from a request of this page, and the page must still show. An answer that
// arrives after the user has moved to another page is not written into the inputs.
bool NormalEntrustPage::OwnsEntryAnswer(const Answer& a) const {
    return a.origin == PageId::NormalEntry && NormalPageActive();
}

// Spreads the contract data over the page: ExchType for the later checks and item lists, the
// limits and the funds for the labels, and the steps for the arrows. At the end it may ask for the
// most hands.
void NormalEntrustPage::Answer5200(const Answer& a) {
    TROperator& op = ctx().Operator;
    if (!a.ok()) {
        // This handler also runs for answers taken while the order query shows. The focus must not
        // be pulled to the entry then.
        if (!s_.host.isCurrent(PageId::NormalEntry)) return;
        markChanged(ComboBoxNormalEntrustCode);
        if (ComboBoxNormalEntrustCode->isEnabled()) ComboBoxNormalEntrustCode->setFocus();
        EdtNormalEntrustPrice->setToolTip(QString());
        LastCheckedCode.clear();
        return;
    }
    const ContractRecord contract(a.text);
    const auto trimmed = [&](ContractField f) { return contract.trimmed(f); };

    // The old figures belong to the previous contract or price; Answer5201 fills them again.
    lblMaxAmount->clear();
    StatMaxAmount->clear();
    if (op.ServerKind == "2006") lblenableMaxAmount->clear();
    op.ExchType = trimmed(ContractField::ExchType);
    const QString marketHint = U("价格输入0表示按市价委托");
    // Exchange "4" takes no hedge orders from here: the box is unticked as well as disabled,
    // because the order and the 5201 check read its tick and not whether it is enabled.
    for (QCheckBox* box : {chkEntrustHedge}) {
        if (op.ExchType == "4") box->setChecked(false);
        box->setEnabled(op.ExchType != "4");
    }
    EdtNormalEntrustPrice->setToolTip(op.ExchType == "4" || op.ExchType == "1" ? marketHint
                                                                               : QString());
    const std::string* codes[] = {&op.ExchTradeCode1, &op.ExchTradeCode2, &op.ExchTradeCode3,
                                  &op.ExchTradeCode4};
    // The digit chooses the trading code: "3" - '1' is index 2, ExchTradeCode3. The range test
    // keeps the index within the four entries, and with another type the label stays as it was.
    if (op.ExchType.size() == 1 && op.ExchType[0] >= '1' && op.ExchType[0] <= '4')
        lblAccount->setText(QStringFromGbk(*codes[op.ExchType[0] - '1']));
    const QString funds =
        QStringFromGbk(FormatMoney(contract.number(ContractField::EnableBalance).value_or(0), false));
    lblEnableBala->setText(funds);
    lblDownLimited->setText(QStringFromGbk(contract.text(ContractField::LowerLimit)));
    lblUpLimited->setText(QStringFromGbk(contract.text(ContractField::UpperLimit)));
    {
        // The combo box and its line edit send signals of their own, so both are blocked and the
        // change of letter case does not pass for a new code. Exchanges "1" and "4" use capitals
        // and the others small letters: on "3", "RB2410" becomes "rb2410".
        const QSignalBlocker block(ComboBoxNormalEntrustCode);
        const QSignalBlocker blockEdit(ComboBoxNormalEntrustCode->lineEdit());
        const std::string code = QStringToGbk(ComboBoxNormalEntrustCode->currentText());
        ComboBoxNormalEntrustCode->setEditText(QStringFromGbk(op.ExchType == "1" || op.ExchType == "4"
                                                      ? UpperCaseAscii(code)
                                                      : LowerCaseAscii(code)));
    }
    s_.timer.state().QuoteSubscribeDirty = true;
    StatAccount->setText(lblAccount->text());
    StatEnableBala->setText(funds);
    StatLastPrice->setText(QStringFromGbk(trimmed(ContractField::LastPrice)));
    StatUpDownLimited->setText(
        QStringFromGbk(trimmed(ContractField::LowerLimit) + "~" + trimmed(ContractField::UpperLimit)));
    // Sets the steps for both pairs of arrows. The price step is kept as a whole number of
    // hundredths, so a tick of 0.2 is held as 20. Missing figures give 0 to the conversion and to
    // the amount step.
    UpDownPriceTag = TickHundredths(contract.number(ContractField::PriceTick).value_or(0));
    UpDownAmountTag = IntDef(contract.text(ContractField::MinOpenHands), 0);
    // Without the quote area the contract answer itself supplies the price and both sides of the
    // market. Otherwise they are left to ApplyQuote, so that an older answer does not overwrite a
    // newer quote.
    if (!form_.QuoteAreaShown()) {
        EdtNormalEntrustPrice->setText(QStringFromGbk(TrimZeros(trimmed(ContractField::LastPrice))));
        EdtNormalEntrustPrice->selectAll();
        priceSelectionKept_ = true;
        lblNormalBuyPrice->setText(QStringFromGbk(trimmed(ContractField::BidPrice)));
        lblNormalBuyAmounmt->setText(QStringFromGbk(trimmed(ContractField::BidVolume)));
        lblNormalSalePrice->setText(QStringFromGbk(trimmed(ContractField::AskPrice)));
        lblNormalSaleAmount->setText(QStringFromGbk(trimmed(ContractField::AskVolume)));
    }
    // With hands already entered, the check for the new contract is made at once. The null sender
    // marks the call as not coming from the chain, and the accept flag has no use here, as no
    // focus move is waiting for it.
    if (IntDef(QStringToGbk(EdtNormalEntrustAmount->text()), 0) > 0) {
        bool accept = true;
        QueryMaxAmount(nullptr, accept);
    }
}

// Shows the most hands the server allows at this price. After a failure the price is marked, so
// the next pass through the chain asks again.
void NormalEntrustPage::Answer5201(const Answer& a) {
    if (!a.ok()) {
        markChanged(EdtNormalEntrustPrice);
        return;
    }
    const PriceCheckRecord check(a.text);
    const std::string most = check.trimmed(PriceCheckField::MaxHands);
    lblMaxAmount->setText(QStringFromGbk(most));
    if (ctx().Operator.ServerKind == "2006")
        lblenableMaxAmount->setText(QStringFromGbk(check.trimmed(PriceCheckField::MaxHands2006)));
    StatMaxAmount->setText(QStringFromGbk(most));
    // When the amount comes before the price, it was entered without knowing the most hands, so it
    // is compared now: 10 entered against 6 allowed marks the amount and returns the focus to it.
    // In the other order the user sees the figure before typing an amount.
    if (TabOrderOf(EdtNormalEntrustAmount) < TabOrderOf(EdtNormalEntrustPrice) &&
        IntDef(most, 0) < IntDef(QStringToGbk(EdtNormalEntrustAmount->text()), 0)) {
        setStatus('1', G("超出最大可委托量[") + most + G("手]"));
        alert();
        markChanged(EdtNormalEntrustAmount);
        if (EdtNormalEntrustAmount->isEnabled()) EdtNormalEntrustAmount->setFocus();
    }
}

// The part common to all order answers: drops the send time, frees the button and, unless the
// options keep the last data or a default side, clears the direction. The returned status text
// must be taken before further requests are sent, since these write their own waiting texts over
// it; hence both callers run this first.
std::string NormalEntrustPage::orderAnswered() {
    orderSentAtMs_.reset();
    BtnNormalEntrust->setEnabled(true);
    if (!bNotClearLastOrderData && !s_.options.values().showDefaultBS)
        ComboBoxNormalEntrustBs->setCurrentIndex(-1);
    return ctx().StatusDisplay.Text;
}

// Records the answer and frees the button. The code, the price and the amount are not touched.
void NormalEntrustPage::OtherOrderAnswered(const Answer&) {
    writeLog(OrderAnswerLogRecord(now(), orderAnswered()));
}

void NormalEntrustPage::Answer5202(const Answer& a) {
    const std::string status = orderAnswered();
    std::string tail;
    const TROperator& op = ctx().Operator;
    if (a.ok()) {
        Q_EMIT entrustListRefreshAsked();
        tail = OrderSentText(OrderConfirmRecord(a.text).trimmed(OrderConfirmField::EntrustNo));
        // Either the order stays in place for another one like it, or price, amount and captions
        // are emptied. The code remains in both cases, since the contract check that follows needs
        // it.
        if (bNotClearLastOrderData) {
            EdtNormalEntrustPrice->setFocus();
        } else {
            EdtNormalEntrustPrice->clear();
            EdtNormalEntrustAmount->clear();
            clearEntryCaptions();
            focusFirstInput();
        }
        // Asks for the contract data again, as an order changes the usable funds. Its answer also
        // refills the captions cleared above. If the amount was kept, Answer5200 goes on to ask
        // for the most hands too; with an emptied amount it does not.
        if (!op.SkipMaxAmountCheck) {
            const std::string code = QStringToGbk(ComboBoxNormalEntrustCode->currentText());
            LastCheckedCode = TrimStr(code);
            if (!sendContractCheck(code, Origin::Page(PageId::NormalEntry))) {
                ComboBoxNormalEntrustCode->setFocus();
                markChanged(ComboBoxNormalEntrustCode);
            }
        }
        // Last, so that the waiting texts of the requests just sent do not cover it.
        setStatus('2', tail);
    } else {
        setStatus('1', FunctionName(5202) + G("失败：") + a.errorText);
        bool priceFirst = TabOrderOf(EdtNormalEntrustPrice) < TabOrderOf(EdtNormalEntrustAmount);
        if (op.ServerKind == "2006") {
            // Takes the number from an error text that starts with it in brackets: for "[123]x"
            // the closing bracket is at 4 and the three characters from position 1 give "123".
            // Without a closing bracket, or with nothing between the two, the number is empty.
            const size_t close = a.errorText.find(']');
            const std::string number =
                close != std::string::npos && close > 1 ? a.errorText.substr(1, close - 1) : "";
            priceFirst = number == "251018";
            (priceFirst ? EdtNormalEntrustPrice : EdtNormalEntrustAmount)->setFocus();
        } else {
            (priceFirst ? EdtNormalEntrustAmount : EdtNormalEntrustPrice)->setFocus();
        }
    }
    if (shows(UnderEntry::Holdings)) Q_EMIT holdingsAsked();
    // Logs the status as it was when the answer came, together with the text of an accepted order.
    // The second is empty after a failure.
    writeLog(OrderAnswerLogRecord(now(), status, tail));
}
