#include "trading/reprice_page.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/order_log.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "trading/core/order_record.h"
#include "trading/margin_list_page.h"
#include "trading/modi_price_dialog.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/page_steps.h"
#include "trading/query_entrust_page.h"
#include "trading/query_support.h"

namespace {

using query_support::RowField;

}  // namespace

RepricePage::RepricePage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry,
                         OrderListPage& orders, QueryEntrustPage& query,
                         const MarginListPage& margins)
    : QObject(&form),
      form_(form),
      s_(services),
      entry_(entry),
      orders_(orders),
      query_(query),
      margins_(margins) {
    setObjectName(QStringLiteral("RepricePage"));
    mnuEntrustModiPrice = orders.pmDel->addAction(U("撤单改价"));
    mnuEntrustModiPrice->setObjectName(QStringLiteral("mnuEntrustModiPrice"));
    mnuEntrustModiPrice->setShortcut(QKeySequence(Qt::Key_Equal));
    // By its key while the focus is in either order list, with the menu closed.
    mnuEntrustModiPrice->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    orders.dxTreeListEntrust->addAction(mnuEntrustModiPrice);
    query.dxTreeListQueryEntrust->addAction(mnuEntrustModiPrice);
    connect(mnuEntrustModiPrice, &QAction::triggered, this, &RepricePage::mnuEntrustModiPriceClick);

    connect(&orders, &OrderListPage::orderRecordRead, this,
            [this](const OrderRecord& r) { queue_.update(r); });
    connect(&query, &QueryEntrustPage::orderRecordRead, this,
            [this](const OrderRecord& r) { queue_.update(r); });

    // The contract answers that the normal entry would take are the dialog's while it is open.
    s_.dispatcher.addFirstRoute(
        "5200", {[this](const Answer& a) { return frmModiPrice && entry_.OwnsContractAnswer(a); },
                 [this](const Answer& a) {
                     if (a.ok() && frmModiPrice) frmModiPrice->SetContract(ContractRecord(a.text));
                 }});
    // The queue's own status queries go back to no page: their records update the queue only.
    s_.dispatcher.addRoute("5301", {[](const Answer& a) { return !a.origin; },
                                    [this](const Answer& a) { statusAnswered(a); }});
    s_.timer.addStep(TickStage::Reprice, [this](int64_t nowMs) { return RepriceStep(nowMs); });
}

// Log times and the date of the status query follow the order page's clock when one is set,
// otherwise the local time.
std::tm RepricePage::now() const {
    return orders_.localTime ? orders_.localTime() : LocalTimeNow();
}

TNewList* RepricePage::shownList() const {
    if (entry_.NormalPageActive()) return orders_.dxTreeListEntrust;
    if (s_.host.isShowing(PageId::OrderQuery)) return query_.dxTreeListQueryEntrust;
    return nullptr;
}

