// The cancel-and-reprice queue: what the timer step decides for a line by the status reported
// in either server kind's table, the six-second limit on the steady clock, the update by order
// records (fills counted once, however often an answer repeats them), and the new order's
// order-log record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "trading/core/order_record.h"
#include "trading/core/reprice_queue.h"

namespace {

using Action = RepriceQueue::Action;

RepriceLine Line(const std::string& entrustNo, int64_t queuedMs = 1000) {
    RepriceLine l;
    l.queuedMs = queuedMs;
    l.entrustNo = entrustNo;
    l.code = "SR705";
    l.buySell = "1";
    l.openClose = "1";
    l.price = "3710";
    l.hands = 2;
    l.hedge = "1";
    l.exchType = "1";
    l.account = "ZZ800001";
    l.clientNo = "80001";
    return l;
}

// An order record with its number, status code and filled hands.
OrderRecord Record(const std::string& number, const std::string& status, int filled) {
    std::vector<std::string> f(28);
    f[1] = number;
    f[8] = "5";
    f[10] = std::to_string(filled);
    f[13] = status;
    std::string line;
    for (const std::string& s : f) line += s + "|";
    return OrderRecord(line);
}

TEST(RepriceQueue, StatusDecidesByServerKind) {
    struct Case {
        const char* kind;
        const char* status;  // "" : no order answer yet
        Action action;
    };
    const Case cases[] = {
        // A fresh line is in no set: "5" would read as 部撤 on "2006" and 未报 on older servers.
        {"2006", "", Action::AskAgain},   {"older", "", Action::AskAgain},
        {"2006", "2", Action::AskAgain},   // 已报
        {"2006", "3", Action::AskAgain},   // 已报待撤
        {"2006", "6", Action::SendNew},    // 已撤
        {"2006", "5", Action::SendNew},    // 部撤: the rest was withdrawn
        {"2006", "8", Action::Drop},       // 已成
        {"2006", "D", Action::Drop},       // 撤废
        {"2006", "4", Action::AskAgain},   // 部成待撤 (4 is 已撤 on older servers only)
        {"older", "A", Action::AskAgain},  // 已报
        {"older", "5", Action::AskAgain},  // 未报
        {"older", "6", Action::AskAgain},  // 待报
        {"older", "4", Action::SendNew},   // 已撤
        {"older", "3", Action::SendNew},   // 部撤
        {"older", "C", Action::Drop},      // 已成
        {"older", "E", Action::Drop},      // 撤废
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " '" + c.status + "'");
        RepriceQueue q;
        q.add(Line("7"));
        if (*c.status) q.update(Record("7", c.status, 0));
        const auto decisions = q.step(2000, c.kind);
        ASSERT_EQ(decisions.size(), 1u);
        EXPECT_EQ(decisions[0].action, c.action);
        EXPECT_EQ(q.empty(), c.action != Action::AskAgain);
    }
}

TEST(RepriceQueue, GivesUpAfterSixSecondsOrWithoutClient) {
    RepriceQueue q;
    q.add(Line("7", 1000));
    EXPECT_EQ(q.step(7000, "2006").at(0).action, Action::AskAgain);  // exactly 6 s: still waits
    const auto late = q.step(7001, "2006");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].action, Action::TimedOut);
    EXPECT_TRUE(q.empty());

    // Even an order reported withdrawn is not replaced once the time is up.
    q.add(Line("8", 1000));
    q.update(Record("8", "6", 0));
    EXPECT_EQ(q.step(9000, "2006").at(0).action, Action::TimedOut);

    RepriceLine nobody = Line("9");
    nobody.clientNo = " ";
    q.add(nobody);
    EXPECT_EQ(q.step(1000, "2006").at(0).action, Action::TimedOut);
}

TEST(RepriceQueue, RecordsUpdateTheirOrdersLinesOnly) {
    RepriceQueue q;
    q.add(Line("7"));
    q.add(Line("8"));
    q.update(Record(" 8 ", "6", 0));
    q.update(Record("9", "8", 2));  // another order
    const auto decisions = q.step(2000, "2006");
    ASSERT_EQ(decisions.size(), 2u);
    // From the last line to the first.
    EXPECT_EQ(decisions[0].line.entrustNo, "8");
    EXPECT_EQ(decisions[0].action, Action::SendNew);
    EXPECT_EQ(decisions[1].line.entrustNo, "7");
    EXPECT_EQ(decisions[1].action, Action::AskAgain);
    ASSERT_EQ(q.lines().size(), 1u);
    EXPECT_EQ(q.lines()[0].entrustNo, "7");
}

// The dialog's hands less what was filled after it opened: a fill that several answers repeat
// lowers the hands once; all hands filled leaves nothing to order.
TEST(RepriceQueue, FillsAfterTheDialogOpenedLowerTheHandsOnce) {
    struct Case {
        long long typed;
        long long filledAtOpen;
        std::vector<int> reported;  // filled hands of the answers, in turn
        long long toOrder;
    };
    const Case cases[] = {
        {4, 1, {1, 1}, 4},     // the fill known when the dialog opened
        {4, 1, {3, 3, 3}, 2},  // two more, repeated by three answers
        {4, 1, {2, 3}, 2},    {4, 0, {9}, 0},
        {3, 2, {1}, 3},  // an answer older than the list row does not add hands
    };
    for (const Case& c : cases) {
        RepriceLine l = Line("7");
        l.hands = c.typed;
        l.filledAtOpen = c.filledAtOpen;
        RepriceQueue q;
        q.add(l);
        for (int filled : c.reported) q.update(Record("7", "6", filled));
        const auto decisions = q.step(2000, "2006");
        ASSERT_EQ(decisions.size(), 1u);
        EXPECT_EQ(decisions[0].line.handsToOrder(), c.toOrder) << c.typed;
        EXPECT_EQ(decisions[0].action, c.toOrder > 0 ? Action::SendNew : Action::Drop);
    }
}

TEST(RepriceQueue, OrderLogRecordOfTheNewOrder) {
    std::tm t{};
    t.tm_year = 107;
    t.tm_mon = 4;
    t.tm_mday = 16;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_sec = 5;
    RepriceLine l = Line("7");
    l.filledAtOpen = 0;
    l.filledSeen = 1;
    EXPECT_EQ(RepriceOrderLogRecord(t, 80001, l),
              G("2007-05-16 09:30:05|80001|ZZ800001|1|SR705|开仓|买入|投机|3710|1|"));
    l.hedge = "2";
    l.openClose = "4";
    l.buySell = "2";
    EXPECT_NE(RepriceOrderLogRecord(t, 80001, l).find(G("|平今仓|卖出|套保|")), std::string::npos);
}

}  // namespace
