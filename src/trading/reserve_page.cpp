/*
 * Builds the withdrawal-reservation tab of the services page and carries its requests to the
 * server and back. Registering, drawing and cancelling each send one request, and the answer to
 * each runs the list query again, so the list shows the server's state and not a local guess. The
 * records behind the listed rows are kept in listed_, and each row's key is an index into it, so
 * the two are cleared and grown together. Two bank lists are held, one for each withdrawal kind;
 * the kind box decides which of them fills the bank box and gives the account shown. Drawing looks
 * its bank up in ReserveBanks whatever kind is chosen.
 */
#include "trading/reserve_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/steady_clock.h"
#include "common/ui/date_box.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/client_options.h"
#include "mainform/main_form.h"
#include "trading/enter_fund_pass_dialog.h"
#include "trading/query_support.h"

using namespace query_support;

namespace {

// Held as source text and passed through G() at each use, for reading the text and for writing it,
// so that both look under the same key.
constexpr const char* kHelpKey = "预约取款提示信息";
// A '^' stands for a line break, which keeps the text on one line in the ini file. buildUi() turns
// it into CR LF for display and the close step turns it back.
constexpr const char* kDefaultHelp =
    "预约取款流程:^1、预约登记：在右边输入预约信息后，点击[确认],等待期货经纪公司确认。^2、预约取"
    "款：期货经纪公司确认后，点击[查询],处理状态会显示确认信息。^   选择已确认的预约纪录,点击[预约"
    "取款]，需输入资金密码，点击[确认]，等待期货经纪公司复核。^其它说明：^1、预约取消功能只能对已确"
    "认或未确认的预约纪录进行操作。^2、预约取款金额大于200万的用户请提前一天预约。";

std::string Gbk(const QLineEdit* e) {
    return QStringToGbk(e->text());
}

// Replaces each occurrence, going on behind the text just put in, so a replacement that contains
// the searched text is not replaced again. "a^b^c" with "^" to "\r\n" gives three lines. The
// searched text must not be empty: an empty one is found at every position and the loop would not
// end.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// The order matters: today is assigned before buildUi() calls it, and buildUi() makes the list
// before it is registered and before the options signal can reach it.
ReservePage::ReservePage(TfrmMain& form, const PageServices& services)
    : QObject(&form), form_(form), s_(services) {
    setObjectName(QStringLiteral("ReservePage"));
    // A callable and not a stored date, so a program left running past midnight checks against the
    // new day.
    today = [] { return QDate::currentDate(); };
    buildUi();
    form.RegisterList(dxTreeListBaspeakFund, ReservationListFieldDefs());
    form.SetPageRefresh(s_.host.widget(PageId::Services), [this] { Refresh(); });
    connect(&s_.options, &ClientOptions::changed, this,
            [this] { dxTreeListBaspeakFund->SetShowFooter(s_.options.values().ShowTotal); });
    // The answers to this page's own requests have one handler per code. 5401 is only tapped,
    // since the transfer page uses that code as well.
    s_.dispatcher.registerHandler("5501", [this](const Answer& a) { Answer5501(a); });
    s_.dispatcher.registerHandler("5502", [this](const Answer& a) { Answer5502(a); });
    s_.dispatcher.registerHandler("5503", [this](const Answer& a) { Answer5503(a); });
    s_.dispatcher.registerHandler("5504", [this](const Answer& a) { Answer5504(a); });
    s_.dispatcher.registerHandler("5505", [this](const Answer& a) { Answer5505(a); });
    s_.dispatcher.addTap("5401", [this](const Answer& a) { Tap5401(a); });
    // Kestrion.ini without a help text gets the one shown, so that the brokerage finds it there
    // to change; a text it holds is never written over.
    form.AddCloseStep([this] {
        // The file is read afresh at closing, so a help text added to it while the program ran is
        // found and kept. Nothing is written when the file could not be loaded, and it is saved
        // only after the value was set.
        IniFile ini(s_.ctx.ExeDir + "Kestrion.ini");
        if (!ini.loaded() || ini.ValueExists("Param", G(kHelpKey))) return;
        if (ini.SetString("Param", G(kHelpKey), Replaced(helpText_, "\r\n", "^"))) ini.save();
    });
}

// Lays the page out from top to bottom: help text beside the registration form, the query line,
// the action line, then the list, which takes the spare height. Runs once, from the constructor,
// and needs today to be set because the three date boxes start on it.
void ReservePage::buildUi() {
    QWidget* services = s_.host.widget(PageId::Services);
    auto* servicesLayout = new QVBoxLayout(services);
    servicesLayout->setContentsMargins(2, 2, 2, 2);
    PageControlServers = new QTabWidget(services);
    PageControlServers->setObjectName(QStringLiteral("PageControlServers"));
    servicesLayout->addWidget(PageControlServers);
    TabBespeakFund = new QWidget(PageControlServers);
    TabBespeakFund->setObjectName(QStringLiteral("TabBespeakFund"));
    PageControlServers->addTab(TabBespeakFund, U("预约取款"));

    auto* page = new QVBoxLayout(TabBespeakFund);
    page->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    page->addLayout(top);

    // The help panel: its first line as the caption, the whole text below.
    const IniFile ini(s_.ctx.ExeDir + "Kestrion.ini");
    // The built-in text stands in when the ini file gives none. helpText_ keeps the GBK text with
    // CR LF breaks, the form the close step expects to convert back.
    helpText_ = Replaced(ini.ReadString("Param", G(kHelpKey), G(kDefaultHelp)), "^", "\r\n");
    auto* help = new QVBoxLayout;
    lblBespeakFundHelp = new QLabel(U("预约取款说明"), TabBespeakFund);
    lblBespeakFundHelp->setObjectName(QStringLiteral("lblBespeakFundHelp"));
    mmoBespeakFundHelp = new QPlainTextEdit(TabBespeakFund);
    mmoBespeakFundHelp->setObjectName(QStringLiteral("mmoBespeakFundHelp"));
    mmoBespeakFundHelp->setReadOnly(true);
    mmoBespeakFundHelp->setPlainText(QStringFromGbk(helpText_));
    mmoBespeakFundHelp->setMinimumWidth(120);
    help->addWidget(lblBespeakFundHelp);
    help->addWidget(mmoBespeakFundHelp, 1);
    top->addLayout(help, 1);

    auto* reg = new QGroupBox(U("预约登记"), TabBespeakFund);
    reg->setObjectName(QStringLiteral("GroupBoxBaspeakFund"));
    auto* grid = new QGridLayout(reg);
    // Puts one captioned input on grid row r, caption in column 0 and input in column 1. The rows
    // used below are 0 to 5; the buttons take row 6 across both columns.
    auto row = [&](int r, const char* caption, QWidget* input) {
        auto* label = new QLabel(U(caption), reg);
        label->setBuddy(input);
        grid->addWidget(label, r, 0);
        grid->addWidget(input, r, 1);
    };
    cbbFundPreBankList = new QComboBox(reg);
    cbbFundPreBankList->setObjectName(QStringLiteral("cbbFundPreBankList"));
    cbbFundPretype = new QComboBox(reg);
    cbbFundPretype->setObjectName(QStringLiteral("cbbFundPretype"));
    // The order of the items is relied on: manualKind() reads index 1 as the bank transfer and
    // anything else as the manual kind.
    cbbFundPretype->addItems({U("手工转帐"), U("银期转帐")});
    cbbFundPretype->setCurrentIndex(0);
    EdtBaspeakFundBalance = new QLineEdit(reg);
    EdtBaspeakFundBalance->setObjectName(QStringLiteral("EdtBaspeakFundBalance"));
    // The length counts the decimal point: "999999999.99" is the longest amount with cents, 12
    // characters.
    EdtBaspeakFundBalance->setMaxLength(12);
    // Lets through digits with at most two decimals: "12.34" and ".5" can be typed, "12.345" and
    // "-1" cannot. An empty box and a lone "." also match, so the amount is checked again when the
    // reservation is registered.
    EdtBaspeakFundBalance->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*(\\.[0-9]{0,2})?")), EdtBaspeakFundBalance));
    DtpBaspeakFundPreDate = new DateBox(reg);
    DtpBaspeakFundPreDate->setObjectName(QStringLiteral("DtpBaspeakFundPreDate"));
    DtpBaspeakFundPreDate->setCalendarPopup(true);
    DtpBaspeakFundPreDate->setDate(today());
    EdtBaspeakFundRemark = new QLineEdit(reg);
    EdtBaspeakFundRemark->setObjectName(QStringLiteral("EdtBaspeakFundRemark"));
    edtFund_account = new QLineEdit(reg);
    edtFund_account->setObjectName(QStringLiteral("edtFund_account"));
    // Shown only, never typed: the account follows from the chosen bank. BtnBaspeakFundOkClick()
    // takes an empty box here to mean that there is no account to reserve for.
    edtFund_account->setReadOnly(true);
    edtFund_account->setFocusPolicy(Qt::NoFocus);
    edtFund_account->setStyleSheet(QStringLiteral("background-color: #d4d0c8"));
    row(0, "银行名称：", cbbFundPreBankList);
    row(1, "出金类型：", cbbFundPretype);
    row(2, "预约金额：", EdtBaspeakFundBalance);
    row(3, "预约日期：", DtpBaspeakFundPreDate);
    row(4, "备注：", EdtBaspeakFundRemark);
    row(5, "银行帐号：", edtFund_account);
    BtnBaspeakFundOk = new QPushButton(U("确认"), reg);
    BtnBaspeakFundOk->setObjectName(QStringLiteral("BtnBaspeakFundOk"));
    BtnBaspeakFundCancel = new QPushButton(U("取消"), reg);
    BtnBaspeakFundCancel->setObjectName(QStringLiteral("BtnBaspeakFundCancel"));
    auto* regButtons = new QHBoxLayout;
    regButtons->addWidget(BtnBaspeakFundOk);
    regButtons->addWidget(BtnBaspeakFundCancel);
    grid->addLayout(regButtons, 6, 0, 1, 2);
    // The inputs keep their height when the quote area leaves the page little room.
    reg->setMinimumHeight(reg->sizeHint().height());
    // The inputs share the width the help text leaves, so that the account shows whole.
    top->addWidget(reg, 1);

    auto* query = new QHBoxLayout;
    DateTimeQueryBaspeakFundStart = new DateBox(TabBespeakFund);
    DateTimeQueryBaspeakFundStart->setObjectName(QStringLiteral("DateTimeQueryBaspeakFundStart"));
    DateTimeQueryBaspeakFundEnd = new DateBox(TabBespeakFund);
    DateTimeQueryBaspeakFundEnd->setObjectName(QStringLiteral("DateTimeQueryBaspeakFundEnd"));
    // Both ends start on today, so a query made before the user changes them covers the current
    // day alone.
    for (QDateEdit* d : {DateTimeQueryBaspeakFundStart, DateTimeQueryBaspeakFundEnd}) {
        d->setCalendarPopup(true);
        d->setDate(today());
    }
    auto* startCaption = new QLabel(U("起始日"), TabBespeakFund);
    startCaption->setBuddy(DateTimeQueryBaspeakFundStart);
    auto* endCaption = new QLabel(U("终止日"), TabBespeakFund);
    endCaption->setBuddy(DateTimeQueryBaspeakFundEnd);
    BtnQueryBaspeakFund = new QPushButton(U("查询"), TabBespeakFund);
    BtnQueryBaspeakFund->setObjectName(QStringLiteral("BtnQueryBaspeakFund"));
    BtnBaspeakFund = new QPushButton(U("预约取款"), TabBespeakFund);
    BtnBaspeakFund->setObjectName(QStringLiteral("BtnBaspeakFund"));
    btnBaspeakfundDrop = new QPushButton(U("预约取消"), TabBespeakFund);
    btnBaspeakfundDrop->setObjectName(QStringLiteral("btnBaspeakfundDrop"));
    chkBaspeakFundHideOK = new QCheckBox(U("隐藏成功"), TabBespeakFund);
    chkBaspeakFundHideOK->setObjectName(QStringLiteral("chkBaspeakFundHideOK"));
    chkBaspeakFundHideCancel = new QCheckBox(U("隐藏取消"), TabBespeakFund);
    chkBaspeakFundHideCancel->setObjectName(QStringLiteral("chkBaspeakFundHideCancel"));
    // Two lines, so that the page does not widen the window.
    for (QWidget* w : std::initializer_list<QWidget*>{startCaption, DateTimeQueryBaspeakFundStart,
                                                      endCaption, DateTimeQueryBaspeakFundEnd,
                                                      BtnQueryBaspeakFund})
        query->addWidget(w);
    query->addStretch(1);
    page->addLayout(query);
    auto* actions = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{BtnBaspeakFund, btnBaspeakfundDrop,
                                                      chkBaspeakFundHideOK, chkBaspeakFundHideCancel})
        actions->addWidget(w);
    actions->addStretch(1);
    page->addLayout(actions);

