#include "trading/order_list_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/order_log.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "mainform/return_intake.h"
#include "trading/core/entry_draft.h"
#include "trading/core/order_log_lines.h"
#include "trading/core/order_record.h"
#include "trading/normal_entrust_page.h"
#include "trading/page_steps.h"
#include "trading/query_support.h"
#include "trading/stepped_fill.h"

namespace {

using query_support::RowField;

// The first chosen row; -1 when none is.
int FirstSelected(const TNewList& list) {
    const std::vector<int> rows = list.SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

}  // namespace

// The order matters: the first eight entries follow the eight visible columns of buildUi, and
// UpdateEntrustRow takes field 0 for the order number. The entries after BusinAmount have no
// column; withdrawRow and the row hint read some of them by name.
std::vector<std::string> OrderListPage::FieldDefs() {
    return {"EntrustNo|ftInteger",
            "Status|ftString",
            "Code|ftString",
            "Bs|ftString",
            "Hd|ftString",
            "Price|ftInteger",
            "EntrustAmount|ftInteger",
            "BusinAmount|ftInteger",
            "Hedge|ftString",
            "ExchType|ftString",
            "Account|ftString",
            "i_client_no|ftInteger",
            "ErrorMessage|ftString",
            "position_str|ftString",
            "futu_entrust_prop|ftString",
            "sarbicodeid|ftString",
            "weave_type|ftString"};
}

OrderListPage::OrderListPage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry)
    : QObject(&form), form_(form), s_(services), entry_(entry) {
    setObjectName(QStringLiteral("OrderListPage"));
    localTime = &LocalTimeNow;
    buildUi();
    entry.OrderList = dxTreeListEntrust;
    form.RegisterList(dxTreeListEntrust, FieldDefs());
    // "显示可撤" as the client left it; loading refreshes nothing (the buttons are blocked).
    connect(&s_.options, &ClientOptions::loaded, this,
            [this] { CheckBoxEntrustEnter->setChecked(s_.options.values().NormalListPartShown); });
    form.AddCloseStep([this] {
        s_.options.stage(&NormalOptions::NormalListPartShown, CheckBoxEntrustEnter->isChecked());
    });
    connect(&s_.options, &ClientOptions::changed, this, [this] {
        DoubleClickWithdrw = s_.options.values().DoubleClickWithdrw;
        WithdrwEntrust = s_.options.values().WithdrwEntrust;
    });
    // The order queries of this list, asked while the normal entry shows.
    s_.dispatcher.addRoute("5301", {[this](const Answer& a) { return entry_.OwnsEntryAnswer(a); },
                                    [this](const Answer& a) { Answer5301(a); }});
    s_.dispatcher.registerHandler("5203", [this](const Answer& a) { Answer5203(a); });
    connect(&entry_, &NormalEntrustPage::entrustListRefreshAsked, this, [this] {
        RefreshEntrustList();
        dxTreeListEntrust->scrollToTop();
    });
    if (MainReturnIntake* returns = form.Returns()) {
        connect(returns, &MainReturnIntake::refreshEntrustListAsked, this,
                &OrderListPage::RefreshEntrustList);
        returns->hooks.updateEntrustRow = [this](const std::string& no, const std::string& hands,
                                                 char status) {
            return UpdateEntrustRow(no, hands, status);
        };
    }
}

