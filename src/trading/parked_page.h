#pragma once
// The parked orders (预埋单F9, TabsPreEntrust): an entry of one order with its validation chain
// "PreEntrust" (code -> contract check 5200, hands -> a whole number, price -> limits and the price
// check 5201), whose 确认 adds the order to the client's store of the day
// (FerrowinPreEntrust.ini); the list of the stored orders, sent one by one as orders 5202 with
// their parked numbers (the chosen ones, or all listed), voided, chosen, and edited in
// TfrmModiPreEntrust. A sent order shows 作废 until its answer marks it 已发送; once every order
// of a send run is answered, the normal order page shows with its order list.
//
// Every change reads the store as the file holds it and writes it back whole through a temporary
// file and a rename; an order's line is marked and saved before its order leaves, so that no
// crash can send it twice. The rows keep their store index.
#include <QObject>
#include <QPointer>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/parked_orders.h"
#include "trading/entry_target.h"

struct Answer;
class DefaultAmountList;
class NormalEntrustPage;
class OrderListPage;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QuoteFields;
class TNewList;
class TfrmMain;
class TfrmModiPreEntrust;

class ParkedPage : public QObject, public EntryTarget {
    Q_OBJECT

public:
    static constexpr const char* kChain = "PreEntrust";
    static constexpr const char* kStoreName = "FerrowinPreEntrust.ini";

    ParkedPage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry,
               OrderListPage& orders, const DefaultAmountList& defaults);

    // ---- Validators of the chain ----
    void QueryPreCodeInfo(QWidget* sender, bool& accept);
    void CheckPreAmount(QWidget* sender, bool& accept);
    void QueryPreMaxAmount(QWidget* sender, bool& accept);

    // ---- The entry ----
    void BtnPreEntrustClick();
    void BrnPreEntrustCancelClick();

    // ---- The list ----
    // Rebuilds the list from the store: the sent and the voided orders only while their boxes
    // are ticked; the selection stays on its place.
    void LoadPreEntrusts();
    // Sends the chosen (★) orders / every listed order.
    void mnuPreEntrustSingelSendClick();
    void mnuPreEntrustAllSendClick();
    // Voids the first selected order / every listed order.
    void mnuPreEntrustSingelRevokeClick();
    void mnuPreEntrustAllRevokeClick();
    void btnSelectAllClick();
    // A click on the 是否选中 cell of a row turns its choice.
    void ToggleChosen(int row);
    // Opens the edit dialog on the focused row.
    void dxTreeListPreEntrustDblClick();

    // ---- Quotes and answers ----
    void ApplyQuote(const QuoteFields& q);
    void Answer5200(const Answer& answer);
    void Answer5201(const Answer& answer);
    void Answer5202(const Answer& answer);

    // ---- Entry target ----
    bool EntryShowing() const override;
    std::string EntryCode() const override;
    void Fill(const EntryDraft& draft) override;
    void FocusAfterDoubleClick() override;

    // The place of an input in the user's field order (0 first).
    int TabOrderOf(const QWidget* control) const;

    ParkedStore& Store() { return store_; }
    int PreEntrustSent = 0;      // orders of the last send run that left
    int PreEntrustAnswered = 0;  // answers received for them
    // The local time of the stored orders and the order-log lines.
    std::function<std::tm()> localTime;
    // The edit dialog while it is open.
    QPointer<TfrmModiPreEntrust> frmModiPreEntrust;

    // ---- Controls ----
    QLineEdit* EdtPreEntrustCode = nullptr;
    QComboBox* ComboBoxPreEntrustBs = nullptr;
    QComboBox* ComboBoxPreEntrustHd = nullptr;
    QLineEdit* EdtPreEntrustPrice = nullptr;
    QLineEdit* EdtPreEntrustAmount = nullptr;
    QCheckBox* chkEntrustHedgePre = nullptr;
    QPushButton* BtnPreEntrust = nullptr;
    QPushButton* BrnPreEntrustCancel = nullptr;
    QLabel* lblprebuyprice = nullptr;
    QLabel* lblprebuyamount = nullptr;
    QLabel* lblpresaleprice = nullptr;
    QLabel* lblpresaleamount = nullptr;
    QLabel* lblUpLimitedPre = nullptr;
    QLabel* lblDownLimitedPre = nullptr;
    QLabel* lblAccountPre = nullptr;
    QLabel* lblEnableBalaPre = nullptr;
    QLabel* lblMaxAmountPre = nullptr;
    QLabel* StatAccountPre = nullptr;
    QLabel* StatEnableBalaPre = nullptr;
    QLabel* StatLastPricePre = nullptr;
    QLabel* StatUpDownLimitedPre = nullptr;
    QLabel* StatMaxAmountPre = nullptr;
    TNewList* dxTreeListPreEntrust = nullptr;
    QPushButton* btnSingelSend = nullptr;
    QPushButton* btnAllSend = nullptr;
    QPushButton* btnSingleRevoke = nullptr;
    QPushButton* btnAllRevoke = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QCheckBox* CheckBoxAlreadySend = nullptr;
    QCheckBox* CheckBoxRevoke = nullptr;
    QCheckBox* ChkAllowReSend = nullptr;
    QMenu* pmPreEntrust = nullptr;
    QAction* mnuPreEntrustSingelSend = nullptr;
    QAction* mnuPreEntrustAllSend = nullptr;
    QAction* mnuPreEntrustSingelRevoke = nullptr;
    QAction* mnuPreEntrustAllRevoke = nullptr;

Q_SIGNALS:
    // The code was typed by the user: the quick-code expansion runs on it.
    void codeEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildEntry(QWidget* page);
    void buildList(QWidget* page);
    void applyFieldOrder(const std::string& stored);
    QString chainGroup() const;
    void markChanged(QWidget* control);
    void alert();
    void warn(const QString& text);
    void inform(const QString& text);
    std::tm now() const;
    // The store as the file holds it; false after its message when it cannot be read.
    bool loadStore();
    // Writes the store; false after its message when it cannot be written (the store is read
    // again, so that it holds what the file holds).
    bool saveStore();
    // Sets the status of the store's order `index` and saves; false when there is no such
    // order or the store cannot be written.
    bool SetPreEntrustStatus(const char* status, long long index);
    // Sends one stored order (5202) with its order-log line: its line is marked 作废 and saved
    // first, and put back when the order does not leave. True when it left.
    bool SendPreEntrust(size_t index);
    // The store indexes of the listed rows, in list order.
    std::vector<size_t> listedOrders() const;
    // The store index of the focused row (or the first selected); -1 when none.
    long long focusedOrder() const;
    void sendRunStarted();
    void orderSent();
    void clearEntry();
    void focusFirstInput();
    void focusFirstOf(std::initializer_list<QWidget*> candidates);
    void dialogClosed(bool accepted, size_t index);
    bool sendContractCheck(const std::string& code);

    TfrmMain& form_;
    const PageServices s_;
    NormalEntrustPage& entry_;
    OrderListPage& orders_;
    const DefaultAmountList& defaults_;
    ParkedStore store_;
    std::vector<QWidget*> fieldOrder_;  // the five inputs in the user's order
    std::string lastCheckedCode_;       // the code of the last contract check sent (trimmed)
    // The code of the last contract check answered, with its exchange and trading code.
    std::string checkedCode_;
    std::string checkedExchType_;
    std::string checkedAccount_;
};
