#pragma once
// The batch order page (TabsBatchEntrust, "批量委托"): one order for one contract split into up to
// 50 orders of multiples of the contract's minimum hands, at a price that steps from order to
// order, sent one per interval (5457). The first order's answer gives the batch number that
// every later order carries; until it is in, no further order leaves. The page lists the
// client's batches (5458) and withdraws one as a whole (5427 of kind "6").
//
// The validation chain "Batch": code -> contract check 5200 (limits, funds, tick, minimum hands),
// amount -> minimum and maximum hands, price -> limits and price check 5201 (maximum), count ->
// the split, step -> the base price's limits. The page's own timer looks at the clock every
// 100 ms; the interval is measured on the steady clock, so a test that advances it and calls
// TmrBatchTimer sends the orders.
//
// A single digit typed into the code box expands as a quick code. Leaving the page while a batch
// runs asks whether to stop it (the sub-page may be left without
// the question when "批量委托完成前允许换页面" is ticked); a batch that is not stopped keeps its
// page in front.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/batch_orders.h"
#include "trading/entry_target.h"

struct Answer;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QWidget;
class QuickCodePage;
class TNewList;
class TfrmMain;

class BatchEntrustPage : public QObject, public EntryTarget {
    Q_OBJECT

public:
    static constexpr const char* kChain = "Batch";
    static constexpr int kMaxCount = 50;
    static constexpr int kMaxIntervalSeconds = 100;
    // The timer's look at the clock; also the interval of a batch whose interval is below 1 s.
    static constexpr int kPollMs = 100;

    // A quick code typed into the code box expands by `quickCodes`.
    BatchEntrustPage(TfrmMain& form, const PageServices& services, QuickCodePage& quickCodes);

    // ---- The entry target of the quick codes and the quote clicks ----
    bool EntryShowing() const override;
    std::string EntryCode() const override;
    // A quick code's contract goes into the code box; a quote click's contract too, and a click
    // on a bid or ask an opening sell or buy at that price; the page takes no other draft.
    void Fill(const EntryDraft& draft) override;
    void FocusAfterDoubleClick() override;

    // ---- Validators of the chain ----
    void CheckBatchCode(QWidget* sender, bool& accept);
    void CheckBatchAmount(QWidget* sender, bool& accept);
    void CheckBatchPrice(QWidget* sender, bool& accept);
    void CheckBatchCount(QWidget* sender, bool& accept);
    void CheckBatchPriceLimits(QWidget* sender, bool& accept);

    // ---- Buttons, timer, list ----
    void BtnBatchOkClick();
    void BtnBatchCancelClick();
    // The batch timer: when the interval has passed on the clock, the next order goes (unless
    // the first order's answer is still awaited); a first answer awaited longer than the request
    // time-out stops the batch.
    void TmrBatchTimer();
    void QueryBatchEntrusts();
    void btnBatchEntrustWitdrwClick();
    // The price step's arrows (and the arrow keys in the step box): the step plus or minus the
    // contract's tick.
    void UpDownStopLossClick(bool up);

    // A batch is being sent.
    bool Running() const { return running_; }
    // The orders not sent yet, in sending order.
    const std::deque<BatchLine>& Queue() const { return queue_; }

    // ---- Answers ----
    // The contract and price checks asked from this page while it shows.
    bool OwnsCheckAnswer(const Answer& answer) const;
    void Answer5200(const Answer& answer);
    void Answer5201(const Answer& answer);
    void Answer5457(const Answer& answer);
    void Answer5458(const Answer& answer);
    void Answer5427(const Answer& answer);

    // ---- State ----
    PriceUnits BatchPriceTick = 0;  // 0: unknown
    long long BatchMinOpenLots = 0;
    long long BatchMinCloseLots = 0;
    // 0: no batch number yet; -1: the first order is out and its answer awaited; above 0: the
    // server's batch number.
    long long BatchNo = 0;

    // The local time of the order-log lines.
    std::function<std::tm()> localTime;

    // ---- Controls ----
    QLineEdit* EdtBatchEntrustCode = nullptr;
    QComboBox* ComboBoxBatchEntrustBs = nullptr;
    QComboBox* ComboBoxBatchEntrustHd = nullptr;
    QLineEdit* EdtBatchEntrustAmount = nullptr;
    QLineEdit* EdtBatchEntrustPrice = nullptr;
    QSpinBox* SpinEdtBatchCount = nullptr;
    QLineEdit* SpinEdtBatchPriceStep = nullptr;
    QToolButton* UpDownStopLossUp = nullptr;
    QToolButton* UpDownStopLossDown = nullptr;
    QSpinBox* SpinEdtBatchInternal = nullptr;
    QPushButton* BtnBatchOk = nullptr;
    QPushButton* BtnBatchCancel = nullptr;
    QLabel* lblBatchStatus = nullptr;
    QLabel* lblDownLimitedBatch = nullptr;
    QLabel* lblUpLimitedBatch = nullptr;
    QLabel* lblEnableBalaBatch = nullptr;
    QLabel* lblBatchMaxAmount = nullptr;
    QCheckBox* CheckBoxBathHideWithdrw = nullptr;
    QPushButton* btnBatchEntrustWitdrw = nullptr;
    TNewList* dxTreeListBatchEntrusts = nullptr;
    QTimer* TmrBatch = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    std::vector<QWidget*> inputs() const;
    QString chainGroup() const;
    void markChanged(QWidget* control);
    void inputChanged(QWidget* control);
    // A refusal of an input: the alert, the warning, the input left pending.
    void refuse(QWidget* input, const std::string& gbkText, bool& accept);
    void warn(const std::string& gbkText);
    long long minimumHands() const;
    long long typedHands() const;
    BatchTicket ticket() const;
    std::tm now() const;
    void setInputsEnabled(bool enabled);
    void resetInputs();
    void focusCode();
    // The batch ends: the timer off, the buttons and inputs back.
    void endBatch();
    // The batch ends on a failure (the queue and the batch number stay for the next start to
    // clear); `why` (GBK), when given, goes to the status line in red.
    void failBatch(const std::string& why);
    // The page is no longer in front while a batch runs.
    void pageLeft();
    void askStop(bool ask);
    // The status line shows `text` once the batch list has been asked again and answered.
    void showAfterList(std::string gbkText);

    TfrmMain& form_;
    const PageServices s_;
    bool running_ = false;
    bool asking_ = false;  // the stop question is open
    std::deque<BatchLine> queue_;
    BatchTicket ticket_;  // what every order of the running batch names
    int count_ = 0;       // orders of the running batch
    int64_t intervalMs_ = kPollMs;
    int64_t nextDueMs_ = 0;
    int64_t firstSentMs_ = 0;
    std::string pendingStatus_;   // GBK; shown after the next list answer
    int withdrawalsAwaited_ = 0;  // 5427 sent by this page and not answered
    std::vector<BatchOrderRecord> listed_;  // the records of the rows, by their keys
};