    dxTreeListBaspeakFund = new TNewList(TabBespeakFund);
    dxTreeListBaspeakFund->setObjectName(QStringLiteral("dxTreeListBaspeakFund"));
    dxTreeListBaspeakFund->setAccessibleName(U("预约取款"));
    AddColumns(*dxTreeListBaspeakFund, {{"发生日期", 70},
                                        {"取款方式", 70},
                                        {"预约金额", 90},
                                        {"预约日期", 70},
                                        {"执行日期", 70},
                                        {"处理状态", 70},
                                        {"备注", 120},
                                        {"", 40},
                                        {"", 40},
                                        {"", 40},
                                        {"", 40},
                                        {"", 40}});
    // Gives text only for the column tagged 1. The number is that of the rows in the list, so
    // reservations left out by the two hide boxes are not counted: five answered and two hidden
    // shows 累计[3].
    dxTreeListBaspeakFund->SetFooterTextHandler([this](int column) -> std::optional<QString> {
        if (dxTreeListBaspeakFund->ColumnTag(column) != 1) return std::nullopt;
        return U("累计[") + QString::number(dxTreeListBaspeakFund->RowCount()) + ']';
    });
    page->addWidget(dxTreeListBaspeakFund, 1);

    connect(BtnBaspeakFundOk, &QPushButton::clicked, this, [this] { BtnBaspeakFundOkClick(); });
    connect(BtnBaspeakFundCancel, &QPushButton::clicked, this,
            [this] { BtnBaspeakFundCancelClick(); });
    connect(BtnQueryBaspeakFund, &QPushButton::clicked, this,
            [this] { BtnQueryBaspeakFundClick(); });
    // A hide box has to query again, because Answer5502() drops the hidden records and keeps no
    // copy that could be shown later.
    connect(chkBaspeakFundHideOK, &QCheckBox::clicked, this,
            [this] { BtnQueryBaspeakFundClick(); });
    connect(chkBaspeakFundHideCancel, &QCheckBox::clicked, this,
            [this] { BtnQueryBaspeakFundClick(); });
    connect(BtnBaspeakFund, &QPushButton::clicked, this, [this] { BtnBaspeakFundClick(); });
    connect(btnBaspeakfundDrop, &QPushButton::clicked, this, [this] { btnBaspeakfundDropClick(); });
    connect(dxTreeListBaspeakFund, &QAbstractItemView::doubleClicked, this,
            [this] { BtnBaspeakFundClick(); });
    // activated() comes from the user's choice alone and not from setCurrentIndex() or from
    // filling the box. Code that changes the bank itself must therefore call
    // cbbFundPreBankListChange(), as showAccountOfFirstBank() does.
    connect(cbbFundPretype, &QComboBox::activated, this, [this] { cbbFundPretypeChange(); });
    connect(cbbFundPreBankList, &QComboBox::activated, this, [this] { cbbFundPreBankListChange(); });
    // These five inputs pass their key presses through eventFilter(), which moves the focus on
    // Enter.
    for (QWidget* w : std::initializer_list<QWidget*>{EdtBaspeakFundBalance, DtpBaspeakFundPreDate,
                                                      EdtBaspeakFundRemark, cbbFundPreBankList,
                                                      cbbFundPretype})
        w->installEventFilter(this);
}

