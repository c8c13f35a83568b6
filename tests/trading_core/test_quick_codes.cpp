// Quick codes: which typed texts expand and to what in either mode, and the code combo's list
// and hint from the saved values.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/gbk.h"
#include "trading/core/quick_codes.h"

namespace {

QuickCodeTexts Texts() {
    QuickCodeTexts t;
    t[1] = "SR705";
    t[3] = "cu07";
    t[9] = "IF0705";
    return t;
}

struct ExpandCase {
    const char* typed;
    QuickCodeMode mode;
    std::optional<std::string> text;
    bool selectAll;
};

TEST(QuickCodes, ASingleDigitExpandsFromItsText) {
    const ExpandCase cases[] = {
        {"1", QuickCodeMode::Contracts, "SR705", true},
        {" 9 ", QuickCodeMode::Contracts, "IF0705", true},  // blanks around the digit
        {"3", QuickCodeMode::Varieties, "cu07", false},     // caret at the end
        {"12", QuickCodeMode::Contracts, std::nullopt, false},
        {"2", QuickCodeMode::Contracts, std::nullopt, false},  // its text is empty
        {"a", QuickCodeMode::Contracts, std::nullopt, false},
        {"", QuickCodeMode::Varieties, std::nullopt, false},
        {"1 2", QuickCodeMode::Varieties, std::nullopt, false},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        const std::optional<QuickCodeExpansion> e = ExpandQuickCodeText(c.typed, c.mode, Texts());
        ASSERT_EQ(e.has_value(), c.text.has_value());
        if (!e) continue;
        EXPECT_EQ(e->text, *c.text);
        EXPECT_EQ(e->selectAll, c.selectAll);
    }
}

TEST(QuickCodes, ListHoldsTheSavedValuesAndTheHintNamesTheirDigits) {
    QuickCodeTexts saved;
    saved[0] = " SR705 ";
    saved[4] = "   ";
    saved[7] = "cu0705";
    const QuickCodeList list = BuildQuickCodeList(QuickCodeMode::Contracts, Texts(), saved);
    EXPECT_EQ(list.items, (std::vector<std::string>{"SR705", "cu0705"}));
    EXPECT_EQ(list.hint, G("快捷合约：") + "\r\nSR705 -> 0\r\ncu0705 -> 7\r\n");

    // No edit holds text: no heading; the varieties' heading otherwise.
    EXPECT_EQ(BuildQuickCodeList(QuickCodeMode::Varieties, QuickCodeTexts{}, saved).hint,
              "SR705 -> 0\r\ncu0705 -> 7\r\n");
    EXPECT_EQ(BuildQuickCodeList(QuickCodeMode::Varieties, Texts(), QuickCodeTexts{}).hint,
              G("快捷品种：") + "\r\n");
}

}  // namespace
