#pragma once
// The dialog of one default-amount row (TfrmDefaultAmount, "默认手数设置"): the contract code (at
// most six characters, checked with the contract check 5200 as it is left, which gives the tick),
// the default hands of a buy and of a sell (digits only) and the over-buy/over-sell offset (digits
// and '.'), which must be a whole number of ticks. 确认 closes with OK once the code is given and
// the offset passes.
#include <QDialog>
#include <functional>
#include <string>

#include "common/ui/message_service.h"

class InputRegistry;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDefaultAmount : public QDialog {
    Q_OBJECT

public:
    // The dialog's validation chain in the input registry.
    static constexpr const char* kChain = "TfrmDefaultAmount";

    // `checkContract` sends the contract check of a code (GBK) and says whether it left;
    // `playAlert` plays an alert kind (6: operation failed).
    TfrmDefaultAmount(MessageService& messages, InputRegistry& inputs,
                      std::function<bool(const std::string& code)> checkContract,
                      std::function<void(int)> playAlert, QWidget* parent = nullptr);
    ~TfrmDefaultAmount() override;

    // The validator of the code: an empty code is refused, any other is checked (5200).
    void CheckCode(QWidget* sender, bool& accept);
    // The contract check's answer for the code: its tick (trimmed), or on failure the code
    // marked and focused again.
    void ContractAnswered(bool ok, const std::string& tick);
    void BtnOkClick();

    QLineEdit* edtCode = nullptr;
    QLineEdit* edtAmountBuy = nullptr;
    QLineEdit* edtAmountSell = nullptr;
    QLineEdit* edtBSPrice = nullptr;
    QLabel* PriceTickText = nullptr;  // the contract's tick (GBK text shown)
    QPushButton* BtnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QString group() const;
    // The offset against the tick; false with its message said and the offset focused.
    bool checkOffset();
    void edtBSPriceEnter();

    MessageService& messages_;
    InputRegistry& inputs_;
    std::function<bool(const std::string&)> checkContract_;
    std::function<void(int)> playAlert_;
};
