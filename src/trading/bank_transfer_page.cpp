/*
 * Runs the page that moves money between bank and futures account and lists the transfers. After
 * the constructor, control comes in through validators, answer handlers, a timer step and
 * eventFilter. On the older servers the inputs stay locked until 5102 accepts the fund password;
 * on "2006" they start open. 5401 fills the banks, 5404 the limits, 5402 carries a transfer and
 * 5403 brings the serials. The bank box is tied to its account through the hidden
 * NewListBankAccounts. The serial list's tag decides whether a 5403 answer replaces the rows or
 * adds to them.
 */
#include "trading/bank_transfer_page.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "common/ui/input_registry.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/soft_keypad.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "mainform/system_timer.h"
#include "mainform/usb_key_recheck.h"
#include "trading/core/bank_transfers.h"
#include "trading/core/order_log_lines.h"
#include "trading/hold_page.h"
#include "trading/query_support.h"

namespace {

using query_support::DateText;
using query_support::RowField;
using query_support::SelectedRowOf;

std::string Gbk(const QLineEdit* edit) {
    return QStringToGbk(edit->text());
}

// The code in front of a box's item: "01 银转期" gives "01". Kinds and bank ids are both read this
// way.
std::string FirstWord(const QComboBox* box) {
    return ItemWord(QStringToGbk(box->currentText()), 0);
}

QLabel* Caption(QWidget* parent, const char* text, const char* name = nullptr) {
    auto* label = new QLabel(U(text), parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, int maxChars, bool password) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Counts characters of the text, not bytes of its GBK form.
    e->setMaxLength(maxChars);
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
}

QToolButton* KeypadButton(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(U("键"));
    b->setToolTip(U("软键盘"));
    b->setAccessibleName(U("软键盘"));
    // Without a focus of its own, the button leaves the focus in the password box when it is
    // clicked.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(21, 21);
    return b;
}

}  // namespace

// ---- Making -------------------------------------------------------------------------------------

BankTransferPage::BankTransferPage(TfrmMain& form, const PageServices& services, HoldPage& funds,
                                   UsbKeyRecheck& usbKey)
    : QObject(&form),
      form_(form),
      s_(services),
      funds_(funds),
      usbKey_(usbKey),
      keyOrder_(std::make_unique<SystemKeyOrder>()),
      keypad_(std::make_unique<SoftKeypadHost>(*keyOrder_, &form)) {
    setObjectName(QStringLiteral("BankTransferPage"));
    // buildUi fills the date boxes from `today`, so it has to be set first.
    today = [] { return QDate::currentDate(); };
    buildUi();
    // buildUi leaves the inputs locked and this call opens them for "2006", so the two must run in
    // this order.
    ResetTabsBankInput();

    const QString suffix = QString::fromLatin1(kChain);
    // These four inputs are validated as a chain. A validator refuses by setting its bool argument
    // to false.
    form.RegisterChainInput(suffix, ComboBoxBankId,
                            [this](QWidget* s, bool& a) { CheckBankId(s, a); });
    form.RegisterChainInput(suffix, ComboBoxBusinFlag,
                            [this](QWidget* s, bool& a) { CheckBusinFlag(s, a); });
    form.RegisterChainInput(suffix, EdtZzBalance,
                            [this](QWidget* s, bool& a) { CheckZzBalance(s, a); });
    form.RegisterChainInput(suffix, EdtZzBalance2,
                            [this](QWidget* s, bool& a) { CheckZzBalance2(s, a); });
    // The passwords and the button validate the chain before them too; the passwords' keys are
    // this page's own (Enter checks the password).
    for (QWidget* w : std::initializer_list<QWidget*>{EdtClientMovePass, edtClientBankPass,
                                                      btnBankReq})
        s_.inputs.WatchFocus(chainGroup(), w);

    form.RegisterList(NewListBankAccounts, BankAccountFieldDefs());
    form.RegisterList(dxTreeListBankCurrents, BankSerialFieldDefs());
    // Each refresh of the page asks for funds and bank accounts. The serials are left out while
    // the bank box is disabled, be it by the lock of the older servers or because the panel is
    // disabled for want of an account.
    form.SetPageRefresh(s_.host.widget(PageId::Transfer), [this] {
        funds_.QueryFund();
        QueryBankAccounts();
        if (!ComboBoxBankId->isEnabled()) return;
        // The start time set below is taken at the first refresh only; a later refresh of the page
        // does not move it.
        QueryBankSerials(0);
        // The list's refresh every 8 s runs from now on.
        if (!refreshSinceMs_) refreshSinceMs_ = s_.clock.nowMs();
    });
    connect(&funds_, &HoldPage::drawableFundsRead, this,
            [this](const std::string& text) { StxtCanDrawBala->setText(QStringFromGbk(text)); });

    AnswerDispatcher& answers = s_.dispatcher;
    // Only this page sends the transfer requests.
    answers.registerHandler("5102", [this](const Answer& a) { Answer5102(a); });
    answers.registerHandler("5401", [this](const Answer& a) { Answer5401(a); });
    answers.registerHandler("5402", [this](const Answer& a) { Answer5402(a); });
    answers.registerHandler("5403", [this](const Answer& a) { Answer5403(a); });
    answers.registerHandler("5404", [this](const Answer& a) { Answer5404(a); });
    s_.timer.addStep(TickStage::Reprice, [this](int64_t nowMs) { return tickStep(nowMs); });
}

BankTransferPage::~BankTransferPage() = default;

