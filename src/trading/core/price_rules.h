#pragma once
// Price arithmetic of the order pages. Prices are tested and stepped in whole ten-thousandths
// (integers), never by dividing doubles: 3801.2 is a multiple of 0.2, and 0.29 stays 0.29.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A price in whole ten-thousandths (3801.2 is 38012000).
using PriceUnits = int64_t;
constexpr PriceUnits kUnitsPerPrice = 10000;

// The value rounded to the nearest ten-thousandth; nothing for NaN, infinities and values whose
// units would not fit (|value| above 1e14).
std::optional<PriceUnits> PriceToUnits(double value);
// The text read strictly (blanks around it allowed), then as above; nothing when it is no number.
std::optional<PriceUnits> PriceTextToUnits(std::string_view text);

// The text read strictly and only when it names a whole number of ten-thousandths: nothing when
// it is no number or holds a digit other than 0 past the fourth decimal ("3700.00001"), which
// the rounding of PriceTextToUnits would hide.
std::optional<PriceUnits> ExactPriceTextToUnits(std::string_view text);

// Whether `price` is a whole multiple of `tick`. A tick of 0 or less is unknown: the test is
// skipped and the price passes.
bool IsTickMultiple(PriceUnits price, PriceUnits tick);

// price + steps * step, added in ten-thousandths; nothing when either does not convert.
std::optional<double> StepPrice(double price, double step, int steps);

// Whole ten-thousandths as exact decimal text, trailing zeros dropped ("3710", "3700.2",
// "-0.0005").
std::string PriceUnitsText(PriceUnits units);

// A price as text: at most 15 significant digits, trailing zeros dropped ("3500.2", "0", "12").
std::string FormatPrice(double value);

// The price tick in hundredths as the price up-down button keeps it: the tick's hundredths with
// the rest dropped (0.2 gives 20, 0.29 gives 29, 0.005 gives 0); 0 for a tick that is no number
// or not above 0.
int TickHundredths(double tick);

// One click of the price up-down button on `price`, stepping by `tickHundredths` hundredths: an
// empty price starts from one step; up adds a step; down takes a step off a price above 0.01,
// and a result below 0.01 is "0". Nothing when the price is no number.
std::optional<std::string> StepPriceText(std::string_view price, int tickHundredths, bool up);

// The limit test of a typed price against the contract's limit captions.
enum class LimitBreach { None, BelowLower, AboveUpper };
struct PriceLimitCheck {
    LimitBreach breach = LimitBreach::None;
    bool upperInvalid = false;  // the upper limit is no number: its side was skipped
    bool lowerInvalid = false;  // the lower limit is text but no number: its side was skipped
};
// A price that is no number or 0 passes. An upper limit that is empty or "0" switches the whole
// test off. Each side is tested only when its limit is a number above 0.0001 (an empty lower
// limit leaves its side off); a price equal to a limit passes.
PriceLimitCheck CheckPriceLimits(std::string_view price, std::string_view upper,
                                 std::string_view lower);
