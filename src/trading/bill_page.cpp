/*
 * Fetches a client's day and month bills page by page, shows them in two tabs, and lets the user
 * confirm, print or save them. A query remembers whose bill is being collected, each page's answer
 * asks for the next, and the last one joins the text, stores it as a print file and fills the
 * memo. The bill requested at start takes the same path but raises a flag, and a later timer step
 * opens it in its own window. Confirmations queue the client numbers they were sent for, so an
 * answer is matched to its client by order. The button states follow from what the memos hold.
 */
#include "trading/bill_page.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/stored_file.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "mainform/system_timer.h"
#include "mainform/usb_key_recheck.h"
#include "trading/client_report_dialog.h"

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // An auto-default button in a dialog is pressed by Enter while it has the focus; switching it
    // off leaves Enter without that side effect.
    b->setAutoDefault(false);
    return b;
}

// The counterpart of FillMemo: the text is cut at line feeds and each line goes back to GBK. An
// empty memo gives one empty line, not an empty list.
std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    for (const QString& line : memo->toPlainText().split(QLatin1Char('\n')))
        lines.push_back(QStringToGbk(line));
    return lines;
}

// Replaces the whole content. An empty list leaves the memo blank, which setButtons reads as no
// bill being there.
void FillMemo(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QStringFromGbk(line);
    memo->setPlainText(text.join(QLatin1Char('\n')));
}

// A bill of nothing but blanks and line breaks counts as blank too, because the text is trimmed
// before the test.
bool MemoBlank(const QPlainTextEdit* memo) {
    return memo->toPlainText().trimmed().isEmpty();
}

// The first blank-separated word of a box's item ("80001 张三" -> "80001").
std::string ClientOfItem(const QComboBox* box) {
    // An item without a blank is returned whole, since find then gives npos and substr takes
    // everything; a box without a current item gives an empty string.
    const std::string item = TrimStr(QStringToGbk(box->currentText()));
    return item.substr(0, item.find(' '));
}

}  // namespace

BillPage::BillPage(TfrmMain& form, const PageServices& services, UsbKeyRecheck& usbKey)
    : QObject(&form), form_(form), s_(services), usbKey_(usbKey) {
    setObjectName(QStringLiteral("BillPage"));
    // The controls have to exist before the dates are filled in below and before an answer or
    // timer signal can reach a handler that uses them.
    buildUi();
    const TROperator& op = s_.op();
    edtClientReportDate->setText(QStringFromGbk(op.LastTradeDate));
    // The month is the first six characters of the trade date: "20240315" gives "202403". A
    // shorter or empty date is taken as it is, because substr from position 0 does not throw.
    edtClientReportMomthDate->setText(QStringFromGbk(op.LastTradeDate.substr(0, 6)));

    // One reader of each bill answer, whoever asked.
    s_.dispatcher.registerHandler("5306", [this](const Answer& a) { Answer5306(a); });
    s_.dispatcher.registerHandler("5307", [this](const Answer& a) { Answer5307(a); });
    s_.dispatcher.registerHandler("5507", [this](const Answer& a) { Answer5507(a); });

    SystemTimer& timer = s_.timer;
    // Only prepares for the pages to come: leftovers are dropped, the pages are counted as the own
    // client's, and atStartPending_ makes the last page open the bill window instead of filling
    // the memo.
    connect(&timer, &SystemTimer::billRequestedAtStart, this, [this] {
        pagesText_.clear();
        pagesClient_ = ownClient();
        atStartPending_ = true;
    });
    connect(&timer, &SystemTimer::enableBillConfirm, this,
            [this] { btnClientReportConfirm->setEnabled(true); });
    // A confirmation started by the timer goes through the same key check as a press of the
    // button, and is sent for the client chosen in the day box.
    connect(&timer, &SystemTimer::confirmBill, this, [this] { btnClientReportConfirmClick(); });
    // A bill page never answered gives the query buttons back.
    connect(&timer, &SystemTimer::requestTimedOut, this, [this] {
        btnQueryClientReport->setEnabled(true);
        BitBtn2->setEnabled(true);
    });
    // The bill window and the success message come from this step on the timer's tick, not from
    // inside an answer handler, which only sets flags for it.
    timer.addStep(TickStage::Bills, [this](int64_t) { return billsStep(); });

    form.SetPageRefresh(s_.host.widget(PageId::Bills), [this] { LoadClientReports(); });
    // The print files are removed when the main form closes, so the bills stored during a session
    // are not kept after it.
    form.AddCloseStep([this] { DeletePrintFiles(); });
}

void BillPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::Bills);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    PageControlClientReport = new QTabWidget(page);
    PageControlClientReport->setObjectName(QStringLiteral("PageControlClientReport"));
    layout->addWidget(PageControlClientReport);

    // Builds what the two tabs have in common. The control pointers are passed by reference, so
    // the lambda fills the page's members directly; the returned bar lets the caller add its own
    // buttons behind the date.
    auto subPage = [&](const char* name, const char* caption, const char* dateCaption,
                       QLabel*& clientLabel, QComboBox*& clientBox, QLineEdit*& date,
                       QPlainTextEdit*& memo) {
        auto* tab = new QWidget;
        tab->setObjectName(QString::fromLatin1(name));
        PageControlClientReport->addTab(tab, U(caption));
        auto* column = new QVBoxLayout(tab);
        auto* bar = new QHBoxLayout;
        column->addLayout(bar);
        clientLabel = new QLabel(U("客户号："), tab);
        clientBox = new QComboBox(tab);
        clientBox->setMinimumWidth(120);
        clientLabel->setBuddy(clientBox);
        // The client label and box stay hidden until LoadClientReports has filled the boxes and
        // shows them.
        clientLabel->hide();
        clientBox->hide();
        bar->addWidget(clientLabel);
        bar->addWidget(clientBox);
        auto* dateLabel = new QLabel(U(dateCaption), tab);
        date = new QLineEdit(tab);
        // Eight characters hold a YYYYMMDD date; the month tab narrows this to six after the call.
        date->setMaxLength(8);
        date->setFixedWidth(90);
        dateLabel->setBuddy(date);
        bar->addWidget(dateLabel);
        bar->addWidget(date);
        memo = new QPlainTextEdit(tab);
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        // A bill lines its columns up with blanks.
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        column->addWidget(memo, 1);
        return bar;
    };

    QHBoxLayout* day = subPage("TabSDayReport", "日帐单 ", "日期：", lblClientNoForDaili,
                               cbbClientNoForDaili, edtClientReportDate, MemoClientReport);
    lblClientNoForDaili->setObjectName(QStringLiteral("lblClientNoForDaili"));
    cbbClientNoForDaili->setObjectName(QStringLiteral("cbbClientNoForDaili"));
    edtClientReportDate->setObjectName(QStringLiteral("edtClientReportDate"));
    MemoClientReport->setObjectName(QStringLiteral("MemoClientReport"));
    MemoClientReport->setAccessibleName(U("日帐单"));
    // Tabs are numbered in the order of the subPage calls, so the day tab is 0 and the month tab
    // 1. Swapping the calls would put the buttons under the wrong parent.
    QWidget* dayTab = PageControlClientReport->widget(0);
    btnQueryClientReport = Button(dayTab, "btnQueryClientReport", "查询");
    btnClientReportConfirm = Button(dayTab, "btnClientReportConfirm", "帐单确认");
    btnClientReportPrint = Button(dayTab, "btnClientReportPrint", "打印");
    btnClientReportSaveAs = Button(dayTab, "btnClientReportSaveAs", "另存为");
    for (QPushButton* b : {btnQueryClientReport, btnClientReportConfirm, btnClientReportPrint,
                           btnClientReportSaveAs})
        day->addWidget(b);
    day->addStretch(1);

    QHBoxLayout* month =
        subPage("TabSMonthReport", "月帐单", "月份：", lblClientNoForDailiMonth,
                cbbClientNoForDailiMonth, edtClientReportMomthDate, MemoClientReportMonth);
    lblClientNoForDailiMonth->setObjectName(QStringLiteral("lblClientNoForDailiMonth"));
    cbbClientNoForDailiMonth->setObjectName(QStringLiteral("cbbClientNoForDailiMonth"));
    edtClientReportMomthDate->setObjectName(QStringLiteral("edtClientReportMomthDate"));
    edtClientReportMomthDate->setMaxLength(6);
    MemoClientReportMonth->setObjectName(QStringLiteral("MemoClientReportMonth"));
    MemoClientReportMonth->setAccessibleName(U("月帐单"));
    QWidget* monthTab = PageControlClientReport->widget(1);
    BitBtn2 = Button(monthTab, "BitBtn2", "查询");
    btnClientReportMonthPrint = Button(monthTab, "btnClientReportMonthPrint", "打印");
    btnClientReportMonthSaveAs = Button(monthTab, "btnClientReportMonthSaveAs", "另存为");
    for (QPushButton* b : {BitBtn2, btnClientReportMonthPrint, btnClientReportMonthSaveAs})
        month->addWidget(b);
    month->addStretch(1);

    // At first only the two query buttons work. The others act on a bill and are enabled once one
    // has arrived, the confirm button also on the timer's word.
    for (QPushButton* b : {btnClientReportConfirm, btnClientReportPrint, btnClientReportSaveAs,
                           btnClientReportMonthPrint, btnClientReportMonthSaveAs})
        b->setEnabled(false);

    connect(btnQueryClientReport, &QPushButton::clicked, this,
            &BillPage::btnQueryClientReportClick);
    connect(BitBtn2, &QPushButton::clicked, this, &BillPage::BitBtn2Click);
    connect(btnClientReportConfirm, &QPushButton::clicked, this,
            &BillPage::btnClientReportConfirmClick);
    connect(btnClientReportPrint, &QPushButton::clicked, this,
            &BillPage::btnClientReportPrintClick);
    connect(btnClientReportMonthPrint, &QPushButton::clicked, this,
            &BillPage::btnClientReportMonthPrintClick);
    connect(btnClientReportSaveAs, &QPushButton::clicked, this,
            &BillPage::btnClientReportSaveAsClick);
    connect(btnClientReportMonthSaveAs, &QPushButton::clicked, this,
            &BillPage::btnClientReportMonthSaveAsClick);
    // The activated signal comes only from a choice made by the user, so setting the index in code
    // does not disable the day buttons.
    connect(cbbClientNoForDaili, qOverload<int>(&QComboBox::activated), this,
            [this] { cbbClientNoForDailiChange(); });
}

