/*
 * Runs the query of fills, request 5302, for today or for a range of past days, as single fills or
 * in one of three summaries. Every query goes through body(); a first page replaces the rows and a
 * next page, asked for with Down or Page Down on the last row, adds to them. The list's tag
 * carries that state: 0 lets a next page be asked for and makes the next good answer replace the
 * rows, 10 makes it append and blocks further pages. TotalBusinAmount and LastBusinPosition run on
 * across the pages, and Answer5302 returns the tag to 0 when its rows are in.
 */
#include "query_busin_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <vector>

#include "common/common_fields.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/typed_fields.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "query_support.h"
#include "stepped_fill.h"
#include "trading/core/answer_records.h"

using namespace query_support;

namespace {

// Sent as the position when there is no earlier row to continue from.
constexpr const char* kFirstPosition = "99999999";

}  // namespace

QueryBusinPage::QueryBusinPage(TfrmMain& form, const PageServices& services)
    : QObject(&form), form_(form), s_(services) {
    setObjectName(QStringLiteral("QueryBusinPage"));
    // Kept as a function and called for each use, so a client left running past midnight queries
    // the new day.
    today = [] { return QDate::currentDate(); };
    // Has to come first: the lines below use the client box and the list that it creates.
    buildUi();
    form.FillClientBox(*CboQueryBusinClientId);
    // The fee column only for the servers that send fees.
    form.SetColumnShown("dxTreeListQueryBusin", "dxTreeListQueryBusinColumn12",
                        s_.op().ShowFee == "1");
    form.RegisterList(dxTreeListQueryBusin, QueryBusinFieldDefs());
    form.SetPageRefresh(s_.host.widget(PageId::FillQuery), [this] { QueryBusins(); });
    // The list is disabled while a next page is awaited; choosing an entry page makes it usable
    // again without waiting for the answer.
    connect(&form, &TfrmMain::entryPageChosen, this,
            [this] { dxTreeListQueryBusin->setEnabled(true); });
    connect(&s_.options, &ClientOptions::changed, this, [this] {
        // The footer handler reads this copy, so it is renewed before the footer is switched.
        ShowTotal = s_.options.values().ShowTotal;
        dxTreeListQueryBusin->SetShowFooter(ShowTotal);
    });
    s_.dispatcher.registerHandler("5302", [this](const Answer& a) { Answer5302(a); });
    // A next page whose answer never came must not leave the list disabled.
    connect(&s_.timer, &SystemTimer::requestTimedOut, this,
            [this] { dxTreeListQueryBusin->setEnabled(true); });
}

void QueryBusinPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::FillQuery);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    const QueryPanel panel = MakeQueryPanel(page, "pnlQueryBusin");
    pnlQueryBusin = panel.frame;
    QHBoxLayout* line1 = panel.filters;

    EdtQueryBusinCode = new QLineEdit(pnlQueryBusin);
    EdtQueryBusinCode->setObjectName(QStringLiteral("EdtQueryBusinCode"));
    EdtQueryBusinCode->setMaximumWidth(90);
    CboQueryBusinClientId = new QComboBox(pnlQueryBusin);
    CboQueryBusinClientId->setObjectName(QStringLiteral("CboQueryBusinClientId"));
    CboQueryBusinClientId->setMinimumWidth(120);
    CboQueryBusinClientId->setAccessibleName(U("资产帐号"));
    CboQueryBusinClientId->setVisible(false);
    // Connects clicked, which setChecked does not raise: the code can change the choice, as the
    // history box does, without starting a query. All four buttons share one handler, which looks
    // at the buttons to learn the choice.
    const auto radio = [&](QRadioButton*& r, const char* name, const char* caption) {
        r = new QRadioButton(U(caption), pnlQueryBusin);
        r->setObjectName(QString::fromLatin1(name));
        connect(r, &QRadioButton::clicked, this, [this] { rbtnBusinDetailClick(); });
    };
    radio(rbtnBusinDetail, "rbtnBusinDetail", "分笔成交明细");
    radio(rbtnBusinEntrust, "rbtnBusinEntrust", "按委托汇总");
    radio(rbtnBusinPrice, "rbtnBusinPrice", "按成交价位汇总");
    radio(rbtncode, "rbtncode", "按合约汇总");
    rbtnBusinDetail->setChecked(true);
    chkboxRealHis = new QCheckBox(U("查历史"), pnlQueryBusin);
    chkboxRealHis->setObjectName(QStringLiteral("chkboxRealHis"));
    line1->addWidget(new QLabel(U("合约代码"), pnlQueryBusin));
    line1->addWidget(EdtQueryBusinCode);
    line1->addWidget(CboQueryBusinClientId);
    for (QWidget* w : std::initializer_list<QWidget*>{rbtnBusinDetail, rbtnBusinEntrust,
                                                      rbtnBusinPrice, rbtncode, chkboxRealHis})
        line1->addWidget(w);
    line1->addStretch(1);

    const HistoryLine dates = AddHistoryLine(panel, "Busin", "BtnQueryBusin");
    lblQueryBusinStart = dates.startCaption;
    DateTimeQueryBusinStart = dates.start;
    lblQueryBusinEnd = dates.endCaption;
    DateTimeQueryBusinEnd = dates.end;
    BtnQueryBusin = dates.button;
    outer->addWidget(pnlQueryBusin);

    dxTreeListQueryBusin = new TNewList(page);
    dxTreeListQueryBusin->setObjectName(QStringLiteral("dxTreeListQueryBusin"));
    dxTreeListQueryBusin->setAccessibleName(QString::fromUtf8("查成交"));
    AddColumns(*dxTreeListQueryBusin, {{"资产帐号", 70},
                                       {"成交日期", 70},
                                       {"成交编号", 60},
                                       {"委托号", 60},
                                       {"合约", 60},
                                       {"买卖", 40},
                                       {"开平", 50},
                                       {"成交价格", 70},
                                       {"成交手数", 60},
                                       {"成交时间", 64},
                                       {"交易编码", 80},
                                       {"手续费", 60},
                                       {"", 40}});
    dxTreeListQueryBusin->SetShowFooter(ShowTotal);
    // Both texts cover only the rows loaded so far and grow as pages are added: a first page of
    // 200 fills and a next one of 50 read 累计[250]. The hands come from the running total, not from
    // the cells.
    dxTreeListQueryBusin->SetFooterTextHandler([this](int column) -> std::optional<QString> {
        if (!ShowTotal) return std::nullopt;
        switch (dxTreeListQueryBusin->ColumnTag(column)) {
            case 1:
                return U("累计[") + QString::number(dxTreeListQueryBusin->RowCount()) + ']';
            case 9:
                return QString::number(TotalBusinAmount);
            default:
                return std::nullopt;
        }
    });
    outer->addWidget(dxTreeListQueryBusin, 1);

    connect(BtnQueryBusin, &QPushButton::clicked, this, [this] { BtnQueryBusinClick(); });
    connect(chkboxRealHis, &QCheckBox::clicked, this, [this] { chkboxRealHisClick(); });
    connect(CboQueryBusinClientId, qOverload<int>(&QComboBox::activated), this,
            [this] { QueryBusins(); });
    // The filter sees the keys before the list does, which lets Down on the last row become a
    // request for more rows.
    dxTreeListQueryBusin->installEventFilter(this);
    EdtQueryBusinCode->installEventFilter(this);
}