void ReservePage::warn(const QString& text) {
    MsgBoxCentered(s_.messages, text, MessageKind::Warning);
}

// No selection (index -1) counts as manual too, so one of the two bank lists is in force at any
// time.
bool ReservePage::manualKind() const {
    return cbbFundPretype->currentIndex() != 1;
}

// ---- The list -----------------------------------------------------------------------------------

void ReservePage::QueryReservations() {
    // Sends the dates as they stand. The range and interval checks and the clearing of the list
    // are done by BtnQueryBaspeakFundClick() before it calls this.
    s_.send("5502",
            QueryReservationsBody(s_.op(), DateText(DateTimeQueryBaspeakFundStart->date()),
                                  DateText(DateTimeQueryBaspeakFundEnd->date())),
            Origin::Page(PageId::Services));
}

// The one way to refresh the list, used by the button, the hide boxes, Refresh() and the answers
// to registering, drawing and cancelling. The dates are checked before the rows are cleared, so a
// refused range leaves the list as it was. The end date may lie in the future; only the start may
// not.
void ReservePage::BtnQueryBaspeakFundClick() {
    const QDate start = DateTimeQueryBaspeakFundStart->date();
    if (start > today()) {
        warn(U("查询起始日期不能大于当前日期！"));
        return;
    }
    if (DateTimeQueryBaspeakFundEnd->date() < start) {
        warn(U("查询结束日期不能小于起始日期！"));
        return;
    }
    // The rows and listed_ go together: a row's key is an index into listed_, and clearing just
    // one would leave keys that point at other records or at none.
    if (dxTreeListBaspeakFund->RowCount() > 0) {
        dxTreeListBaspeakFund->ClearRows();
        listed_.clear();
    }
    const int64_t now = s_.clock.nowMs();
    // The first query has no earlier time and passes. The time is stored only for a query let
    // through, so refused clicks do not lengthen the wait. With an interval of 1000 ms and a query
    // at 5000, a click at 5600 is refused and one at 6000 goes out.
    if (LastReserveQueryMs && now - *LastReserveQueryMs < form_.MinQueryIntervalMs) {
        warn(U("你查询的频率太快了，请减慢按键速度！"));
        return;
    }
    LastReserveQueryMs = now;
    QueryReservations();
}

