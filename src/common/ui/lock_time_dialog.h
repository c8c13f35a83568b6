#pragma once
// TfrmLockTime: the screen-lock dialog. Only the password of the login opens it again; leaving
// it any other way (取消, Esc, the window manager's close) asks whether to quit the program.
// Result: Accepted on the right password, Rejected when the user chose to quit.
#include <QDialog>
#include <string>

#include "common/protocol_settings.h"

class MessageService;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLockTime : public QDialog {
    Q_OBJECT

public:
    TfrmLockTime(MessageService& messages, const ProtocolSettings& protocol,
                 QWidget* parent = nullptr);

    // The login password in the scrambler's stored form.
    std::string StoredPassword;

    QLabel* lbl1 = nullptr;  // "为了您的交易安全请重新输入", the password kind appended by the caller
    QLineEdit* edt1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOKClick();
    void btnCancelClick();
    // Esc and the close box come here: the exit question, as on 取消.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageService& messages_;
    const ProtocolSettings& protocol_;
};