// Makes the widgets and connects them. The panel's inputs get their places afterwards in
// ResetTabsBankInput, as these depend on the server kind.
void BankTransferPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::Transfer);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    auto* top = new QHBoxLayout;
    PnlZz = new QFrame(page);
    PnlZz->setObjectName(QStringLiteral("PnlZz"));
    PnlZz->setFixedSize(330, 190);
    // eventFilter turns a mouse press on the panel into PnlZzClick.
    PnlZz->installEventFilter(this);
    top->addWidget(PnlZz);

    lblClientMovePass = Caption(PnlZz, "资金密码：", "lblClientMovePass");
    EdtClientMovePass = Edit(PnlZz, "EdtClientMovePass", kFundPasswordChars, true);
    spbtnZzZjpass = KeypadButton(PnlZz, "spbtnZzZjpass");
    ComboBoxBankId = new QComboBox(PnlZz);
    ComboBoxBankId->setObjectName(QStringLiteral("ComboBoxBankId"));
    ComboBoxBusinFlag = new QComboBox(PnlZz);
    ComboBoxBusinFlag->setObjectName(QStringLiteral("ComboBoxBusinFlag"));
    // Filled before currentIndexChanged is connected further down, so choosing the first item does
    // not run BusinFlagChanged on a half-built page.
    ComboBoxBusinFlag->addItems({U("01 银转期"), U("02 期转银"), U("04 查银行余额")});
    ComboBoxBusinFlag->setCurrentIndex(0);
    lblClientBankPass = Caption(PnlZz, "银行密码：", "lblClientBankPass");
    edtClientBankPass = Edit(PnlZz, "edtClientBankPass", kBankPasswordChars, true);
    spbtnZzBankpass = KeypadButton(PnlZz, "spbtnZzBankpass");
    EdtZzBalance = Edit(PnlZz, "EdtZzBalance", kAmountChars, false);
    EdtZzBalance2 = Edit(PnlZz, "EdtZzBalance2", kAmountChars, false);
    EdtTotalLimitedChN = new QLineEdit(PnlZz);
    EdtTotalLimitedChN->setObjectName(QStringLiteral("EdtTotalLimitedChN"));
    EdtTotalLimitedChN->setReadOnly(true);
    btnBankReq = new QPushButton(U("确认"), PnlZz);
    btnBankReq->setObjectName(QStringLiteral("btnBankReq"));
    btnBankCancel = new QPushButton(U("取消"), PnlZz);
    btnBankCancel->setObjectName(QStringLiteral("btnBankCancel"));
    for (QPushButton* b : {btnBankReq, btnBankCancel}) b->setAutoDefault(true);
    // Each input names itself by the caption beside it.
    const std::pair<QWidget*, const char*> named[] = {
        {EdtClientMovePass, "资金密码"}, {ComboBoxBankId, "转帐银行"},
        {ComboBoxBusinFlag, "转帐类型"}, {edtClientBankPass, "银行密码"},
        {EdtZzBalance, "转帐金额"},      {EdtZzBalance2, "金额确认"},
        {EdtTotalLimitedChN, "金额大写"}};
    for (const auto& [w, name] : named) w->setAccessibleName(U(name));

    // Hidden from the start; btnBankReqClick lends it to the key check for its progress texts.
    lblCA = new QLabel(PnlZz);
    lblCA->setObjectName(QStringLiteral("lblCA"));
    lblCA->hide();

    // The limits and the note beside the panel.
    auto* side = new QVBoxLayout;
    // Each pair holds a caption and the address of the member to fill. The two name arrays below
    // follow the same order, and indexes 1 and 2 are the limits.
    const std::pair<const char*, QLabel**> values[] = {{"身份证号：", &stxtBankPersonalId},
                                                       {"单次可转：", &StxtSingleDrawLimit},
                                                       {"累计已转：", &StxtTotalDrawLimit},
                                                       {"期货可取：", &StxtCanDrawBala}};
    const char* names[] = {"stxtBankPersonalId", "StxtSingleDrawLimit", "StxtTotalDrawLimit",
                           "StxtCanDrawBala"};
    const char* captionNames[] = {"lblBankPersonalId", "lblSingleDrawLimit", "lblTotalDrawLimit",
                                  "lblCanDrawBala"};
    for (int i = 0; i < 4; ++i) {
        auto* line = new QHBoxLayout;
        QLabel* caption = Caption(page, values[i].first, captionNames[i]);
        *values[i].second = new QLabel(page);
        (*values[i].second)->setObjectName(QString::fromLatin1(names[i]));
        (*values[i].second)->setMinimumWidth(120);
        line->addWidget(caption);
        line->addWidget(*values[i].second, 1);
        side->addLayout(line);
        // "2006" servers show no limits.
        if (kind2006() && (i == 1 || i == 2)) {
            caption->hide();
            (*values[i].second)->hide();
        }
    }
    auto* note = new QLabel(U("1、每日出金最多3次，每次最大可转出金额为5万，超出5万需经经纪公司授权。\n"
                              "2、大额转帐超出50万需经经纪公司授权。\n"
                              "3、可转出资金总额为可取资金的70%，全额出金的需经经纪公司授权。"),
                            page);
    note->setObjectName(QStringLiteral("lblBankNote"));
    note->setWordWrap(true);
    side->addWidget(note);
    side->addStretch(1);
    top->addLayout(side, 1);
    outer->addLayout(top);

    auto* queryLine = new QHBoxLayout;
    DateTimeQueryBankSerialStart = new DateBox(page);
    DateTimeQueryBankSerialStart->setObjectName(QStringLiteral("DateTimeQueryBankSerialStart"));
    DateTimeQueryBankSerialEnd = new DateBox(page);
    DateTimeQueryBankSerialEnd->setObjectName(QStringLiteral("DateTimeQueryBankSerialEnd"));
    for (QDateEdit* d : {DateTimeQueryBankSerialStart, DateTimeQueryBankSerialEnd}) {
        d->setCalendarPopup(true);
        d->setDate(today());
    }
    btnQueryBankCurrents = new QPushButton(U("查询"), page);
    btnQueryBankCurrents->setObjectName(QStringLiteral("btnQueryBankCurrents"));
    queryLine->addWidget(Caption(page, "起始日期"));
    queryLine->addWidget(DateTimeQueryBankSerialStart);
    queryLine->addWidget(Caption(page, "终止日期"));
    queryLine->addWidget(DateTimeQueryBankSerialEnd);
    queryLine->addWidget(btnQueryBankCurrents);
    queryLine->addStretch(1);
    outer->addLayout(queryLine);

    dxTreeListBankCurrents = new TNewList(page);
    dxTreeListBankCurrents->setObjectName(QStringLiteral("dxTreeListBankCurrents"));
    dxTreeListBankCurrents->setAccessibleName(U("转帐流水"));
    query_support::AddColumns(*dxTreeListBankCurrents, {{"转帐日期", 70},
                                                        {"转帐时间", 65},
                                                        {"期货流水", 65},
                                                        {"转帐类型", 80},
                                                        {"状态", 60},
                                                        {"转帐金额", 90},
                                                        {"备注", 120},
                                                        {"处理银行", 60},
                                                        {"资产帐号", 70},
                                                        {"", 0}});
    dxTreeListBankCurrents->installEventFilter(this);
    outer->addWidget(dxTreeListBankCurrents, 1);

    // Hidden: it serves as the table of accounts behind the bank box, read by accountRow,
    // chooseBank and btnBankReqClick.
    NewListBankAccounts = new TNewList(page);
    NewListBankAccounts->setObjectName(QStringLiteral("NewListBankAccounts"));
    query_support::AddColumns(*NewListBankAccounts,
                              {{"银行编号", 60}, {"银行名称", 100}, {"银行帐号", 140}, {"", 0},
                               {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},
                               {"", 0}, {"", 0}});
    NewListBankAccounts->hide();

    for (QLineEdit* e : {EdtClientMovePass, edtClientBankPass}) e->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{EdtClientMovePass, edtClientBankPass,
                                                      ComboBoxBankId, ComboBoxBusinFlag,
                                                      EdtZzBalance, EdtZzBalance2})
        w->installEventFilter(this);
    connect(ComboBoxBankId, &QComboBox::currentIndexChanged, this,
            [this] { markChanged(ComboBoxBankId); });
    connect(ComboBoxBusinFlag, &QComboBox::currentIndexChanged, this,
            &BankTransferPage::BusinFlagChanged);
    for (QLineEdit* e : {EdtZzBalance, EdtZzBalance2})
        connect(e, &QLineEdit::textChanged, this, [this, e] { markChanged(e); });
    connect(btnBankReq, &QPushButton::clicked, this, &BankTransferPage::btnBankReqClick);
    connect(btnBankCancel, &QPushButton::clicked, this, &BankTransferPage::btnBankCancelClick);
    connect(btnQueryBankCurrents, &QPushButton::clicked, this,
            &BankTransferPage::btnQueryBankCurrentsClick);
    connect(spbtnZzZjpass, &QToolButton::clicked, this, &BankTransferPage::spbtnZzZjpassClick);
    connect(spbtnZzBankpass, &QToolButton::clicked, this,
            &BankTransferPage::spbtnZzBankpassClick);

    // The locked state in which the older servers begin; Answer5102 ends it.
    setInputsUnlocked(false);
}