// Appends the answered records to what is listed and does not replace it; the emptying belongs to
// the query click. A failed answer changes nothing and says nothing. The selection and scroll
// position are read before the rows are added and put back afterwards.
void ReservePage::Answer5502(const Answer& a) {
    if (!a.ok()) return;
    TNewList& list = *dxTreeListBaspeakFund;
    const int selected = SelectedRowOf(list);
    const int top = list.verticalScrollBar()->value();
    const bool hideOk = chkBaspeakFundHideOK->isChecked();
    const bool hideCancel = chkBaspeakFundHideCancel->isChecked();
    std::vector<std::string> rows;
    std::vector<uint32_t> keys;
    ForEachRecord(a.text, [&](std::string_view line) {
        const ReservationRecord r(line);
        const std::string status = r.text(ReservationField::TreatStatus);
        // Status "3" is hidden by the cancel box and "2" by the success box; a record in any other
        // status is listed whatever the boxes say.
        if ((hideCancel && status == "3") || (hideOk && status == "2")) return;
        if (r.text(ReservationField::InitDate).empty()) return;
        rows.push_back(ReservationListRow(r));
        // The key is taken before the record is stored, so it equals the record's index: with
        // three records held, the next one kept gets key 3 and lands in listed_[3]. Skipped
        // records return earlier and use up no key.
        keys.push_back(static_cast<uint32_t>(listed_.size()));
        listed_.push_back(r);
    });
    list.AddRows(std::move(rows), std::move(keys));
    // A former selection that is still in range is restored, otherwise the first row is selected,
    // so that drawing and cancelling have a row to work on whenever the list has one.
    if (list.RowCount() > 0) list.SelectRow(selected >= 0 && selected < list.RowCount() ? selected : 0);
    list.verticalScrollBar()->setValue(top);
    list.SetTag(0);
    list.setEnabled(true);
    list.viewport()->update();
    list.setFocus();
}

