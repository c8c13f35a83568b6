#pragma once
// The edit dialog of a parked order (TfrmModiPreEntrust, "修改预埋单参数"): the contract (not
// editable), buy/sell, open/close, the price and the hands with their up-down buttons, and the
// hedge box. Leaving the price asks the contract check 5200, whose answer gives the tick and the
// limits; 确认 checks the code, the hands, the price against the tick (in ten-thousandths) and
// the limits, then closes with OK.
#include <QDialog>
#include <functional>
#include <string>

#include "common/ui/message_service.h"
#include "trading/core/answer_records.h"

class InputRegistry;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmModiPreEntrust : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kChain = "TfrmModiPreEntrust";

    // `checkContract` sends the contract check of a code (GBK) and says whether it left;
    // `playAlert` plays an alert kind (6: operation failed).
    TfrmModiPreEntrust(MessageService& messages, InputRegistry& inputs,
                       std::function<bool(const std::string& code)> checkContract,
                       std::function<void(int)> playAlert, QWidget* parent = nullptr);
    ~TfrmModiPreEntrust() override;

    // The contract check's answer while the dialog is open: the tick and the limits; on failure
    // the code is focused.
    void ContractAnswered(bool ok, const ContractRecord& contract);

    void sbtnUpAmountClick();
    void sbtnDownAmountClick();
    void sbtnUpPriceClick();
    void sbtnDownPriceClick();
    void BtnModPreEntrustClick();

    QLineEdit* edtPrecode = nullptr;
    QComboBox* EntrustBsPre = nullptr;
    QComboBox* EntrustHdPre = nullptr;
    QLineEdit* edtPrice = nullptr;
    QLineEdit* edtAmount = nullptr;
    QCheckBox* chkEntrustHedgePre = nullptr;
    QToolButton* sbtnUpAmount = nullptr;
    QToolButton* sbtnDownAmount = nullptr;
    QToolButton* sbtnUpPrice = nullptr;
    QToolButton* sbtnDownPrice = nullptr;
    QPushButton* BtnModPreEntrust = nullptr;
    QPushButton* btnCancel = nullptr;
    // The contract's tick and limits as the contract check gave them (GBK texts shown).
    QLabel* PriceTickText = nullptr;
    QLabel* UpLimitText = nullptr;
    QLabel* DownLimitText = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void refuse(QWidget* input, const QString& text, MessageKind kind, bool alert);
    bool sendContractCheck();
    void stepPrice(int direction);
    void stepAmount(int direction);

    MessageService& messages_;
    InputRegistry& inputs_;
    std::function<bool(const std::string&)> checkContract_;
    std::function<void(int)> playAlert_;
};
