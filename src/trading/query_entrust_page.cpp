/*
 * Asks for orders with 5301, for today or a date range, and shows them with totals, a detail line
 * and ways to withdraw. First pages go through QueryEntrusts, which sets the list's tag to 0; Down
 * or Page Down on the last row asks for the next page. QueryEntrustAnswer fills the list in steps
 * and keeps listed_, the totals and LastEntrustPosition in line with the rows. Tag 0 lets an
 * answer replace the rows and the keys ask for more; tag 10 marks a page asked for or being filled
 * in. Withdrawals are handed to the order list page.
 */
#include "query_entrust_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "common/common_fields.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/typed_fields.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "mainform/return_intake.h"
#include "order_list_page.h"
#include "query_support.h"
#include "stepped_fill.h"
#include "trading/core/order_record.h"

using namespace query_support;

namespace {

// Sent as the position of a first page; later pages send LastEntrustPosition in its place.
constexpr const char* kFirstPosition = "99999999";

}  // namespace

QueryEntrustPage::QueryEntrustPage(TfrmMain& form, const PageServices& services,
                                   OrderListPage& orders)
    : QObject(&form), form_(form), s_(services), orders_(orders) {
    setObjectName(QStringLiteral("QueryEntrustPage"));
    today = [] { return QDate::currentDate(); };
    buildUi();
    // This and the next call come after buildUi because they need the list and the history box it
    // makes. The withdrawal menu is shared with the order list page.
    pmDel = orders.pmDel;
    orders.AttachQueryList(dxTreeListQueryEntrust, chkboxEntrustHis);
    // Only answers whose origin is this page are taken, so a 5301 request must go out through
    // send(), which sets that origin; with another origin its answer would not fill this list.
    s_.dispatcher.addRoute("5301", {[](const Answer& a) { return a.origin == PageId::OrderQuery; },
                                    [this](const Answer& a) { QueryEntrustAnswer(a); }});
    // A withdrawal answered while this page shows: the orders are asked again a little later.
    s_.dispatcher.addTap("5203", [this](const Answer& a) {
        // Whether the page shows is tested when the answer comes, not when the timer fires. With
        // this as the timer's context, the call is dropped if the page is destroyed first.
        if (a.ok() && s_.host.isShowing(PageId::OrderQuery))
            QTimer::singleShot(OrderListPage::kRefreshDelayMs, this, [this] { QueryEntrusts(); });
    });
    form.FillClientBox(*CboQueryEntrustClientId);
    // The clients of the client box are kept connected, and their returns are this window's.
    const auto clientItems = [this] {
        // Built from the box at each call, so the hook follows later changes to its items.
        std::vector<std::string> items;
        for (int i = 0; i < CboQueryEntrustClientId->count(); ++i)
            items.push_back(QStringToGbk(CboQueryEntrustClientId->itemText(i)));
        return items;
    };
    // Returns() can give null; then neither the signal nor the hook is set, and the page asks only
    // on its other triggers.
    if (MainReturnIntake* returns = form.Returns()) {
        connect(returns, &MainReturnIntake::queryEntrustsAsked, this,
                &QueryEntrustPage::QueryEntrusts);
        returns->hooks.clientItems = clientItems;
    }
    form.RegisterList(dxTreeListQueryEntrust, QueryEntrustFieldDefs());
    form.SetPageRefresh(s_.host.widget(PageId::OrderQuery), [this] { QueryEntrusts(); });
    connect(&form, &TfrmMain::entryPageChosen, this,
            [this] { dxTreeListQueryEntrust->setEnabled(true); });
    // The hide boxes as the client left them (loading asks nothing: the buttons are blocked).
    connect(&s_.options, &ClientOptions::loaded, this, [this] {
        CheckBoxHideWitdrw->setChecked(s_.options.values().QueryHideWithdrawn);
        CheckBoxHideBusin->setChecked(s_.options.values().QueryHideFilled);
    });
    form.AddCloseStep([this] {
        // The boxes are read as the form closes, so the state staged is the one the client left
        // last.
        s_.options.stage(&NormalOptions::QueryHideWithdrawn, CheckBoxHideWitdrw->isChecked());
        s_.options.stage(&NormalOptions::QueryHideFilled, CheckBoxHideBusin->isChecked());
    });
    connect(&s_.options, &ClientOptions::changed, this, [this] {
        ShowTotal = s_.options.values().ShowTotal;
        dxTreeListQueryEntrust->SetShowFooter(ShowTotal);
    });
}

void QueryEntrustPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::OrderQuery);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    const QueryPanel panel = MakeQueryPanel(page, "pnlQueryEntrust");
    pnlQueryEntrust = panel.frame;
    QHBoxLayout* line1 = panel.filters;
    auto* codeCaption = new QLabel(U("合约代码"), pnlQueryEntrust);
    EdtQueryEntrustCode = new QLineEdit(pnlQueryEntrust);
    EdtQueryEntrustCode->setObjectName(QStringLiteral("EdtQueryEntrustCode"));
    EdtQueryEntrustCode->setMaximumWidth(90);
    CboQueryEntrustClientId = new QComboBox(pnlQueryEntrust);
    CboQueryEntrustClientId->setObjectName(QStringLiteral("CboQueryEntrustClientId"));
    CboQueryEntrustClientId->setMinimumWidth(120);
    CboQueryEntrustClientId->setAccessibleName(U("资产帐号"));
    CheckBoxHideWitdrw = new QCheckBox(U("隐藏撤消"), pnlQueryEntrust);
    CheckBoxHideWitdrw->setObjectName(QStringLiteral("CheckBoxHideWitdrw"));
    CheckBoxHideBusin = new QCheckBox(U("隐藏已成"), pnlQueryEntrust);
    CheckBoxHideBusin->setObjectName(QStringLiteral("CheckBoxHideBusin"));
    chkboxEntrustHis = new QCheckBox(U("查历史"), pnlQueryEntrust);
    chkboxEntrustHis->setObjectName(QStringLiteral("chkboxEntrustHis"));
    line1->addWidget(codeCaption);
    line1->addWidget(EdtQueryEntrustCode);
    line1->addWidget(CboQueryEntrustClientId);
    line1->addWidget(CheckBoxHideWitdrw);
    line1->addWidget(CheckBoxHideBusin);
    line1->addWidget(chkboxEntrustHis);
    btnWidthdrwAll = new QPushButton(U("全部撤单"), pnlQueryEntrust);
    btnWidthdrwAll->setObjectName(QStringLiteral("btnWidthdrwAll"));
    line1->addWidget(btnWidthdrwAll);
    line1->addStretch(1);

    const HistoryLine dates = AddHistoryLine(panel, "Entrust", "btnQueryEntrust");
    lblQueryEntrustStart = dates.startCaption;
    DateTimeQueryEntrustStart = dates.start;
    lblQueryEntrustEnd = dates.endCaption;
    DateTimeQueryEntrustEnd = dates.end;
    btnQueryEntrust = dates.button;
    // The client box serves agents only.
    CboQueryEntrustClientId->setVisible(false);
    outer->addWidget(pnlQueryEntrust);

    dxTreeListQueryEntrust = new TNewList(page);
    dxTreeListQueryEntrust->setObjectName(QStringLiteral("dxTreeListQueryEntrust"));
    dxTreeListQueryEntrust->setAccessibleName(QString::fromUtf8("查委托"));
    AddColumns(
        *dxTreeListQueryEntrust,
        {{"委托日期", 70}, {"委托时间", 64}, {"委托号", 60},   {"合约", 60},     {"买卖", 40},
         {"开平", 50},     {"委托价格", 70}, {"委托手数", 60}, {"成交手数", 60}, {"成交均价", 70},
         {"状态", 60},     {"冻结资金", 80}, {"资产帐号", 70}, {"价格类型", 60}, {"组合合约", 60},
         {"委托属性", 60}, {"交易编码", 80}, {"", 60},         {"", 40},         {"委托类型", 70},
         {"", 40},         {"", 60},         {"", 40},         {"", 40}});
    dxTreeListQueryEntrust->SetShowFooter(ShowTotal);
    // The totals run over all pages since the last fresh answer, so the footer covers every row in
    // the list and not just the newest page. Columns are told apart by their tag, not by the index
    // passed in.
    dxTreeListQueryEntrust->SetFooterTextHandler([this](int column) -> std::optional<QString> {
        if (!ShowTotal) return std::nullopt;
        switch (dxTreeListQueryEntrust->ColumnTag(column)) {
            case 1:
                return U("累计[") + QString::number(dxTreeListQueryEntrust->RowCount()) + ']';
            case 8:
                return QString::number(TotalEntrustAmount);
            case 9:
                return QString::number(TotalBusinAmount);
            default:
                return std::nullopt;
        }
    });
    outer->addWidget(dxTreeListQueryEntrust, 1);

    auto* details = new QFrame(page);
    details->setObjectName(QStringLiteral("pnlQueryEntrustDetail"));
    auto* detailLine = new QHBoxLayout(details);
    detailLine->setContentsMargins(2, 0, 2, 0);
    // Takes the label member by reference: each call adds a caption and a value label, and sets
    // the pointer that dxTreeListQueryEntrustClick later writes to.
    const auto detail = [&](QLabel*& label, const char* name, const char* caption) {
        detailLine->addWidget(new QLabel(U(caption), details));
        label = new QLabel(details);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(60);
        detailLine->addWidget(label);
    };
    detail(StxtEntrustAccount, "StxtEntrustAccount", "交易编码：");
    detail(StxtEntrustHedge, "StxtEntrustHedge", "投保：");
    detail(StxtEntrustType, "StxtEntrustType", "委托属性：");
    detail(StxtEntrustConfirmSerial, "StxtEntrustConfirmSerial", "主场单号：");
    detail(StxtEntrustFrozen, "StxtEntrustFrozen", "强平原因：");
    detail(StaticText1, "StaticText1", "说明：");
    detailLine->addStretch(1);
    outer->addWidget(details);

    connect(btnQueryEntrust, &QPushButton::clicked, this, [this] { btnQueryEntrustClick(); });
    connect(chkboxEntrustHis, &QCheckBox::clicked, this, [this] { chkboxEntrustHisClick(); });
    // Both hide boxes share one handler, as each only changes the status set that the request
    // carries. They are wired to clicked, which setChecked does not emit, so restoring saved
    // options sends nothing.
    connect(CheckBoxHideWitdrw, &QCheckBox::clicked, this, [this] { CheckBoxHideBusinClick(); });
    connect(CheckBoxHideBusin, &QCheckBox::clicked, this, [this] { CheckBoxHideBusinClick(); });
    // activated comes only from a choice by the user, so filling the box from code sends no
    // request.
    connect(CboQueryEntrustClientId, qOverload<int>(&QComboBox::activated), this,
            [this] { QueryEntrusts(); });
    connect(dxTreeListQueryEntrust, &QAbstractItemView::clicked, this,
            [this] { dxTreeListQueryEntrustClick(); });
    connect(dxTreeListQueryEntrust, &QAbstractItemView::doubleClicked, this,
            [this] { dxTreeListQueryEntrustDblClick(); });
    connect(btnWidthdrwAll, &QPushButton::clicked, this, [this] { btnWidthdrwAllClick(); });
    // The order list's withdrawal menu; its items see which list has the focus.
    dxTreeListQueryEntrust->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dxTreeListQueryEntrust, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                // The constructor sets pmDel after buildUi returns; the member is read when the
                // menu is asked for, so the order does no harm.
                if (pmDel) pmDel->popup(dxTreeListQueryEntrust->viewport()->mapToGlobal(at));
            });
    dxTreeListQueryEntrust->installEventFilter(this);
    EdtQueryEntrustCode->installEventFilter(this);
}