// ---- Clients ------------------------------------------------------------------------------------

BillClient BillPage::ownClient() const {
    return {std::to_string(s_.op().ClientNo), s_.op().Password};
}

// Without the agent page on offer, or with an empty box, the query is for the own client.
// Otherwise the number comes from the chosen item and the password from the account line with that
// number, whose '|' fields count from 0: number, name, password. When no line matches, the
// password stays empty.
BillClient BillPage::queryClient(const QComboBox* box) const {
    if (!s_.host.isOffered(PageId::AgentEntry) || box->count() == 0) return ownClient();
    BillClient client{ClientOfItem(box), {}};
    const int at = FindLineByField(form_.ClientAccounts, 0, '|', client.number);
    if (at >= 0) client.password = GetField(form_.ClientAccounts[static_cast<size_t>(at)], 2);
    return client;
}

void BillPage::fillClientBoxes() {
    for (QComboBox* box : {cbbClientNoForDaili, cbbClientNoForDailiMonth}) {
        // Signals are blocked while the box is rebuilt, so clearing and refilling it looks like no
        // change of client to a listener. The selection goes back to the first account; an empty
        // box keeps no selection.
        const QSignalBlocker block(box);
        box->clear();
        for (const std::string& line : form_.ClientAccounts)
            box->addItem(QStringFromGbk(GetField(line, 0) + " " + GetField(line, 1)));
        box->setCurrentIndex(0);
    }
}

// ---- Queries ------------------------------------------------------------------------------------

void BillPage::btnQueryClientReportClick() {
    query(BillKind::Day);
}

void BillPage::BitBtn2Click() {
    query(BillKind::Month);
}

