#pragma once
// The order query page (TabsQueryEntrust, "查委托F4"): the client's orders of today or of a date
// range of at most 30 days from 5301, filtered by contract and by the two hide boxes (status
// sets), paged by the last record's position, with the footer totals, the focused order's
// details and the withdrawals from this list.
//
// The 5301 answers of the queries asked from here are this page's (QueryEntrustAnswer); a
// withdrawal answered while the page shows asks the orders again.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/order_record.h"

struct Answer;
class OrderRecord;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TNewList;
class TfrmMain;
class RequestBody;
class OrderListPage;

class QueryEntrustPage : public QObject {
    Q_OBJECT

public:
    // Reads its part of the order list's 5301 answers; withdraws through the order list.
    QueryEntrustPage(TfrmMain& form, const PageServices& services, OrderListPage& orders);

    // First page (not throttled).
    void QueryEntrusts();
    void btnQueryEntrustClick();
    void chkboxEntrustHisClick();
    void CheckBoxHideBusinClick();
    // Down (40) or Page Down (34) on the last row: the next page; Delete (46): withdraw.
    // True when the key was taken.
    bool dxTreeListQueryEntrustKeyDown(int key);
    void dxTreeListQueryEntrustClick();
    void dxTreeListQueryEntrustDblClick();
    // "全部撤单": every withdrawable row of the list, after asking.
    void btnWidthdrwAllClick();
    void QueryEntrustAnswer(const Answer& answer);
    // The record of a row of the list; null when it has none.
    const ListedOrder* ListedAt(int row) const;

    // The status set the hide boxes ask for.
    std::string StatusSet() const;

    // ---- State ----
    std::string LastEntrustPosition;  // of the last record received
    long long TotalEntrustAmount = 0;
    long long TotalBusinAmount = 0;
    bool ShowTotal = true;

    // Today's date (the local date).
    std::function<QDate()> today;
    // The withdrawal menu ("撤单", "全部撤单") the list opens on a right click.
    QPointer<QMenu> pmDel;

    // ---- Controls ----
    QFrame* pnlQueryEntrust = nullptr;
    QLineEdit* EdtQueryEntrustCode = nullptr;
    QCheckBox* CheckBoxHideWitdrw = nullptr;
    QCheckBox* CheckBoxHideBusin = nullptr;
    QCheckBox* chkboxEntrustHis = nullptr;
    QLabel* lblQueryEntrustStart = nullptr;
    QLabel* lblQueryEntrustEnd = nullptr;
    QDateEdit* DateTimeQueryEntrustStart = nullptr;
    QDateEdit* DateTimeQueryEntrustEnd = nullptr;
    QPushButton* btnQueryEntrust = nullptr;
    QPushButton* btnWidthdrwAll = nullptr;
    QComboBox* CboQueryEntrustClientId = nullptr;
    TNewList* dxTreeListQueryEntrust = nullptr;
    QLabel* StxtEntrustFrozen = nullptr;
    QLabel* StxtEntrustConfirmSerial = nullptr;
    QLabel* StxtEntrustAccount = nullptr;
    QLabel* StxtEntrustHedge = nullptr;
    QLabel* StxtEntrustType = nullptr;
    QLabel* StaticText1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // Each order record of an answer read here (the cancel-and-reprice queue's update).
    void orderRecordRead(const OrderRecord& record);

private:
    void buildUi();
    RequestBody body(bool firstPage) const;
    bool send(const RequestBody& body);
    bool history() const;

    TfrmMain& form_;
    const PageServices s_;
    OrderListPage& orders_;
    std::vector<ListedOrder> listed_;  // the records of the rows, by their keys
};
