#pragma once
// The bill window TfrmClientReport (最近帐单): the last day bill after a login whose bill is not
// yet confirmed. 确认 checks the USB key again and sends the confirmation 5307; once it is
// answered the window says so and closes by itself; closed unconfirmed it asks first.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class MessageService;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class UsbKeyRecheck;
struct ProgramContext;

class TfrmClientReport : public QDialog {
    Q_OBJECT

public:
    // `confirmed` reads and clears the page's flag of a confirmation answered; `sendConfirm`
    // sends 5307 with the certificate flag; `print` prints the day print file.
    struct Hooks {
        std::function<bool()> takeConfirmed;
        std::function<void(bool certificate)> sendConfirm;
        std::function<void(QWidget* over)> print;
    };

    TfrmClientReport(ProgramContext& ctx, MessageService& messages, UsbKeyRecheck& usbKey,
                     Hooks hooks, QWidget* parent = nullptr);

    // The memo's lines (GBK, filtered); 确认 is enabled when they show something.
    void SetBill(const std::vector<std::string>& lines);

    void btnOKClick();
    void btnPrintClick();
    // Every second: a confirmation answered closes the window after its message.
    void Timer1Timer();

    QPlainTextEdit* MemoClientReport = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnPrint = nullptr;
    QLabel* lblType = nullptr;
    QLabel* lblCA = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    // Cancel, Escape and the window's close all come here (FormCloseQuery).
    void reject() override;

private:
    // FormCloseQuery: true when the window may close.
    bool mayClose();

    ProgramContext& ctx_;
    MessageService& messages_;
    UsbKeyRecheck& usbKey_;
    Hooks hooks_;
    bool confirmedClose_ = false;  // the form's Tag 10
};
