#pragma once
// Batch orders (批量委托): one order for one contract split into up to 50 orders, each a multiple
// of the contract's minimum hands, at prices that step by a fixed difference, sent one by one
// (5457, 批量委托确认). The server numbers the batch with its first order; every later order
// carries that number. The batch list comes from 5458 (批量委托查询); a batch is withdrawn as a
// whole with 5427 (关联委托撤单) of kind "6".
//
// Hands and prices are whole numbers here: prices in ten-thousandths, so that a step of 0.2 from
// 3801.2 gives 3801.4 and every multiple test is an integer one. Texts are GBK.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/operator_record.h"
#include "common/request_body.h"
#include "trading/core/answer_records.h"
#include "trading/core/price_rules.h"

// ---- 5457 batch order confirmation --------------------------------------------------------------

enum class BatchConfirmField : int {
    BatchNo = 1,    // the batch's number (given with the first order)
    EntrustNo = 2,  // the order's number
};
using BatchConfirmRecord = AnswerFields<BatchConfirmField, 3>;

// ---- 5458 batch order query ---------------------------------------------------------------------

enum class BatchOrderField : int {
    BatchNo = 1,     // the batch's number
    Code = 3,        // contract code
    OpenClose = 4,   // "1" open, "2" close, "4" close today
    BuySell = 5,     // "1" buy, "2" sell
    Hedge = 6,       // "1" speculation, "2" hedging
    Price = 7,       // average price of the batch's orders
    Hands = 8,       // hands ordered
    Filled = 9,      // hands filled
    Withdrawn = 10,  // hands withdrawn
};
using BatchOrderRecord = AnswerFields<BatchOrderField, 11>;

// ---- 5427 withdrawal of an associated order -----------------------------------------------------

enum class CombineWithdrawField : int {
    Serial = 0,  // the batch (or group order) withdrawn
    Count = 1,   // the orders withdrawn
};
using CombineWithdrawRecord = AnswerFields<CombineWithdrawField, 2>;

// ---- Requests -----------------------------------------------------------------------------------

// One order of a batch as it waits to be sent.
struct BatchLine {
    long long hands = 0;
    PriceUnits price = 0;
    // The price as it is sent: at most 15 significant digits, no trailing zeros ("3501.4").
    std::string priceText() const;
};

// What every order of one batch names.
struct BatchTicket {
    std::string exchType;   // of the contract check
    std::string code;       // as typed
    std::string openClose;  // "1", "2" or "4"
    std::string buySell;    // "1" or "2"
};

// 5457: exchange type, an empty account, code, open/close, buy/sell, price, hands, "0", the
// speculation flag "1", "2" and the batch number (0 for the first order).
RequestBody BatchOrderBody(const TROperator& op, const BatchTicket& ticket, const BatchLine& line,
                           long long batchNo);
// 5458: the client's batch orders.
RequestBody BatchQueryBody(const TROperator& op);
// 5427 of kind "6": the batch `serial` withdrawn.
RequestBody BatchWithdrawBody(const TROperator& op, std::string_view serial);

// ---- The split ----------------------------------------------------------------------------------

// The refusal of a split of `total` hands into `count` orders of multiples of `minHands`, as the
// trader reads it (GBK); nothing when the split is possible. A minimum of 0 or less (no contract
// answer yet) is refused too.
std::optional<std::string> BatchSplitRefusal(long long total, long long minHands, int count);

// The orders of a batch whose split BatchSplitRefusal allows: each but the last the minimum hands
// times the whole quotient, the last the rest; order i at base + step * i.
std::vector<BatchLine> SplitBatch(long long total, long long minHands, int count, PriceUnits base,
                                  PriceUnits step);

// The orders as the question before the batch lists them: "第『 1』笔委托手数：3，委托价格：3500",
// one line per order, joined by CR LF.
std::string BatchPlanText(const std::vector<BatchLine>& lines);

// The price step after a click of its arrows: the step text plus (or minus) the tick, within
// -10000 and 10000; a result nearer 0 than 0.0001 is "0". Nothing when the text is no number.
std::optional<std::string> StepBatchPriceStep(std::string_view stepText, PriceUnits tick, bool up);

// ---- The batch list -----------------------------------------------------------------------------

std::vector<std::string> BatchListFieldDefs();
// The status of a batch: empty without a filled figure; 已成, 部成, 已撤, 未报 or 部撤.
std::string BatchStatusText(const BatchOrderRecord& record);
// The row of the list: number, code, buy/sell, open/close, price as received, hands, hedge,
// status.
std::string BatchListRow(const BatchOrderRecord& record);
// The statuses the box "显示可撤委托" lists.
bool BatchStatusWithdrawable(std::string_view status);