void RepricePage::mnuEntrustModiPriceClick() {
    TNewList* list = shownList();
    if (!list || frmModiPrice) return;
    MessageService& messages = s_.messages;
    if (list->RowCount() == 0) {
        MsgBoxCentered(messages, U("没有委托纪录"), MessageKind::Warning);
        return;
    }
    const std::vector<int> selected = list->SelectedRows();
    if (selected.empty()) {
        MsgBoxCentered(messages, U("没有选择委托纪录"), MessageKind::Warning);
        return;
    }
    int row = list->currentIndex().row();
    if (row < 0 || row >= list->RowCount()) row = selected.front();
    const auto field = [&](std::string_view name) { return RowField(*list, row, name); };
    const std::string status = TrimStr(field("Status"));
    if (!IsWithdrawableStatus(status)) {
        MsgBoxCentered(messages, U("委托状态为[") + QStringFromGbk(status) + U("]时不可撤单！"),
                       MessageKind::Warning);
        return;
    }
    if (!TrimStr(field("sarbicodeid")).empty()) {
        MsgBoxCentered(messages, U("不支持对套利组合合约的撤单改价!"), MessageKind::Warning);
        return;
    }

    const bool fromQuery = list != orders_.dxTreeListEntrust;
    const ListedOrder* listed = fromQuery ? query_.ListedAt(row) : orders_.ListedAt(row);
    if (!listed) return;
    chosen_ = {};
    chosen_.fromQuery = fromQuery;
    RepriceLine& line = chosen_.line;
    // The withdrawal is for the first chosen row; the dialog shows the focused one.
    line.entrustNo = TrimStr(RowField(*list, selected.front(), "EntrustNo"));
    line.code = listed->code;
    line.buySell = ListedOrder::Code(listed->buySell);
    line.openClose = ListedOrder::Code(listed->openClose);
    // The order query names any hedge other than hedging speculation.
    line.hedge = !fromQuery ? ListedOrder::Code(listed->hedge) : listed->hedge == '2' ? "2" : "1";
    line.exchType = ListedOrder::Code(listed->exchType);
    line.account = field("Account");
    line.clientNo = field("i_client_no");
    line.positionStr = field("position_str");
    line.filledAtOpen = listed->filled;
    const long long open = listed->hands - line.filledAtOpen;

    WithdrawLogInput& log = chosen_.log;
    log.clientNo = ctx().Operator.ClientNo;
    log.account = line.account;
    log.exchType = line.exchType;
    log.code = line.code;
    log.hd = field("Hd");
    log.bs = field("Bs");
    log.hedge = TrimStr(field("Hedge"));
    log.hedgeIsCode = !fromQuery;
    log.price = field("Price");
    log.entrustAmount = field("EntrustAmount");

    auto* dialog = new TfrmModiPrice(s_.messages, s_.inputs, s_.alert, &form_);
    frmModiPrice = dialog;
    if (const std::optional<ContractSteps> steps = margins_.StepsOf(line.code))
        dialog->SetSteps(*steps);
    dialog->edtCode->setText(QStringFromGbk(line.code));
    dialog->edtBs->setText(QStringFromGbk(field("Bs")));
    dialog->edtHd->setText(QStringFromGbk(field("Hd")));
    dialog->edtAmount->setText(QString::number(open));
    dialog->edtPrice->setText(QStringFromGbk(TrimStr(listed->priceText())));
    connect(dialog, &QDialog::finished, this,
            [this](int result) { dialogClosed(result == QDialog::Accepted); });

    // The contract's limits and steps for the dialog, from either page: without them the
    // dialog would pass a price off the contract's tick, and the order would be withdrawn for a
    // new one that the server refuses.
    if (!fromQuery) {
        s_.send("5200", ContractCheckBody(s_.op(), line.code), Origin::Page(PageId::NormalEntry));
        entry_.LastCheckedCode = TrimStr(line.code);
    } else {
        s_.send("5200", ContractCheckBody(s_.op(), line.code), Origin::Page(PageId::OrderQuery));
    }
    // Modal without a nested event loop: the outcome comes with finished().
    dialog->open();
}

void RepricePage::dialogClosed(bool accepted) {
    TfrmModiPrice* dialog = frmModiPrice;
    frmModiPrice = nullptr;
    if (!dialog) return;
    dialog->deleteLater();
    if (!accepted) return;
    RepriceLine line = chosen_.line;
    line.price = dialog->AcceptedPrice();
    line.hands = dialog->AcceptedHands();

    const RequestBody body = RequestBody(s_.op()).field(line.entrustNo);
    if (!chosen_.fromQuery) {
        const std::tm t = now();
        WriteOrderLogOrSay(s_, WithdrawLogRecord(t, chosen_.log), t);
    }
    if (!s_.send("5203", body, Origin::Unrouted())) return;
    line.queuedMs = s_.clock.nowMs();
    line.seqNo = std::to_string(ctx().RequestSeqNo);
    queue_.add(std::move(line));
}

// ---- The timer step -----------------------------------------------------------------------------

