/*
 * Tracks withdrawn orders until their replacements can go out. Order answers reach the lines
 * through update, which stores status and fills; step later judges each line by those stored
 * values and its age. Nothing is sent from here: the caller acts on the returned decisions, and a
 * finished line survives only as the copy inside its decision.
 */
#include "trading/core/reprice_queue.h"

#include <algorithm>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/order_log.h"
#include "trading/core/order_record.h"

namespace {

constexpr std::string_view kKind2006 = "2006";

// An empty status matches no set, so a line without an answer keeps waiting.
bool IsOneOf(std::string_view status, std::string_view codes) {
    return status.size() == 1 && codes.find(status[0]) != std::string_view::npos;
}

}  // namespace

long long RepriceLine::handsToOrder() const {
    // With 10 hands typed, 2 filled at opening and 5 seen now, 3 were filled since and 7 remain.
    // Before the first answer filledSeen is 0; without the inner max, the difference of -2 would
    // raise the order to 12.
    const long long filledSince = std::max(0LL, filledSeen - filledAtOpen);
    return std::max(0LL, hands - filledSince);
}

bool RepriceQueue::IsWithdrawn(std::string_view status, std::string_view serverKind) {
    return IsOneOf(status, serverKind == kKind2006 ? "56" : "34");
}

bool RepriceQueue::IsFinal(std::string_view status, std::string_view serverKind) {
    return IsOneOf(status, serverKind == kKind2006 ? "568D" : "34CE");
}

void RepriceQueue::update(const OrderRecord& record) {
    const std::string number = TrimStr(record.text(OrderField::EntrustNo));
    if (number.empty()) return;
    const std::string status = TrimStr(record.text(OrderField::StatusCode));
    const long long filled = record.businAmount().value_or(0);
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->entrustNo != number) continue;
        it->status = status;
        // Keeping the maximum stops a late answer, or one without a readable amount (taken as 0),
        // from lowering the fills.
        it->filledSeen = std::max(it->filledSeen, filled);
    }
}

std::vector<RepriceQueue::Decision> RepriceQueue::step(int64_t nowMs, std::string_view serverKind) {
    std::vector<Decision> out;
    // Going downward, an erase shifts only lines already handled.
    for (size_t i = lines_.size(); i-- > 0;) {
        const RepriceLine& line = lines_[i];
        Decision d;
        // Age is tested first, so a line past the limit is given up even if its withdrawal has
        // just been reported; at exactly kWaitMs it is still served.
        if (nowMs - line.queuedMs > kWaitMs || TrimView(line.clientNo).empty())
            d.action = Action::TimedOut;
        else if (IsWithdrawn(line.status, serverKind))
            d.action = line.handsToOrder() > 0 ? Action::SendNew : Action::Drop;
        else if (IsFinal(line.status, serverKind))
            d.action = Action::Drop;
        // Copied before the erase, which invalidates the reference.
        d.line = line;
        if (d.action != Action::AskAgain) lines_.erase(lines_.begin() + static_cast<long>(i));
        out.push_back(std::move(d));
    }
    return out;
}

std::string RepriceOrderLogRecord(const std::tm& now, int clientNo, const RepriceLine& line) {
    const std::string& hd = line.openClose;
    const std::string& bs = line.buySell;
    const std::string fields[] = {std::to_string(clientNo),
                                  line.account,
                                  line.exchType,
                                  line.code,
                                  hd == "1"   ? G("开仓")
                                  : hd == "2" ? G("平仓")
                                  : hd == "4" ? G("平今仓")
                                              : hd,
                                  bs == "1"   ? G("买入")
                                  : bs == "2" ? G("卖出")
                                              : bs,
                                  line.hedge == "1" ? G("投机") : G("套保"),
                                  line.price,
                                  std::to_string(line.handsToOrder())};
    std::string record = FormatLogTime(now) + "|";
    for (const std::string& f : fields) record += f + "|";
    return record;
}