// The older servers' panel; "2006" lays the rows out 21 pixels apart with one password row.
void BankTransferPage::ResetTabsBankInput() {
    // Row n puts its box at 10 + 21 * n and its caption 4 pixels lower: row 3 gives 73 and 77.
    constexpr int kCaptionLeft = 8, kBoxLeft = 80, kBoxWidth = 150, kRow = 21;
    const auto place = [&](QLabel* caption, QWidget* box, int row) {
        if (caption) caption->setGeometry(kCaptionLeft, 14 + kRow * row, kBoxLeft - kCaptionLeft, 17);
        box->setGeometry(kBoxLeft, 10 + kRow * row, kBoxWidth, 20);
    };
    // The captions of the inputs that have no member of their own.
    static const char* const kCaptions[] = {"转帐银行：", "转帐类型：", "转帐金额：", "金额确认：",
                                            "金额大写："};
    std::vector<QLabel*> captions;
    // The labels are looked up by name, lblBank0 to lblBank4, so a further call moves the existing
    // ones instead of adding a second set.
    for (const char* text : kCaptions) {
        const QString name = QStringLiteral("lblBank") + QString::number(captions.size());
        QLabel* label = PnlZz->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
        if (!label) {
            label = Caption(PnlZz, text);
            label->setObjectName(name);
        }
        captions.push_back(label);
    }
    QLabel *bankCaption = captions[0], *kindCaption = captions[1], *amountCaption = captions[2],
           *confirmCaption = captions[3], *capitalsCaption = captions[4];
    // Captions name their inputs for the accessibility tools.
    bankCaption->setBuddy(ComboBoxBankId);
    kindCaption->setBuddy(ComboBoxBusinFlag);
    amountCaption->setBuddy(EdtZzBalance);
    confirmCaption->setBuddy(EdtZzBalance2);
    capitalsCaption->setBuddy(EdtTotalLimitedChN);

    // Row of each input: "2006" first (the passwords share a row), then the older servers.
    struct Row {
        QLabel* caption;
        QWidget* box;
        int newer;
        int older;
    };
    // On "2006" both passwords can have row 2 because BusinFlagChanged shows one of them at a
    // time. The older servers put the fund password in row 0, ahead of the inputs it unlocks.
    const Row rows[] = {{bankCaption, ComboBoxBankId, 0, 1},
                        {kindCaption, ComboBoxBusinFlag, 1, 2},
                        {lblClientMovePass, EdtClientMovePass, 2, 0},
                        {lblClientBankPass, edtClientBankPass, 2, 3},
                        {amountCaption, EdtZzBalance, 3, 4},
                        {confirmCaption, EdtZzBalance2, 4, 5},
                        {capitalsCaption, EdtTotalLimitedChN, 5, 6}};
    const bool newer = kind2006();
    for (const Row& r : rows) place(r.caption, r.box, newer ? r.newer : r.older);
    spbtnZzZjpass->move(kBoxLeft + kBoxWidth + 2, 10 + kRow * (newer ? 2 : 0));
    spbtnZzBankpass->move(kBoxLeft + kBoxWidth + 2, 10 + kRow * (newer ? 2 : 3));
    // The row after the last input, plus 4: 10 + 21 * 6 + 4 = 140 for "2006" and 161 for the older
    // servers, where the buttons end at 185 in a panel 190 high.
    const int buttonTop = 10 + kRow * (newer ? 6 : 7) + 4;
    btnBankReq->setGeometry(kBoxLeft, buttonTop, 70, 24);
    btnBankCancel->setGeometry(kBoxLeft + 80, buttonTop, 70, 24);
    // "2006" starts open, without a password check. It returns before the tab order below, since
    // BusinFlagChanged sets its own order around the password that shows.
    if (newer) {
        for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxBankId, ComboBoxBusinFlag,
                                                          edtClientBankPass, EdtZzBalance,
                                                          EdtZzBalance2}) {
            w->setEnabled(true);
            setWhite(w, true);
        }
        btnBankReq->setEnabled(true);
        btnBankCancel->setEnabled(true);
        // "01" is chosen at start: the bank password shows, the fund password not.
        BusinFlagChanged();
        return;
    }
    // setTabOrder puts its second widget right behind its first, so the pairs have to run from the
    // front of the chain to its end.
    QWidget::setTabOrder(EdtClientMovePass, ComboBoxBankId);
    QWidget::setTabOrder(ComboBoxBankId, ComboBoxBusinFlag);
    QWidget::setTabOrder(ComboBoxBusinFlag, edtClientBankPass);
    QWidget::setTabOrder(edtClientBankPass, EdtZzBalance);
    QWidget::setTabOrder(EdtZzBalance, EdtZzBalance2);
    QWidget::setTabOrder(EdtZzBalance2, btnBankReq);
    QWidget::setTabOrder(btnBankReq, btnBankCancel);
}

