#pragma once
// The reserved withdrawals (TabBespeakFund, "预约取款") on the special-services page
// (TabsServers, "特色服务"): a reservation registered (5501) for a day and a bank, the
// reservations of a date range listed (5502), a confirmed one drawn with the fund password and an
// amount asked by TfrmEnterFundPass (5503), one cancelled (5505). The banks come from the back
// office's bank numbers (5504, kind 手工转帐) or from the client's transfer accounts (5401, kind
// 银期转帐, whose answers the page sees whoever asked).
//
// Amounts are truncated to cents on their decimal text. The list query has a throttle of its own
// (the query interval since the last reservation query).
#include <QDate>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/reservations.h"

struct Answer;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TNewList;
class TfrmEnterFundPass;
class TfrmMain;

class ReservePage : public QObject {
    Q_OBJECT

public:
    ReservePage(TfrmMain& form, const PageServices& services);

    // ---- The list ----
    void QueryReservations();
    // 查询, the hide boxes and the answers of 5501, 5503, 5505: the dates checked, the list
    // cleared, the query throttled.
    void BtnQueryBaspeakFundClick();
    // ---- Registering ----
    void BtnBaspeakFundOkClick();
    void BtnBaspeakFundCancelClick();
    void cbbFundPretypeChange();
    void cbbFundPreBankListChange();
    // ---- Drawing and cancelling the selected reservation ----
    void BtnBaspeakFundClick();
    void btnBaspeakfundDropClick();
    // The special-services page's refresh: the list query; the bank numbers when the bank box is
    // empty.
    void Refresh();

    void Answer5501(const Answer& answer);
    void Answer5502(const Answer& answer);
    void Answer5503(const Answer& answer);
    void Answer5504(const Answer& answer);
    void Answer5505(const Answer& answer);
    // Every 5401 answer: the transfer accounts while the kind 银期转帐 is chosen.
    void Tap5401(const Answer& answer);

    std::vector<TBankListItem> ReserveBanks;
    std::vector<TBankListItem> ReserveTransferAccounts;
    std::optional<int64_t> LastReserveQueryMs;  // steady clock, of the last query that passed
    std::function<QDate()> today;

    QTabWidget* PageControlServers = nullptr;
    QWidget* TabBespeakFund = nullptr;
    QLabel* lblBespeakFundHelp = nullptr;
    QPlainTextEdit* mmoBespeakFundHelp = nullptr;
    QLineEdit* EdtBaspeakFundBalance = nullptr;
    QLineEdit* EdtBaspeakFundRemark = nullptr;
    QDateEdit* DtpBaspeakFundPreDate = nullptr;
    QComboBox* cbbFundPreBankList = nullptr;
    QLineEdit* edtFund_account = nullptr;
    QComboBox* cbbFundPretype = nullptr;
    QPushButton* BtnBaspeakFundOk = nullptr;
    QPushButton* BtnBaspeakFundCancel = nullptr;
    QDateEdit* DateTimeQueryBaspeakFundStart = nullptr;
    QDateEdit* DateTimeQueryBaspeakFundEnd = nullptr;
    QPushButton* BtnQueryBaspeakFund = nullptr;
    QPushButton* BtnBaspeakFund = nullptr;
    QPushButton* btnBaspeakfundDrop = nullptr;
    QCheckBox* chkBaspeakFundHideOK = nullptr;
    QCheckBox* chkBaspeakFundHideCancel = nullptr;
    TNewList* dxTreeListBaspeakFund = nullptr;
    // The fund-password dialog while it is open.
    QPointer<TfrmEnterFundPass> frmEnterFundPass;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void warn(const QString& text);
    bool manualKind() const;
    // The reservation of the first selected row; nothing without one.
    std::optional<ReservationRecord> selectedReservation() const;
    void showAccountOfFirstBank();
    void drawDialogClosed(bool accepted, const ReservationRecord& row);
    void fillBankBox(const std::vector<TBankListItem>& banks);

    TfrmMain& form_;
    const PageServices s_;
    std::vector<ReservationRecord> listed_;  // the records of the rows, by their keys
    std::string helpText_;                   // GBK, as shown
};
