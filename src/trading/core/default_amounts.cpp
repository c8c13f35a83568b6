/*
 * Keeps the per-contract default rows in memory and applies them to prices. The table loads and
 * saves whole rows through the stored-file helpers, and callers edit the public rows directly, so
 * a change reaches the file at the next save. Price checks and offsets are worked in whole price
 * units, which keeps comparisons with ticks and limits exact.
 */
#include "trading/core/default_amounts.h"

#include "common/new_function.h"
#include "common/stored_file.h"
#include "trading/core/price_rules.h"

DefaultAmountRow DefaultAmountRow::FromLine(std::string_view line) {
    const DefaultAmountLine f(line);
    return {f.text(DefaultAmountField::Code), f.text(DefaultAmountField::AmountB),
            f.text(DefaultAmountField::AmountS), f.text(DefaultAmountField::BSPrice),
            f.text(DefaultAmountField::PriceStep)};
}

std::string DefaultAmountRow::Line() const {
    return code + "|" + amountB + "|" + amountS + "|" + bsPrice + "|" + tick + "|";
}

bool DefaultAmountTable::load(std::string* error) {
    return LoadStoredRows(path_, rows, error);
}

bool DefaultAmountTable::save(std::string* error) const {
    return SaveStoredRows(path_, rows, error);
}

// Letter case counts here, unlike in HoldsDefaultCode. The pointer goes into rows, so adding or
// removing rows or loading again can leave it dangling.
const DefaultAmountRow* DefaultAmountTable::find(std::string_view code) const {
    const std::string_view wanted = TrimView(code);
    for (const DefaultAmountRow& r : rows)
        if (r.code == wanted) return &r;
    return nullptr;
}

bool HoldsDefaultCode(const std::vector<DefaultAmountRow>& rows, std::string_view code) {
    const std::string wanted = UpperCaseAscii(TrimView(code));
    for (const DefaultAmountRow& r : rows)
        if (UpperCaseAscii(TrimView(r.code)) == wanted) return true;
    return false;
}

TickCheck CheckTickMultiple(std::string_view price, std::string_view tick) {
    const std::optional<PriceUnits> p = PriceTextToUnits(price);
    const std::optional<PriceUnits> t = PriceTextToUnits(tick);
    // The tick must be above 0 before the multiple test divides by it. Price 10.5 with tick 0.2 is
    // 105000 against 2000 units, 52.5 ticks, hence NotMultiple.
    if (!p || !t || *t <= 0) return TickCheck::NotANumber;
    if (*p < *t) return TickCheck::BelowTick;
    return IsTickMultiple(*p, *t) ? TickCheck::Ok : TickCheck::NotMultiple;
}

DefaultPick ApplyDefaultAmount(const DefaultAmountRow& row, bool buy, std::string_view price,
                               std::string_view upperLimit, std::string_view lowerLimit) {
    const std::string_view hands = buy ? row.amountB : row.amountS;
    DefaultPick pick{hands.empty() || hands == "-" ? "0" : std::string(hands), std::string(price)};
    const std::optional<PriceUnits> p = PriceTextToUnits(price);
    const std::optional<PriceUnits> offset = PriceTextToUnits(row.bsPrice);
    const std::optional<PriceUnits> limit = PriceTextToUnits(buy ? upperLimit : lowerLimit);
    // A price of 0 is no quote: nothing to move.
    if (!p || *p <= 0 || !offset || *offset == 0 || !limit) return pick;
    const PriceUnits moved = buy ? *p + *offset : *p - *offset;
    // Strict comparison: a buy at 3500 with offset 5 becomes 3505 under a limit of 3506, but stays
    // 3500 when the limit is 3505.
    if (buy ? moved < *limit : moved > *limit)
        pick.price = FormatPrice(static_cast<double>(moved) / kUnitsPerPrice);
    return pick;
}