// Everything is created inside the entry page's tab and parented to it or to the list, so Qt
// deletes the controls with the tab.
void OrderListPage::buildUi() {
    QWidget* tab = entry_.TabsEntrustHoldEntrust;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    CheckBoxEntrustEnter = new QCheckBox(U("显示可撤"), tab);
    CheckBoxEntrustEnter->setObjectName(QStringLiteral("CheckBoxEntrustEnter"));
    CheckBoxEntrustEnter->setChecked(true);
    layout->addWidget(CheckBoxEntrustEnter);

    dxTreeListEntrust = new TNewList(tab);
    dxTreeListEntrust->setObjectName(QStringLiteral("dxTreeListEntrust"));
    dxTreeListEntrust->setAccessibleName(QString::fromUtf8("当日委托"));
    dxTreeListEntrust->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const std::pair<const char*, int> columns[] = {
        {"委托号", 60}, {"状态", 50},     {"合约", 60}, {"买卖", 40},
        {"开平", 50},   {"委托价格", 70}, {"委手", 45}, {"成手", 45},
    };
    for (const auto& [caption, width] : columns) dxTreeListEntrust->AddColumn(U(caption), width);
    dxTreeListEntrust->NumberColumns();
    layout->addWidget(dxTreeListEntrust, 1);

    // Row colours: buy green, sell blue, open olive, close navy (not for selected cells).
    dxTreeListEntrust->SetCellStyleHandler([this](int row, int column, TNewListCellStyle& style) {
        if (style.selected) return;
        const auto& lines = dxTreeListEntrust->DataLines();
        // Painting may ask for a row that has no data line; it keeps the default style.
        if (row < 0 || row >= static_cast<int>(lines.size())) return;
        // Column tags count from 1 and fields from 0, with anything below 1 meaning no field: tag
        // 4 reads field 3, the buy or sell text. The colour then follows from the text alone,
        // whichever column it stands in.
        const int tag = dxTreeListEntrust->ColumnTag(column);
        if (tag < 1) return;
        const std::string text = TrimStr(GetFieldView(lines[row], tag - 1));
        if (text == G("买入"))
            style.textColor = QColor(0, 128, 0);
        else if (text == G("卖出"))
            style.textColor = QColor(0, 0, 255);
        else if (text == G("开仓"))
            style.textColor = QColor(128, 128, 0);
        else if (text == G("平仓") || text == G("平今仓"))
            style.textColor = QColor(0, 0, 128);
    });

    pmDel = new QMenu(dxTreeListEntrust);
    pmDel->setObjectName(QStringLiteral("pmDel"));
    mnuEntrustDel = pmDel->addAction(U("撤单"));
    mnuEntrustDel->setObjectName(QStringLiteral("mnuEntrustDel"));
    mnuEntrustDel->setShortcut(QKeySequence(Qt::Key_Delete));
    mnuEntrustDelAll = pmDel->addAction(U("全部撤单"));
    mnuEntrustDelAll->setObjectName(QStringLiteral("mnuEntrustDelAll"));
    mnuEntrustDelAll->setShortcut(QKeySequence(Qt::Key_Minus));
    // "全部撤单" by its key while the focus is in the list, with the menu closed (Delete is the
    // list's own key).
    mnuEntrustDelAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    dxTreeListEntrust->addAction(mnuEntrustDelAll);
    connect(mnuEntrustDel, &QAction::triggered, this, &OrderListPage::mnuEntrustDelClick);
    connect(mnuEntrustDelAll, &QAction::triggered, this, &OrderListPage::mnuEntrustDelAllClick);
    dxTreeListEntrust->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested point is in viewport coordinates, so it is mapped from the
    // viewport and not from the list itself.
    connect(
        dxTreeListEntrust, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pmDel->popup(dxTreeListEntrust->viewport()->mapToGlobal(at)); });

    // Qt emits clicked for the user's action but not for setChecked, so restoring the box from the
    // options sends no request.
    connect(CheckBoxEntrustEnter, &QCheckBox::clicked, this,
            &OrderListPage::CheckBoxEntrustEnterClick);
    connect(dxTreeListEntrust, &QAbstractItemView::doubleClicked, this,
            &OrderListPage::dxTreeListEntrustDblClick);
    connect(dxTreeListEntrust, &QAbstractItemView::clicked, this,
            &OrderListPage::dxTreeListEntrustClick);
    // The filter sees a key before the list does; dxTreeListEntrustKeyDown relies on this to find
    // the selection as it was before the key moved it.
    dxTreeListEntrust->installEventFilter(this);
}

bool OrderListPage::send(const std::string& function, const RequestBody& body, Origin from) {
    return s_.send(function, body, from);
}