bool QueryBusinPage::history() const {
    return chkboxRealHis->isChecked();
}

std::string QueryBusinPage::SummaryMode() const {
    if (rbtnBusinEntrust->isChecked()) return "1";
    if (rbtnBusinPrice->isChecked()) return "2";
    if (rbtncode->isChecked()) return "3";
    return "0";
}

// Builds the request for both kinds of page from the inputs as they stand at the call. Both
// callers run RefuseBodySeparator on the contract code first, and a new caller has to do the same.
RequestBody QueryBusinPage::body(bool firstPage) const {
    const TROperator& op = s_.op();
    const std::string day = DateText(today());
    const std::string start = history() ? DateText(DateTimeQueryBusinStart->date()) : day;
    std::string end = history() ? DateText(DateTimeQueryBusinEnd->date()) : day;
    std::string position = kFirstPosition;
    const TNewList& list = *dxTreeListQueryBusin;
    const int last = list.RowCount() - 1;
    if (!firstPage && last >= 0) {
        // The summary by order continues from the position held in its last row; the other modes
        // continue from the position of the last record received, which Answer5302 remembers.
        position = SummaryMode() == "1" ? list.FieldByName(last, "position_str").AsString()
                                        : LastBusinPosition;
        // The end date moves back to the day of the last row, because the position goes with that
        // day. A range from the 1st to the 31st whose last row is of the 12th goes on as the 1st
        // to the 12th.
        if (history()) end = list.FieldByName(last, "BusinDate").AsString();
    }
    const QueryClientPart part = MakeQueryClientPart(
        s_.host.isOffered(PageId::AgentEntry), QStringToGbk(CboQueryBusinClientId->currentText()),
        form_.ClientAccounts, op);
    RequestBody b(op);
    b.typed(QStringToGbk(EdtQueryBusinCode->text().toLower()), "合约代码");
    // The fields are told apart by their order alone, so this sequence must stay. The password is
    // optional and comes last, where leaving it out shifts no other field.
    b.field(start).field(end).field(position).field("2").field(part.client).field(SummaryMode());
    if (part.password) b.field(*part.password);
    return b;
}

void QueryBusinPage::QueryBusins() {
    if (RefuseBodySeparator(s_.messages, EdtQueryBusinCode, U("合约代码"))) return;
    // Marks the coming answer as a first page. The old rows stay on screen until a good answer
    // arrives, so a failed query does not empty the list.
    dxTreeListQueryBusin->SetTag(0);
    s_.send("5302", body(true), Origin::Unrouted());
}

void QueryBusinPage::BtnQueryBusinClick() {
    // The range is tested before the throttle, so a refused range never gets as far as
    // PassQueryThrottle.
    if (!PassHistoryRange(s_.messages, DateTimeQueryBusinStart->date(),
                          DateTimeQueryBusinEnd->date(), today(), "查询时间不能超过30天"))
        return;
    if (!form_.PassQueryThrottle()) return;
    QueryBusins();
}