// ---- Small helpers ------------------------------------------------------------------------------

bool BankTransferPage::kind2006() const {
    return s_.op().ServerKind == "2006";
}

std::string BankTransferPage::kind() const {
    return FirstWord(ComboBoxBusinFlag);
}

QString BankTransferPage::chainGroup() const {
    return TfrmMain::ChainGroup(QString::fromLatin1(kChain));
}

void BankTransferPage::markChanged(QWidget* control) {
    s_.inputs.MarkInputChanged(chainGroup(), control);
}

// Sounds alert 6, shows the text, then moves the focus. A disabled box is passed over; isEnabled
// is also false for any input while PnlZz itself is disabled.
void BankTransferPage::warn(const char* text, QWidget* focus) {
    s_.alert(6);
    MsgBoxCentered(s_.messages, U(text), MessageKind::Warning);
    if (focus && focus->isEnabled()) focus->setFocus();
}

void BankTransferPage::inform(const char* text) {
    s_.alert(6);
    MsgBoxCentered(s_.messages, U(text), MessageKind::Information);
}

// Joins the name of the request's function, the word for failure and the server's own text. The
// parts are GBK and are converted once, after joining.
void BankTransferPage::failureBox(const Answer& a) {
    MsgBoxCentered(s_.messages,
                   QStringFromGbk(FunctionName(a.number) + G("失败：") + a.errorText),
                   MessageKind::Error);
}

// Ties the bank box to the account list by bank id, not by position. -1 means that no bank is
// chosen or that no account has the id; callers treat both as transfers not opened.
int BankTransferPage::accountRow() const {
    const std::string id = FirstWord(ComboBoxBankId);
    if (id.empty()) return -1;
    for (int row = 0; row < NewListBankAccounts->RowCount(); ++row)
        if (TrimStr(RowField(*NewListBankAccounts, row, "BankId")) == id) return row;
    return -1;
}

void BankTransferPage::setWhite(QWidget* w, bool white) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, white ? QColor(Qt::white) : QColor(0xd4, 0xd0, 0xc8));
    w->setPalette(p);
}

// EdtClientMovePass is left alone, since it has to take the password that unlocks the rest. The
// box with the amount in capitals is disabled and grey in both states, as only the validators
// write to it.
void BankTransferPage::setInputsUnlocked(bool unlocked) {
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxBankId, ComboBoxBusinFlag,
                                                      edtClientBankPass, EdtZzBalance,
                                                      EdtZzBalance2}) {
        w->setEnabled(unlocked);
        setWhite(w, unlocked);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{btnBankReq, btnBankCancel,
                                                      btnQueryBankCurrents})
        w->setEnabled(unlocked);
    setWhite(EdtTotalLimitedChN, false);
    EdtTotalLimitedChN->setEnabled(false);
}

void BankTransferPage::clearAmounts() {
    EdtZzBalance->clear();
    EdtZzBalance2->clear();
}

// ---- The transfer password ----------------------------------------------------------------------

void BankTransferPage::PasswordEntered() {
    // The account rows come from the 5401 answer, so until that has arrived a password is refused
    // here and nothing is sent. When both tests pass, Answer5102 carries on.
    if (NewListBankAccounts->RowCount() == 0) {
        warn("没有开通转帐！", EdtClientMovePass);
        return;
    }
    if (EdtClientMovePass->text().isEmpty()) {
        warn("输入非法不能为空！", kind2006() ? static_cast<QWidget*>(edtClientBankPass)
                                              : EdtClientMovePass);
        return;
    }
    s_.send("5102", TransferPasswordBody(s_.op(), Gbk(EdtClientMovePass)),
            Origin::Page(PageId::Transfer));
}