void BillPage::query(BillKind kind) {
    // A throttled query returns before anything is touched, so the bill on show stays there.
    if (!form_.PassQueryThrottle()) return;
    const TROperator& op = s_.op();
    const bool day = kind == BillKind::Day;
    const SystemTimerState& web = s_.timer.state();
    // The web bill: the day query logs in with the key data (asked first when not known); the
    // month query opens the plain address.
    auto webBill = [&] {
        if (!day)
            openWebBill(false);
        else if (!web.WebBillCompanyId.empty())
            openWebBill(true);
        else
            s_.send("5507", WebBillBody(op), Origin::Unrouted());
    };
    // Mode "2" has the web bill only and mode "3" the web bill besides the pages; any other mode
    // asks for the pages alone. In mode "2" the date box is not read at all.
    if (op.BillMode == "2") {
        webBill();
        return;
    }
    QPlainTextEdit* memo = day ? MemoClientReport : MemoClientReportMonth;
    QPushButton* button = day ? btnQueryClientReport : BitBtn2;
    QLineEdit* edit = day ? edtClientReportDate : edtClientReportMomthDate;
    memo->clear();
    // From here each way out has to give the button back: the refused date and the failed send do
    // so below, an answer through Answer5306, and silence through the timer's time-out.
    button->setEnabled(false);
    const std::string date = TrimStr(QStringToGbk(edit->text()));
    if (!(day ? ValidBillDate(date) : ValidBillMonth(date))) {
        MsgBoxCentered(s_.messages,
                       U(day ? "日期输入非法，请按正确格式输入[YYYYMMDD]"
                             : "日期输入非法，请按正确格式输入[YYYYMM]"),
                       MessageKind::Information);
        edit->setFocus();
        button->setEnabled(true);
        // The memo was already cleared above, so the buttons that act on its bill must go off as
        // well.
        setDateRefused(kind);
        return;
    }
    // The pages of an earlier bill never finished are not part of this one.
    pagesText_.clear();
    // A query by the user takes over from the bill requested at start; with the flag left on, its
    // last page would go to the bill window rather than into the memo.
    atStartPending_ = false;
    // The client is fixed now, because the user may choose another one in the box while pages are
    // still coming; the follow-up requests and the print file use this copy.
    pagesClient_ = queryClient(day ? cbbClientNoForDaili : cbbClientNoForDailiMonth);
    // Page "0" starts the bill; the numbers of later pages come from the answers. If nothing was
    // sent, no answer will enable the button, so it is done here.
    if (!s_.send("5306", BillPageBody(op, kind, "0", date, pagesClient_), Origin::Unrouted()))
        button->setEnabled(true);
    if (op.BillMode == "3") webBill();
}

// Touches the buttons of the refused tab only; the other tab may still show a bill. The month tab
// has no confirm button.
void BillPage::setDateRefused(BillKind kind) {
    if (kind == BillKind::Day) {
        btnClientReportConfirm->setEnabled(false);
        btnClientReportPrint->setEnabled(false);
        btnClientReportSaveAs->setEnabled(false);
    } else {
        btnClientReportMonthPrint->setEnabled(false);
        btnClientReportMonthSaveAs->setEnabled(false);
    }
}

void BillPage::openWebBill(bool withKey) {
    const TROperator& op = s_.op();
    const SystemTimerState& web = s_.timer.state();
    // The link carries the bill password: it goes to the browser and nowhere else.
    const std::optional<QUrl> link =
        SystemTimer::WebBillLink(op.WebBillUrl, withKey, web.WebBillCompanyId, op.ClientNo,
                                 web.WebBillKeyId, web.WebBillPassword);
    // When no link can be made, the reason goes to the status line and no signal is emitted, so
    // nothing is opened.
    if (!link) {
        s_.status('1', G("监控中心查询地址无效：只能打开http或https地址"));
        return;
    }
    Q_EMIT s_.timer.webBillLinkOpened(*link);
}

// ---- Confirmation -------------------------------------------------------------------------------

void BillPage::btnClientReportConfirmClick() {
    // The confirmation is the client's word on the bill: the key is checked as in the bill
    // window.
    const KeyRecheck check = usbKey_.Recheck(nullptr, form_.window());
    if (check == KeyRecheck::Failed) return;
    if (check == KeyRecheck::OtherCertificate) {
        MsgBoxCentered(s_.messages, U("证书错误,请退出重新登录！"), MessageKind::Warning);
        return;
    }
    // Only a passed check sends the confirmation as certified; the results that did not return
    // above send it without a certificate.
    sendConfirm(check == KeyRecheck::Passed, queryClient(cbbClientNoForDaili));
}

// No client means the own one, as the bill window asks for. The number is queued only when the
// request really went out, so one entry stands for one awaited answer; queueing a failed send
// would shift later answers to the wrong client.
void BillPage::sendConfirm(bool certificate, const std::optional<BillClient>& client) {
    const std::string whose = client ? client->number : ownClient().number;
    if (s_.send("5307", BillConfirmBody(s_.op(), certificate, client), Origin::Unrouted()))
        confirming_.push_back(whose);
}