// With no clock function set, the result is a zeroed time instead of a call on an empty function,
// which would throw.
std::tm OrderListPage::now() const {
    return localTime ? localTime() : std::tm{};
}

bool OrderListPage::normalPageActive() const {
    return entry_.NormalPageActive();
}

void OrderListPage::writeLog(const std::string& record) {
    WriteOrderLogOrSay(s_, record, now());
}

// ---- Requests -----------------------------------------------------------------------------------

RequestBody OrderListPage::body5301(const std::string& position, bool firstPage) const {
    const TROperator& op = ctx().Operator;
    const std::tm t = now();
    const std::string today = std::to_string(TodayAsInt(t));
    const char* statuses = CheckBoxEntrustEnter->isChecked() ? kOpenStatuses : kAllStatuses;
    RequestBody body(op);
    body.empty().field(today).field(today).field(position).field("2").field(statuses);
    body.field(firstPage ? "0.00" : "").field(std::to_string(op.ClientNo)).field(op.Password);
    return body;
}

void OrderListPage::RefreshEntrustList() {
    dxTreeListEntrust->SetTag(0);
    send("5301", body5301("99999999", true), Origin::Page(PageId::NormalEntry));
}

void OrderListPage::CheckBoxEntrustEnterClick() {
    RefreshEntrustList();
}

void OrderListPage::dxTreeListEntrustKeyDown(int key) {
    TNewList& list = *dxTreeListEntrust;
    if (key == Qt::Key_Down || key == Qt::Key_PageDown) {
        const int row = FirstSelected(list);
        // No next page is asked for while a long answer's rows are still coming.
        if (filling_ || row < 0 || row != list.RowCount() - 1) return;
        if (!form_.PassQueryThrottle()) return;
        const std::string position =
            list.RowCount() == 0 || LastEntrustPosition.empty() ? "99999999" : LastEntrustPosition;
        // The mark goes on only for a request that left: a refused send leaves the list fresh.
        // The answer goes back where the first page's went.
        if (send("5301", body5301(position, false), Origin::Unrouted())) list.SetTag(10);
    } else if (key == Qt::Key_Delete) {
        WithdrawSelected(list, true);
    }
}

bool OrderListPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dxTreeListEntrust && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_Delete) {
            dxTreeListEntrustKeyDown(key);
            // Delete is used up here. Down and Page Down are passed on, so the list still moves
            // its selection.
            return key == Qt::Key_Delete;
        }
    }
    return false;
}

void OrderListPage::dxTreeListEntrustClick() {
    const int row = dxTreeListEntrust->currentIndex().row();
    if (row < 0) return;
    // The hint belongs to the whole list, not to the row: it shows the last clicked row's message
    // until another row is clicked.
    dxTreeListEntrust->setToolTip(QStringFromGbk(RowField(*dxTreeListEntrust, row, "ErrorMessage")));
}

// ---- Withdrawals --------------------------------------------------------------------------------

bool OrderListPage::withdrawRow(TNewList& list, int row, bool writeLog, bool& sendFailed) {
    const std::string status = TrimStr(RowField(list, row, "Status"));
    if (!IsWithdrawableStatus(status)) {
        MsgBoxCentered(s_.messages,
                       U("您选的一笔委托状态为[") + QStringFromGbk(status) + U("]时不可撤单！"),
                       MessageKind::Warning);
        return false;
    }
    const TROperator& op = ctx().Operator;
    if (!send("5203", RequestBody(op).field(RowField(list, row, "EntrustNo")),
              Origin::Unrouted())) {
        sendFailed = true;
        return false;
    }
    if (writeLog) {
        WithdrawLogInput in;
        in.clientNo = op.ClientNo;
        in.account = RowField(list, row, "Account");
        in.exchType = RowField(list, row, "ExchType");
        in.code = RowField(list, row, "Code");
        in.hd = RowField(list, row, "Hd");
        in.bs = RowField(list, row, "Bs");
        in.hedge = RowField(list, row, "Hedge");
        in.hedgeIsCode = &list == dxTreeListEntrust;
        in.price = RowField(list, row, "Price");
        in.entrustAmount = RowField(list, row, "EntrustAmount");
        this->writeLog(WithdrawLogRecord(now(), in));
    }
    return true;
}