bool QueryEntrustPage::history() const {
    return chkboxEntrustHis->isChecked();
}

std::string QueryEntrustPage::StatusSet() const {
    return EntrustStatusSet(CheckBoxHideWitdrw->isChecked(), CheckBoxHideBusin->isChecked());
}

// Without history both dates are today and the date boxes are ignored. In history mode a later
// page keeps the start and pulls the end back to the last row's date: asked for 1 to 10 March with
// the last row on the 6th, it asks for 1 to 6 March, so pages run back in time. On an empty list a
// later page is the same as a first one.
RequestBody QueryEntrustPage::body(bool firstPage) const {
    const TROperator& op = s_.op();
    const std::string day = DateText(today());
    const std::string start = history() ? DateText(DateTimeQueryEntrustStart->date()) : day;
    std::string end = history() ? DateText(DateTimeQueryEntrustEnd->date()) : day;
    std::string position = kFirstPosition;
    TNewList& list = *dxTreeListQueryEntrust;
    if (!firstPage && list.RowCount() > 0) {
        position = LastEntrustPosition;
        if (history()) end = list.FieldByName(list.RowCount() - 1, "EntrustDate").AsString();
    }
    const QueryClientPart part = MakeQueryClientPart(
        s_.host.isOffered(PageId::AgentEntry), QStringToGbk(CboQueryEntrustClientId->currentText()),
        form_.ClientAccounts, op);
    RequestBody b(op);
    b.typed(QStringToGbk(EdtQueryEntrustCode->text().toLower()), "合约代码");
    b.field(start).field(end).field(position).field("2").field(StatusSet()).empty();
    b.field(part.client);
    // Added only when the client part has a password; being last, its absence shifts no other
    // field.
    if (part.password) b.field(*part.password);
    return b;
}

