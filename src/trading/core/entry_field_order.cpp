/*
 * Converts the entry's field order between its stored text and a list of names. A stored order is
 * accepted as a whole or replaced by the default one.
 */
#include "trading/core/entry_field_order.h"

#include <algorithm>

#include "common/gbk.h"
#include "common/new_function.h"

const std::vector<std::string>& DefaultEntryFieldOrder() {
    static const std::vector<std::string> names = {G("合约"), G("买卖"), G("开平仓"), G("价格"),
                                                   G("手数")};
    return names;
}

std::vector<std::string> EntryFieldOrder(std::string_view stored) {
    const std::vector<std::string>& defaults = DefaultEntryFieldOrder();
    if (stored.empty()) return defaults;
    std::vector<std::string> names;
    for (size_t i = 0; i < defaults.size(); ++i)
        names.push_back(GetField(stored, static_cast<int>(i)));
    // Five fields that contain all five names must be a permutation, so a repeated name shows up
    // as another one missing and gives the default.
    for (const std::string& name : defaults)
        if (std::find(names.begin(), names.end(), name) == names.end()) return defaults;
    return names;
}

std::string EntryFieldOrderText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + '|';
    return text;
}
