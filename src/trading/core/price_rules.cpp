/*
 * Does the price arithmetic in int64 counts of ten-thousandths and goes back to double or text for
 * the result. PriceToUnits is the gate from double to units; the text readers, the stepping and
 * the limit test pass through it, so its range check covers them too. An empty optional means that
 * an input did not convert, and it has to be tested before the value is used.
 */
#include "trading/core/price_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/new_function.h"

namespace {

// 1e14 times 10000 is 1e18, below the int64 limit of about 9.2e18, so the rounding in PriceToUnits
// cannot overflow.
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

std::optional<PriceUnits> ExactPriceTextToUnits(std::string_view text) {
    const std::optional<PriceUnits> units = PriceTextToUnits(text);
    if (!units) return std::nullopt;
    // The mantissa's digits and where the point of ten-thousandths falls among them; every
    // digit from there on must be 0.
    text = TrimView(text);
    size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    std::string digits;
    long long point = -1;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.')
            point = static_cast<long long>(digits.size());
        else
            digits += text[i];
    }
    if (point < 0) point = static_cast<long long>(digits.size());
    long long exponent = 0;
    if (i < text.size() && !TryParseInt(text.substr(i + 1), exponent)) return std::nullopt;
    // Index of the first digit worth less than a ten-thousandth. "3700.00001" has its point at 4
    // and no exponent, which gives 8, the place of the final 1, so the text is refused.
    const long long firstFraction = point + exponent + 4;
    // The index can be negative, -1 for "5e-6"; the test then starts at the first digit.
    for (long long d = std::max(0LL, firstFraction); d < static_cast<long long>(digits.size()); ++d)
        if (digits[static_cast<size_t>(d)] != '0') return std::nullopt;
    return units;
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

std::string PriceUnitsText(PriceUnits units) {
    const bool negative = units < 0;
    // Unsigned, so that the most negative value has a magnitude too.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    std::string text = std::to_string(magnitude / kUnitsPerPrice);
    std::string fraction = std::to_string(magnitude % kUnitsPerPrice);
    // The remainder loses its leading zeros as a number: 5 units give "5", which must become
    // "0005" or 0.0005 would read as 0.5.
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return negative ? "-" + text : text;
}

std::string FormatPrice(double value) {
    if (value == 0 || !std::isfinite(value)) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

int TickHundredths(double tick) {
    const auto units = PriceToUnits(tick);
    // The range is tested before the cast, since the quotient is 64 bits wide and the result is an
    // int.
    if (!units || *units <= 0 || *units / kHundredth > INT32_MAX) return 0;
    return static_cast<int>(*units / kHundredth);
}

std::optional<std::string> StepPriceText(std::string_view price, int tickHundredths, bool up) {
    const PriceUnits step = static_cast<PriceUnits>(tickHundredths) * kHundredth;
    PriceUnits p = 0;
    if (TrimView(price).empty()) {
        // With 20 hundredths an empty price starts at 0.2, so a click up gives 0.4 and a click
        // down gives 0.
        p = step;
    } else {
        const auto parsed = PriceTextToUnits(price);
        if (!parsed) return std::nullopt;
        p = *parsed;
    }
    if (up) {
        p += step;
    } else {
        // A price of 0.01 stays where it is. 0.05 less a step of 0.2 falls to -1500 units, which
        // the next line turns into 0.
        if (p > kHundredth) p -= step;
        if (p < kHundredth) p = 0;
    }
    return FormatPrice(static_cast<double>(p) / kUnitsPerPrice);
}

PriceLimitCheck CheckPriceLimits(std::string_view price, std::string_view upper,
                                 std::string_view lower) {
    PriceLimitCheck out;
    const std::string_view upperText = TrimView(upper);
    // Just an empty text or "0" ends the whole test. "0.00" goes on, and its value of 0 then
    // switches off the upper side while the lower one is still tested.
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
