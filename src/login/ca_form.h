#pragma once
// The certificate login: the USB key's password typed, the key checked, and on success the
// certificate and the key's password kept in the operator record for the checks that follow.
#include <QDialog>
#include <functional>
#include <memory>

#include "login/ca_check.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCA : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCA(UsbKeyEnvironment& env, QWidget* parent = nullptr);
    ~TfrmCA() override;

    void btnOKClick();
    void btnCancelClick();
    const TRCDoneForCA& Check() const { return *check_; }

    QLineEdit* edtPass = nullptr;
    QLabel* lblCAHint = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UsbKeyEnvironment& env_;
    std::unique_ptr<TRCDoneForCA> check_;
};

// Opens TfrmCA (modal, not blocking); `done` is called once with true when the key passed, false
// when the dialog was cancelled or the third wrong key password closed it. The dialog deletes
// itself.
TfrmCA* ExecuteCALogin(UsbKeyEnvironment& env, std::function<void(bool)> done);