// On the older servers a press on the panel checks the fund password, as Enter in its box does. On
// "2006" it sends nothing and only reminds of an empty fund password when the kind is futures to
// bank.
void BankTransferPage::PnlZzClick() {
    if (!kind2006()) {
        PasswordEntered();
        return;
    }
    if (kind() == transfer_kind::kFuturesToBank && EdtClientMovePass->text().isEmpty())
        warn("输入非法不能为空！", EdtClientMovePass);
}

void BankTransferPage::Answer5102(const Answer& a) {
    if (a.ok()) {
        // The serial queries and the limits query after a transfer take the password from here,
        // not from the box.
        s_.op().TransferPassword = Gbk(EdtClientMovePass);
        setInputsUnlocked(true);
        ComboBoxBankId->setFocus();
        return;
    }
    failureBox(a);
    // A refusal also locks inputs that were open before.
    setInputsUnlocked(false);
    EdtClientMovePass->setFocus();
}

// ---- Bank and kind ------------------------------------------------------------------------------

bool BankTransferPage::chooseBank() {
    // Applies the account of the chosen bank: its flag decides about the bank password and its
    // personal id is shown. False means there is no such account and the user has been told.
    const int row = accountRow();
    if (row < 0) {
        warn("没有开通转帐！", EdtClientMovePass);
        return false;
    }
    // Only for bank to futures does the account decide: flag "1" opens the bank password, any
    // other value closes it. The other kinds leave the box as it is.
    if (kind() == transfer_kind::kBankToFutures) {
        const bool needed =
            TrimStr(RowField(*NewListBankAccounts, row, "c_personalid_flag")) == "1";
        edtClientBankPass->setEnabled(needed);
        setWhite(edtClientBankPass, needed);
    }
    stxtBankPersonalId->setText(
        QStringFromGbk(RowField(*NewListBankAccounts, row, "PersonalId")));
    return true;
}

void BankTransferPage::ComboBoxBankIdExit() {
    chooseBank();
}

// Sets the inputs that the chosen kind needs. "2006" swaps the two password boxes in one row,
// while the older servers only open or close the bank password. At the end a balance query closes
// both amount boxes, since it moves no money.
void BankTransferPage::BusinFlagChanged() {
    markChanged(ComboBoxBusinFlag);
    const std::string k = kind();
    const bool amounts = k != transfer_kind::kBankBalance;
    if (kind2006()) {
        // btnBankReqClick sends the text of both password boxes, hidden or not, so a password
        // typed for the kind before must not stay behind.
        EdtClientMovePass->clear();
        edtClientBankPass->clear();
        const bool fund = k == transfer_kind::kFuturesToBank;
        lblClientMovePass->setVisible(fund);
        EdtClientMovePass->setVisible(fund);
        EdtClientMovePass->setEnabled(fund);
        lblClientBankPass->setVisible(!fund);
        edtClientBankPass->setVisible(!fund);
        edtClientBankPass->setEnabled(!fund);
        setWhite(edtClientBankPass, !fund);
        if (k != transfer_kind::kBankBalance) {
            spbtnZzZjpass->setVisible(fund);
            spbtnZzBankpass->setVisible(!fund);
        }
        // The password that shows takes the place between kind and amount, so the whole order is
        // laid again at each change.
        QWidget* password = fund ? static_cast<QWidget*>(EdtClientMovePass) : edtClientBankPass;
        QWidget::setTabOrder(ComboBoxBankId, ComboBoxBusinFlag);
        QWidget::setTabOrder(ComboBoxBusinFlag, password);
        QWidget::setTabOrder(password, EdtZzBalance);
        QWidget::setTabOrder(EdtZzBalance, EdtZzBalance2);
        QWidget::setTabOrder(EdtZzBalance2, btnBankReq);
        QWidget::setTabOrder(btnBankReq, btnBankCancel);
        // Without the row count test, chooseBank would warn of a missing account while the page is
        // built, before any 5401 answer.
        if (k == transfer_kind::kBankToFutures && NewListBankAccounts->RowCount() > 0) chooseBank();
    } else if (ComboBoxBusinFlag->isEnabled()) {
        // For bank to futures the account decides about the bank password. Otherwise the box is
        // emptied, then opened for a balance query and closed for futures to bank.
        if (k == transfer_kind::kBankToFutures) {
            chooseBank();
        } else {
            const bool balance = k == transfer_kind::kBankBalance;
            edtClientBankPass->clear();
            edtClientBankPass->setEnabled(balance);
            setWhite(edtClientBankPass, balance);
        }
    }
    // While the page is locked the amount boxes must stay closed, whatever the kind.
    if (!ComboBoxBusinFlag->isEnabled()) return;
    for (QLineEdit* e : {EdtZzBalance, EdtZzBalance2}) {
        e->setEnabled(amounts);
        setWhite(e, amounts);
    }
}

// Runs when the focus leaves the kind box. Futures to bank takes no bank password on the older
// servers, so that box is closed and the focus goes on to the amount; the other kinds apply the
// account again.
void BankTransferPage::ComboBoxBusinFlagExit() {
    if (kind() != transfer_kind::kFuturesToBank) {
        chooseBank();
        return;
    }
    if (kind2006()) return;
    edtClientBankPass->clear();
    edtClientBankPass->setEnabled(false);
    setWhite(edtClientBankPass, false);
    // After the focus change under way.
    QTimer::singleShot(0, EdtZzBalance, [this] { EdtZzBalance->setFocus(); });
}

// ---- Validators ---------------------------------------------------------------------------------

