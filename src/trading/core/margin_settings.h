#pragma once
// The margin settings of the contracts the client may trade (5309, 取合约保证金设置): hand
// size, price tick, the least and the most hands of an order and the margin ratio, answered page
// by page. The settings page lists them (合约信息); the cancel-and-reprice dialog steps its hands
// and price by a listed contract's minimum hands and tick. Texts are GBK.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/operator_record.h"
#include "common/request_body.h"
#include "trading/core/answer_records.h"
#include "trading/core/price_rules.h"

enum class MarginField : int {
    Code = 0,          // contract code
    Name = 1,          // contract name
    ExchType = 2,      // exchange type "1".."4"
    Kind = 4,          // record kind: only "1" is a contract of the list
    HandSize = 5,      // units of one hand
    PriceTick = 8,     // minimum price step
    MinHands = 11,     // least hands of an order
    MaxHands = 14,     // most hands of an order
    MarginRatio = 16,  // margin as a fraction (0.08)
    PositionStr = 24,  // paging key of the next page (on a page's last record)
};
using MarginRecord = AnswerFields<MarginField, 25>;

// 5309: two empty fields, "0" and the position of the last record of the page before; the first
// page (an empty position) ends with CR LF.
RequestBody MarginSettingsBody(const TROperator& op, std::string_view position);

std::vector<std::string> MarginListFieldDefs();
// The list's row: exchange name, code, name, hand size, tick, least and most hands, the ratio in
// percent ("8%"; a ratio that is no number gives "0%"). Nothing for a record of another kind or
// without a name.
std::optional<std::string> MarginListRow(const MarginRecord& record);

// The steps a listed contract gives an order dialog; a figure that is no number or not above 0
// is unknown.
struct ContractSteps {
    std::optional<long long> hands;   // least hands of an order (rounded)
    std::optional<PriceUnits> tick;   // exact, in ten-thousandths
    std::optional<long long> maxHands;  // most hands of an order (whole hands, fraction cut)
};
ContractSteps MarginSteps(const MarginRecord& record);
