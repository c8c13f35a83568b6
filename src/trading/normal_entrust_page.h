#pragma once
// The normal order page (TabsNormalEntrust, "普通委托"): the entry of one futures order with its
// validation chain "NormalEntrust" (code -> contract check 5200, amount -> buy/sell chosen,
// price -> price check 5201), the order button with its checks, market-order rule and the split
// of the entry-only open/close items "5 反向开仓" and "6 平仓+平今" into real orders (5202), the
// order-log lines, the 5200/5201/5202 answers and the small handlers of the entry panel. Below
// the entry lies PageControlEntrustHold with the orders tab (filled by the order list page) and
// the holdings tab.
//
// Made by Make() from the main window's page factories; the page is a child of the window and
// found again with Of().
#include <QObject>
#include <QPointer>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/answer_records.h"
#include "trading/core/order_ticket.h"
#include "trading/entry_target.h"

struct Answer;
struct ClosingPrefill;
class DefaultAmountList;
struct NormalOptions;
class IniFile;
class QuoteFields;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TNewList;
class TfrmMain;
struct ProgramContext;
class RequestBody;

class NormalEntrustPage : public QObject, public EntryTarget {
    Q_OBJECT

public:
    static constexpr const char* kChain = "NormalEntrust";
    static constexpr int kRecvMessageIntervalMs = 1000;

    // `defaults`: the client's default amounts, which quote picks and the following price use.
    NormalEntrustPage(TfrmMain& form, const PageServices& services,
                      const DefaultAmountList& defaults);

    // ---- Validators of the chain ----
    void QueryCodeInfo(QWidget* sender, bool& accept);
    void CheckBsSelected(QWidget* sender, bool& accept);
    // Sender null: called by the 5200 answer (limit check, then 5201).
    void QueryMaxAmount(QWidget* sender, bool& accept);
    // 5200 for the entry's code without any check (withdraw answer, quote click, pushes).
    void RefreshCodeInfo();

    // ---- Quotes and returns ----
    // A quote record of the entry's contract while the page shows: the bid and ask labels,
    // the price that follows the quotes while the whole price text is selected, the limits.
    void ApplyQuote(const QuoteFields& q);
    // True when the whole price text is selected (an empty price counts). The selection of an
    // unfocused price box is the one it had when it lost the focus or when the program selected
    // it (Qt drops it on focus out; the quotes still follow it); a text set without selecting
    // it ends it.
    bool PriceWholeSelected() const;

    // ---- Fills (the entry target of the other pages) ----
    bool EntryShowing() const override { return NormalPageActive(); }
    std::string EntryCode() const override;
    // A withdrawn order: code, direction, open/close and hands, nothing else done. A holding's
    // close: the page shows, the inputs' enter and change handling runs, the amount and the
    // price (whichever comes first) is focused and selected; its reverse open the same with the
    // item "5". A quote's code clears price and amount; its price opens at the bid (sell) or the
    // ask (buy) and sends the contract check; with "bAutoOrderToHold" the holdings show first.
    // An opening fill's close: selected and focused on the price. A quick code, a repriced
    // order: the code alone.
    void Fill(const EntryDraft& draft) override;
    // The code when it is empty, else the price or the amount, whichever comes first.
    void FocusAfterDoubleClick() override;
    // The holdings listed under the entry, in the order of their answer; the rows of
    // HoldingsList carry their indexes. The split of the items 5 and 6 reads them, and the
    // closable hands of the entry's contract show.
    void HoldingsListed(std::vector<HoldRecord> holdings);