void BillPage::Answer5307(const Answer& a) {
    TROperator& op = s_.op();
    std::string whose = ownClient().number;
    // Answers are matched in sending order: after confirming 80001 and then 80002, the first
    // answer takes 80001. The entry is removed before the result is looked at, since a refusal
    // uses it up too. With an empty queue the answer counts as the own client's.
    if (!confirming_.empty()) {
        whose = confirming_.front();
        confirming_.erase(confirming_.begin());
    }
    if (!a.ok()) {
        const QString text = QStringFromGbk(a.errorText);
        // The box is shown from the event loop, after this handler has returned. The text is
        // copied into the lambda because the answer is only a reference that may be gone by then.
        QTimer::singleShot(0, this, [this, text] {
            MsgBoxCentered(s_.messages, text, MessageKind::Error);
        });
        return;
    }
    // Taken by whichever comes first: the open bill window through its hook, or billsStep when no
    // window is open.
    confirmed_ = true;
    // An agent confirming an associated client's bill leaves the agent's own bill as it was.
    if (whose == ownClient().number) op.BillConfirmState = op.ServerKind == "2006" ? "2" : "0";
    // In mode "2" billsStep shows no success message, so here the status text is shown instead. It
    // is copied now, as the display may have changed by the time the box opens.
    if (op.BillMode == "2" && op.BillConfirmMode == "0") {
        const QString text = QStringFromGbk(TrimStr(s_.ctx.StatusDisplay.Text));
        QTimer::singleShot(0, this, [this, text] {
            MsgBoxCentered(s_.messages, text, MessageKind::Information);
        });
    }
}

void BillPage::Answer5507(const Answer& a) {
    SystemTimerState& web = s_.timer.state();
    // A failed or blank answer marks the web bill "2" and leaves the key data alone. A good one
    // stores the data; with a company id known, the next day query opens the link without asking
    // 5507 again.
    if (!a.ok() || TrimView(a.text).empty()) {
        web.WebBillOpen = "2";
        return;
    }
    const WebBillRecord record(a.text);
    web.WebBillCompanyId = record.trimmed(WebBillField::CompanyId);
    web.WebBillKeyId = record.trimmed(WebBillField::KeyId);
    web.WebBillPassword = record.trimmed(WebBillField::Password);
    web.WebBillOpen = "1";
}

// ---- Bill pages ---------------------------------------------------------------------------------

void BillPage::Answer5306(const Answer& a) {
    // Whatever came, the query buttons are given back.
    struct Enable {
        BillPage* page;
        // A destructor covers the early returns below, so a new return needs no reset of its own.
        // Both buttons are enabled because a failed answer does not tell the kind of bill.
        ~Enable() {
            page->btnQueryClientReport->setEnabled(true);
            page->BitBtn2->setEnabled(true);
        }
    } enable{this};
    if (!a.ok()) return;
    const BillPageRecord record(a.text);
    const BillKind kind = record.kind();
    // Pages are joined as they come: with "A", "B" and "C", pagesText_ holds "A", then "AB", and
    // the last answer completes "ABC". The date of the next request is taken from the answer,
    // because the date box may have been edited meanwhile.
    if (!record.last()) {
        pagesText_ += record.text(BillPageField::Text);
        const std::optional<std::string> next = record.nextPage();
        if (!next) return;
        s_.send("5306",
                BillPageBody(s_.op(), kind, *next, record.trimmed(BillPageField::Date),
                             pagesClient_),
                Origin::Unrouted());
        return;
    }
    // Splitting into lines waits for the joined text, so a line that runs over the end of a page
    // stays whole. A bill of one page arrives here directly with pagesText_ empty.
    billLines_ = StoredLines(pagesText_ + record.text(BillPageField::Text));
    pagesText_.clear();
    // The file gets the unfiltered lines, while the memo shows the filtered ones. Without a valid
    // path nothing is stored, and a failed save only reaches the status line; the bill is shown
    // either way.
    if (const std::optional<std::string> path =
            PrintFilePath(s_.ctx.ExeDir, pagesClient_.number, kind)) {
        QDir().mkpath(QFileInfo(QString::fromStdString(*path)).absolutePath());
        // Remembered so that DeletePrintFiles also clears the folders of the associated clients
        // whose bills were queried.
        folders_.insert(pagesClient_.number);
        std::string error;
        if (!SaveStoredFile(*path, PrintFileContent(billLines_), &error))
            s_.status('1', error);
    }
    if (atStartPending_) {
        // The window is not opened here: billsStep does it on a later tick and reads billLines_
        // then. The memo stays as it was, and so do the buttons derived from it.
        windowDue_ = true;
        atStartPending_ = false;
    } else {
        showBill(kind, FilterBillLines(billLines_));
    }
    setButtons();
}

