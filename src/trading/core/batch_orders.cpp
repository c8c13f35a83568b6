/*
 * Splits one large order into several, builds the request for each, and renders the batches the
 * server reports as list rows. BatchSplitRefusal guards the arithmetic of SplitBatch, whose lines
 * then feed both BatchPlanText and BatchOrderBody. Prices stay integers in price units through all
 * calculations and become decimal text only on output. On the list side, BatchStatusText derives a
 * status from the hand counts, and BatchStatusWithdrawable recognises that same text.
 */
#include "trading/core/batch_orders.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "common/gbk.h"
#include "common/new_function.h"

namespace {

constexpr PriceUnits kLargestStep = 10000 * kUnitsPerPrice;

// A missing or unreadable figure counts as 0, so the status logic can compare plain numbers.
long long Whole(const BatchOrderRecord& r, BatchOrderField f) {
    return r.integer(f).value_or(0);
}

// Looks the code up by exact match, so callers trim it first. A code outside the table gives an
// empty cell.
std::string Text(std::string_view code, std::initializer_list<std::pair<const char*, const char*>>
                                            table) {
    for (const auto& [key, text] : table)
        if (code == key) return G(text);
    return {};
}

}  // namespace

std::string BatchLine::priceText() const {
    // The cast comes before the division; dividing the integers would cut off the decimals and
    // turn 3501.4 into 3501.
    return FormatPrice(static_cast<double>(price) / kUnitsPerPrice);
}

RequestBody BatchOrderBody(const TROperator& op, const BatchTicket& t, const BatchLine& line,
                           long long batchNo) {
    RequestBody body(op);
    body.field(t.exchType).empty().typed(t.code, "合约代码").field(t.openClose).field(t.buySell);
    body.field(line.priceText()).field(std::to_string(line.hands));
    body.field("0").field("1").field("2").field(std::to_string(batchNo));
    return body;
}

RequestBody BatchQueryBody(const TROperator& op) {
    return std::move(RequestBody(op).field("0"));
}

RequestBody BatchWithdrawBody(const TROperator& op, std::string_view serial) {
    return std::move(RequestBody(op).field(serial).field("6"));
}

std::optional<std::string> BatchSplitRefusal(long long total, long long minHands, int count) {
    // This test has to come first, because the remainder below divides by minHands. The count test
    // after it likewise keeps SplitBatch from dividing by zero.
    if (minHands <= 0) return G("未取得合约的最小下单手数，请先输入合约代码！");
    const std::string m = std::to_string(minHands);
    // With 10 hands and a minimum of 2, a count of 3 needs 6 and passes, while a count of 6 needs
    // 12 and is refused. 11 hands in 3 orders pass here but fail the multiple test below.
    if (count < 1 || total < minHands * count)
        return G("委托手数不够分配,最小下单手数『") + m + G("』！");
    if (total % minHands != 0) return G("委托手数分配后不符合最小下单手数『") + m + G("』要求！");
    return std::nullopt;
}

std::vector<BatchLine> SplitBatch(long long total, long long minHands, int count, PriceUnits base,
                                  PriceUnits step) {
    std::vector<BatchLine> lines;
    // A refused split yields an empty list without a reason; the text for the trader comes from
    // calling BatchSplitRefusal itself.
    if (BatchSplitRefusal(total, minHands, count)) return lines;
    // The integer division rounds down to whole multiples of the minimum: 10 hands, minimum 2,
    // count 3 give 2 * (10 / 6) = 2, so the orders are 2, 2 and 6. The last one takes the
    // remainder and is still a multiple of 2, because total and each both are.
    const long long each = minHands * (total / (minHands * count));
    for (int i = 0; i < count; ++i) {
        const long long hands = i + 1 < count ? each : total - each * (count - 1);
        lines.push_back({hands, base + step * i});
    }
    return lines;
}

std::string BatchPlanText(const std::vector<BatchLine>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += G("第『") + PadLeftStr(std::to_string(i + 1), ' ', 2) + G("』笔委托手数：") +
                std::to_string(lines[i].hands) + G("，委托价格：") + lines[i].priceText();
    }
    return text;
}

std::optional<std::string> StepBatchPriceStep(std::string_view stepText, PriceUnits tick,
                                              bool up) {
    const std::optional<PriceUnits> step = PriceTextToUnits(stepText);
    if (!step) return std::nullopt;
    // The sum is done in integer units, so 0.2 less a tick of 0.2 is exactly 0. A further click
    // down goes negative, which makes the batch's prices fall from order to order.
    const PriceUnits next = std::clamp(*step + (up ? tick : -tick), -kLargestStep, kLargestStep);
    return FormatPrice(static_cast<double>(next) / kUnitsPerPrice);
}

// BatchListRow writes its values in this order; change both together.
std::vector<std::string> BatchListFieldDefs() {
    return {"i_combine_serial_no|ftInteger", "v_report_code|ftString",
            "c_bs|ftString",                 "c_direction|ftString",
            "e_entrust_price|ftFloat",       "i_entrust_amount|ftInteger",
            "c_hedge|ftString",              "s_entrust_status|ftString"};
}

std::string BatchStatusText(const BatchOrderRecord& r) {
    if (r.trimmed(BatchOrderField::Filled).empty()) return {};
    const long long hands = Whole(r, BatchOrderField::Hands);
    const long long filled = Whole(r, BatchOrderField::Filled);
    const long long withdrawn = Whole(r, BatchOrderField::Withdrawn);
    // The order of these tests decides mixed cases, and fills come before withdrawals: of 10
    // hands, 4 filled and 3 withdrawn read 部成. The withdrawn tests are reached only with nothing
    // filled, where 3 withdrawn read 部撤.
    if (filled == hands) return G("已成");
    if (filled >= 1) return G("部成");
    if (withdrawn == hands) return G("已撤");
    if (withdrawn < 1) return G("未报");
    return G("部撤");
}

std::string BatchListRow(const BatchOrderRecord& r) {
    const std::string fields[] = {
        r.trimmed(BatchOrderField::BatchNo),
        r.trimmed(BatchOrderField::Code),
        Text(r.trimmed(BatchOrderField::BuySell), {{"1", "买入"}, {"2", " 卖出"}}),
        Text(r.trimmed(BatchOrderField::OpenClose),
             {{"1", "开仓"}, {"2", " 平仓"}, {"4", " 平今仓"}}),
        // As the server sends it: an average of several prices has decimals of its own.
        r.trimmed(BatchOrderField::Price),
        r.trimmed(BatchOrderField::Hands),
        Text(r.trimmed(BatchOrderField::Hedge), {{"1", "投机"}, {"2", "套保"}}),
        BatchStatusText(r),
    };
    std::string row;
    for (const std::string& f : fields) row += f + "|";
    return row;
}

bool BatchStatusWithdrawable(std::string_view status) {
    // Matches the exact GBK texts BatchStatusText returns, so a wording changed there must be
    // changed here too. An empty status is not withdrawable.
    return status == G("未报") || status == G("部撤") || status == G("部成");
}
