// Batch orders in the trading core: the readers of the 5457, 5458 and 5427 answers, the request
// bodies written byte for byte, the split of a batch and its refusals, the question's text, the
// price step's arrows in ten-thousandths, the batch list's rows and statuses, and the batch's
// order-log records.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/gbk.h"
#include "trading/core/batch_orders.h"
#include "trading/core/order_log_lines.h"

namespace {

TROperator Operator() {
    TROperator op;
    op.ClientNo = 80001;
    op.Password = "111111";
    return op;
}

PriceUnits Units(const char* price) {
    return PriceTextToUnits(price).value();
}

std::vector<std::pair<long long, std::string>> Orders(const std::vector<BatchLine>& lines) {
    std::vector<std::pair<long long, std::string>> out;
    for (const BatchLine& l : lines) out.emplace_back(l.hands, l.priceText());
    return out;
}

TEST(BatchOrders, ReadersNameThePositionsOfTheirAnswers) {
    const BatchConfirmRecord confirm("80001|4711|4712|\r\n");
    EXPECT_EQ(confirm.text(BatchConfirmField::BatchNo), "4711");
    EXPECT_EQ(confirm.text(BatchConfirmField::EntrustNo), "4712");

    const BatchOrderRecord order("20070516|4711|1|SR705|2|1|1|3501.4|9|3|2|\r\n");
    const std::pair<BatchOrderField, const char*> expected[] = {
        {BatchOrderField::BatchNo, "4711"},  {BatchOrderField::Code, "SR705"},
        {BatchOrderField::OpenClose, "2"},   {BatchOrderField::BuySell, "1"},
        {BatchOrderField::Hedge, "1"},       {BatchOrderField::Price, "3501.4"},
        {BatchOrderField::Hands, "9"},       {BatchOrderField::Filled, "3"},
        {BatchOrderField::Withdrawn, "2"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(order.text(field), text) << static_cast<int>(field);

    const CombineWithdrawRecord withdrawn("4711|3|\r\n");
    EXPECT_EQ(withdrawn.text(CombineWithdrawField::Serial), "4711");
    EXPECT_EQ(withdrawn.text(CombineWithdrawField::Count), "3");
}

TEST(BatchOrders, RequestBodiesInTheirLayouts) {
    TROperator op = Operator();
    op.ExchType = "1";
    const BatchTicket ticket{"1", "SR705", "1", "2"};
    EXPECT_EQ(BatchOrderBody(op, ticket, {3, Units("3501.5")}, 0).text(),
              "0||80001|111111|1||SR705|1|2|3501.5|3|0|1|2|0|");
    EXPECT_EQ(BatchOrderBody(op, ticket, {4, Units("3502")}, 4711).text(),
              "0||80001|111111|1||SR705|1|2|3502|4|0|1|2|4711|");
    EXPECT_EQ(BatchQueryBody(op).text(), "0||80001|111111|0|");
    EXPECT_EQ(BatchWithdrawBody(op, "4711").text(), "0||80001|111111|4711|6|");

    // A separator typed into the code would shift every later field.
    const BatchTicket typed{"1", "SR7|05", "1", "2"};
    EXPECT_EQ(BatchOrderBody(op, typed, {1, Units("1")}, 0).refusedField(), "合约代码");
}

TEST(BatchOrders, SplitGivesTheLastOrderTheRest) {
    struct Case {
        const char* name;
        long long total, minHands;
        int count;
        const char* base;
        const char* step;
        std::vector<std::pair<long long, std::string>> orders;
    };
    const Case cases[] = {
        {"ten hands over three prices", 10, 1, 3, "3500", "1",
         {{3, "3500"}, {3, "3501"}, {4, "3502"}}},
        {"multiples of two", 10, 2, 3, "3500", "0", {{2, "3500"}, {2, "3500"}, {6, "3500"}}},
        {"a tick of 0.2 stays exact", 6, 2, 3, "3801.2", "0.2",
         {{2, "3801.2"}, {2, "3801.4"}, {2, "3801.6"}}},
        {"a falling price", 3, 1, 3, "3500", "-0.5", {{1, "3500"}, {1, "3499.5"}, {1, "3499"}}},
        {"one order", 7, 1, 1, "3500", "5", {{7, "3500"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(BatchSplitRefusal(c.total, c.minHands, c.count));
        EXPECT_EQ(Orders(SplitBatch(c.total, c.minHands, c.count, Units(c.base), Units(c.step))),
                  c.orders);
    }
}

TEST(BatchOrders, SplitsThatCannotBeMadeAreRefused) {
    struct Case {
        long long total, minHands;
        int count;
        const char* text;
    };
    const Case cases[] = {
        {5, 2, 1, "委托手数分配后不符合最小下单手数『2』要求！"},
        {4, 2, 3, "委托手数不够分配,最小下单手数『2』！"},
        {0, 1, 1, "委托手数不够分配,最小下单手数『1』！"},
        // No contract answer yet: no minimum, no division by it.
        {10, 0, 3, "未取得合约的最小下单手数，请先输入合约代码！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BatchSplitRefusal(c.total, c.minHands, c.count), G(c.text));
        EXPECT_TRUE(SplitBatch(c.total, c.minHands, c.count, 0, 0).empty());
    }
}

TEST(BatchOrders, QuestionListsEveryOrder) {
    EXPECT_EQ(BatchPlanText(SplitBatch(10, 1, 3, Units("3500"), Units("1"))),
              G("第『 1』笔委托手数：3，委托价格：3500\r\n"
                "第『 2』笔委托手数：3，委托价格：3501\r\n"
                "第『 3』笔委托手数：4，委托价格：3502"));
    const std::string ten = BatchPlanText(SplitBatch(10, 1, 10, Units("1"), Units("1")));
    EXPECT_NE(ten.find(G("第『10』笔委托手数：1，委托价格：10")), std::string::npos);
}

TEST(BatchOrders, PriceStepArrowsAddTheTick) {
    struct Case {
        const char* step;
        const char* tick;
        bool up;
        std::optional<std::string> next;
    };
    const Case cases[] = {
        {"0", "0.2", true, "0.2"},
        {"0.2", "0.2", false, "0"},
        {"0.1", "0.1", false, "0"},
        {"0.3", "0.1", false, "0.2"},
        {"-1", "5", true, "4"},
        {"3", "0", true, "3"},  // no tick known yet
        {"9999", "5", true, "10000"},
        {"-10000", "1", false, "-10000"},
        {"abc", "1", true, std::nullopt},
        {"", "1", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.up ? " up " : " down ") + c.tick);
        EXPECT_EQ(StepBatchPriceStep(c.step, Units(c.tick), c.up), c.next);
    }
}

TEST(BatchOrders, ListRowsAndStatuses) {
    struct Case {
        const char* filled;
        const char* withdrawn;
        const char* status;
        bool withdrawable;
    };
    // Nine hands ordered.
    const Case cases[] = {
        {"", "0", "", false},        {"9", "0", "已成", false}, {"3", "6", "部成", true},
        {"0", "9", "已撤", false},   {"0", "0", "未报", true},  {"0", "4", "部撤", true},
        {"abc", "0", "未报", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const BatchOrderRecord r(std::string("d|1|1|SR705|1|1|1|3500|9|") + c.filled + "|" +
                                 c.withdrawn + "|");
        EXPECT_EQ(BatchStatusText(r), G(c.status));
        EXPECT_EQ(BatchStatusWithdrawable(BatchStatusText(r)), c.withdrawable);
    }

    // The average price as the server sends it; the texts of the codes with their blanks.
    EXPECT_EQ(BatchListRow(BatchOrderRecord("d|4711|1|SR705|2|2|1|3501.4|9|0|0|\r\n")),
              G("4711|SR705| 卖出| 平仓|3501.4|9|投机|未报|"));
    EXPECT_EQ(BatchListRow(BatchOrderRecord("d|8|3|cu0705|4|1|2|68500|2|2|0|")),
              G("8|cu0705|买入| 平今仓|68500|2|套保|已成|"));
    // Codes the list does not know, and no filled figure.
    EXPECT_EQ(BatchListRow(BatchOrderRecord("d|8|3|cu0705|9|9|9|1|2|")), "8|cu0705|||1|2|||");
    EXPECT_EQ(BatchListFieldDefs().size(), 8u);
}

TEST(BatchOrders, OrderLogRecords) {
    std::tm t{};
    t.tm_year = 2007 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 16;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_sec = 5;
    BatchOrderLogInput order;
    order.clientNo = 80001;
    order.exchType = "1";
    order.code = "SR705";
    order.openClose = G("1 开仓");
    order.buySell = G("2 卖出");
    order.price = "3500";
    order.hands = "10";
    order.count = 3;
    order.step = "1";
    EXPECT_EQ(BatchOrderLogRecord(t, order),
              G("2007-05-16 09:30:05|80001|批量委托|郑州|SR705|开仓|卖出|投机|3500|10|"
                "拆分笔数：3|每笔价差：1"));

    BatchWithdrawLogInput withdrawal;
    withdrawal.clientNo = 80001;
    withdrawal.exchType = "1";
    withdrawal.code = "SR705";
    withdrawal.hd = G(" 平仓");
    withdrawal.bs = G(" 卖出");
    withdrawal.hedge = G("投机");
    withdrawal.price = "3501.4";
    withdrawal.hands = "9";
    EXPECT_EQ(BatchWithdrawLogRecord(t, withdrawal),
              G("2007-05-16 09:30:05|80001|批量委托|郑州|SR705|撤单( 平仓)|卖出|投机|3501.4|9|"));
}

}  // namespace
