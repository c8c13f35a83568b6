#pragma once
// The order query page (TabsQueryEntrust, "查委托F4"): the client's orders of today or of a date
// range of at most 30 days from 5301, filtered by contract and by the two hide boxes (status
// sets), paged by the last record's position, with the footer totals, the focused order's
// details and the withdrawals from this list.
//
// The 5301 answer is shared with the order list: the page that registered for 5301 hands each
// successful answer to QueryEntrustAnswer, which takes only the answers asked for from here
// (RequestPage is TabsQueryEntrust). Without such a page this one registers 5301 itself.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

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

class QueryEntrustPage : public QObject {
    Q_OBJECT

public:
    static void Make(TfrmMain& form);
    static QueryEntrustPage* Of(const TfrmMain& form);

    explicit QueryEntrustPage(TfrmMain& form);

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

    // The status set the hide boxes ask for.
    std::string StatusSet() const;

    // ---- State ----
    std::string LastEntrustPosition;  // of the last record received
    long long TotalEntrustAmount = 0;
    long long TotalBusinAmount = 0;
    bool ShowTotal = true;

    // ---- Hooks ----
    // Today's date (the local date).
    std::function<QDate()> today;
    // The cancel-and-reprice queue's update for each record of an answer read here.
    std::function<void(const OrderRecord&)> repriceUpdate;
    // Withdraws the chosen rows of the list (Delete, menu); `all`: every withdrawable row.
    std::function<void(TNewList& list, bool all)> withdrawRows;
    // Withdraws the focused row (double click).
    std::function<void(TNewList& list)> withdrawFocused;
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

private:
    void buildUi();
    std::string body(bool firstPage) const;
    bool send(std::string body);
    bool history() const;

    TfrmMain& form_;
};
