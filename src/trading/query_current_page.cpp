/*
 * Asks for fund flows between two dates and lists them a page at a time. The button, key and
 * option handlers send a 5304 request built by body(), and Answer5304 turns the reply into rows.
 * Both sides share the list's tag and LastCurrentPosition: with tag 0 the next answer replaces the
 * rows, with tag 10 it adds to them, and the position tells where the next page starts.
 * QueryCurrents leaves the tag alone, so a caller that wants a fresh list sets it to 0 first.
 */
#include "query_current_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <vector>

#include "common/common_fields.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "query_support.h"
#include "trading/core/answer_records.h"

using namespace query_support;

QueryCurrentPage::QueryCurrentPage(TfrmMain& form, const PageServices& services)
    : QObject(&form), form_(form), s_(services) {
    setObjectName(QStringLiteral("QueryCurrentPage"));
    // Set before buildUi, which calls today() for the date boxes; an empty std::function would
    // throw there.
    today = [] { return QDate::currentDate(); };
    buildUi();
    form.RegisterList(dxTreeListQueryCurrent, QueryCurrentFieldDefs());
    // The header does not sort: the next page starts from the last row's position, which must
    // stay the last movement received.
    std::vector<std::string> unsorted;
    for (const std::string& def : QueryCurrentFieldDefs()) {
        // The field name is the text before the first bar; with no bar, find gives npos and the
        // whole string is taken.
        const std::string name = def.substr(0, def.find('|'));
        if (name != "position_str") unsorted.push_back(name);
    }
    dxTreeListQueryCurrent->SetNoOrderFields(std::move(unsorted));
    connect(&s_.options, &ClientOptions::changed, this, [this] {
        // The mode is sent to 2006 servers only. The compare below keeps a change of some other
        // option from reloading the list.
        if (s_.op().ServerKind != "2006") return;
        const std::string& mode = s_.options.values().sQueryMode;
        if (mode == sQueryMode) return;
        sQueryMode = mode;
        // Flows shown were asked in the other mode: they are asked again in the new one.
        if (dxTreeListQueryCurrent->RowCount() > 0) {
            dxTreeListQueryCurrent->ClearRows();
            dxTreeListQueryCurrent->SetTag(0);
            QueryCurrents();
        }
    });
    s_.dispatcher.registerHandler("5304", [this](const Answer& a) { Answer5304(a); });
}

void QueryCurrentPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::FundFlow);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("pnlQueryCurrent"));
    auto* line = new QHBoxLayout(panel);
    line->setContentsMargins(2, 0, 2, 0);
    DateTimeQueryCurrentStart = new DateBox(panel);
    DateTimeQueryCurrentStart->setObjectName(QStringLiteral("DateTimeQueryCurrentStart"));
    DateTimeQueryCurrentEnd = new DateBox(panel);
    DateTimeQueryCurrentEnd->setObjectName(QStringLiteral("DateTimeQueryCurrentEnd"));
    for (QDateEdit* d : {DateTimeQueryCurrentStart, DateTimeQueryCurrentEnd}) {
        d->setCalendarPopup(true);
        d->setDate(today());
    }
    BtnQueryCurrent = new QPushButton(U("查询"), panel);
    BtnQueryCurrent->setObjectName(QStringLiteral("BtnQueryCurrent"));
    line->addWidget(new QLabel(U("起始日期"), panel));
    line->addWidget(DateTimeQueryCurrentStart);
    line->addWidget(new QLabel(U("终止日期"), panel));
    line->addWidget(DateTimeQueryCurrentEnd);
    line->addWidget(BtnQueryCurrent);
    line->addStretch(1);
    outer->addWidget(panel);

    dxTreeListQueryCurrent = new TNewList(page);
    dxTreeListQueryCurrent->setObjectName(QStringLiteral("dxTreeListQueryCurrent"));
    dxTreeListQueryCurrent->setAccessibleName(QString::fromUtf8("查流水"));
    AddColumns(*dxTreeListQueryCurrent, {{"资产帐号", 70},
                                         {"日期", 70},
                                         {"流水号", 80},
                                         {"业务标志", 60},
                                         {"业务名称", 80},
                                         {"发生前金额", 90},
                                         {"发生金额", 90},
                                         {"发生后金额", 90},
                                         {"摘要", 120},
                                         {"", 40}});
    outer->addWidget(dxTreeListQueryCurrent, 1);

    connect(BtnQueryCurrent, &QPushButton::clicked, this, [this] { BtnQueryCurrentClick(); });
    dxTreeListQueryCurrent->installEventFilter(this);
}

