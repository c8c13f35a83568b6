#pragma once
// Quick codes: a single digit typed into a contract-code field stands for a whole contract (quick
// contracts) or for a variety prefix (quick varieties), from the ten texts of the mode in force.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using QuickCodeTexts = std::array<std::string, 10>;  // GBK, for the digits 0-9

enum class QuickCodeMode { Contracts, Varieties };

struct QuickCodeExpansion {
    std::string text;  // the field's new text
    bool selectAll;    // a contract is selected whole; a prefix leaves the caret at its end
};

// The expansion of `typed` (the field's text): only a single digit, blanks around it allowed,
// whose text in `texts` (the mode's ten texts) is not empty.
std::optional<QuickCodeExpansion> ExpandQuickCodeText(std::string_view typed, QuickCodeMode mode,
                                                      const QuickCodeTexts& texts);

// The code combo's drop-down items and hint. `edited` are the texts of the settings edits of the
// mode (any text there puts the heading first), `saved` the values last saved for the mode.
struct QuickCodeList {
    std::vector<std::string> items;  // GBK
    std::string hint;                // GBK, lines ended by CR LF
};
QuickCodeList BuildQuickCodeList(QuickCodeMode mode, const QuickCodeTexts& edited,
                                 const QuickCodeTexts& saved);
