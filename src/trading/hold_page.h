#pragma once
// The funds and holdings page (TabsHold, "资金/持仓F7") and the holdings list under the normal
// order entry (tab "持仓[2]"): the funds request 5300 with the funds panel and the fund list,
// the holdings request 5303 with the ordinary and the combined lists, the holdings paging on
// "2006" servers, the row colours, and the close and reverse-open orders prefilled from a
// holdings row.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/query_rules.h"

struct Answer;
struct NormalOptions;
class IniFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QPushButton;
class TNewList;
class TfrmMain;
class RequestBody;
class NormalEntrustPage;

class HoldPage : public QObject {
    Q_OBJECT

public:

    // Fills the holdings tab under `entry` too.
    HoldPage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry);

    // 5300 for the query client.
    void QueryFund();
    // 5303, first page.
    void QueryHolds();
    void CboQueryHoldClientIdChange();
    void chkCombineholdClick();
    void btnDropOpenClick();
    // The shared key handler of the holdings, combined and fund lists. True when the key was
    // taken.
    bool dxTreeListHoldsInfoKeyDown(TNewList& list, int key);
    // A double click on a holdings row, on the column of that tag.
    void dxTreeListHoldsInfoDblClick(TNewList& list, int columnTag);
    void lstCombineholdDblClick(TNewList& list, int columnTag);
    void Answer5300(const Answer& answer);
    void Answer5303(const Answer& answer);

    // The query client and its password.
    std::string QueryClient() const;
    std::string QueryPassword() const;

    // ---- State ----
    bool bshowCombinehold = false;
    std::string HoldsPositionStr;
    // The holdings reply of the external command interface.
    std::string HoldsReplyText;
    int HoldsReplyCount = 0;
    int HoldsReplyState = 0;  // 102 when ready

    // ---- Controls ----
    QComboBox* CboQueryHoldClientId = nullptr;
    QCheckBox* chkCombinehold = nullptr;
    QPushButton* btnDropOpen = nullptr;
    QLabel* StxtCurrBala = nullptr;
    QLabel* StxtTotalBala = nullptr;
    QLabel* StxtEnableBala = nullptr;
    QLabel* StxtFetchBala = nullptr;
    QLabel* StxtPreBail = nullptr;
    QLabel* StxtHoldProfit = nullptr;
    QLabel* StxtDropProfit = nullptr;
    QLabel* StxtDropProfit_T = nullptr;
    QLabel* StxtTodayBailFrozen = nullptr;
    QLabel* StxtInterest = nullptr;
    QLabel* StxtTodayFare = nullptr;
    QLabel* txtexchrisk = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* StxtFundRatio = nullptr;
    TNewList* dxTreeListQueryFund = nullptr;
    TNewList* dxTreeListHoldsInfo = nullptr;
    TNewList* lstCombinehold = nullptr;
    // Under the order entry (when the order page made its holdings tab).
    QPointer<TNewList> NewListHoldInfo;
    QPointer<TNewList> lstCombineNewListHoldInfo;

Q_SIGNALS:
    // The funds answer's withdrawable amount, formatted (GBK), for the bank transfer page.
    void drawableFundsRead(const std::string& gbkText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildEntryLists();
    void setUpList(TNewList& list, bool combined);
    void loadOptions(const NormalOptions& options);
    RequestBody holdsBody() const;
    bool combinedDue() const;
    void showCombined();
    // The record of a row of a holdings list (of the combined lists); null when it has none.
    const HoldRecord* holdingAt(const TNewList& list, int row) const;
    const CombinedHoldRecord* combinedAt(const TNewList& list, int row) const;
    void connectList(TNewList& list, bool combined);

    TfrmMain& form_;
    const PageServices s_;
    NormalEntrustPage& entry_;
    // The records of the rows of the page's lists and of those under the entry.
    std::vector<HoldRecord> pageHoldings_, entryHoldings_;
    std::vector<CombinedHoldRecord> pageCombined_, entryCombined_;
};