// A later page keeps the end date and moves the start to the last row's date, together with
// LastCurrentPosition: asked for 1 to 10 March with the last row on the 5th, it asks for 5 to 10
// March. On an empty list it is the same as a first page.
RequestBody QueryCurrentPage::body(bool firstPage) const {
    const TROperator& op = s_.op();
    const TNewList& list = *dxTreeListQueryCurrent;
    std::string start = DateText(DateTimeQueryCurrentStart->date());
    std::string position = "0";
    if (!firstPage && list.RowCount() > 0) {
        start = list.FieldByName(list.RowCount() - 1, "Date").AsString();
        position = LastCurrentPosition;
    }
    std::string clients;
    // Accounts 101 and 102 give "0,101,102"; no accounts give "0,". Where the agent page is not
    // offered the field is empty but still sent, so the mode after it keeps its place.
    if (s_.host.isOffered(PageId::AgentEntry)) {
        clients = "0,";
        for (size_t i = 0; i < form_.ClientAccounts.size(); ++i) {
            if (i) clients += ',';
            clients += GetField(form_.ClientAccounts[i], 0);
        }
    }
    RequestBody b(op);
    b.field(start).field(DateText(DateTimeQueryCurrentEnd->date())).field(position).field("1");
    b.field(clients);
    if (op.ServerKind == "2006") b.field(sQueryMode);
    return b;
}

void QueryCurrentPage::QueryCurrents() {
    s_.send("5304", body(true), Origin::Unrouted());
}

void QueryCurrentPage::BtnQueryCurrentClick() {
    // The rows are cleared only after both checks pass, so a refused click leaves the list and its
    // paging as they were.
    if (!PassHistoryRange(s_.messages, DateTimeQueryCurrentStart->date(),
                          DateTimeQueryCurrentEnd->date(), today(), "查询时间不能超过30天"))
        return;
    if (!form_.PassQueryThrottle()) return;
    dxTreeListQueryCurrent->ClearRows();
    dxTreeListQueryCurrent->SetTag(0);
    QueryCurrents();
}

void QueryCurrentPage::dxTreeListQueryCurrentKeyDown(int key) {
    if (key != Qt::Key_Down && key != Qt::Key_PageDown) return;
    TNewList& list = *dxTreeListQueryCurrent;
    const int selected = SelectedRowOf(list);
    if (selected < 0 || selected != list.RowCount() - 1) return;
    if (!form_.PassQueryThrottle()) return;
    // The answer must find tag 10, or it would clear the rows it should follow. A refused send
    // leaves the tag unchanged.
    if (s_.send("5304", body(false), Origin::Unrouted())) list.SetTag(10);
}

void QueryCurrentPage::Answer5304(const Answer& a) {
    // A failed answer has an empty body: on a fresh list it empties the list.
    TNewList& list = *dxTreeListQueryCurrent;
    // Read before the rows are cleared. With row 49 of 50 selected, a next page keeps row 49
    // selected, while a fresh answer of 20 rows selects row 0.
    const int selected = SelectedRowOf(list);
    const int top = list.verticalScrollBar()->value();
    if (list.Tag() == 0) list.ClearRows();
    const std::string& serverKind = s_.op().ServerKind;
    std::vector<std::string> lines;
    ForEachRecord(a.ok() ? std::string_view(a.text) : std::string_view(), [&](std::string_view r) {
        lines.push_back(QueryCurrentRow(r));
        // Overwritten by each record, so the last one remains; an answer without records keeps the
        // old position.
        LastCurrentPosition = FundFlowRecord(r).pagingKey(serverKind);
    });
    list.AddRows(std::move(lines));
    if (list.RowCount() > 0) {
        list.SelectRow(selected >= 0 && selected < list.RowCount() ? selected : 0);
        list.verticalScrollBar()->setValue(top);
    }
}

bool QueryCurrentPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dxTreeListQueryCurrent && event->type() == QEvent::KeyPress)
        dxTreeListQueryCurrentKeyDown(static_cast<QKeyEvent*>(event)->key());
    // The key is still passed on, so the list moves its own selection as well.
    return QObject::eventFilter(watched, event);
}