    // ---- Handlers of the entry panel ----
    // Sender null: an external order, whose inputs were filled by the caller.
    void BtnNormalEntrustClick(QObject* sender);
    void BrnNormalEntrustCancelClick();
    void BtnNormalEntrustExit();
    void ComboBoxNormalEntrustCodeEnter(QWidget* sender);
    void ComboBoxNormalEntrustCodeChange(QWidget* sender);
    void ComboBoxNormalEntrustBsKeyPress(char key);
    void ComboBoxNormalEntrustCodeKeyPress(int key);
    void ComboBoxNormalEntrustHdExit();
    void UpDownPriceClick(bool up);
    // Double click on the price label: the price follows the quotes or stays, the other way
    // round (the option "委托下单时价格是否随行情变动" with it); turned to following with a
    // contract code in the entry, the code change runs as from the buy/sell box and the price
    // edit is focused with its text selected, for the next quote to write over.
    void StaticTextPriceDblClick();
    void UpDownAmountClick(bool up);
    void N4Click();
    void N5Click();
    // The tab under the entry changed (or the first tick asks for it): the shown tab is
    // highlighted, the orders tab refreshes the order list, the holdings tab the holdings.
    void PageControlEntrustHoldChange();
    // The refresh of the normal entry page: the first input focused, the order button enabled,
    // then the orders or the holdings under the entry, whichever tab shows.
    void RefreshNormalPage();
    void tmrRecvMessageTimer();
    // Rebuilds the open/close items for the operator record's exchange.
    void RebuildOpenCloseItems();
    // The code's drop-down items (GBK) and its hint; the typed code stays.
    void SetCodeList(const std::vector<std::string>& items, const std::string& hint);

    // ---- Answers ----
    // The 5200 answer is this page's: asked from the normal entry while it shows, or while the
    // order query page shows.
    bool OwnsContractAnswer(const Answer& answer) const;
    // The 5201 and 5202 answers are this page's when asked from the normal entry while it shows.
    bool OwnsEntryAnswer(const Answer& answer) const;
    void Answer5200(const Answer& answer);
    void Answer5201(const Answer& answer);
    // An order answer of this page's own orders.
    void Answer5202(const Answer& answer);
    // An order answer of any other order (the reprice queue's): the order button is free again
    // and the answer's status goes into the order log.
    void OtherOrderAnswered(const Answer& answer);

    // True while the order page and its normal sub-page are the pages shown.
    bool NormalPageActive() const;
    // The place of an input in the user's field order (0 first); the order button comes last.
    int TabOrderOf(const QWidget* control) const;
    // Puts the five inputs (code, buy/sell, open/close, price, amount in any order) into that
    // field order.
    void SetInputOrder(const std::vector<QWidget*>& inputs);

    // ---- Options (LumbrookNormal.ini, read at start) ----
    bool bEntrustHint = false;
    bool bShdlshijia = false;
    bool bNotClearLastOrderData = false;
    bool bAutoOrderToHold = false;
    bool ShowDropOpen = false;
    bool ShowDropTodayDrop = false;
    bool EntrustPriceChangFlag = false;  // [EntrustFlag]: the price follows the quotes

    // The option box "上海大连输入0转换涨跌停价格" of the settings page (that page sets it): a zero
    // price becomes the limit price only while the box is shown.
    QPointer<QCheckBox> chkShdlshijia;
    // The lists in the tabs under the entry (their pages set them).
    QPointer<TNewList> OrderList;
    QPointer<TNewList> HoldingsList;

    // ---- State ----
    std::string LastCheckedCode;  // GBK
    bool OrderSentRefresh = false;
    int UpDownPriceTag = 0;   // price tick in hundredths (truncated)
    int UpDownAmountTag = 0;  // minimum open hands
    int RecvMessageTag = 0;   // ticks of tmrRecvMessage

    // The local time of the order-log lines.
    std::function<std::tm()> localTime;

