#include "trading/core/price_rules.h"

#include <cmath>
#include <cstdio>

#include "common/new_function.h"

namespace {

constexpr double kLargestPrice = 1e14;
constexpr PriceUnits kHundredth = kUnitsPerPrice / 100;

}  // namespace

std::optional<PriceUnits> PriceToUnits(double value) {
    if (!std::isfinite(value) || std::fabs(value) > kLargestPrice) return std::nullopt;
    return static_cast<PriceUnits>(std::llround(value * kUnitsPerPrice));
}

std::optional<PriceUnits> PriceTextToUnits(std::string_view text) {
    double value = 0;
    if (!TryParseDecimal(text, value)) return std::nullopt;
    return PriceToUnits(value);
}

bool IsTickMultiple(PriceUnits price, PriceUnits tick) {
    if (tick <= 0) return true;
    return price % tick == 0;
}

std::optional<double> StepPrice(double price, double step, int steps) {
    const auto p = PriceToUnits(price);
    const auto s = PriceToUnits(step);
    if (!p || !s) return std::nullopt;
    return static_cast<double>(*p + *s * steps) / kUnitsPerPrice;
}

std::string FormatPrice(double value) {
    if (value == 0 || !std::isfinite(value)) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

int TickHundredths(double tick) {
    const auto units = PriceToUnits(tick);
    if (!units || *units <= 0 || *units / kHundredth > INT32_MAX) return 0;
    return static_cast<int>(*units / kHundredth);
}

std::optional<std::string> StepPriceText(std::string_view price, int tickHundredths, bool up) {
    const PriceUnits step = static_cast<PriceUnits>(tickHundredths) * kHundredth;
    PriceUnits p = 0;
    if (TrimView(price).empty()) {
        p = step;
    } else {
        const auto parsed = PriceTextToUnits(price);
        if (!parsed) return std::nullopt;
        p = *parsed;
    }
    if (up) {
        p += step;
    } else {
        if (p > kHundredth) p -= step;
        if (p < kHundredth) p = 0;
    }
    return FormatPrice(static_cast<double>(p) / kUnitsPerPrice);
}

PriceLimitCheck CheckPriceLimits(std::string_view price, std::string_view upper,
                                 std::string_view lower) {
    PriceLimitCheck out;
    const std::string_view upperText = TrimView(upper);
    if (upperText.empty() || upperText == "0") return out;
    const auto p = PriceTextToUnits(price);
    if (!p || *p == 0) return out;
    const auto up = PriceTextToUnits(upper);
    const auto down = PriceTextToUnits(lower);
    out.upperInvalid = !up;
    out.lowerInvalid = !down && !TrimView(lower).empty();
    // A limit of 0.0001 or less leaves its side untested.
    if (down && *down > 1 && *p < *down)
        out.breach = LimitBreach::BelowLower;
    else if (up && *up > 1 && *p > *up)
        out.breach = LimitBreach::AboveUpper;
    return out;
}
