#pragma once
// The fund-password dialog of a reserved withdrawal (TfrmEnterFundPass, "请输入资金密码："): the
// fund password (shown as '*') and the amount to draw, which the caller proposes. Enter moves
// from the password to the amount and from the amount to 确定; the amount takes only digits, '.'
// and blanks. 确定 closes with OK, 取消 with Cancel; the caller then reads the two trimmed texts.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

class TfrmEnterFundPass : public QDialog {
    Q_OBJECT

public:
    explicit TfrmEnterFundPass(QWidget* parent = nullptr);

    // The texts without the blanks around them (GBK).
    std::string FundPassword() const;
    std::string Amount() const;

    QLineEdit* edt1 = nullptr;  // 资金密码
    QLineEdit* edt2 = nullptr;  // 取款金额
    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