void OrderListPage::WithdrawSelected(TNewList& list, bool writeLog) {
    const std::vector<int> rows = list.SelectedRows();
    if (rows.empty() || ctx().Operator.PasswordKind != 1) return;
    if (MsgBoxCentered(s_.messages, U("真的要撤消所选的委托单吗？"), MessageKind::Information,
                       MessageButtons::YesNo) != MessageButton::Yes)
        return;
    bool failed = false;
    for (int row : rows) {
        withdrawRow(list, row, writeLog, failed);
        if (failed) break;
    }
    ctx().Operator.MaySend = true;
}

void OrderListPage::WithdrawAll(TNewList& list, bool writeLog) {
    if (ctx().Operator.PasswordKind != 1) return;
    if (MsgBoxCentered(s_.messages, U("真的要撤消全部委托单吗？"), MessageKind::Information,
                       MessageButtons::YesNo) != MessageButton::Yes)
        return;
    bool failed = false;
    for (int row = 0; row < list.RowCount() && !failed; ++row) {
        if (!IsWithdrawableStatus(TrimStr(RowField(list, row, "Status")))) continue;
        withdrawRow(list, row, writeLog, failed);
    }
    ctx().Operator.MaySend = true;
}

const ListedOrder* OrderListPage::ListedAt(int row) const {
    const uint32_t key = dxTreeListEntrust->RowKey(row);
    return key < listed_.size() ? &listed_[key] : nullptr;
}

void OrderListPage::dxTreeListEntrustDblClick() {
    WithdrawFocused(*dxTreeListEntrust, ListedAt(dxTreeListEntrust->currentIndex().row()));
}

void OrderListPage::WithdrawFocused(TNewList& list, const ListedOrder* listed) {
    const int row = list.currentIndex().row();
    if (ctx().Operator.PasswordKind != 1 || row < 0 || list.SelectedRows().empty()) return;
    MessageService& messages = s_.messages;
    if (DoubleClickWithdrw &&
        MsgBoxCentered(messages, U("真的要撤消所选的委托单吗？"), MessageKind::Information,
                       MessageButtons::YesNo) != MessageButton::Yes)
        return;
    bool failed = false;
    if (withdrawRow(list, row, true, failed) && WithdrwEntrust && listed)
        entry_.Fill(EntryDraft::FromOrder(*listed));
    ctx().Operator.MaySend = true;
}

void OrderListPage::AttachQueryList(TNewList* list, QCheckBox* history) {
    // Both are held as QPointer and turn null when the widget is deleted, so users must test them
    // before each use.
    queryList_ = list;
    queryHistory_ = history;
}

void OrderListPage::mnuEntrustDelClick() {
    if (normalPageActive() && dxTreeListEntrust->hasFocus()) {
        WithdrawSelected(*dxTreeListEntrust, true);
        return;
    }
    TNewList* query = queryList_;
    if (query && s_.host.isShowing(PageId::OrderQuery) && query->hasFocus()) {
        if (query->SelectedRows().empty() || ctx().Operator.PasswordKind != 1) return;
        if (queryHistory_ && queryHistory_->isChecked()) {
            MsgBoxCentered(s_.messages, U("正在查询历史委托纪录，不能撤单！"),
                           MessageKind::Warning);
            return;
        }
        WithdrawSelected(*query, false);
    }
}

void OrderListPage::mnuEntrustDelAllClick() {
    if (s_.host.isShowing(PageId::OrderQuery)) {
        if (queryList_) WithdrawAll(*queryList_, false);
        return;
    }
    if (normalPageActive()) WithdrawAll(*dxTreeListEntrust, true);
}

// ---- Answers ------------------------------------------------------------------------------------