bool QueryEntrustPage::send(const RequestBody& body) {
    return s_.send("5301", body, Origin::Page(PageId::OrderQuery));
}

// A refused contract code stops the query before the tag changes. The old rows stay in view until
// a good answer arrives. There is no throttle here: the query button and the paging keys apply it
// themselves before sending.
void QueryEntrustPage::QueryEntrusts() {
    if (RefuseBodySeparator(s_.messages, EdtQueryEntrustCode, U("合约代码"))) return;
    dxTreeListQueryEntrust->SetTag(0);
    send(body(true));
}

void QueryEntrustPage::btnQueryEntrustClick() {
    // The range comes first, so a click with refused dates never reaches the throttle.
    if (!PassHistoryRange(s_.messages, DateTimeQueryEntrustStart->date(),
                          DateTimeQueryEntrustEnd->date(), today(), "查询时间不能超过30天！"))
        return;
    if (!form_.PassQueryThrottle()) return;
    QueryEntrusts();
}

void QueryEntrustPage::chkboxEntrustHisClick() {
    // Turning history on only shows the date line and leaves the rows; the query waits for the
    // button. Turning it off asks for today's orders at once.
    const bool on = history();
    ShowHistoryLine(pnlQueryEntrust,
                    {lblQueryEntrustStart, DateTimeQueryEntrustStart, lblQueryEntrustEnd,
                     DateTimeQueryEntrustEnd, btnQueryEntrust},
                    on, today().addDays(-1));
    if (!on) QueryEntrusts();
}

void QueryEntrustPage::CheckBoxHideBusinClick() {
    QueryEntrusts();
}

// True means the key is used up and the list never sees it; false lets the list act on it too. A
// next page therefore ends in false: the request goes out and the list still handles the key
// itself.
bool QueryEntrustPage::dxTreeListQueryEntrustKeyDown(int key) {
    TNewList& list = *dxTreeListQueryEntrust;
    if (key == Qt::Key_Delete) {
        const TROperator& op = s_.op();
        // Without a selection, or with a PasswordKind other than 1, Delete is left to the list. In
        // history mode the key is taken but only a message follows.
        if (list.SelectedRows().empty() || op.PasswordKind != 1) return false;
        if (history()) {
            MsgBoxCentered(s_.messages, U("正在查询历史委托纪录，不能撤单！"),
                           MessageKind::Warning);
            return true;
        }
        orders_.WithdrawSelected(list, false);
        return true;
    }
    if (key != Qt::Key_Down && key != Qt::Key_PageDown) return false;
    const int selected = SelectedRowOf(list);
    // The tag is 10 from a successful send until the fill is done, so holding Down on the last row
    // cannot ask for the same page twice.
    if (selected < 0 || selected != list.RowCount() - 1 || list.Tag() != 0) return false;
    if (!form_.PassQueryThrottle()) return false;
    if (RefuseBodySeparator(s_.messages, EdtQueryEntrustCode, U("合约代码"))) return true;
    // The mark goes on only for a request that left: a refused send leaves the list fresh.
    if (send(body(false))) list.SetTag(10);
    return false;
}

void QueryEntrustPage::dxTreeListQueryEntrustClick() {
    TNewList& list = *dxTreeListQueryEntrust;
    const int row = SelectedRowOf(list);
    // The lookups below need a real row; without one the detail labels and the tooltip stay as
    // they are.
    if (list.RowCount() == 0 || row < 0) return;
    const auto field = [&](const char* name) {
        return QStringFromGbk(list.FieldByName(row, name).AsString());
    };
    const QString error = field("ErrorMessage");
    list.setToolTip(error);
    StxtEntrustFrozen->setText(field("forceclose_reason_name"));
    StxtEntrustConfirmSerial->setText(field("ConfirmSerial"));
    StxtEntrustAccount->setText(field("Account"));
    StxtEntrustHedge->setText(field("Hedge"));
    StxtEntrustType->setText(field("weave_type"));
    StaticText1->setText(error);
    StaticText1->setToolTip(error);
}

