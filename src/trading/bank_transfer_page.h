#pragma once
// The transfer page (TabsBankZz, "转帐F10"): money between the client's bank account and the
// futures account, and the bank's balance. The transfer password is checked first (5102); it
// unlocks the bank, the kind, the bank password and the amount, typed twice and shown in Chinese
// capitals, which go out as one transfer request (5402) after the USB key is checked again. The
// page lists the transfer accounts (5401, kept hidden), the limits of the chosen bank (5404) and
// the transfer serials of a date range (5403, paged with Down on the last row).
//
// The validation chain "Bank": bank -> its limits (5404), kind, amount -> capitals, confirmation
// -> the same amount. A "2006" server lays the inputs out anew and shows one password box at a
// time: the bank password for "01" and "04", the fund password for "02".
//
// The passwords typed here go into the request bodies and nowhere else.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainform/page_services.h"

struct Answer;
class HoldPage;
class QComboBox;
class QDate;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class SoftKeypadHost;
class SystemKeyOrder;
class TNewList;
class TfrmMain;
class UsbKeyRecheck;

class BankTransferPage : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kChain = "Bank";
    static constexpr int kFundPasswordChars = 8;
    static constexpr int kBankPasswordChars = 12;
    static constexpr int kAmountChars = 12;
    // Ticks of the system timer between re-queries of the serials while a balance query waits.
    static constexpr int kPendingQueryTicks = 50;
    // The list's refresh after a transfer, while the page shows.
    static constexpr int64_t kListRefreshMs = 8000;

    BankTransferPage(TfrmMain& form, const PageServices& services, HoldPage& funds,
                     UsbKeyRecheck& usbKey);
    ~BankTransferPage() override;

    // ---- Requests ----
    void QueryBankSerials(long long number);
    void QueryBankAccounts();

    // ---- Handlers ----
    void PasswordEntered();  // Enter in EdtClientMovePass
    void PnlZzClick();
    void ComboBoxBankIdExit();
    void ComboBoxBusinFlagExit();
    void BusinFlagChanged();
    void btnBankReqClick();
    void btnBankCancelClick();
    void btnQueryBankCurrentsClick();
    void spbtnZzZjpassClick();
    void spbtnZzBankpassClick();
    // Lays the inputs out for the server kind (start-up).
    void ResetTabsBankInput();

    // ---- Validators of the chain ----
    void CheckBankId(QWidget* sender, bool& accept);
    void CheckBusinFlag(QWidget* sender, bool& accept);
    void CheckZzBalance(QWidget* sender, bool& accept);
    void CheckZzBalance2(QWidget* sender, bool& accept);

    // ---- Answers ----
    void Answer5102(const Answer& answer);
    void Answer5401(const Answer& answer);
    void Answer5402(const Answer& answer);
    void Answer5403(const Answer& answer);
    void Answer5404(const Answer& answer);

    // The transfer serials of balance queries that the bank has not answered yet.
    const std::vector<std::string>& PendingBalanceQueries() const { return pendingBalance_; }
    // A transfer was requested: the list's refresh every 8 s asks it again.
    bool BankSerialsPending = false;
    std::string BankStatusText;  // GBK
    std::function<QDate()> today;

    // ---- Controls ----
    QWidget* PnlZz = nullptr;
    QLabel* lblClientMovePass = nullptr;
    QLineEdit* EdtClientMovePass = nullptr;
    QToolButton* spbtnZzZjpass = nullptr;
    QComboBox* ComboBoxBankId = nullptr;
    QComboBox* ComboBoxBusinFlag = nullptr;
    QLabel* lblClientBankPass = nullptr;
    QLineEdit* edtClientBankPass = nullptr;
    QToolButton* spbtnZzBankpass = nullptr;
    QLineEdit* EdtZzBalance = nullptr;
    QLineEdit* EdtZzBalance2 = nullptr;
    QLineEdit* EdtTotalLimitedChN = nullptr;
    QPushButton* btnBankReq = nullptr;
    QPushButton* btnBankCancel = nullptr;
    QLabel* stxtBankPersonalId = nullptr;
    QLabel* StxtSingleDrawLimit = nullptr;
    QLabel* StxtTotalDrawLimit = nullptr;
    QLabel* StxtCanDrawBala = nullptr;
    QLabel* lblCA = nullptr;  // the key check's progress, hidden
    QDateEdit* DateTimeQueryBankSerialStart = nullptr;
    QDateEdit* DateTimeQueryBankSerialEnd = nullptr;
    QPushButton* btnQueryBankCurrents = nullptr;
    TNewList* NewListBankAccounts = nullptr;
    TNewList* dxTreeListBankCurrents = nullptr;
    SoftKeypadHost* Keypad() const { return keypad_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    bool kind2006() const;
    std::string kind() const;
    QString chainGroup() const;
    void markChanged(QWidget* control);
    void warn(const char* text, QWidget* focus = nullptr);
    void inform(const char* text);
    void failureBox(const Answer& answer);
    // The account row of the bank box's id; -1 when none.
    int accountRow() const;
    void setInputsUnlocked(bool unlocked);
    void setWhite(QWidget* w, bool white);
    void clearAmounts();
    // The bank choice: the row of the bank, the bank password's state, the personal id.
    bool chooseBank();
    void showKeypad(QLineEdit* target);
    void keypadTargetFor(QWidget* focused);
    bool passwordKey(QLineEdit* edit, int key, Qt::KeyboardModifiers modifiers);
    void serialListKey(int key);
    bool tickStep(int64_t nowMs);

    TfrmMain& form_;
    const PageServices s_;
    HoldPage& funds_;
    UsbKeyRecheck& usbKey_;
    std::unique_ptr<SystemKeyOrder> keyOrder_;
    std::unique_ptr<SoftKeypadHost> keypad_;
    bool bankPageFlag_ = false;  // "2006": Enter was pressed in the fund password box
    std::vector<std::string> pendingBalance_;
    int pendingTicks_ = 0;
    // Since the page's refresh found the inputs open: the list is asked again every 8 s after a
    // transfer.
    std::optional<int64_t> refreshSinceMs_;
};