void BankTransferPage::CheckBankId(QWidget*, bool& accept) {
    // Validating the bank does more than test for an empty box: it asks for the limits with 5404,
    // so that Answer5404 can fill the labels beside the panel for the bank chosen.
    if (ComboBoxBankId->currentText().isEmpty()) {
        inform("该客户转帐还没开通！");
        accept = false;
        return;
    }
    s_.send("5404", BankLimitsBody(s_.op(), QStringToGbk(ComboBoxBankId->currentText()), "转帐银行"),
            Origin::Page(PageId::Transfer));
}

void BankTransferPage::CheckBusinFlag(QWidget*, bool& accept) {
    if (ComboBoxBusinFlag->count() == 0) {
        inform("该转帐系统业务还没开通！");
        accept = false;
    }
}

// Writes the amount in Chinese capitals and refuses nothing; whether it is above 0 is tested in
// btnBankReqClick.
void BankTransferPage::CheckZzBalance(QWidget*, bool&) {
    EdtTotalLimitedChN->setText(
        QStringFromGbk(MoneyToChineseCapital(TransferAmount(Gbk(EdtZzBalance)))));
}

// Compares the two amounts as numbers, not as texts. When they agree the capitals follow the
// second one, which is also the one btnBankReqClick sends.
void BankTransferPage::CheckZzBalance2(QWidget*, bool& accept) {
    const double first = TransferAmount(Gbk(EdtZzBalance));
    const double second = TransferAmount(Gbk(EdtZzBalance2));
    if (TransferAmountsAgree(first, second)) {
        EdtTotalLimitedChN->setText(QStringFromGbk(MoneyToChineseCapital(second)));
        return;
    }
    warn("两次输入金额不一致！");
    markChanged(EdtZzBalance2);
    accept = false;
}

// ---- The transfer -------------------------------------------------------------------------------

void BankTransferPage::btnBankReqClick() {
    // Checks in turn the account, the USB key and the amount. Each early return leaves the boxes
    // filled and sends nothing.
    const int row = accountRow();
    if (row < 0) {
        warn("没有开通转帐！", EdtClientMovePass);
        return;
    }
    TransferTicket t;
    // The key is asked before the ticket is filled, so kind, amount and passwords are read from
    // the boxes after the check has ended. The ticket's certificate flag is changed for Passed
    // alone.
    switch (usbKey_.Recheck(lblCA, &form_)) {
        case KeyRecheck::NotRequired:
            break;
        case KeyRecheck::Passed:
            t.certificate = true;
            break;
        case KeyRecheck::Failed:
            return;
        case KeyRecheck::OtherCertificate:
            MsgBoxCentered(s_.messages, U("证书错误,请退出重新登录！"), MessageKind::Warning);
            return;
    }
    t.kind = kind();
    t.amount = TransferAmount(Gbk(EdtZzBalance2));
    // Written as !(amount > 0), the test also refuses a value that is not a number. A balance
    // query skips it and is sent with amount 0.
    if (t.kind != transfer_kind::kBankBalance && !(t.amount > 0)) {
        MsgBoxCentered(s_.messages, U("转账金额不能小于等于0"), MessageKind::Warning);
        EdtZzBalance->setFocus();
        return;
    }
    if (t.kind == transfer_kind::kBankBalance) t.amount = 0;
    t.transferPassword = Gbk(EdtClientMovePass);
    t.bankPassword = Gbk(edtClientBankPass);
    t.bankId = FirstWord(ComboBoxBankId);
    t.bankAccount = RowField(*NewListBankAccounts, row, "BankAccount");
    t.personalId = RowField(*NewListBankAccounts, row, "PersonalId");
    // The ticket already holds the amount here. Emptying a filled box also marks it as changed,
    // through textChanged.
    clearAmounts();
    s_.send("5402", TransferBody(s_.op(), t), Origin::Page(PageId::Transfer));
}

// An accepted request is not yet a finished transfer, so limits, serials and funds are asked for
// again, and a balance query is followed until its record is settled.
void BankTransferPage::Answer5402(const Answer& a) {
    if (!a.ok()) {
        // Otherwise the next Answer5403 could still show the success text of an earlier request
        // after this failure.
        BankStatusText.clear();
        failureBox(a);
        return;
    }
    const std::string sentKind = kind();
    s_.send("5404", BankLimitsBody(s_.op(), s_.op().TransferPassword, "资金密码"),
            Origin::Page(PageId::Transfer));
    markChanged(ComboBoxBankId);
    if (sentKind == transfer_kind::kBankBalance) {
        const BankTransferRecord record(a.text);
        const std::string serial = record.trimmed(BankTransferField::Serial);
        // While a serial waits here, tickStep keeps asking for the list; Answer5403 removes it
        // once its record is settled. An answer without a serial is not followed.
        if (!serial.empty()) pendingBalance_.push_back(serial);
    }
    const std::string status = G("转帐请求发送成功！");
    s_.status('2', status);
    clearAmounts();
    if (s_.host.isShowing(PageId::Transfer) && ComboBoxBankId->isEnabled())
        ComboBoxBankId->setFocus();
    s_.alert(5);
    // Kept for Answer5403, which writes it to the status line once more when the list has arrived
    // and then clears it.
    BankStatusText = status;
    QueryBankSerials(0);
    funds_.QueryFund();
    // One of the conditions for the timed refresh of the list in tickStep.
    BankSerialsPending = true;
}

// Works in two steps: a press with an amount in either box only empties the amounts, and a press
// with both empty locks the page on the older servers. On "2006" the second step does nothing.
void BankTransferPage::btnBankCancelClick() {
    if (!EdtZzBalance->text().isEmpty() || !EdtZzBalance2->text().isEmpty()) {
        clearAmounts();
        return;
    }
    if (kind2006()) return;
    // The page locks until the next password check: the password accepted goes with it.
    EdtClientMovePass->clear();
    s_.op().TransferPassword.clear();
    setInputsUnlocked(false);
    dxTreeListBankCurrents->ClearRows();
    StxtCanDrawBala->clear();
}

