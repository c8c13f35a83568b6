// Price rules in whole ten-thousandths: conversion, tick multiples, stepping, printing and the
// limit test, each as a table of cases that double arithmetic would get wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "trading/core/price_rules.h"

namespace {

// One unit is 0.0001, so 3801.2 becomes 38012000. Rounding goes to the nearest unit: 0.00005 gives
// 1 and 0.00004 gives 0. The size limit lies between 1e14 and 1.1e14, although 1.1e18 units would
// still fit in 64 bits, and NaN and infinity give no value.
TEST(PriceRules, ConvertsToWholeTenThousandths) {
    struct Case {
        double value;
        std::optional<PriceUnits> units;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c :
         {Case{3801.2, 38012000}, Case{0.29, 2900}, Case{-1.5, -15000}, Case{0.00005, 1},
          Case{0.00004, 0}, Case{1e14, 1'000'000'000'000'000'000}, Case{1.1e14, std::nullopt},
          Case{nan, std::nullopt}, Case{inf, std::nullopt}})
        EXPECT_EQ(PriceToUnits(c.value), c.units) << c.value;

    // Blanks around the number and an exponent are accepted: "1e2" is 100, or 1000000 units. The
    // rest of the text must belong to the number, so "3801.2x" and "1,000" are refused instead of
    // being read up to the odd character.
    EXPECT_EQ(PriceTextToUnits(" 3801.2 "), 38012000);
    EXPECT_EQ(PriceTextToUnits("1e2"), 1000000);
    for (const char* bad : {"", " ", "abc", "1,000", "3801.2x", "inf", "nan"})
        EXPECT_EQ(PriceTextToUnits(bad), std::nullopt) << bad;
}

// A price sent as typed must be the price tested: a fifth decimal that the rounding to
// ten-thousandths hides is refused, in any of the forms the strict reader takes.
TEST(PriceRules, ExactTextHoldsNoDigitPastTheFourthDecimal) {
    struct Case {
        const char* text;
        std::optional<PriceUnits> units;
    };
    for (const Case& c :
         {Case{"3700.00001", std::nullopt}, Case{"3700.00005", std::nullopt},
          Case{"3700.12345", std::nullopt}, Case{"0.00001", std::nullopt},
          Case{"3700.1234", 37001234}, Case{" 3700.20000 ", 37002000}, Case{"-3700.5", -37005000},
          Case{"3700", 37000000}, Case{"3.7e3", 37000000}, Case{"3.70001e3", 37000100},
          Case{"3.7000001e3", 37000001}, Case{"3.70000001e3", std::nullopt},
          Case{"37000001e-4", 37000001},
          Case{"370000001e-5", std::nullopt}, Case{"1e-5", std::nullopt}, Case{".5", 5000},
          Case{"abc", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(ExactPriceTextToUnits(c.text), c.units) << c.text;

    struct Text {
        PriceUnits units;
        const char* text;
    };
    for (const Text& t : {Text{37100000, "3710"}, Text{37002000, "3700.2"}, Text{1, "0.0001"},
                          Text{0, "0"}, Text{-5, "-0.0005"}, Text{-37005000, "-3700.5"},
                          Text{1'000'000'000'000'000'001, "100000000000000.0001"}})
        EXPECT_EQ(PriceUnitsText(t.units), t.text) << t.units;
}

// The test is a remainder of whole units: 3801.2 over 0.2 is 38012000 over 2000 with nothing left,
// while 3801.3 leaves 1000. A tick of 0 or below means unknown and lets any price pass, which also
// keeps the remainder from dividing by zero.
TEST(PriceRules, TickMultiplesAreExactAndAnUnknownTickPasses) {
    struct Case {
        double price, tick;
        bool multiple;
    };
    for (const Case& c :
         {Case{3801.2, 0.2, true}, Case{3801.3, 0.2, false}, Case{3801.25, 0.05, true},
          Case{0.29, 0.01, true}, Case{68510, 10, true}, Case{68515, 10, false},
          Case{0.3, 0.1, true}, Case{100, 0, true}, Case{100.01, -5, true}}) {
        const auto p = PriceToUnits(c.price);
        const auto t = PriceToUnits(c.tick);
        // Both optionals must hold a value before they are dereferenced below, so a failed
        // conversion ends the test here.
        ASSERT_TRUE(p && t);
        EXPECT_EQ(IsTickMultiple(*p, *t), c.multiple) << c.price << " / " << c.tick;
    }
}

// Fifteen digits are few enough to hide the noise of binary fractions: 0.1 + 0.2 is stored as
// about 0.30000000000000004 and prints as "0.3". Trailing zeros are dropped, and negative zero
// prints without its sign.
TEST(PriceRules, PrintsAtMostFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c : {Case{3500.2000000000003, "3500.2"}, Case{0.1 + 0.2, "0.3"}, Case{0, "0"},
                          Case{-0.0, "0"}, Case{12, "12"}, Case{0.0001, "0.0001"},
                          Case{-3.5, "-3.5"}, Case{123456789012.5, "123456789012.5"}})
        EXPECT_EQ(FormatPrice(c.value), c.text) << c.value;
}

// The last argument is a signed number of ticks. 3500 with tick 0.2 goes 35000000 + 2000 =
// 35002000 units, which is 3500.2; three ticks from 3801.2 give 3801.8. A price that does not
// convert gives no value instead of a NaN.
TEST(PriceRules, StepsInTenThousandths) {
    EXPECT_EQ(FormatPrice(*StepPrice(3500, 0.2, 1)), "3500.2");
    EXPECT_EQ(FormatPrice(*StepPrice(3500.2, 0.2, -1)), "3500");
    EXPECT_EQ(FormatPrice(*StepPrice(0.7, 0.1, 1)), "0.8");  // 0.7 + 0.1 is 0.7999... in doubles
    EXPECT_EQ(FormatPrice(*StepPrice(3801.2, 0.2, 3)), "3801.8");
    EXPECT_EQ(StepPrice(std::numeric_limits<double>::quiet_NaN(), 0.2, 1), std::nullopt);
}

// The rest is cut after the conversion to units, not on the double. 0.29 is 2900 units and so 29
// hundredths, whereas 0.29 * 100 in doubles falls just under 29 and would be cut to 28. A tick of
// 0.015 is 150 units and gives 1; a negative or NaN tick gives 0.
TEST(PriceRules, TickInHundredthsDropsTheRest) {
    struct Case {
        double tick;
        int hundredths;
    };
    for (const Case& c : {Case{0.2, 20}, Case{0.29, 29}, Case{0.005, 0}, Case{0.015, 1},
                          Case{1, 100}, Case{10, 1000}, Case{0, 0}, Case{-0.2, 0},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0}})
        EXPECT_EQ(TickHundredths(c.tick), c.hundredths) << c.tick;
}

// The tag is the step in hundredths, as TickHundredths makes it: 20 moves the price by 0.2. An
// empty price is treated as one step, so up gives 0.2 + 0.2 = "0.4" and down gives "0". Text that
// is no number gives no result at all, which differs from the unchanged price returned for a tag
// of 0.
TEST(PriceRules, UpDownButtonStepsThePriceText) {
    struct Case {
        const char* price;
        int tag;
        bool up;
        std::optional<std::string> result;
    };
    for (const Case& c : {
             Case{"3500", 20, true, "3500.2"},
             Case{"3500.2", 20, false, "3500"},
             Case{"0.7", 10, true, "0.8"},
             Case{"0.02", 5, false, "0"},     // 0.02 - 0.05 is below 0.01
             Case{"0.01", 5, false, "0.01"},  // not above 0.01: no step
             Case{"0.005", 5, false, "0"},
             Case{"", 20, true, "0.4"},  // an empty price starts from one step
             Case{"", 20, false, "0"},
             Case{"3500.2", 0, true, "3500.2"},  // a tick finer than 0.01 no longer steps
             Case{" 12 ", 100, true, "13"},
             Case{"abc", 20, true, std::nullopt},
             Case{"1,000", 20, false, std::nullopt},
         })
        EXPECT_EQ(StepPriceText(c.price, c.tag, c.up), c.result)
            << "'" << c.price << "' " << c.tag << (c.up ? " up" : " down");
}

// The inputs are tested in order. A price that is no number or is 0 ends the test, and so does an
// upper limit that is empty, 0 or 0.0001, even if the price lies under the lower limit: "50"
// against "" and "90" passes. An upper limit that is no number is only flagged, and the lower one
// is still tested.
TEST(PriceRules, LimitTestSkipsWhatIsUnknown) {
    struct Case {
        const char* price;
        const char* upper;
        const char* lower;
        LimitBreach breach;
        bool upperInvalid, lowerInvalid;
    };
    using B = LimitBreach;
    for (const Case& c : {
             Case{"100", "110", "90", B::None, false, false},
             Case{"89.8", "110", "90", B::BelowLower, false, false},
             Case{"110.2", "110", "90", B::AboveUpper, false, false},
             Case{"90", "110", "90", B::None, false, false},  // equal to a limit passes
             Case{"110", "110", "90", B::None, false, false},
             Case{"0", "110", "90", B::None, false, false},  // a market order
             Case{"abc", "110", "90", B::None, false, false},
             Case{"50", "", "90", B::None, false, false},  // no upper limit: no test at all
             Case{"50", "0", "90", B::None, false, false},
             Case{"50", "x", "90", B::BelowLower, true, false},
             Case{"200", "x", "90", B::None, true, false},
             Case{"50", "110", "y", B::None, false, true},
             Case{"200", "110", "y", B::AboveUpper, false, true},
             Case{"50", "110", "", B::None, false, false},
             Case{"0.00005", "110", "0.0001", B::None, false, false},  // 0.0001 switches it off
             Case{"0.0001", "110", "0.0002", B::BelowLower, false, false},
             Case{"200", "0.0001", "90", B::None, false, false},
         }) {
        // The flags are compared apart from the breach because both can occur together: "200"
        // against "110" and "y" is above the upper limit while the lower limit is reported as
        // invalid.
        const PriceLimitCheck r = CheckPriceLimits(c.price, c.upper, c.lower);
        EXPECT_EQ(r.breach, c.breach) << c.price << " " << c.upper << " " << c.lower;
        EXPECT_EQ(r.upperInvalid, c.upperInvalid) << c.price << " " << c.upper;
        EXPECT_EQ(r.lowerInvalid, c.lowerInvalid) << c.price << " " << c.lower;
    }
}

}  // namespace