// Goes from row to key to record. Gives nothing when no row is selected or the key lies outside
// listed_. The record is handed out as a copy, since the next query clears listed_.
std::optional<ReservationRecord> ReservePage::selectedReservation() const {
    const int row = SelectedRowOf(*dxTreeListBaspeakFund);
    if (row < 0) return std::nullopt;
    const uint32_t key = dxTreeListBaspeakFund->RowKey(row);
    if (key >= listed_.size()) return std::nullopt;
    return listed_[key];
}

// Called by the form to refresh the services page. The banks are asked for only while the bank box
// is empty, so later refreshes do not reset the user's choice of bank.
void ReservePage::Refresh() {
    BtnQueryBaspeakFundClick();
    if (cbbFundPreBankList->count() == 0)
        s_.send("5504", BankNumbersBody(s_.op()), Origin::Page(PageId::Services));
}

// ---- Registering --------------------------------------------------------------------------------

void ReservePage::BtnBaspeakFundOkClick() {
    // The truncated amount is what gets checked and sent, not the typed text. An amount that
    // cannot be read counts as 0 cents and is refused just like "0.00".
    const std::optional<std::string> amount = TruncateToCents(Gbk(EdtBaspeakFundBalance));
    if (!amount || CentsOf(*amount).value_or(0) <= 0) {
        warn(U("预约金额不能为空并且要大于零！"));
        EdtBaspeakFundBalance->setFocus();
        return;
    }
    // The account is empty until a bank has been answered and shown, so this also stops a
    // registration made before the bank list arrives.
    if (edtFund_account->text().isEmpty()) {
        warn(U("银行帐号不存在！"));
        return;
    }
    // The number is taken from the text of the chosen item; "0" is sent when the text yields none.
    std::string bankNo = BankNoOfItem(QStringToGbk(cbbFundPreBankList->currentText()));
    if (bankNo.empty()) bankNo = "0";
    const bool sent =
        s_.send("5501",
                RegisterReservationBody(s_.op(), bankNo, manualKind() ? "0" : "3",
                                        DateText(DtpBaspeakFundPreDate->date()), *amount,
                                        Gbk(EdtBaspeakFundRemark)),
                Origin::Page(PageId::Services));
    // The inputs are cleared only once the request has gone out; when sending fails, what was
    // typed stays for another try.
    if (sent) BtnBaspeakFundCancelClick();
}

