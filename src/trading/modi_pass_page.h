#pragma once
// The password page (TabSModiPass, "密码F12"): changes the trading password (5101) or the fund
// password (5103). The old trading password must be the login's; a fund password is 1 to 8
// digits; the new one is typed twice and must differ from the old one. Once the server took a
// new trading password, every later request of the client carries it (the operator record and
// the client list); the system timer says so on its next tick. A new fund password becomes the
// run's transfer password (fundPasswordChanged tells the transfer page).
#include <QObject>
#include <string>

#include "mainform/page_services.h"

struct Answer;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TfrmMain;

class ModiPassPage : public QObject {
    Q_OBJECT

public:
    ModiPassPage(TfrmMain& form, const PageServices& services);

    void btnOkClick();
    void btnCancelClick();
    // Either kind chosen: each box that holds text is cleared.
    void RbePasswordClick();
    void Answer5101(const Answer& answer);
    void Answer5103(const Answer& answer);

    QLineEdit* EdtOldPass = nullptr;
    QLineEdit* EdtNewPass = nullptr;
    QLineEdit* EdtNewPass2 = nullptr;
    QRadioButton* RbePassword = nullptr;
    QRadioButton* RbfPassword = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblModiPassHelp = nullptr;

Q_SIGNALS:
    // The server took a new fund password (GBK): the transfer page's password box shows it.
    void fundPasswordChanged(const std::string& password);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void clearBoxes();

    TfrmMain& form_;
    const PageServices s_;
    // The new passwords of the last requests that left: what the server was asked to take, even
    // when the boxes changed since.
    std::string SentNewPassword;
    std::string PendingNewPassword;
};
