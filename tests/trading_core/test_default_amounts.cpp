// Default amounts: the layout of a row, the lookups of the quotes (exact code) and of adding (any
// letter case), the offset against the contract's tick in ten-thousandths, and what a quote pick
// takes from a row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "trading/core/default_amounts.h"

namespace {

namespace fs = std::filesystem;

TEST(DefaultAmounts, RowPositions) {
    const std::string line = "SR705|3||2|1|";
    const DefaultAmountLine f(line);
    const std::pair<DefaultAmountField, const char*> expected[] = {
        {DefaultAmountField::Code, "SR705"},  {DefaultAmountField::AmountB, "3"},
        {DefaultAmountField::AmountS, ""},    {DefaultAmountField::BSPrice, "2"},
        {DefaultAmountField::PriceStep, "1"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(f.text(field), text) << static_cast<int>(field);
    EXPECT_EQ(DefaultAmountRow::FromLine(line).Line(), line);
}

TEST(DefaultAmounts, QuotesFindTheExactCodeAddingAnyCase) {
    std::string tmpl = (fs::temp_directory_path() / "kes_default_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    DefaultAmountTable table(tmpl + "/DefaultAmount.ini");
    ASSERT_TRUE(table.load());  // missing: empty
    table.rows.push_back({"cu0705", "1", "2", "10", "10"});
    table.rows.push_back({"SR705", "3", "", "2", "1"});
    std::string error;
    ASSERT_TRUE(table.save(&error)) << error;

    DefaultAmountTable again(table.path());
    ASSERT_TRUE(again.load(&error)) << error;
    ASSERT_EQ(again.rows.size(), 2u);
    ASSERT_NE(again.find(" SR705 "), nullptr);
    EXPECT_EQ(again.find("SR705")->amountB, "3");
    EXPECT_EQ(again.find("sr705"), nullptr);
    EXPECT_TRUE(HoldsDefaultCode(again.rows, " sr705"));
    EXPECT_TRUE(HoldsDefaultCode(again.rows, "CU0705"));
    EXPECT_FALSE(HoldsDefaultCode(again.rows, "SR707"));
    fs::remove_all(tmpl);
}

TEST(DefaultAmounts, PriceAgainstTheTickInTenThousandths) {
    struct Case {
        const char* price;
        const char* tick;
        TickCheck check;
    };
    const Case cases[] = {
        {"0.5", "0.2", TickCheck::NotMultiple},
        {"0.4", "0.2", TickCheck::Ok},
        {"0.5", "1", TickCheck::BelowTick},
        {"3521.5", "1", TickCheck::NotMultiple},
        {"3521", "1", TickCheck::Ok},
        {"3801.2", "0.2", TickCheck::Ok},  // 3801.2 / 0.2 in doubles is 19005.999...
        {"0.29", "0.01", TickCheck::Ok},
        {"0.3", "0.05", TickCheck::Ok},
        {"2", "", TickCheck::NotANumber},         // no contract check answered yet
        {"2", "0", TickCheck::NotANumber},        // a tick of 0 is unknown
        {"2", "0.00001", TickCheck::NotANumber},  // below a ten-thousandth: unknown too
        {"2", "-1", TickCheck::NotANumber},
        {"abc", "1", TickCheck::NotANumber},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckTickMultiple(c.price, c.tick), c.check) << c.price << " / " << c.tick;
}

TEST(DefaultAmounts, PickTakesTheHandsAndMovesThePriceWithinTheLimits) {
    struct Case {
        const char* amountB;
        const char* amountS;
        const char* offset;
        bool buy;
        const char* price;
        const char* upper;
        const char* lower;
        const char* amount;
        const char* moved;
    };
    const Case cases[] = {
        {"3", "4", "2", false, "3520", "3600", "3500", "4", "3518"},
        {"3", "4", "2", false, "3520", "3600", "3519", "4", "3520"},  // would pass the limit
        {"3", "4", "2", true, "3520", "3600", "3500", "3", "3522"},
        {"3", "4", "2", true, "3520", "3521", "3500", "3", "3520"},
        {"", "-", "0.2", true, "3801.2", "3900", "3700", "0", "3801.4"},
        {"", "-", "0.2", false, "3801.2", "3900", "3700", "0", "3801"},
        {"5", "5", "", true, "3520", "3600", "3500", "5", "3520"},  // no offset
        {"5", "5", "0", true, "3520.00", "3600", "3500", "5", "3520.00"},
        {"5", "5", "x", true, "3520", "3600", "3500", "5", "3520"},  // offset no number
        {"5", "5", "2", true, "3520", "-", "3500", "5", "3520"},     // limit no number
        {"5", "5", "2", true, "0", "3600", "3500", "5", "0"},        // no ask quoted
    };
    for (const Case& c : cases) {
        const DefaultAmountRow row{"SR705", c.amountB, c.amountS, c.offset, "1"};
        const DefaultPick pick = ApplyDefaultAmount(row, c.buy, c.price, c.upper, c.lower);
        EXPECT_EQ(pick.amount, c.amount) << c.price << " " << c.offset;
        EXPECT_EQ(pick.price, c.moved) << c.price << " " << c.offset << " " << c.buy;
    }
}

}  // namespace