// A long answer's rows join the list in steps; the selection, the held return and the signal
// come once its last row is in. Records are read one at a time: a long answer is never held a
// second time as records.
void OrderListPage::Answer5301(const Answer& a) {
    if (!a.ok()) return;
    TNewList& list = *dxTreeListEntrust;
    const int selected = FirstSelected(list);
    const int top = list.verticalScrollBar()->value();
    if (list.Tag() == 0) {
        list.ClearRows();
        listed_.clear();
    }
    filling_ = true;
    const auto rowOf = [this](std::string_view line, stepped_fill::Rows& rows) {
        const OrderRecord r(line);
        Q_EMIT orderRecordRead(r);
        OrderListRow row = MakeOrderListRow(r);
        // A server that sends no status text: the text of its code in the kind's table.
        std::string& status = row.fields[static_cast<int>(OrderListColumn::Status)];
        if (TrimView(status).empty()) status = r.statusName(ctx().Operator.ServerKind);
        rows.lines.push_back(row.text());
        rows.keys.push_back(static_cast<uint32_t>(listed_.size()));
        listed_.push_back(ListedOrder::Of(r));
        LastEntrustPosition = r.text(OrderField::PositionStr);
    };
    const auto done = [this, selected, top] {
        filling_ = false;
        TNewList& list = *dxTreeListEntrust;
        if (list.RowCount() > 0 && entry_.OrderSentRefresh) {
            entry_.OrderSentRefresh = false;
            const bool sending = TrimStr(RowField(list, 0, "Status")) == G("正报");
            MainReturnIntake* returns = form_.Returns();
            if (sending && !(returns && returns->StructuredReturnSeen)) entry_.RecvMessageTag = 6;
            if (sending && returns) returns->ApplyHeldReturn();
        }
        if (list.RowCount() > 0) {
            list.SelectRow(selected >= 0 && selected < list.RowCount() ? selected : 0);
            list.verticalScrollBar()->setValue(top);
        }
        Q_EMIT ordersListed();
    };
    stepped_fill::Fill(*this, s_.dispatcher, list, a.text, rowOf, done);
}

bool OrderListPage::UpdateEntrustRow(const std::string& orderNo, const std::string& hands,
                                     char status) {
    TNewList& list = *dxTreeListEntrust;
    const std::vector<std::string>& lines = list.DataLines();
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        if (TrimView(GetFieldView(lines[row], 0)) != orderNo) continue;
        const uint32_t key = list.RowKey(row);
        if (key >= listed_.size()) return true;
        ListedOrder& order = listed_[key];
        long long more = 0;
        if (TrimStr(hands) != "0" && TryParseInt(hands, more))
            order.filled = std::min(order.filled + more, order.hands);
        // The other fields stay as they are: the reprice queue and the hints read them.
        std::vector<std::string> fields;
        for (int f = 0; f < kOrderListColumnCount; ++f)
            fields.push_back(TrimStr(GetFieldView(lines[row], f)));
        fields[static_cast<int>(OrderListColumn::Status)] =
            EntrustStatusText(status, ctx().Operator.ServerKind);
        fields[static_cast<int>(OrderListColumn::BusinAmount)] =
            FormatIntMoney(static_cast<double>(order.filled));
        std::string line;
        for (const std::string& f : fields) line += f + "|";
        try {
            list.UpdateRow(row, line);
        } catch (const std::exception&) {
            // The list's columns changed under it: the next refresh shows the row.
        }
        return true;
    }
    return false;
}

void OrderListPage::Answer5203(const Answer& a) {
    writeLog(WithdrawAnswerLogRecord(now(), ctx().StatusDisplay.Text));
    if (!a.ok()) return;
    s_.status('2', G("撤单委托发送成功"));
    const bool normalShown = normalPageActive();
    if (normalShown || s_.host.isShowing(PageId::OrderQuery)) entry_.RefreshCodeInfo();
    if (normalShown) QTimer::singleShot(kRefreshDelayMs, this, [this] { RefreshEntrustList(); });
}
