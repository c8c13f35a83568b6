// The normal entry's field order as stored in [EntrustOrder] Order: which stored texts give the
// client's order and which fall back to the default one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "trading/core/entry_field_order.h"

namespace {

std::vector<std::string> Names(std::initializer_list<const char*> utf8) {
    std::vector<std::string> names;
    for (const char* n : utf8) names.push_back(G(n));
    return names;
}

TEST(EntryFieldOrder, StoredTextGivesTheOrderOnlyWhenItsFirstFiveFieldsNameAllFive) {
    const std::vector<std::string> defaults = Names({"合约", "买卖", "开平仓", "价格", "手数"});
    struct Case {
        const char* stored;
        std::vector<std::string> expected;
    } cases[] = {
        {"", defaults},
        {"手数|价格|开平仓|买卖|合约|", Names({"手数", "价格", "开平仓", "买卖", "合约"})},
        // No '|' after the last name, and fields after the fifth, do not matter.
        {"买卖|合约|开平仓|手数|价格", Names({"买卖", "合约", "开平仓", "手数", "价格"})},
        {"合约|买卖|开平仓|手数|价格|合约|", Names({"合约", "买卖", "开平仓", "手数", "价格"})},
        // A repeated name pushes "价格" out of the first five fields.
        {"合约|合约|买卖|开平仓|手数|价格|", defaults},
        {"合约|买卖|开平仓|手数|", defaults},
        {"合约|买卖|开平|手数|价格|", defaults},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryFieldOrder(G(c.stored)), c.expected) << c.stored;
    EXPECT_EQ(DefaultEntryFieldOrder(), defaults);
}

TEST(EntryFieldOrder, TextToStoreEndsEveryNameWithTheSeparator) {
    const std::vector<std::string> order = Names({"价格", "手数", "合约", "买卖", "开平仓"});
    const std::string text = EntryFieldOrderText(order);
    EXPECT_EQ(text, G("价格|手数|合约|买卖|开平仓|"));
    EXPECT_EQ(EntryFieldOrder(text), order);
}

}  // namespace
