/*
 * Builds the paged margin request and turns each answered record into a display row or into order
 * steps. The caller passes the last record's paging key back as the position to get the next page.
 * Figures that cannot be used are left unset in the steps, while the row still shows a ratio of
 * zero.
 */
#include "trading/core/margin_settings.h"

#include <cmath>

#include "common/code_tables.h"
#include "common/new_function.h"

RequestBody MarginSettingsBody(const TROperator& op, std::string_view position) {
    RequestBody body(op);
    body.empty(2).field("0").field(position);
    if (position.empty()) body.endRecord();
    return body;
}

std::vector<std::string> MarginListFieldDefs() {
    return {"ExchType|ftString",      "Code|ftString",          "Name|ftString",
            "AmountPerHand|ftString", "PriceStep|ftString",     "MinOpenAmount|ftString",
            "MaxOpenAmount|ftString", "BailRatio|ftString"};
}

std::optional<std::string> MarginListRow(const MarginRecord& r) {
    if (r.trimmed(MarginField::Kind) != "1" || r.trimmed(MarginField::Name).empty())
        return std::nullopt;
    // The ratio in percent from its ten-thousandths: 0.0825 is 8.25, with no rounding noise.
    const PriceUnits ratio = PriceTextToUnits(r.text(MarginField::MarginRatio)).value_or(0);
    const std::string percent = FormatPrice(static_cast<double>(ratio) / (kUnitsPerPrice / 100));
    std::string row;
    // The order must match the columns of MarginListFieldDefs, one value for each of its eight
    // definitions.
    for (const std::string& f :
         {ExchangeName(r.text(MarginField::ExchType)), r.text(MarginField::Code),
          r.text(MarginField::Name), r.text(MarginField::HandSize), r.text(MarginField::PriceTick),
          r.text(MarginField::MinHands), r.text(MarginField::MaxHands), percent + "%"})
        row += f + "|";
    return row;
}

ContractSteps MarginSteps(const MarginRecord& r) {
    ContractSteps steps;
    // From 0.5 up the rounding gives at least 1, so a step of 0 hands cannot arise; 0.4 leaves it
    // unset.
    if (const std::optional<double> hands = r.number(MarginField::MinHands)) {
        // Rounded as the settings are shown; a figure beyond any order size is no step.
        if (*hands >= 0.5 && *hands < 1e12) steps.hands = std::llround(*hands);
    }
    if (const std::optional<double> most = r.number(MarginField::MaxHands)) {
        // Cut instead of rounded, so that 10.9 gives 10 and the limit is not exceeded. The upper
        // bound keeps the cast within long long.
        if (*most >= 1 && *most < 1e12) steps.maxHands = static_cast<long long>(*most);
    }
    const std::optional<PriceUnits> tick = PriceTextToUnits(r.text(MarginField::PriceTick));
    if (tick && *tick > 0) steps.tick = *tick;
    return steps;
}