void BillPage::showBill(BillKind kind, const std::vector<std::string>& lines) {
    FillMemo(kind == BillKind::Day ? MemoClientReport : MemoClientReportMonth, lines);
}

// Print and save follow the memos in both directions, but the confirm button is only ever switched
// on here; a refused date or a change of client switches it off.
void BillPage::setButtons() {
    const bool month = !MemoBlank(MemoClientReportMonth);
    btnClientReportMonthPrint->setEnabled(month);
    btnClientReportMonthSaveAs->setEnabled(month);
    const bool day = !MemoBlank(MemoClientReport);
    btnClientReportPrint->setEnabled(day);
    btnClientReportSaveAs->setEnabled(day);
    if (day) btnClientReportConfirm->setEnabled(true);
}

void BillPage::cbbClientNoForDailiChange() {
    // Confirming and printing take the client from the box, while the memo still holds the bill of
    // the client chosen before. Disabling the buttons keeps the user from acting on one bill while
    // looking at another.
    btnClientReportPrint->setEnabled(false);
    btnClientReportSaveAs->setEnabled(false);
    btnClientReportConfirm->setEnabled(false);
}

void BillPage::LoadClientReports() {
    // The boxes come first, because queryClient below reads the chosen client from them to find
    // the print file.
    fillClientBoxes();
    for (QWidget* w : std::initializer_list<QWidget*>{lblClientNoForDaili, cbbClientNoForDaili,
                                                      lblClientNoForDailiMonth,
                                                      cbbClientNoForDailiMonth})
        w->show();
    for (BillKind kind : {BillKind::Day, BillKind::Month}) {
        const QComboBox* box =
            kind == BillKind::Day ? cbbClientNoForDaili : cbbClientNoForDailiMonth;
        std::string content;
        const std::optional<std::string> path =
            PrintFilePath(s_.ctx.ExeDir, queryClient(box).number, kind);
        // Without a path or a readable file the content is emptied, so the memo turns blank
        // instead of keeping another client's bill.
        if (!path || !ReadStoredFile(*path, content)) content.clear();
        showBill(kind, FilterBillLines(StoredLines(content)));
    }
    // Has to follow the loop, since the states are derived from the memos just filled.
    setButtons();
}

void BillPage::DeletePrintFiles() {
    std::set<std::string> folders = folders_;
    // The own folder is cleaned even when no own bill was stored in this run. Working on a copy
    // leaves folders_ unchanged.
    folders.insert(ownClient().number);
    for (const std::string& client : folders) {
        // The day path only serves to find the client's folder; all .PRN files in that folder are
        // removed, whatever their names. A client number that gives no path is skipped.
        const std::optional<std::string> any = PrintFilePath(s_.ctx.ExeDir, client, BillKind::Day);
        if (!any) continue;
        QDir dir(QFileInfo(QString::fromStdString(*any)).absolutePath());
        for (const QString& name : dir.entryList({QStringLiteral("*.PRN")}, QDir::Files))
            dir.remove(name);
    }
}

// ---- Printing and saving ------------------------------------------------------------------------

void BillPage::print(BillKind kind, const std::string& client, QWidget* over) {
    // Prints the stored file and not the memo, so the paper has the unfiltered bill. Without a
    // path an empty one is handed to PrintBill.
    const std::optional<std::string> path = PrintFilePath(s_.ctx.ExeDir, client, kind);
    PrintBill(printers, s_.messages, path.value_or(std::string()), over);
}

void BillPage::btnClientReportPrintClick() {
    print(BillKind::Day, queryClient(cbbClientNoForDaili).number, form_.window());
}

void BillPage::btnClientReportMonthPrintClick() {
    print(BillKind::Month, queryClient(cbbClientNoForDailiMonth).number, form_.window());
}

void BillPage::btnClientReportSaveAsClick() {
    saveAs(BillKind::Day);
}

void BillPage::btnClientReportMonthSaveAsClick() {
    saveAs(BillKind::Month);
}

