#pragma once
// Cancel-and-reprice ("撤单改价"): the menu item of the order lists' menu pmDel (key '='), which
// opens TfrmModiPrice on the focused order of the order list under the normal entry or of the
// order query list; on 确认 the order is withdrawn (5203) and a line goes into the reprice
// queue. Every order record the two pages read (and those the queue's own status queries
// bring) updates the queue; the system timer's reprice step sends the new order (5202, the
// normal order's layout with exchange and trading code filled) once the old order is reported
// withdrawn. The status queries ask for the orders of the oldest line's contract in every
// status and page on until that order is among them, so that its state is learnt wherever it
// stands among the day's orders.
//
// The dialog asks for the contract (5200) from either page. Its answer, arriving while the
// dialog is open, fills the dialog's limits, and its steps unless the margin settings list holds
// the contract (whose steps the dialog opens with); the normal entry's own captions stay as they
// are.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <ctime>
#include <string>

#include "mainform/page_services.h"
#include "trading/core/order_log_lines.h"
#include "trading/core/reprice_queue.h"

struct Answer;
class MarginListPage;
class NormalEntrustPage;
class OrderListPage;
class QAction;
class QueryEntrustPage;
class TNewList;
class TfrmMain;
class TfrmModiPrice;
struct ProgramContext;

class RepricePage : public QObject {
    Q_OBJECT

public:
    RepricePage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry,
                OrderListPage& orders, QueryEntrustPage& query, const MarginListPage& margins);

    // The menu action: on the normal page or the order query page, the focused order.
    void mnuEntrustModiPriceClick();
    // The timer step: the decisions of the queue carried out. False when a new order's body
    // could not be made (the tick ends there).
    bool RepriceStep(int64_t nowMs);

    RepriceQueue& Queue() { return queue_; }
    // The dialog while it is open.
    QPointer<TfrmModiPrice> frmModiPrice;
    QAction* mnuEntrustModiPrice = nullptr;

private:
    // The order fields remembered when the dialog opens.
    struct Chosen {
        RepriceLine line;  // the queue line to be, without the new price and hands
        bool fromQuery = false;
        WithdrawLogInput log;  // the withdrawal's order-log line (normal page)
    };

    ProgramContext& ctx() const { return s_.ctx; }
    TNewList* shownList() const;
    void dialogClosed(bool accepted);
    bool sendNewOrder(const RepriceLine& line);
    // Asks for the status of the oldest line's order; its answer updates the queue.
    void askStatus();
    void statusAnswered(const Answer& a);
    std::tm now() const;

    TfrmMain& form_;
    const PageServices s_;
    NormalEntrustPage& entry_;
    OrderListPage& orders_;
    QueryEntrustPage& query_;
    const MarginListPage& margins_;
    RepriceQueue queue_;
    Chosen chosen_;
    // The order the status queries look for, and the position their next page starts from.
    static constexpr const char* kFirstPosition = "99999999";
    std::string statusOrder_;
    std::string statusPosition_ = kFirstPosition;
};