    // ---- Controls ----
    QComboBox* ComboBoxNormalEntrustCode = nullptr;
    QComboBox* ComboBoxNormalEntrustBs = nullptr;
    QComboBox* ComboBoxNormalEntrustHd = nullptr;
    QLineEdit* EdtNormalEntrustAmount = nullptr;
    QLineEdit* EdtNormalEntrustPrice = nullptr;
    QCheckBox* chkEntrustHedge = nullptr;
    QToolButton* UpDownPriceUp = nullptr;
    QToolButton* UpDownPriceDown = nullptr;
    QToolButton* UpDownAmountUp = nullptr;
    QToolButton* UpDownAmountDown = nullptr;
    QPushButton* BtnNormalEntrust = nullptr;
    QPushButton* BrnNormalEntrustCancel = nullptr;
    QLabel* LblCode = nullptr;
    QLabel* lblBs = nullptr;
    QLabel* lbHd = nullptr;
    QLabel* lblAmount = nullptr;
    QLabel* lblPrice = nullptr;
    QLabel* StaticTextPrice = nullptr;  // "跟随价" or "固定价", beside the price
    QLabel* lblAccount = nullptr;
    QLabel* lblEnableBala = nullptr;
    QLabel* lblUpLimited = nullptr;
    QLabel* lblDownLimited = nullptr;
    QLabel* lblMaxAmount = nullptr;
    QLabel* lblenableMaxAmount = nullptr;
    QLabel* lblNormalBuyPrice = nullptr;
    QLabel* lblNormalBuyAmounmt = nullptr;
    QLabel* lblNormalSalePrice = nullptr;
    QLabel* lblNormalSaleAmount = nullptr;
    QLabel* StatAccount = nullptr;
    QLabel* StatEnableBala = nullptr;
    QLabel* StatLastPrice = nullptr;
    QLabel* StatUpDownLimited = nullptr;
    QLabel* StatMaxAmount = nullptr;
    QTabWidget* PageControlEntrustHold = nullptr;
    QWidget* TabsEntrustHoldEntrust = nullptr;
    QWidget* TabsEntrustHoldHold = nullptr;
    QTimer* tmrRecvMessage = nullptr;

Q_SIGNALS:
    // The order list under the entry is due again.
    void entrustListRefreshAsked();
    // The holdings under the entry are due again (5303 into NewListHoldInfo).
    void holdingsAsked();
    // The code was changed by the user (typed, or picked from the drop-down), after the price
    // was cleared: the quick-code expansion runs on it.
    void codeEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HoldingRow {
        std::string exchType;
        long long totalEnable = 0;
        long long todayOpenEnable = 0;
    };
    // The tabs under the entry, in their order.
    enum class UnderEntry { Orders, Holdings };

    void buildUi();
    void loadOptions(const NormalOptions& options);
    // The five inputs in the order a stored [EntrustOrder] Order gives.
    void applyFieldOrder(const std::string& stored);
    ProgramContext& ctx() const { return s_.ctx; }
    bool shows(UnderEntry tab) const;
    void showUnder(UnderEntry tab);
    void setStatus(char kind, const std::string& gbkText) { s_.status(kind, gbkText); }
    void redStatus(const char* utf8);
    void alert();
    void warn(const QString& text);
    QString chainGroup() const;
    void markChanged(QWidget* control);
    bool send(const std::string& function, const RequestBody& body, Origin from);
    bool sendContractCheck(const std::string& code, Origin from);
    bool findHolding(bool buying, HoldingRow& out) const;
    // The item of `combo` whose first word is `code`; -1 when none is (or the code is empty).
    static int itemOfCode(const QComboBox& combo, const std::string& code);
    void fillFromQuote(const EntryDraft& draft);
    void fillFromClose(const EntryDraft& draft);
    // The orders of one click, each with its order-log line.
    bool sendOrders(const std::vector<OrderTicket>& orders);
    // The order button is free again, the buy/sell choice cleared unless kept; gives the status
    // text the dispatcher has just shown.
    std::string orderAnswered();
    void writeLog(const std::string& record);
    std::tm now() const;
    void focusFirstInput();
    // Of `candidates`, the one first in the field order gets the focus.
    void focusFirstOf(std::initializer_list<QWidget*> candidates);
    void enableOrderButton();
    void showHeldRefusal();
    void clearEntryCaptions();
    void colourInputs(const QColor& color);
    std::vector<QWidget*> inputs() const;

    TfrmMain& form_;
    const PageServices s_;
    const DefaultAmountList& defaults_;
    std::vector<QWidget*> fieldOrder_;  // the five inputs in the user's order
    bool priceSelectionKept_ = false;   // whole price selected, while the box has no focus
    std::optional<int64_t> orderSentAtMs_;  // an order (5202) left and is not answered yet
    std::string heldRefusal_;               // GBK; shown again after the outstanding check
    std::vector<HoldRecord> holdings_;      // the holdings under the entry
};
