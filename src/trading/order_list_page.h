#pragma once
// The order list under the normal order entry (tab TabsEntrustHoldEntrust, "委托[1]"): today's
// orders from the order answer 5301, paging by key, the withdrawal of one, of the chosen or of
// all rows (5203) with their order-log lines, the 5203 answer, the refill of the entry from a
// withdrawn row, the row colours and the row hint.
//
// The list keeps its own paging position; the order query page keeps its own. The 5301 answers
// of its own requests are this list's; the order query page and the cancel-and-reprice queue
// route or tap theirs.
#include <QObject>
#include <QPointer>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/order_record.h"

struct Answer;
class IniFile;
class OrderRecord;
struct ListedOrder;
class NormalEntrustPage;
class QCheckBox;
class QMenu;
class QAction;
class TNewList;
class TfrmMain;
struct ProgramContext;
class RequestBody;

class OrderListPage : public QObject {
    Q_OBJECT

public:
    // The status sets of the request: withdrawable or on their way, and all.
    static constexpr const char* kOpenStatuses = "12567ABE";
    static constexpr const char* kAllStatuses = "1234567ABCEF";
    static constexpr int kRefreshDelayMs = 100;

    // Fills the orders tab of `entry`.
    OrderListPage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry);

    // The order query's list and its history box: the withdrawal menu works on that list too
    // while the order query page shows.
    void AttachQueryList(TNewList* list, QCheckBox* history);

    // The field definitions of the list's row texts.
    static std::vector<std::string> FieldDefs();

    void RefreshEntrustList();
    // Down (key 40) or Page Down (34) on the last row: the next page; Delete (46): withdraw.
    void dxTreeListEntrustKeyDown(int key);
    void dxTreeListEntrustDblClick();
    void dxTreeListEntrustClick();
    void mnuEntrustDelClick();
    void mnuEntrustDelAllClick();
    void CheckBoxEntrustEnterClick();

    // Withdraws the chosen rows of `list` after asking; with `writeLog` each sent withdrawal
    // writes its order-log line. A refused send stops at that row.
    void WithdrawSelected(TNewList& list, bool writeLog);
    // A double click on `list` (the order list or the order query list): the focused row is
    // withdrawn (asked first with "双击委托撤单提示"), its order-log line written, and with
    // "撤单后自动填单" the row's order (`listed`, the record of the row) fills the normal entry.
    void WithdrawFocused(TNewList& list, const ListedOrder* listed);
    // The record of a row of the list; null when it has none.
    const ListedOrder* ListedAt(int row) const;
    // Withdraws every withdrawable row of `list`, top to bottom, after asking.
    void WithdrawAll(TNewList& list, bool writeLog);

    // The answer of the list's own order query: its rows join the list.
    void Answer5301(const Answer& answer);
    void Answer5203(const Answer& answer);

    // A pushed return on the order's row: the status text of `status` and the filled hands
    // (the row's own when `hands` is "0", else the row's plus `hands`, never more than the
    // order's hands). False when no row has the order number.
    bool UpdateEntrustRow(const std::string& orderNo, const std::string& hands, char status);

    // The position text of the last record the list received ("" before the first).
    std::string LastEntrustPosition;
    // Options (LumbrookNormal.ini [Quick]); a settings box of the same name wins when it exists.
    bool DoubleClickWithdrw = true;  // ChkBoxDoubleClickWithdrw, "双击委托撤单提示"
    bool WithdrwEntrust = false;     // CheckBoxWithdrwEntrust, "撤单后自动填单"

    // The local time of the order-log lines.
    std::function<std::tm()> localTime;

    // ---- Controls ----
    QCheckBox* CheckBoxEntrustEnter = nullptr;
    TNewList* dxTreeListEntrust = nullptr;
    QMenu* pmDel = nullptr;
    QAction* mnuEntrustDel = nullptr;
    QAction* mnuEntrustDelAll = nullptr;

Q_SIGNALS:
    // Each order record of an answer listed here (the cancel-and-reprice queue's update).
    void orderRecordRead(const OrderRecord& record);
    // The rows of an answer are all in the list (a long answer's after its last step).
    void ordersListed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TNewList> queryList_;
    QPointer<QCheckBox> queryHistory_;
    void buildUi();
    ProgramContext& ctx() const { return s_.ctx; }
    bool send(const std::string& function, const RequestBody& body, Origin from);
    RequestBody body5301(const std::string& position, bool firstPage) const;
    bool withdrawRow(TNewList& list, int row, bool writeLog, bool& sendFailed);
    void writeLog(const std::string& record);
    std::tm now() const;
    bool normalPageActive() const;

    TfrmMain& form_;
    const PageServices s_;
    NormalEntrustPage& entry_;
    bool filling_ = false;  // a long answer's rows are still joining the list
    std::vector<ListedOrder> listed_;  // the records of the rows, by their keys
};
