/*
 * Looks up the stored text behind a typed digit and lists the stored texts for a drop-down; both
 * functions work on their arguments alone, with the array index as the digit.
 */
#include "trading/core/quick_codes.h"

#include "common/gbk.h"
#include "common/new_function.h"

std::optional<QuickCodeExpansion> ExpandQuickCodeText(std::string_view typed, QuickCodeMode mode,
                                                      const QuickCodeTexts& texts) {
    const std::string_view digit = TrimView(typed);
    if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') return std::nullopt;
    const std::string& text = texts[static_cast<size_t>(digit[0] - '0')];
    if (text.empty()) return std::nullopt;
    return QuickCodeExpansion{text, mode == QuickCodeMode::Contracts};
}

QuickCodeList BuildQuickCodeList(QuickCodeMode mode, const QuickCodeTexts& edited,
                                 const QuickCodeTexts& saved) {
    QuickCodeList list;
    for (const std::string& text : edited)
        if (!text.empty()) {
            list.hint = G(mode == QuickCodeMode::Contracts ? "快捷合约：" : "快捷品种：") + "\r\n";
            break;
        }
    // The number shown is the array index, not the position in the list: texts saved only at 0 and
    // 3 give lines ending in 0 and 3, but two items.
    for (size_t n = 0; n < saved.size(); ++n) {
        const std::string value = TrimStr(saved[n]);
        if (value.empty()) continue;
        list.items.push_back(value);
        list.hint += value + " -> " + std::to_string(n) + "\r\n";
    }
    return list;
}