void BillPage::saveAs(BillKind kind) {
    const bool day = kind == BillKind::Day;
    const QString date = (day ? edtClientReportDate : edtClientReportMomthDate)->text().trimmed();
    auto* dialog = new QFileDialog(form_.window(), QString(),
                                   QString::fromStdString(s_.ctx.ExeDir));
    dialog->setObjectName(QStringLiteral("dsvBill"));
    // The dialog is opened without blocking and outlives this function, so it lives on the heap
    // and deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({U("文本文件(*.txt)"), U("所有文件(*.*)")});
    // The suggested name carries the date box's text, for example 帐单20240315.txt.
    dialog->selectFile(U("帐单") + date + QStringLiteral(".txt"));
    QPlainTextEdit* memo = day ? MemoClientReport : MemoClientReportMonth;
    connect(dialog, &QFileDialog::fileSelected, this, [this, memo](const QString& chosen) {
        // The last suffix is replaced, so the file ends in .txt under either filter: "bill.doc"
        // becomes "bill.txt" and "a.b.doc" becomes "a.b.txt".
        const QFileInfo info(chosen);
        const QString path = info.path() + QLatin1Char('/') + info.completeBaseName() +
                             QStringLiteral(".txt");
        std::string error;
        // The memo is read when the file is chosen, not when the dialog opens, so the filtered
        // text on show at that moment is what gets saved.
        if (!SaveStoredFile(path.toStdString(), PrintFileContent(MemoLines(memo)), &error))
            MsgBoxCentered(s_.messages, QStringFromGbk(error), MessageKind::Error);
    });
    dialog->open();
}

// ---- The bill window ----------------------------------------------------------------------------

TfrmClientReport* BillPage::billWindow() const {
    return window_.data();
}

bool BillPage::billsStep() {
    // One thing per call, the window before the message. While a bill window is open, confirmed_
    // is left alone for the window to take.
    if (windowDue_) {
        windowDue_ = false;
        btnClientReportConfirm->setEnabled(true);
        // The window opens when the timer runs this callback; closed must be called once it is
        // finished, which openBillWindow ties to the dialog's finished signal.
        s_.timer.deferWindow([this](SystemTimer::WindowClosed closed) {
            openBillWindow(std::move(closed));
        });
    } else if (confirmed_ && !window_) {
        confirmed_ = false;
        if (s_.op().BillMode != "2")
            s_.timer.deferMessage(MessageKind::Information, G("帐单确认成功！"));
    }
    return true;
}

void BillPage::openBillWindow(std::function<void()> closed) {
    TfrmClientReport::Hooks hooks;
    // Reads and clears the flag in one step, so a confirmation is reported once, either by the
    // window or by billsStep.
    hooks.takeConfirmed = [this] { return std::exchange(confirmed_, false); };
    hooks.sendConfirm = [this](bool certificate) { sendConfirm(certificate, std::nullopt); };
    hooks.print = [this](QWidget* over) { print(BillKind::Day, ownClient().number, over); };
    QWidget* main = form_.window();
    auto* window = new TfrmClientReport(s_.ctx, s_.messages, usbKey_, std::move(hooks), main);
    window_ = window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Shows the lines of the last completed bill, filtered as in the memo.
    window->SetBill(FilterBillLines(billLines_));
    window->setWindowTitle(window->windowTitle() + U("『注意：必须确认才能下单』"));
    // Over the middle of the main window, kept on the screen.
    const QRect frame = main->frameGeometry();
    // Half the difference in size is added to the frame's corner: with a frame at 100, 1000 wide,
    // and a window 600 wide, the left edge is 100 + 400 / 2 = 300.
    QPoint at(frame.left() + (frame.width() - window->width()) / 2,
              frame.top() + (frame.height() - window->height()) / 2);
    if (const QScreen* screen = main->screen()) {
        const QRect area = screen->geometry();
        if (at.y() + window->height() > area.bottom())
            at.setY(area.height() - window->height() - 30);
        if (at.x() + window->width() > area.right()) at.setX(area.width() - window->width() - 2);
    }
    window->move(at);
    // The finished signal comes whether the dialog is accepted or rejected, so the timer is told
    // in both cases.
    connect(window, &QDialog::finished, this, [closed = std::move(closed)] { closed(); });
    // Unlike exec, open returns at once, so the timer step is not held up while the bill is read.
    window->open();
    window->raise();
    window->activateWindow();
    Q_EMIT billWindowOpened(window);
}
