// The margin settings in the trading core: the reader of a 5309 record, the first and the next
// page's request written byte for byte, the list's row (kind, name, ratio in percent) and the
// steps a listed contract gives an order dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/gbk.h"
#include "trading/core/margin_settings.h"

namespace {

// A 5309 record from its positions 0-24, each followed by '|'.
std::string Record(std::vector<std::pair<int, std::string>> set) {
    // Positions that a caller leaves out stay empty strings, so the record always carries 25
    // separators and later positions never shift.
    std::vector<std::string> f(25);
    // The index is not range-checked: it has to lie within 0-24. A position given twice keeps the
    // later value.
    for (auto& [index, value] : set) f[static_cast<size_t>(index)] = std::move(value);
    std::string line;
    for (const std::string& v : f) line += v + "|";
    return line + "\r\n";
}

std::string SugarRecord() {
    return Record({{0, "SR705"},
                   {1, G("白糖705")},
                   {2, "1"},
                   {4, "1"},
                   {5, "10"},
                   {8, "1"},
                   {11, "2"},
                   {14, "1000"},
                   {16, "0.08"},
                   {24, "4"}});
}

TEST(MarginSettings, ReaderNamesEveryPositionTheListReads) {
    // The values differ wherever the record allows it, so a reader that mixed up two positions,
    // say the least and the most hands, would show at once.
    const MarginRecord r(SugarRecord());
    const std::pair<MarginField, std::string> expected[] = {
        {MarginField::Code, "SR705"},    {MarginField::Name, G("白糖705")},
        {MarginField::ExchType, "1"},    {MarginField::Kind, "1"},
        {MarginField::HandSize, "10"},   {MarginField::PriceTick, "1"},
        {MarginField::MinHands, "2"},    {MarginField::MaxHands, "1000"},
        {MarginField::MarginRatio, "0.08"}, {MarginField::PositionStr, "4"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(r.text(field), text) << static_cast<int>(field);
}

TEST(MarginSettings, FirstAndNextPageBodies) {
    TROperator op;
    op.ClientNo = 80001;
    op.Password = "111111";
    // With no position string the last field stays empty and the body ends in CRLF. With one, the
    // string goes into that field, followed by '|' and no line end.
    EXPECT_EQ(MarginSettingsBody(op, "").text(), "0||80001|111111|||0||\r\n");
    EXPECT_EQ(MarginSettingsBody(op, "4").text(), "0||80001|111111|||0|4|");
}

TEST(MarginSettings, RowsOfTheListedKindWithTheRatioInPercent) {
    struct Case {
        const char* name;
        std::string record;
        std::optional<std::string> row;
    };
    // The ratio is a fraction shown in percent without trailing zeros: 0.08 gives 8%, 0.0825 gives
    // 8.25%, and text that is no number gives 0% rather than dropping the row. An exchange type
    // outside the table reads 未知, and empty positions stay empty columns. Only a kind other than
    // "1" or a blank name yields no row.
    const Case cases[] = {
        {"a contract", SugarRecord(), G("郑州|SR705|白糖705|10|1|2|1000|8%|")},
        {"a ratio with decimals",
         Record({{0, "IF0705"}, {1, "IF"}, {2, "4"}, {4, "1"}, {8, "0.2"}, {16, "0.0825"}}),
         G("中金|IF0705|IF||0.2|||8.25%|")},
        {"a ratio that is no number",
         Record({{0, "x"}, {1, "x"}, {2, "9"}, {4, "1"}, {16, "abc"}}), G("未知|x|x|||||0%|")},
        {"another kind", Record({{0, "SR705"}, {1, "x"}, {4, "2"}}), std::nullopt},
        {"no name", Record({{0, "SR705"}, {1, "  "}, {4, "1"}}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarginListRow(MarginRecord(c.record)), c.row);
    }
    EXPECT_EQ(MarginListFieldDefs().size(), 8u);
}

TEST(MarginSettings, StepsOfAListedContract) {
    struct Case {
        const char* tick;
        const char* hands;
        const char* most;
        std::optional<PriceUnits> tickUnits;
        std::optional<long long> handSteps;
        std::optional<long long> maxHands;
    };
    // A price unit is a ten-thousandth, so a tick of 0.2 is 2000 units and 0.005 is 50. The two
    // hand counts treat fractions differently: 2.6 hands become a step of 3, while a maximum of
    // 500.9 is cut to 500. Zero, negative, empty and non-numeric texts give no value at all, so a
    // dialog can tell "not known" from a real step.
    const Case cases[] = {
        {"0.2", "2", "1000", 2000, 2, 1000},
        // Finer than a hundredth: kept exact, never cut to a step of 0.
        {"0.005", "1", "500.9", 50, 1, 500},
        {"5", "2.6", "1", 50000, 3, 1},
        {"0", "0", "0", std::nullopt, std::nullopt, std::nullopt},
        {"abc", "", "", std::nullopt, std::nullopt, std::nullopt},
        {"-1", "-2", "-3", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tick) + " " + c.hands + " " + c.most);
        // Only the three step positions are filled: the steps do not depend on the kind or name
        // that a list row needs.
        const ContractSteps steps =
            MarginSteps(MarginRecord(Record({{8, c.tick}, {11, c.hands}, {14, c.most}})));
        EXPECT_EQ(steps.tick, c.tickUnits);
        EXPECT_EQ(steps.hands, c.handSteps);
        EXPECT_EQ(steps.maxHands, c.maxHands);
    }
}

}  // namespace