// Also run after a registration is sent. The bank, the kind and the account stay, so a second
// reservation for the same bank needs only its amount, date and remark.
void ReservePage::BtnBaspeakFundCancelClick() {
    EdtBaspeakFundBalance->clear();
    EdtBaspeakFundRemark->clear();
    DtpBaspeakFundPreDate->setDate(today());
}

void ReservePage::Answer5501(const Answer& a) {
    if (a.ok())
        MsgBoxCentered(s_.messages, U("预约登记成功,请等待确认！"), MessageKind::Information);
    else
        warn(QStringFromGbk(a.errorText));
    BtnQueryBaspeakFundClick();
}

// Each kind has its own source: 5504 fills ReserveBanks through Answer5504(), 5401 fills
// ReserveTransferAccounts through Tap5401(). The bank box changes when the answer arrives, not
// here.
void ReservePage::cbbFundPretypeChange() {
    if (manualKind())
        s_.send("5504", BankNumbersBody(s_.op()), Origin::Page(PageId::Services));
    else
        s_.send("5401", RequestBody(s_.op()), Origin::Page(PageId::Services));
}

// The account is cleared with the box, so that no account of the former list stays beside the new
// banks. showAccountOfFirstBank() has to follow for one to appear.
void ReservePage::fillBankBox(const std::vector<TBankListItem>& banks) {
    cbbFundPreBankList->clear();
    edtFund_account->clear();
    for (const TBankListItem& b : banks) cbbFundPreBankList->addItem(QStringFromGbk(BankItemText(b)));
}