// ---- Accounts, limits, serials ------------------------------------------------------------------

void BankTransferPage::QueryBankAccounts() {
    s_.send("5401", BankAccountsBody(s_.op()), Origin::Page(PageId::Transfer));
}

// Rebuilds the bank box and the hidden account list together, with one item and one row for each
// record, so that accountRow finds a row for the bank shown.
void BankTransferPage::Answer5401(const Answer& a) {
    NewListBankAccounts->ClearRows();
    // Clearing and refilling change the current index; the blocker keeps those changes from
    // markChanged, which is called once below when a bank is there.
    const QSignalBlocker block(ComboBoxBankId);
    ComboBoxBankId->clear();
    ForEachRecord(a.text, [&](std::string_view line) {
        const BankAccountRecord record(line);
        ComboBoxBankId->addItem(QStringFromGbk(BankItem(record)));
        NewListBankAccounts->AddRow(BankAccountRow(line));
    });
    // Without an account the whole panel is disabled. The bank box then counts as disabled too,
    // which also holds back the serial queries of the page refresh and of the 8 s timer.
    if (ComboBoxBankId->count() == 0) {
        PnlZz->setEnabled(false);
    } else {
        PnlZz->setEnabled(true);
        ComboBoxBankId->setCurrentIndex(0);
        markChanged(ComboBoxBankId);
    }
}

void BankTransferPage::Answer5404(const Answer& a) {
    // A refused limits query shows no box and leaves the earlier values in place.
    if (!a.ok()) return;
    std::string first;
    ForEachRecord(a.text, [&](std::string_view line) {
        if (first.empty()) first = std::string(line);
    });
    // Only the first record that is not empty counts. If the splitting gives none, the whole text
    // is read as one record.
    if (first.empty()) first = a.text;
    const BankLimitRecord r(first);
    stxtBankPersonalId->setText(QStringFromGbk(r.text(BankLimitField::PersonalId)));
    StxtSingleDrawLimit->setText(QStringFromGbk(r.text(BankLimitField::SingleLimit)));
    StxtTotalDrawLimit->setText(QStringFromGbk(r.text(BankLimitField::TotalTransferred)));
    funds_.QueryFund();
}

void BankTransferPage::QueryBankSerials(long long number) {
    // Tag 0 makes Answer5403 replace the rows instead of adding to them.
    dxTreeListBankCurrents->SetTag(0);
    s_.send("5403",
            BankSerialsBody(s_.op(), s_.op().TransferPassword, FirstWord(ComboBoxBankId),
                            DateText(DateTimeQueryBankSerialStart->date()),
                            DateText(DateTimeQueryBankSerialEnd->date()), FirstPageSerial(number)),
            Origin::Page(PageId::Transfer));
}

// The range is tested before the throttle is asked, so a range that is refused never reaches it.
void BankTransferPage::btnQueryBankCurrentsClick() {
    if (!query_support::PassHistoryRange(s_.messages, DateTimeQueryBankSerialStart->date(),
                                         DateTimeQueryBankSerialEnd->date(), today(),
                                         "查询时间不能超过30天"))
        return;
    if (!form_.PassQueryThrottle()) return;
    QueryBankSerials(0);
}

// Asks for the next page when Down or Page Down is pressed on the last row. Tag 10 means such a
// page is on its way, and until the tag is 0 again further presses do nothing. The throttle comes
// after these tests, so moving about inside the list does not touch it.
void BankTransferPage::serialListKey(int key) {
    TNewList& list = *dxTreeListBankCurrents;
    if (key != Qt::Key_Down && key != Qt::Key_PageDown) return;
    const int selected = SelectedRowOf(list);
    if (selected < 0 || selected != list.RowCount() - 1 || list.Tag() != 0) return;
    if (!form_.PassQueryThrottle()) return;
    const int last = list.RowCount() - 1;
    // The next page goes on from the last row: its date becomes the end date and its serial the
    // point to continue from, while the start date stays.
    const RequestBody body = BankSerialsBody(
        s_.op(), s_.op().TransferPassword, FirstWord(ComboBoxBankId),
        DateText(DateTimeQueryBankSerialStart->date()), RowField(list, last, "l_date"),
        NextPageSerial(RowField(list, last, "l_detail_serial")));
    // Set only when the request went out. Otherwise no answer to it would come to reset the tag,
    // and the keys would stop asking for pages.
    if (s_.send("5403", body, Origin::Page(PageId::Transfer))) list.SetTag(10);
}

void BankTransferPage::Answer5403(const Answer& a) {
    TNewList& list = *dxTreeListBankCurrents;
    if (a.ok()) {
        // Selection and scroll position are read before ClearRows, which would lose them.
        const int selected = SelectedRowOf(list);
        const int top = list.verticalScrollBar()->value();
        const bool nextPage = list.Tag() == 10;
        if (!nextPage) list.ClearRows();
        ForEachRecord(a.text, [&](std::string_view line) {
            const BankSerialRecord record(line);
            // A settled record ends the wait for its serial, so tickStep stops asking on its
            // account. Serials that were not waiting make the removal do nothing.
            if (BankSerialSettled(record)) {
                const std::string serial = record.trimmed(BankSerialField::Serial);
                pendingBalance_.erase(
                    std::remove(pendingBalance_.begin(), pendingBalance_.end(), serial),
                    pendingBalance_.end());
            }
            list.AddRow(BankSerialRow(record));
        });
        if (list.RowCount() > 0) {
            // The same row number stays selected if it still exists: with row 5 selected and 3
            // rows returned, row 0 is taken. After a next page the view goes to the end, otherwise
            // back to where it was.
            list.SelectRow(selected >= 0 && selected < list.RowCount() ? selected : 0);
            if (nextPage)
                list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
            else
                list.verticalScrollBar()->setValue(top);
        }
        // Opens the way for the next page.
        list.SetTag(0);
        if (s_.host.isShowing(PageId::Transfer)) list.setFocus();
    } else {
        // A failure has to reset the tag too, or serialListKey would refuse to ask for the page
        // again. The rows already shown stay.
        list.SetTag(0);
        if (s_.host.isShowing(PageId::Transfer) && EdtZzBalance->isEnabled())
            EdtZzBalance->setFocus();
    }
    // Shown after success and failure alike, and cleared so that later refreshes of the list do
    // not repeat it.
    if (!BankStatusText.empty()) {
        s_.status('2', BankStatusText);
        BankStatusText.clear();
    }
}