void QueryEntrustPage::dxTreeListQueryEntrustDblClick() {
    const TROperator& op = s_.op();
    // Needs the same PasswordKind as Delete, but in history mode a double click does nothing,
    // without a message.
    if (op.PasswordKind != 1 || SelectedRowOf(*dxTreeListQueryEntrust) < 0 || history()) return;
    orders_.WithdrawFocused(*dxTreeListQueryEntrust,
                            ListedAt(dxTreeListQueryEntrust->currentIndex().row()));
}

void QueryEntrustPage::btnWidthdrwAllClick() {
    orders_.WithdrawAll(*dxTreeListQueryEntrust, false);
}

void QueryEntrustPage::QueryEntrustAnswer(const Answer& a) {
    // The rows, the totals and the position stay as they are on a failed answer, unlike on the
    // fund-flow page, where a fresh list is emptied.
    if (!a.ok()) return;
    TNewList& list = *dxTreeListQueryEntrust;
    // Both are read before the rows are cleared and captured by value, because done needs them
    // after the fill.
    const int selected = SelectedRowOf(list);
    const int top = list.verticalScrollBar()->value();
    // The rows, listed_ and the totals are reset together: the row keys index listed_, and the
    // footer sums what is shown. With tag 10 the new page is added to all of them.
    if (list.Tag() == 0) {
        list.ClearRows();
        listed_.clear();
        TotalEntrustAmount = 0;
        TotalBusinAmount = 0;
    }
    // No next page is asked for while a long answer's rows are still coming.
    list.SetTag(10);
    // Records are read one at a time: a long answer is never held a second time as records.
    const auto rowOf = [this](std::string_view line, stepped_fill::Rows& rows) {
        const OrderRecord r(line);
        Q_EMIT orderRecordRead(r);
        rows.lines.push_back(QueryEntrustRow(r));
        // The key is the record's index in listed_, so it must be taken before the push: after a
        // first page of 100 orders, the next record gets key 100 and lands in listed_[100].
        rows.keys.push_back(static_cast<uint32_t>(listed_.size()));
        listed_.push_back(ListedOrder::Of(r));
        // A missing amount counts as 0: orders of 5 and 3 lots, the first with 2 filled and the
        // second with no filled figure, give totals of 8 and 2.
        TotalEntrustAmount += r.entrustAmount().value_or(0);
        TotalBusinAmount += r.businAmount().value_or(0);
        LastEntrustPosition = r.text(OrderField::PositionStr);
    };
    const auto done = [this, selected, top] {
        TNewList& list = *dxTreeListQueryEntrust;
        if (list.RowCount() > 0) {
            list.SelectRow(selected >= 0 && selected < list.RowCount() ? selected : 0);
            list.verticalScrollBar()->setValue(top);
        }
        // Back at 0, the list can ask for its next page, and a refresh will replace its rows. It
        // is enabled before setFocus because Qt gives no focus to a disabled widget.
        list.SetTag(0);
        list.setEnabled(true);
        list.viewport()->update();
        list.setFocus();
        // No click happens after a fill, so the detail line is filled here for the restored row.
        dxTreeListQueryEntrustClick();
    };
    stepped_fill::Fill(*this, s_.dispatcher, list, a.text, rowOf, done);
}

// Goes by the row's key and not its number, so a row finds its own order even when the list shows
// rows in another sequence. A key past the end gives null, which callers must allow for. The
// pointer leads into listed_, which a fresh answer clears, so it must not be kept.
const ListedOrder* QueryEntrustPage::ListedAt(int row) const {
    const uint32_t key = dxTreeListQueryEntrust->RowKey(row);
    return key < listed_.size() ? &listed_[key] : nullptr;
}

bool QueryEntrustPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == dxTreeListQueryEntrust) return dxTreeListQueryEntrustKeyDown(key);
        // Enter in the code box asks at once and without the throttle, but only for today's
        // orders. In history mode it is passed on, since a date range has to go through the check
        // in btnQueryEntrustClick.
        if (watched == EdtQueryEntrustCode && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !history()) {
            QueryEntrusts();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