// Selecting by code does not emit activated(), so the account is filled by calling the change
// handler directly. With an empty box nothing is done.
void ReservePage::showAccountOfFirstBank() {
    if (cbbFundPreBankList->count() == 0) return;
    cbbFundPreBankList->setCurrentIndex(0);
    cbbFundPreBankListChange();
}

void ReservePage::Answer5504(const Answer& a) {
    if (a.ok()) {
        // The stored banks are renewed in either kind, because drawing a reservation looks up its
        // bank here even while the transfer accounts are on show.
        ReserveBanks.clear();
        ForEachRecord(a.text, [&](std::string_view line) {
            const BankNumberRecord r(line);
            ReserveBanks.push_back({r.text(BankNumberField::BankNo), r.text(BankNumberField::BankName),
                                    r.text(BankNumberField::BankAccount)});
        });
        // The answer of a kind since left fills nothing.
        if (manualKind()) fillBankBox(ReserveBanks);
    }
    // Stands outside the success branch: after a failed answer the banks already in the box stay,
    // and the first of them is selected with its account.
    if (manualKind()) showAccountOfFirstBank();
}

void ReservePage::Tap5401(const Answer& a) {
    // The transfer page's own answers come here too: they fill the box only while the kind
    // that names the transfer accounts is chosen, and leave a bank box of the other kind alone.
    if (manualKind()) return;
    ReserveTransferAccounts.clear();
    ForEachRecord(a.text, [&](std::string_view line) {
        const ReserveTransferRecord r(line);
        ReserveTransferAccounts.push_back({r.text(ReserveTransferField::BankNo),
                                           r.text(ReserveTransferField::BankName),
                                           r.text(ReserveTransferField::BankAccount)});
    });
    fillBankBox(ReserveTransferAccounts);
    showAccountOfFirstBank();
}

// The item text carries the bank number, which is looked up in the list of the current kind; the
// number and the list must belong together for the account to be found. An empty box or a blank
// item leaves the account as it is.
void ReservePage::cbbFundPreBankListChange() {
    const std::string text = QStringToGbk(cbbFundPreBankList->currentText());
    if (cbbFundPreBankList->count() == 0 || TrimStr(text).empty()) return;
    const std::vector<TBankListItem>& banks = manualKind() ? ReserveBanks : ReserveTransferAccounts;
    edtFund_account->setText(QStringFromGbk(AccountPart(FindBankByNo(banks, BankNoOfItem(text)))));
}

// ---- Drawing and cancelling ---------------------------------------------------------------------

void ReservePage::BtnBaspeakFundClick() {
    const std::optional<ReservationRecord> row = selectedReservation();
    if (!row || s_.op().PasswordKind != 1 || frmEnterFundPass) return;
    const std::string bank = FindBankByNo(ReserveBanks, row->text(ReservationField::BankNo));
    // The date is compared as a number of the form yyyyMMdd: 5 March 2024 becomes 20240305.
    const DrawCheck check = CheckDrawRow(*row, today().toString(QStringLiteral("yyyyMMdd")).toInt(),
                                         AccountPart(bank));
    if (check != DrawCheck::Ok) {
        warn(U(DrawRefusalText(check)));
        return;
    }
    auto* dialog = new TfrmEnterFundPass(&form_);
    frmEnterFundPass = dialog;
    // The dialog starts with the most that may be drawn, cut to cents, or with an empty amount
    // when the record's value cannot be read.
    dialog->edt2->setText(QStringFromGbk(
        TruncateToCents(row->text(ReservationField::MaxBalance)).value_or(std::string())));
    // Captured by value: open() returns at once, and by the time the dialog finishes this function
    // has ended and a new answer may have changed the list and its selection.
    const ReservationRecord reservation = *row;
    connect(dialog, &QDialog::finished, this, [this, reservation](int result) {
        drawDialogClosed(result == QDialog::Accepted, reservation);
    });
    // Modal without a nested event loop: the outcome comes with finished().
    dialog->open();
}