bool RepricePage::RepriceStep(int64_t nowMs) {
    if (queue_.empty()) return true;
    bool ask = false;
    for (const RepriceQueue::Decision& d : queue_.step(nowMs, ctx().Operator.ServerKind)) {
        switch (d.action) {
            case RepriceQueue::Action::TimedOut:
                s_.timer.deferMessage(MessageKind::Warning,
                                      G("[撤单改价]"
                                        "等待原委托撤单状态超时，发送新委托取消，请手工查询委"
                                        "托进行相应的委托操作！"));
                break;
            case RepriceQueue::Action::SendNew:
                if (!sendNewOrder(d.line)) return false;
                break;
            case RepriceQueue::Action::Drop:
                break;
            case RepriceQueue::Action::AskAgain:
                ask = true;
                break;
        }
    }
    if (ask) askStatus();
    return true;
}

bool RepricePage::sendNewOrder(const RepriceLine& line) {
    TROperator& op = ctx().Operator;
    const bool own = TrimStr(line.clientNo) == std::to_string(op.ClientNo);
    // Another client's line is sent with that client's password from the client accounts.
    TROperator who = op;
    if (!own) {
        long long number = 0;
        TryParseInt(TrimStr(line.clientNo), number);
        who.ClientNo = static_cast<int>(number);
        who.Password.clear();
        for (const std::string& account : form_.ClientAccounts) {
            if (GetField(account, 0) == TrimStr(line.clientNo)) {
                who.Password = GetField(account, 2);
                break;
            }
        }
    }
    entry_.Fill(EntryDraft::FromRepricedOrder(line.code));
    OrderTicket ticket;
    ticket.exchType = line.exchType;
    ticket.account = line.account;
    ticket.code = line.code;
    ticket.openClose = line.openClose;
    ticket.buySell = line.buySell;
    ticket.price = line.price;
    ticket.hands = line.handsToOrder();
    ticket.hedge = line.hedge == "2";
    const RequestBody body = NewOrderBody(who, ticket);
    if (!body.refusedField().empty()) {
        s_.timer.deferMessage(MessageKind::Information,
                              body.refusedField() + G("不能含有“|”或换行符！"));
        return false;
    }
    if (own) {
        const std::tm t = now();
        WriteOrderLogOrSay(s_, RepriceOrderLogRecord(t, op.ClientNo, line), t);
    }
    s_.send("5202", body, Origin::Unrouted());
    if (entry_.NormalPageActive())
        orders_.RefreshEntrustList();
    else if (s_.host.isShowing(PageId::OrderQuery))
        query_.QueryEntrusts();
    return true;
}

void RepricePage::askStatus() {
    const TROperator& op = s_.op();
    const RepriceLine& oldest = queue_.lines().front();
    if (oldest.entrustNo != statusOrder_) {
        statusOrder_ = oldest.entrustNo;
        statusPosition_ = kFirstPosition;
    }
    const std::string today = std::to_string(TodayAsInt(now()));
    // The orders of the line's contract in every status, a page at a time: the withdrawn order
    // may be anywhere among the day's orders, and a withdrawn order is in no list of those that
    // can still be withdrawn.
    RequestBody body(op);
    body.field(oldest.code).field(today).field(today).field(statusPosition_).field("2");
    body.field("123456789ABCEF").field("0.00").field(std::to_string(op.ClientNo)).field(op.Password);
    // The answer only updates the queue.
    s_.send("5301", body, Origin::Nobody());
}

void RepricePage::statusAnswered(const Answer& a) {
    std::string last;
    bool seen = false;
    if (a.ok()) {
        ForEachRecord(a.text, [&](std::string_view line) {
            const OrderRecord record(line);
            queue_.update(record);
            seen = seen || TrimStr(record.text(OrderField::EntrustNo)) == statusOrder_;
            last = TrimStr(record.text(OrderField::PositionStr));
        });
    }
    // The next question goes on from this page's last order until the order asked for is
    // found; an empty or failed page starts again from the newest.
    statusPosition_ = seen || last.empty() ? kFirstPosition : last;
}