void QueryBusinPage::chkboxRealHisClick() {
    const bool on = history();
    ShowHistoryLine(pnlQueryBusin,
                    {lblQueryBusinStart, DateTimeQueryBusinStart, lblQueryBusinEnd,
                     DateTimeQueryBusinEnd, BtnQueryBusin},
                    on, today().addDays(-1));
    // Past days are offered as single fills only, so the summaries are locked while the box is
    // ticked; rbtnBusinDetailClick locks the box in turn while a summary is chosen.
    for (QRadioButton* r : {rbtnBusinEntrust, rbtnBusinPrice, rbtncode}) r->setEnabled(!on);
    // Ticking the box sends nothing, since the user still has to set the dates and press the
    // button. Clearing it needs no more input, so today's fills are asked for at once.
    if (on)
        rbtnBusinDetail->setChecked(true);
    else
        QueryBusins();
}

void QueryBusinPage::rbtnBusinDetailClick() {
    if (rbtnBusinDetail->isChecked()) {
        chkboxRealHis->setEnabled(true);
    } else {
        if (chkboxRealHis->isChecked()) {
            // setChecked raises no clicked signal, so the handler is called by hand; without it
            // the date line would stay and the summary buttons would remain locked.
            chkboxRealHis->setChecked(false);
            chkboxRealHisClick();
        }
        chkboxRealHis->setEnabled(false);
    }
    QueryBusins();
}

// True means the key is used up, false leaves it to the list's own handling.
bool QueryBusinPage::dxTreeListQueryBusinKeyDown(int key) {
    if (key != Qt::Key_Down && key != Qt::Key_PageDown) return false;
    TNewList& list = *dxTreeListQueryBusin;
    const int selected = SelectedRowOf(list);
    // Asks for more only from the very last row, for example row 199 of 200, and only with no page
    // pending or still filling. Elsewhere the key just moves the selection.
    if (selected < 0 || selected != list.RowCount() - 1 || list.Tag() != 0) return false;
    if (!form_.PassQueryThrottle()) return false;
    if (RefuseBodySeparator(s_.messages, EdtQueryBusinCode, U("合约代码"))) return true;
    // Blocks further keys until the answer. Disabling also takes the keyboard focus from the list,
    // which is why the end of the fill sets it again.
    list.setEnabled(false);
    if (s_.send("5302", body(false), Origin::Unrouted()))
        list.SetTag(10);
    else
        list.setEnabled(true);  // no answer will come to enable it
    return true;
}

void QueryBusinPage::Answer5302(const Answer& a) {
    TNewList& list = *dxTreeListQueryBusin;
    // Comes before the test for success, so that a refused next page does not leave the list
    // disabled.
    list.setEnabled(true);
    if (!a.ok()) return;
    // Selection and scroll position are read before ClearRows can lose them.
    const int selected = SelectedRowOf(list);
    const int top = list.verticalScrollBar()->value();
    if (list.Tag() == 0) {
        list.ClearRows();
        TotalBusinAmount = 0;
    }
    // No next page is asked for while a long answer's rows are still coming.
    list.SetTag(10);
    // Read once for the whole answer, so that all its rows are built with the same fee setting
    // even when they are added later.
    const bool showFee = s_.op().ShowFee == "1";
    // Runs once per record. A record without a readable number of hands still gets its row but
    // adds nothing to the total, and the position is overwritten each time, so the last record's
    // remains for the next page.
    const auto rowOf = [this, showFee](std::string_view r, stepped_fill::Rows& rows) {
        rows.lines.push_back(QueryBusinRow(r, showFee));
        const FillRecord fill(r);
        if (const auto hands = fill.integer(FillField::BusinAmount)) TotalBusinAmount += *hands;
        LastBusinPosition = fill.text(FillField::PositionStr);
    };
    // May run after this method has returned, so the selection and scroll position are captured by
    // value and the list is taken from the member again.
    const auto done = [this, selected, top] {
        TNewList& list = *dxTreeListQueryBusin;
        if (list.RowCount() > 0) {
            // After a next page the old last row stays selected: row 199 of what are now 250, so
            // Down goes on into the new rows. A new query with fewer rows, say 12 when row 40 was
            // selected, falls back to the first.
            list.SelectRow(selected >= 0 && selected < list.RowCount() ? selected : 0);
            list.verticalScrollBar()->setValue(top);
        }
        // Also reached when the answer held no rows, so the next query or page is not blocked.
        list.SetTag(0);
        list.viewport()->update();
        list.setFocus();
    };
    stepped_fill::Fill(*this, s_.dispatcher, list, a.text, rowOf, done);
}

bool QueryBusinPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == dxTreeListQueryBusin) return dxTreeListQueryBusinKeyDown(key);
        // Enter in the code input queries today's fills only. With the history box ticked it
        // passes on unused, and the query is left to the button, which tests the date range.
        if (watched == EdtQueryBusinCode && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !history()) {
            QueryBusins();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