// The outcome is handled here, since opening the dialog does not wait for it. The pointer is reset
// first so that another draw can open a dialog.
void ReservePage::drawDialogClosed(bool accepted, const ReservationRecord& row) {
    TfrmEnterFundPass* dialog = frmEnterFundPass;
    frmEnterFundPass = nullptr;
    if (!dialog) return;
    // This runs inside the dialog's own finished() signal, so it must not be deleted on the spot.
    // Deletion waits for the event loop, which is why the password and the amount can still be
    // read below.
    dialog->deleteLater();
    const std::string password = accepted ? dialog->FundPassword() : std::string();
    const std::string amount = accepted ? dialog->Amount() : std::string();
    // The limit is worked out again from the captured record, not from the dialog's text, which
    // the user may have edited. Only a result of Ok lets the request go out.
    const DrawCheck check = CheckDrawInput(
        password, amount,
        TruncateToCents(row.text(ReservationField::MaxBalance)).value_or(std::string()));
    if (check != DrawCheck::Ok) {
        warn(U(DrawRefusalText(check)));
        return;
    }
    s_.send("5503",
            DrawReservationBody(s_.op(), password, amount, row,
                                FindBankByNo(ReserveBanks, row.text(ReservationField::BankNo))),
            Origin::Page(PageId::Services));
}

void ReservePage::Answer5503(const Answer& a) {
    // Every failure shows the server's text, whatever its code.
    if (!a.ok()) warn(QStringFromGbk(a.errorText));
    // Queried after a failure as well, so that the row shows the state the server holds.
    BtnQueryBaspeakFundClick();
}

// Unlike drawing, this needs no fund password, only a confirmation. The row is checked first, so
// the user is not asked about a record that cannot be cancelled.
void ReservePage::btnBaspeakfundDropClick() {
    const std::optional<ReservationRecord> row = selectedReservation();
    if (!row || s_.op().PasswordKind != 1) return;
    if (!MayCancel(*row)) {
        warn(U("此条记录不能进行预约取消操作！"));
        return;
    }
    if (MsgBoxCentered(s_.messages, U("确实要废除本条预约记录吗，是否继续?"),
                       MessageKind::Information, MessageButtons::YesNo) != MessageButton::Yes)
        return;
    // The row stays in the list as it is until Answer5505() queries again.
    s_.send("5505", CancelReservationBody(s_.op(), *row), Origin::Page(PageId::Services));
}

void ReservePage::Answer5505(const Answer& a) {
    if (a.ok())
        MsgBoxCentered(s_.messages, U("预约登记取消成功！"), MessageKind::Information);
    else
        warn(QStringFromGbk(a.errorText));
    BtnQueryBaspeakFundClick();
}

// ---- Keys ---------------------------------------------------------------------------------------

bool ReservePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QObject::eventFilter(watched, event);
    QWidget* next = nullptr;
    if (watched == EdtBaspeakFundBalance) next = DtpBaspeakFundPreDate;
    if (watched == DtpBaspeakFundPreDate) next = EdtBaspeakFundRemark;
    if (watched == EdtBaspeakFundRemark) next = BtnBaspeakFundOk;
    if (watched == cbbFundPreBankList) next = cbbFundPretype;
    if (watched == cbbFundPretype) next = EdtBaspeakFundBalance;
    // A watched object without a successor keeps its normal handling of Enter.
    if (!next) return QObject::eventFilter(watched, event);
    next->setFocus();
    // Returning true ends the event here, so the input left behind does not act on the same Enter
    // as well.
    return true;
}
