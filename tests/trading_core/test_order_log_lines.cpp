// The order-log records of the order page and the order list, field by field, for each way an
// order is made (items 1/2/4, the split of item 6, the reverse open of item 5) and withdrawn.
#include <gtest/gtest.h>

#include <string>

#include "common/gbk.h"
#include "trading/core/order_log_lines.h"

namespace {

// std::tm counts years from 1900 and months from 0, so 107 and 4 stand for May 2007. The date is
// fixed, and only the time of day varies between tests.
std::tm At(int h, int m, int s) {
    std::tm t{};
    t.tm_year = 107;
    t.tm_mon = 4;
    t.tm_mday = 16;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

// The entered item is the text of the entry's choice, while the sent value is the digit that went
// out in the order. They are separate because one item can lead to different orders. The exchange
// defaults to "3", which the record prints as 上海.
NormalOrderLogInput Order(const char* item, const char* sent, const char* exch = "3") {
    NormalOrderLogInput in;
    in.clientNo = 80001;
    in.account = "SH800001";
    in.exchType = exch;
    in.code = "cu0705";
    in.enteredOpenClose = G(item);
    in.sentOpenClose = sent;
    in.buySell = G("1 买入");
    in.price = "68500";
    in.hands = "6";
    return in;
}

// The time, client, account, price and hands are written out here, so this only matches records
// made with At(9, 30, 5) and an input from Order(). The tail is what follows the last regular
// separator.
std::string Expected(const char* exchange, const char* hd, const char* hedge = "投机",
                     const char* tail = "") {
    return "2007-05-16 09:30:05|80001|SH800001|" + G(exchange) + "|cu0705|" + G(hd) + "|" +
           G("买入") + "|" + G(hedge) + "|68500|6|" + tail;
}

TEST(OrderLogLines, NormalOrderOfAPlainItem) {
    EXPECT_EQ(NormalOrderLogRecord(At(9, 30, 5), Order("1 开仓", "1")), Expected("上海", "开仓"));
    EXPECT_EQ(NormalOrderLogRecord(At(9, 30, 5), Order("4 平今仓", "4")),
              Expected("上海", "平今仓"));
    // This changes the exchange and the hedge flag together: "1" must print as 郑州 and the flag
    // must turn 投机 into 套保.
    NormalOrderLogInput hedged = Order("2 平仓", "2", "1");
    hedged.hedge = true;
    hedged.account = "SH800001";
    EXPECT_EQ(NormalOrderLogRecord(At(9, 30, 5), hedged), Expected("郑州", "平仓", "套保"));
}

TEST(OrderLogLines, SplitAndReverseOrdersNameWhatEachOrderDoes) {
    struct Case {
        const char* item;
        const char* sent;
        const char* exch;
        const char* field;
        const char* exchange;
        const char* tail;
    };
    // The open/close column depends on the item as well as on the digit sent. For item 6 it holds
    // the bare digit, so "4" stays "4"; for item 5 the same "4" becomes 平今仓. The extra '|' comes
    // only with item 5 on an exchange other than "3": item 6 sent to exchange "2" has none.
    for (const Case& c : {
             // "6 平仓+平今": the code digit of each order.
             Case{"6 平仓+平今", "4", "3", "4", "上海", ""},
             Case{"6 平仓+平今", "2", "3", "2", "上海", ""},
             Case{"6 平仓+平今", "2", "2", "2", "大连", ""},
             // "5 反向开仓": texts, and one more empty field away from Shanghai.
             Case{"5 反向开仓", "4", "3", "平今仓", "上海", ""},
             Case{"5 反向开仓", "2", "3", "平仓", "上海", ""},
             Case{"5 反向开仓", "1", "3", "开仓", "上海", ""},
             Case{"5 反向开仓", "2", "1", "平仓", "郑州", "|"},
             Case{"5 反向开仓", "1", "4", "开仓", "中金", "|"},
         })
        EXPECT_EQ(NormalOrderLogRecord(At(9, 30, 5), Order(c.item, c.sent, c.exch)),
                  Expected(c.exchange, c.field, "投机", c.tail))
            << c.item << " " << c.sent << " " << c.exch;
}

TEST(OrderLogLines, AnswerRecords) {
    // The record is the time, the answer and an optional further text. Nothing follows that text,
    // so a record with an order number ends without a separator, while one without it ends right
    // after the second '|'.
    const std::string ok = G("『委托确认』返回成功！");
    EXPECT_EQ(OrderAnswerLogRecord(At(9, 30, 6), ok, OrderSentText("1001")),
              "2007-05-16 09:30:06|" + ok + "|" + G("委托发送成功,委托号：1001"));
    EXPECT_EQ(OrderAnswerLogRecord(At(9, 30, 6), G("失败")),
              "2007-05-16 09:30:06|" + G("失败") + "|");
    EXPECT_EQ(WithdrawAnswerLogRecord(At(14, 0, 0), G("撤单委托发送成功")),
              "2007-05-16 14:00:00|" + G("撤单委托发送成功") + "|");
}

TEST(OrderLogLines, WithdrawalOfAListRowAndOfAQueryRow) {
    WithdrawLogInput in;
    in.clientNo = 80002;
    in.account = "DL800002";
    in.exchType = "2";
    in.code = "a0705";
    in.hd = G("平仓");
    in.bs = G("卖出");
    in.price = "2,785.00";
    in.entrustAmount = "1,000";
    // The open/close text is wrapped as 撤单(...), which tells a withdrawal from an order in the
    // log. Price and hands are copied as displayed, thousands separators included.
    const std::string head = "2007-05-16 10:15:00|80002|DL800002|" + G("大连") + "|a0705|" +
                             G("撤单(平仓)") + "|" + G("卖出") + "|";
    struct Case {
        const char* hedge;
        bool isCode;
        const char* text;
    };
    // A row may supply the hedge column as a code or as finished text, and the flag says which. As
    // a code, "1" means 投机 and anything else, even an empty one, reads 套保. As text it is copied
    // unchanged.
    for (const Case& c : {Case{"1", true, "投机"}, Case{"2", true, "套保"}, Case{"", true, "套保"},
                          Case{"投机", false, "投机"}, Case{"套保", false, "套保"}}) {
        in.hedge = c.isCode ? std::string(c.hedge) : G(c.hedge);
        in.hedgeIsCode = c.isCode;
        EXPECT_EQ(WithdrawLogRecord(At(10, 15, 0), in), head + G(c.text) + "|2,785.00|1,000|")
            << c.hedge;
    }
}

TEST(OrderLogLines, ItemWordsAreBlankSeparated) {
    // The word index starts at 0. Leading blanks are skipped and a run of blanks counts as one
    // gap, so word 1 of the padded item below is still 平仓+平今. An index past the last word gives an
    // empty string, as does an empty item.
    EXPECT_EQ(ItemWord(G("1 买入"), 0), "1");
    EXPECT_EQ(ItemWord(G("1 买入"), 1), G("买入"));
    EXPECT_EQ(ItemWord(G("  6   平仓+平今 "), 1), G("平仓+平今"));
    EXPECT_EQ(ItemWord(G("1 买入"), 2), "");
    EXPECT_EQ(ItemWord("", 0), "");
    // A trail byte equal to a blank stays inside its character (0x81 0x20 is no GBK text, but
    // the scan must not split it).
    EXPECT_EQ(ItemWord(std::string("1 \x81\x20x y"), 1), std::string("\x81\x20x"));
}

}  // namespace
