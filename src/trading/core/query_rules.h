#pragma once
// The plain rules of the query pages and the holdings page: the query throttle, the history date
// checks, the status sets of the order query, the client part of the query bodies, the row texts
// of the order, fill, fund-flow and holdings lists, the funds panel's texts and the close
// prefill from a holdings row. Texts are GBK; nothing here throws on what a server sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trading/core/answer_records.h"

class OrderRecord;
struct TROperator;

// ---- Throttle ---------------------------------------------------------------------------------

// A throttled query may go when no query went before or at least `intervalMs` have passed since
// the last one (elapsed time of the steady clock); then the time is kept.
bool QueryThrottlePasses(int64_t nowMs, int64_t intervalMs, int64_t& lastMs, bool& hasLast);

// ---- History range ----------------------------------------------------------------------------

enum class HistoryRangeCheck { Ok, StartAfterToday, EndBeforeStart, TooLong };
// Dates as day numbers (any consecutive count, such as Julian days).
HistoryRangeCheck CheckHistoryRange(int64_t startDay, int64_t endDay, int64_t today);

// ---- Order query ------------------------------------------------------------------------------

// The status codes asked for by the two hide boxes.
const char* EntrustStatusSet(bool hideWithdrawn, bool hideFilled);

// "0.00" (two decimals, no separators, rounded).
std::string FixedTwo(double value);

// The average fill price of an order record: 0 without filled hands, else the filled value per
// hand and multiplier, cut to four decimals; a multiplier of 0 or less counts as 1.
double AverageFillPrice(const OrderRecord& record);

// Field definitions and the row of the order query list.
std::vector<std::string> QueryEntrustFieldDefs();
std::string QueryEntrustRow(const OrderRecord& record);
// The order kind text of position 21 ("普通单" ... "抄盘委托", "未知委托").
std::string EntrustKindText(std::string_view code);

// The client part of the order and fill query bodies.
struct QueryClientPart {
    std::string client;
    std::optional<std::string> password;  // absent: no field is written
};
// `agent`: the agent order page shows; `choice` the client combo's text (GBK); `accounts` the
// lines client|name|password.
QueryClientPart MakeQueryClientPart(bool agent, std::string_view choice,
                                    const std::vector<std::string>& accounts, const TROperator& op);

// ---- Fill query and fund flow -----------------------------------------------------------------

std::vector<std::string> QueryBusinFieldDefs();
std::string QueryBusinRow(std::string_view record, bool showFee);
std::vector<std::string> QueryCurrentFieldDefs();
std::string QueryCurrentRow(std::string_view record);

// ---- Holdings ---------------------------------------------------------------------------------

std::vector<std::string> HoldFieldDefs();
std::string HoldRow(std::string_view record);
std::vector<std::string> CombineHoldFieldDefs();
std::string CombineHoldRow(std::string_view record);
// The line of the external holdings reply: code, Bs text, "1", total closable, total holding,
// today closable (thousands separators), each followed by '|', then CR LF.
std::string HoldReplyLine(std::string_view record);

// ---- Funds ------------------------------------------------------------------------------------

enum class TextColour { Unchanged, Red, Blue, Green, Black, Maroon };

struct FundsView {
    std::string currBala, totalBala, enableBala, fetchBala, preBail, holdProfit, dropProfit,
        dropProfitT, frozen, interest, fare, pledged, exchRisk, fundRatio;
    TextColour fundRatioColour = TextColour::Unchanged;
    TextColour exchRiskColour = TextColour::Unchanged;
    TextColour holdProfitColour = TextColour::Red;
    TextColour dropProfitColour = TextColour::Red;
    TextColour dropProfitTColour = TextColour::Red;
    // The rows of the fund list, each six fields followed by '|'.
    std::vector<std::string> rows;
};
// The funds panel from the 5300 record. `feeRowFlag`, `serverKind` and `showExchRisk` come from
// the operator record.
FundsView MakeFundsView(std::string_view record, const TROperator& op);

// The colour of a fund-list cell of column `tag` (1-6).
TextColour FundCellColour(int tag, std::string_view value);
// The colour of a profit cell: red above 0, else green.
TextColour ProfitColour(std::string_view value);

// ---- Close prefill ----------------------------------------------------------------------------

enum class HoldColumn { Today, History, Total, Other };
enum class CombineColumn { TodayBuy, TodaySell, TotalBuy, TotalSell, Other };

struct ClosePrefill {
    std::string code;
    std::string buySell;     // the closing order's: "1" buy, "2" sell
    std::string openClose;   // "2" close, "4" close today
    long long hands = 0;     // 0 when there is nothing to close (or no number)
    std::string amount;      // the hands put into the entry: at most "1000"
    bool exchType3 = false;  // the operator record's exchange becomes "3"
};

// The close order of a holding, by the column of its row that was clicked.
ClosePrefill HoldClosePrefill(const HoldRecord& record, HoldColumn hit);
// The reverse open of a holding: every closable hand, on the other side, whatever the exchange.
ClosePrefill HoldReverseOpen(const HoldRecord& record);
// The same of a combined holding; nothing for a click beside the four amount columns.
std::optional<ClosePrefill> CombineClosePrefill(const CombinedHoldRecord& record,
                                                CombineColumn hit);
// The hands of a prefill: the text without commas, capped at 1000; 0 when it is no number.
long long PrefillHands(std::string_view text);
