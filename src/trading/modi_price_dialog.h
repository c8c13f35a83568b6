#pragma once
// The cancel-and-reprice dialog (TfrmModiPrice, "撤单改价"): shows the chosen order's contract,
// buy/sell and open/close, and takes the new hands and price with their up-down buttons. 确认
// checks the hands, the price, the contract's limits and its price tick, then closes with OK.
//
// The limits stay off (-10000) until a contract answer 5200 arrives while the dialog is open.
// The steps are those of the contract in the margin settings list when it is listed there, else
// those of the contract answer; one hand and 0.01 until either is known. Prices are tested in
// whole ten-thousandths. Whatever 确认 passes is what the new order carries: the order it
// replaces is withdrawn first, so an order the server would refuse must not get through.
#include <QDialog>
#include <functional>

#include "common/ui/message_service.h"
#include "trading/core/answer_records.h"
#include "trading/core/margin_settings.h"
#include "trading/core/price_rules.h"

class InputRegistry;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmModiPrice : public QDialog {
    Q_OBJECT

public:
    // The dialog's validation chain in the input registry.
    static constexpr const char* kChain = "TfrmModiPrice";
    static constexpr int64_t kNoLimit = -10000;

    // `playAlert` plays an alert kind (6: operation failed).
    TfrmModiPrice(MessageService& messages, InputRegistry& inputs,
                  std::function<void(int)> playAlert, QWidget* parent = nullptr);
    ~TfrmModiPrice() override;

    // A contract answer while the dialog is open: its limits (truncated to ten-thousandths), and
    // its price tick and minimum open hands for the up-down buttons when they are above 0 and the
    // margin settings gave none.
    void SetContract(const ContractRecord& contract);
    // The steps of the contract's margin settings; they stay whatever a contract answer says.
    // Their most hands of an order bound the hands.
    void SetSteps(const ContractSteps& steps);

    // After 确认: the price that passed the checks as exact text, and the hands.
    std::string AcceptedPrice() const;
    long long AcceptedHands() const { return acceptedHands_; }

    void sbtnUpAmountClick();
    void sbtnDownAmountClick();
    void sbtnUpPriceClick();
    void sbtnDownPriceClick();
    void BtnStopEntrustClick();

    // Price times 10000; kNoLimit: no limit applies.
    int64_t UpLimit = kNoLimit;
    int64_t DownLimit = kNoLimit;
    // The hands step (sbtnUpAmount's tag) and the price step in ten-thousandths (0.01 at first).
    long long AmountStep = 1;
    PriceUnits PriceStep = kUnitsPerPrice / 100;

    QLineEdit* edtCode = nullptr;
    QLineEdit* edtBs = nullptr;
    QLineEdit* edtHd = nullptr;
    QLineEdit* edtAmount = nullptr;
    QLineEdit* edtPrice = nullptr;
    QToolButton* sbtnUpAmount = nullptr;
    QToolButton* sbtnDownAmount = nullptr;
    QToolButton* sbtnUpPrice = nullptr;
    QToolButton* sbtnDownPrice = nullptr;
    QPushButton* BtnStopEntrust = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    // A refusal: the box, the input marked changed (for the step buttons, with the alert) and
    // focused.
    void refuse(QLineEdit* input, const QString& text, MessageKind kind, bool alert);
    void stepPrice(int direction);

    MessageService& messages_;
    InputRegistry& inputs_;
    ContractSteps listed_;  // the margin settings' steps
    PriceUnits acceptedPrice_ = 0;
    long long acceptedHands_ = 0;
    std::function<void(int)> playAlert_;
};