bool BankTransferPage::tickStep(int64_t nowMs) {
    // Each balance query still waiting counts a tick; every 50 counted the list is asked again.
    for (size_t i = 0; i < pendingBalance_.size(); ++i) {
        // The counter is shared by all waiting serials: one serial brings a query every 50 ticks,
        // two bring one every 25.
        if (++pendingTicks_ < kPendingQueryTicks) continue;
        pendingTicks_ = 0;
        // The count starts again even while another page is showing; the query is then dropped,
        // not made up for later.
        if (s_.host.isShowing(PageId::Transfer)) QueryBankSerials(0);
    }
    if (refreshSinceMs_ && nowMs - *refreshSinceMs_ >= kListRefreshMs) {
        // Moved on whether or not a query follows, so a refresh skipped while the page was hidden
        // is not caught up; the next one waits a full period.
        refreshSinceMs_ = nowMs;
        if (s_.host.isShowing(PageId::Transfer) && dxTreeListBankCurrents->RowCount() > 0 &&
            BankSerialsPending && ComboBoxBankId->isEnabled())
            QueryBankSerials(0);
    }
    return true;
}

// ---- The soft keypad ----------------------------------------------------------------------------

void BankTransferPage::showKeypad(QLineEdit* target) {
    const QRect main = form_.frameGeometry();
    // The keypad opens at the right edge of the main window, a third of the way down. A window at
    // (100, 60) of 900 by 600 gives x = 1000 and y = 200 + 60 = 260.
    keypad_->Show(target, target == EdtClientMovePass ? kFundPasswordChars : kBankPasswordChars,
                  QPoint(main.left() + main.width(), main.height() / 3 + main.top()));
}

void BankTransferPage::spbtnZzZjpassClick() {
    showKeypad(EdtClientMovePass);
}

void BankTransferPage::spbtnZzBankpassClick() {
    showKeypad(edtClientBankPass);
}

// An open keypad follows the focus from one password box to the other and takes over the length
// limit of that box. Other inputs leave its target as it is.
void BankTransferPage::keypadTargetFor(QWidget* focused) {
    if (!keypad_->keypad()) return;
    if (focused == EdtClientMovePass) keypad_->SetTarget(EdtClientMovePass, kFundPasswordChars);
    if (focused == edtClientBankPass) keypad_->SetTarget(edtClientBankPass, kBankPasswordChars);
}

// ---- Keys and clicks ----------------------------------------------------------------------------

bool BankTransferPage::passwordKey(QLineEdit* edit, int key, Qt::KeyboardModifiers modifiers) {
    // Returns true when the key is used up here. The fund password of "2006" has its own keys; all
    // other cases end in the registry's common Enter and arrow handling.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (edit == EdtClientMovePass && kind2006()) {
        if (enter) {
            // The password is checked; the focus stays until the box is left.
            bankPageFlag_ = true;
            // The flag set above is read by eventFilter: when the focus next leaves this box, it
            // is sent on to the amount box.
            PasswordEntered();
            return true;
        }
        if (key == Qt::Key_Up) {
            ComboBoxBusinFlag->setFocus();
            return true;
        }
        if (key == Qt::Key_Down) {
            EdtZzBalance->setFocus();
            return true;
        }
        return false;
    }
    // On the older servers Enter both sends the password for checking and goes through the common
    // navigation.
    if (edit == EdtClientMovePass && enter) PasswordEntered();
    int k = key;
    return InputRegistry::EnterKeyNavigate(edit, k, modifiers);
}

// Receives the events of the panel, its inputs and the serial list. Only passwordKey can stop an
// event from reaching its widget; the other branches act and let it pass on.
bool BankTransferPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            if (watched == dxTreeListBankCurrents) {
                serialListKey(e->key());
                // The list still handles the key itself, so the selection moves as usual.
                return false;
            }
            if (watched == EdtClientMovePass || watched == edtClientBankPass)
                return passwordKey(static_cast<QLineEdit*>(watched), e->key(), e->modifiers());
            break;
        }
        case QEvent::FocusIn:
            // Reached for each watched widget; keypadTargetFor picks out the two password boxes.
            keypadTargetFor(qobject_cast<QWidget*>(watched));
            break;
        case QEvent::FocusOut:
            // The flag is cleared first, so one Enter sends the focus to the amount once and later
            // exits go where the user chose.
            if (watched == EdtClientMovePass && bankPageFlag_ && kind2006()) {
                bankPageFlag_ = false;
                // After the focus change under way.
                QTimer::singleShot(0, EdtZzBalance, [this] { EdtZzBalance->setFocus(); });
            } else if (watched == ComboBoxBankId && ComboBoxBankId->isEnabled() &&
                       NewListBankAccounts->RowCount() > 0) {
                // The row count tests here and below keep chooseBank from warning about a missing
                // account each time the focus passes through an empty page.
                ComboBoxBankIdExit();
            } else if (watched == ComboBoxBusinFlag && ComboBoxBusinFlag->isEnabled() &&
                       NewListBankAccounts->RowCount() > 0) {
                ComboBoxBusinFlagExit();
            }
            break;
        case QEvent::MouseButtonPress:
            if (watched == PnlZz) PnlZzClick();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
