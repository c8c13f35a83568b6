// Datagrams of the push and quote servers taken apart: frames across and within datagrams, bad
// headers, the rules of the return channel (server kind, repeated structured returns) and of
// the quote queues (newest record per contract), and the notices the client sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/push_frames.h"
#include "common/quote_frames.h"
#include "common/udp_frames.h"

namespace {

using Texts = std::vector<std::string>;

// A frame written out: the type, five digits of length, the body.
std::string Frame(char type, const std::string& body) {
    // Counts bytes, not characters, and must stay within five digits. A body of ab with type 3
    // becomes 300002ab.
    std::string length = std::to_string(body.size());
    return std::string(1, type) + std::string(5 - length.size(), '0') + length + body;
}

const Ipv4Endpoint kServer{0x7F000001, 7002};
// Differs from kServer in the port alone, so a comparison of addresses would not tell them apart.
const Ipv4Endpoint kOther{0x7F000001, 7003};

// ---- The frame loop ---------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::string text;
    Texts frames;  // type and body
    UdpFrameSplit::End end;
    // What was not consumed, starting at the header of the first frame that was not handed on.
    std::string rest;
};

TEST(UdpFrameSplitTest, SplitsWholeFramesAndSaysWhatIsLeft) {
    using End = UdpFrameSplit::End;
    // A header is six bytes, so 0000 can still grow into one and is Incomplete. The two characters
    // of the byte-count case take four bytes, hence 000004. Type 7 is not among the types passed
    // to the splitter: a whole frame of it is handed on, but an unfinished one is Malformed, since
    // nothing shows that it really is a frame. The line end fails for the same reason.
    const std::vector<SplitCase> cases = {
        {"empty", "", {}, End::Complete, ""},
        {"one frame", "000003abc", {"0abc"}, End::Complete, ""},
        {"frames back to back", "000003abc900002xy000000", {"0abc", "9xy", "0"}, End::Complete, ""},
        {"the length counts bytes",
         "000004" + G("上海") + "000001z",
         {"0" + G("上海"), "0z"},
         End::Complete,
         ""},
        {"four bytes of a next header", "000003abc0000", {"0abc"}, End::Incomplete, "0000"},
        {"a body that goes on", "000003abc000005de", {"0abc"}, End::Incomplete, "000005de"},
        {"a length that is not five digits",
         "000003abc0 0003xyz",
         {"0abc"},
         End::Malformed,
         "0 0003xyz"},
        {"a sign in the length", "0-00003xyz", {}, End::Malformed, "0-00003xyz"},
        {"a whole frame of another type is handed on",
         "700002ab000001c",
         {"7ab", "0c"},
         End::Complete,
         ""},
        {"an incomplete frame of another type is not kept",
         "000001a700005ab",
         {"0a"},
         End::Malformed,
         "700005ab"},
        {"line end after the frames", "000001a\r\n", {"0a"}, End::Malformed, "\r\n"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Texts frames;
        // The second argument lists the types whose unfinished frames may wait for more text.
        // Returning true asks for the next frame.
        const UdpFrameSplit split = SplitUdpFrames(c.text, "09", [&](const UdpFrameView& f) {
            frames.push_back(std::string(1, f.type) + std::string(f.body));
            return true;
        });
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(split.end, c.end);
        EXPECT_EQ(split.rest, c.rest);
        // Counts frames of every type handed to the sink, including those not listed.
        EXPECT_EQ(split.frames, c.frames.size());
    }
}

TEST(UdpFrameSplitTest, ASinkThatStopsGetsNoMoreFrames) {
    int seen = 0;
    const UdpFrameSplit split =
        SplitUdpFrames("000001a000001b000001c", "0", [&](auto&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(split.end, UdpFrameSplit::End::Stopped);
    EXPECT_EQ(split.rest, "000001c");
}

TEST(UdpFrameSplitTest, TextEndsAtTheFirstZeroByteAndRecordsAtTheFirstAmpersand) {
    // The length 14 covers the eight text bytes, both zero bytes and junk; without it the literal
    // would end at the first zero.
    EXPECT_EQ(DatagramText(std::string("300002ab\0\0junk", 14)), "300002ab");
    EXPECT_EQ(DatagramText("no zero"), "no zero");
    EXPECT_EQ(RecordOfBody("a,b&c&d"), "a,b");
    EXPECT_EQ(RecordOfBody("a,b"), "a,b");
    // A combination code holds an '&' of its own.
    EXPECT_EQ(CombinationRecordOfBody("SP a0705&a0709,2,x&more&rest"), "SP a0705&a0709,2,x");
    // A body without any & gets one appended, unlike the plain record above.
    EXPECT_EQ(CombinationRecordOfBody("SP,2"), "SP,2&");
}

// ---- The return channel ---------------------------------------------------------------------

// A structured return of 21 fields: order number, exchange, fill number, code, buy/sell,
// open/close, price, hands, reference, fund account, exchange order number, withdrawn hands,
// status.
std::string Structured(const std::string& orderNo, char status, const std::string& hands = "2.00",
                       const std::string& ocText = G("开仓"),
                       const std::string& exchange = G("上海交易所"),
                       const std::string& bsText = G("买入"), const std::string& price = "3050") {
    // Fields not set below stay empty but keep their commas, so the positions of the later ones
    // hold. The defaults describe an opening buy of 2.00 hands at 3050 in Shanghai.
    std::vector<std::string> f(21);
    f[0] = orderNo;
    f[2] = exchange;
    f[3] = "F77";
    f[4] = "cu0705";
    f[5] = bsText;
    f[6] = ocText;
    f[7] = price;
    f[8] = hands;
    f[9] = "R9";
    f[10] = "80001";
    f[11] = "EX11";
    f[15] = "1.6";
    // The status is the last field, so a record cut short has none.
    f[20] = std::string(1, status);
    std::string r;
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "," : "") + f[i];
    return r;
}

struct PushCase {
    const char* name;
    Texts datagrams;
    bool structuredServer;
    Texts records;  // type and record, over all the datagrams
    std::string leftover;
    // Datagrams recognised as a repeat, which add no records.
    int duplicates = 0;
    // Datagrams whose text could not be split to the end.
    int malformed = 0;
};

TEST(PushIntakeTest, RecordsOfTheDatagramsInOrder) {
    const std::string a = Structured("1001", '2');
    const std::string b = Structured("1002", '8');
    const std::string fa = Frame('3', a);
    const std::string fb = Frame('3', b);
    const std::string notice = Frame('8', G("系统维护") + "|");
    const std::string text = Frame('1', G("委托号:5 下单成功") + "||80001|");
    // Unfinished text is put in front of the next datagram, while a malformed rest is dropped, so
    // the following datagram starts afresh. A return of the kind the server does not send ends the
    // datagram without counting as malformed: in fa + text + fb the last frame is lost. Only the
    // last structured datagram is remembered for spotting repeats, so fa, notice, fa gives one
    // return and fa, fb, fa gives three. In the zero byte case, 300 would otherwise be kept as the
    // start of a header.
    const std::vector<PushCase> cases = {
        {"several frames in one datagram",
         {fa + notice + fb},
         true,
         {"3" + a, "8" + G("系统维护") + "|", "3" + b},
         ""},
        {"a frame split over two datagrams is handled once it is whole",
         {fa.substr(0, 20), fa.substr(20)},
         true,
         {"3" + a},
         ""},
        {"a header split after four bytes",
         {fb + fa.substr(0, 4), fa.substr(4)},
         true,
         {"3" + b, "3" + a},
         ""},
        {"a frame over three datagrams",
         {fa.substr(0, 3), fa.substr(3, 30), fa.substr(33)},
         true,
         {"3" + a},
         ""},
        {"the end of a datagram waits for the next",
         {fa + fb.substr(0, 9)},
         true,
         {"3" + a},
         fb.substr(0, 9)},
        {"the record ends at the first &", {Frame('3', a + "&extra")}, true, {"3" + a}, ""},
        {"a text return ends a datagram of a 2006 server", {fa + text + fb}, true, {"3" + a}, ""},
        {"a structured return ends a datagram of an older server",
         {text + fa + text},
         false,
         {"1" + G("委托号:5 下单成功") + "||80001|"},
         ""},
        {"an empty notice ends the datagram", {Frame('8', "  ") + fa}, true, {}, ""},
        {"a bad length drops the rest and keeps nothing",
         {fa + "3000x2ab" + fb, fb},
         true,
         {"3" + a, "3" + b},
         "",
         0,
         1},
        {"stray bytes at the end are not kept",
         {fa + "x1", fb},
         true,
         {"3" + a, "3" + b},
         "",
         0,
         1},
        {"a structured datagram sent again is handled once", {fa, fa}, true, {"3" + a}, "", 1},
        {"the same again with a line end", {fa, fa + "\r\n"}, true, {"3" + a}, "", 1},
        {"another datagram between does not let the repeat through",
         {fa, notice, fa},
         true,
         {"3" + a, "8" + G("系统维护") + "|"},
         "",
         1},
        {"another structured datagram between does",
         {fa, fb, fa},
         true,
         {"3" + a, "3" + b, "3" + a},
         ""},
        {"text up to the first zero byte",
         {fa + std::string("\0"
                           "300",
                           4)},
         true,
         {"3" + a},
         ""},
        {"a frame of no meaning is skipped", {Frame('5', "x") + fa}, true, {"3" + a}, ""},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new intake for each case, as the leftover, the remembered return and the counters live
        // in it from one datagram to the next.
        PushIntake intake;
        intake.setServer(kServer);
        Texts records;
        for (const std::string& d : c.datagrams) {
            const PushIntake::Result r = intake.feed(d, kServer, c.structuredServer);
            for (const PushRecord& p : r.records)
                records.push_back(static_cast<char>(p.type) + p.record);
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(intake.leftover(), c.leftover);
        EXPECT_EQ(intake.duplicateCount(), c.duplicates);
        EXPECT_EQ(intake.malformedCount(), c.malformed);
    }
}

TEST(PushIntakeTest, OnlyThePushServerIsHeard) {
    const std::string fa = Frame('3', Structured("1001", '2'));
    PushIntake intake;
    intake.setServer(kServer);
    // Ten bytes hold the header and the first four bytes of the body, so there is a leftover that
    // a foreign datagram could wrongly complete.
    ASSERT_TRUE(intake.feed(fa.substr(0, 10), kServer, true).records.empty());
    // Another sender neither completes the frame nor is remembered as the last return.
    const PushIntake::Result foreign = intake.feed(fa.substr(10), kOther, true);
    EXPECT_TRUE(foreign.foreign);
    EXPECT_TRUE(foreign.records.empty());
    EXPECT_EQ(intake.foreignCount(), 1);
    EXPECT_EQ(intake.leftover(), fa.substr(0, 10));
    // The frame is completed by the right sender, which shows that the foreign datagram neither
    // used up the leftover nor registered as a return to be skipped as a repeat.
    EXPECT_EQ(intake.feed(fa.substr(10), kServer, true).records.size(), 1u);
    // Here the address differs and the port is the same; both have to match.
    EXPECT_TRUE(intake.feed(fa, Ipv4Endpoint{0x7F000002, 7002}, true).foreign);

    PushIntake unset;  // no server known yet: nobody is heard
    EXPECT_TRUE(unset.feed(fa, kServer, true).foreign);
}

TEST(PushIntakeTest, ClearingTheLeftoverAfterAFailedHandling) {
    const std::string fa = Frame('3', Structured("1001", '2'));
    PushIntake intake;
    intake.setServer(kServer);
    // The first frame is whole and the next twelve bytes, a header and 1001 with two commas, stay
    // as leftover.
    intake.feed(fa + fa.substr(0, 12), kServer, true);
    intake.clearLeftover();
    // With the leftover gone, this text begins in the middle of a body, at the exchange name, and
    // no longer forms a frame. Had the twelve bytes been kept, it would have completed the return.
    EXPECT_TRUE(intake.feed(fa.substr(12), kServer, true).malformed);
}

TEST(PushRecordTest, TextReturnsAndNoticesByField) {
    const TextReturn t = ParseTextReturn(G("委托号:5 下单成功") + "|x|80001|");
    EXPECT_EQ(t.message, G("委托号:5 下单成功"));
    // The client number is the third field between the bars; the second one is not part of the
    // result.
    EXPECT_EQ(t.clientNo, "80001");
    EXPECT_EQ(SystemNoticeText(G("今日提前收市") + "|x"), G("今日提前收市"));
    // The server kind decides which returns are accepted: structured ones for 2006, text ones for
    // 2005.
    EXPECT_TRUE(IsStructuredReturnServer("2006"));
    EXPECT_FALSE(IsStructuredReturnServer("2005"));
}

TEST(PushRecordTest, StructuredReturnFields) {
    // The values in the record all differ, so a field read from a neighbouring position would
    // show.
    const StructuredReturn r = ParseStructuredReturn(Structured("1001", 'D'));
    EXPECT_EQ(r.orderNo, "1001");
    EXPECT_EQ(r.exchangeName, G("上海交易所"));
    EXPECT_EQ(r.fillNo, "F77");
    EXPECT_EQ(r.code, "cu0705");
    EXPECT_EQ(r.bsText, G("买入"));
    EXPECT_EQ(r.ocText, G("开仓"));
    EXPECT_EQ(r.price, "3050");
    EXPECT_EQ(r.hands, "2.00");
    EXPECT_EQ(r.reference, "R9");
    EXPECT_EQ(r.fundAccount, "80001");
    EXPECT_EQ(r.exchangeOrderNo, "EX11");
    EXPECT_EQ(r.withdrawnHands, "1.6");
    EXPECT_EQ(r.status, 'D');
    // Three fields do not reach the status, which is then 0 and matches none of the status
    // letters.
    EXPECT_EQ(ParseStructuredReturn("1,2,3").status, 0);
}

TEST(PushRecordTest, StructuredReturnTextByStatus) {
    // Statuses 7 and 8 share one text, and so do 3 and 6. The withdrawn hands are rounded to a
    // whole number, 1.6 to 2, while the hands of a fill appear as they came, 2.00. A status
    // without a text of its own gives an empty string, which tells the caller that there is
    // nothing to show.
    const std::vector<std::pair<char, std::string>> cases = {
        {'2', "委托号：[1001] 下单成功：[主场单号：EX11]"},
        {'7',
         "委托号：[1001] 回报[ 资金帐号：80001,cu0705,买入,开仓, 成交价格：3050.00, 数量：2.00, "
         "主场单号：EX11,R9, 成交编号：F77]"},
        {'8',
         "委托号：[1001] 回报[ 资金帐号：80001,cu0705,买入,开仓, 成交价格：3050.00, 数量：2.00, "
         "主场单号：EX11,R9, 成交编号：F77]"},
        {'3', "委托号：[1001] 撤单成功：[撤单数量：2][主场单号:EX11]"},
        {'6', "委托号：[1001] 撤单成功：[撤单数量：2][主场单号:EX11]"},
        {'D', "委托号：[1001] 撤单废单：[主场单号：EX11]"},
        {'9', "委托号：[1001] 下单废单：[主场单号：EX11]"},
        {'1', ""},
        {'A', ""},
    };
    for (const auto& [status, text] : cases) {
        SCOPED_TRACE(std::string(1, status));
        EXPECT_EQ(PushedReturnText(ParseStructuredReturn(Structured("1001", status))), G(text));
    }
    // An empty record has no status either and takes the same path as an unknown one.
    EXPECT_EQ(PushedReturnText(ParseStructuredReturn("")), "");
    // The fill price with two decimals, rounded half away from zero; kept as it is when it is
    // not a number.
    for (const auto& [price, shown] :
         {std::pair{"3050.255", "3050.26"}, {"-1.005", "-1.01"}, {"abc", "abc"}}) {
        // Status 7 is one of the two whose text contains the fill price. The double nearest to
        // -1.005 lies slightly closer to zero, so plain formatting with two decimals would give
        // -1.00 instead of -1.01.
        const std::string t = PushedReturnText(ParseStructuredReturn(
            Structured("1", '7', "1", G("开仓"), G("上海交易所"), G("买入"), price)));
        // The label before and the comma after the price make the whole number count, not just its
        // first digits.
        EXPECT_NE(t.find(G(" 成交价格：") + shown + ","), std::string::npos) << price;
    }
}

struct PrefillCase {
    const char* name;
    std::string record;
    // Whether a closing order is proposed at all; if not, the members below are not compared.
    bool made;
    bool sell = false;
    bool closeToday = false;
    std::string amount;
    std::string price;
};

TEST(PushRecordTest, ClosingOrderPrefillOfAStructuredReturn) {
    // The proposed order reverses the fill: an opening buy is closed by a sell and the other way
    // round. closeToday is set for the Shanghai exchange and not for Dalian or an empty exchange
    // name. Hands lose their decimals, 12.00 becoming 12, and the price keeps at most one: 3050.25
    // becomes 3050.3, and 3050.04 becomes 3050. A closing fill leaves nothing to close, and zero
    // or empty hands leave no amount, so neither gives a proposal.
    const std::vector<PrefillCase> cases = {
        {"opening buy on the Shanghai exchange", Structured("1", '8'), true, true, true, "2",
         "3050"},
        {"hands without a point are taken whole", Structured("1", '8', "2"), true, true, true, "2",
         "3050"},
        {"opening sell elsewhere",
         Structured("1", '8', "12.00", G("开仓"), G("大连交易所"), G("卖出")), true, false, false,
         "12", "3050"},
        {"a price with a decimal keeps it",
         Structured("1", '2', "1", G("开仓"), "", G("买入"), "3050.25"), true, true, false, "1",
         "3050.3"},
        {"a price whose decimal rounds to 0 drops it",
         Structured("1", '2', "1", G("开仓"), "", G("买入"), "3050.04"), true, true, false, "1",
         "3050"},
        {"a closing fill", Structured("1", '8', "2", G("平仓")), false},
        {"no hands", Structured("1", '8', "0.00"), false},
        {"empty hands", Structured("1", '8', ""), false},
    };
    for (const PrefillCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = StructuredReturnPrefill(ParseStructuredReturn(c.record));
        ASSERT_EQ(p.has_value(), c.made);
        // A case without a proposal ends here, since reading through an empty optional is
        // undefined.
        if (!p) continue;
        EXPECT_EQ(p->code, "cu0705");
        EXPECT_EQ(p->sell, c.sell);
        EXPECT_EQ(p->closeToday, c.closeToday);
        EXPECT_EQ(p->amount, c.amount);
        EXPECT_EQ(p->price, c.price);
    }
}

TEST(PushRecordTest, ClosingOrderPrefillOfATextReturn) {
    // Unlike the structured record, the text carries price and hands behind labels, each ending at
    // the next space or at the end.
    const std::string bought = G("回报,a0705,买入,开仓,成价:3050 数量:2 主场单号:778");
    auto p = TextReturnPrefill(bought);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->code, "a0705");
    EXPECT_TRUE(p->sell);
    // This text names no exchange, so nothing marks the position as one to be closed as today's.
    EXPECT_FALSE(p->closeToday);
    EXPECT_EQ(p->amount, "2");
    EXPECT_EQ(p->price, "3050");
    p = TextReturnPrefill(G("回报,a0705,卖出,开仓,成价:3050 数量:3 主场单号:778"));
    ASSERT_TRUE(p.has_value());
    EXPECT_FALSE(p->sell);
    EXPECT_EQ(p->amount, "3");
    // The refusals match those of the structured return: a closing fill, zero hands, and hands not
    // given at all.
    EXPECT_FALSE(TextReturnPrefill(G("回报,a0705,卖出,平仓,成价:3050 数量:3 主场单号:778")));
    EXPECT_FALSE(TextReturnPrefill(G("回报,a0705,买入,开仓,成价:3050 数量:0 主场单号:778")));
    EXPECT_FALSE(TextReturnPrefill(G("回报,a0705,买入,开仓,成价:3050")));
}

// ---- The quote channel ----------------------------------------------------------------------

// A quote record of 47 fields, "0" where not given.
using FieldValues = std::vector<std::pair<int, std::string>>;

std::string Quote(const std::string& code, const FieldValues& set) {
    // Fields are numbered from 0, so the last one is 46. A given value replaces the 0 at its
    // number, and the code always takes field 0 unless the list sets that too.
    std::vector<std::string> f(47, "0");
    f[0] = code;
    for (const auto& [i, v] : set) f[static_cast<size_t>(i)] = v;
    std::string r;
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "," : "") + f[i];
    return r;
}

TEST(QuoteRecordQueueTest, KeepsTheNewestRecordPerCodeInArrivalOrder) {
    QuoteRecordQueue q;
    q.push("cu0705,1");
    q.push("a0705,1");
    q.push("IF0705,1");
    q.push("cu0705,2");  // replaces the first and goes to the back
    EXPECT_EQ(q.records(), (Texts{"a0705,1", "IF0705,1", "cu0705,2"}));
    // The code is the text before the first comma, and it alone identifies a record.
    ASSERT_NE(q.find("cu0705"), nullptr);
    EXPECT_EQ(*q.find("cu0705"), "cu0705,2");
    EXPECT_EQ(q.find("CU0705"), nullptr);  // codes are compared as they are

    // A copy has an index of its own.
    QuoteRecordQueue copy = q;
    copy.push("a0705,9");
    EXPECT_EQ(copy.records(), (Texts{"IF0705,1", "cu0705,2", "a0705,9"}));
    // Replacing the record in the copy must not reach the original, which still has the older one.
    EXPECT_EQ(*q.find("a0705"), "a0705,1");
    // Assignment is checked as well as construction: the copy drops its own a0705,9 for the record
    // of q, and removing that again leaves q as it was.
    copy = q;
    EXPECT_EQ(*copy.find("a0705"), "a0705,1");
    EXPECT_TRUE(copy.remove("a0705"));
    EXPECT_NE(q.find("a0705"), nullptr);
    EXPECT_EQ(q.takeFront(), "a0705,1");
    EXPECT_TRUE(q.remove("IF0705"));
    EXPECT_FALSE(q.remove("IF0705"));
    // A code that was taken out can come back and is then queued as new, at the end.
    q.push("a0705,3");
    EXPECT_EQ(q.records(), (Texts{"cu0705,2", "a0705,3"}));
    EXPECT_EQ(q.takeFront(), "cu0705,2");
    EXPECT_EQ(q.takeFront(), "a0705,3");
    // An empty queue gives no value instead of failing, and a code that was taken is no longer
    // found either.
    EXPECT_EQ(q.takeFront(), std::nullopt);
    EXPECT_EQ(q.find("a0705"), nullptr);

    // Many codes, many records each: one per code stays, in the order of their last record.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 1000; ++i)
            q.push("c" + std::to_string(i) + "," + std::to_string(round));
    // 3000 records were pushed, and each round replaced the 1000 of the round before. The front is
    // therefore c0 from the last round, numbered 2.
    ASSERT_EQ(q.size(), 1000u);
    EXPECT_EQ(q.takeFront(), "c0,2");
    EXPECT_EQ(*q.find("c999"), "c999,2");
}

struct QuoteCase {
    const char* name;
    Texts datagrams;
    bool arbitrageTab;
    Texts quoteQueue;
    // Receives combination records, and on the arbitrage tab the Dalian quotes as well.
    Texts arbiQueue;
    // Shortened quotes, one line per code, filled only on the arbitrage tab.
    Texts legCache;
    // Shortened combination records, filled whichever tab is open.
    Texts combineCache;
    std::string leftover;
    int malformed = 0;
};

TEST(QuoteIntakeTest, FillsTheQueuesWithTheNewestRecordPerCode) {
    const std::string cu1 = Quote("cu0705", {{3, "68520"}});
    const std::string cu2 = Quote("cu0705", {{3, "68530"}});
    const std::string a =
        Quote("a0705", {{3, "3050"}, {4, "3049"}, {5, "7"}, {7, "3051"}, {8, "9"}, {46, "F2"}});
    // Each value carries the number of its field, which makes it visible which ones reach the
    // cache.
    const std::string combo = "SP a0705&a0709,2,x,x,x,5v,6v,7v,8v,9v,10v";
    const std::string combo1 = "SP a0705&a0709,1,x,x,x,5v,6v,7v,8v,9v,10v";
    // The combination cache takes the name and fields 5, 6, 8 and 9, and only for records with 2
    // in the second field; combo1 has 1 there and is just queued. The leg cache takes the code and
    // fields 4, 5, 7 and 8, so a becomes a0705,3049,7,3051,9 with a closing comma. A Dalian record
    // is recognised by F2 in field 46. After the bad length cu1 has already been queued and is
    // then replaced by cu2, while a is lost with the rest of its datagram.
    const std::vector<QuoteCase> cases = {
        {"two datagrams for one contract leave the newer",
         {Frame('0', cu1), Frame('0', cu2)},
         false,
         {cu2}},
        {"three frames of two kinds",
         {Frame('0', cu1) + Frame('9', combo + "&L1&rest") + Frame('0', a)},
         false,
         {cu1, a},
         {combo},
         {},
         {"SP a0705&a0709,5v,6v,8v,9v,"}},
        {"a combination of another kind is not cached",
         {Frame('9', combo1 + "&L")},
         false,
         {},
         {combo1}},
        {"four bytes of a frame wait for the next datagram",
         {Frame('0', cu1) + Frame('0', a).substr(0, 4), Frame('0', a).substr(4)},
         false,
         {cu1, a}},
        {"a body split over two datagrams",
         {Frame('0', cu1).substr(0, 50), Frame('0', cu1).substr(50) + Frame('0', a)},
         false,
         {cu1, a}},
        {"an incomplete frame is kept",
         {Frame('0', cu1).substr(0, 50)},
         false,
         {},
         {},
         {},
         {},
         Frame('0', cu1).substr(0, 50)},
        {"a bad length drops the rest of the datagram only",
         {Frame('0', cu1) + "0abcde" + Frame('0', a), Frame('0', cu2)},
         false,
         {cu2},
         {},
         {},
         {},
         "",
         1},
        {"the quote record ends at the first &", {Frame('0', cu1 + "&second part")}, false, {cu1}},
        {"a Dalian record on the arbitrage tab also feeds the arbitrage list",
         {Frame('0', a)},
         true,
         {a},
         {a},
         {"a0705,3049,7,3051,9,"}},
        {"the leg cache keeps one line per code",
         {Frame('0', a), Frame('0', Quote("a0705", {{4, "3048"}, {46, "F2"}}))},
         true,
         {Quote("a0705", {{4, "3048"}, {46, "F2"}})},
         {Quote("a0705", {{4, "3048"}, {46, "F2"}})},
         {"a0705,3048,0,0,0,"}},
        {"other exchanges stay out of the arbitrage list", {Frame('0', cu1)}, true, {cu1}},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Intake and queues are new for each case, because an unfinished frame or an older record
        // would change the next result.
        QuoteIntake intake;
        intake.setServer(kServer);
        QuoteQueues q;
        // The queues belong to the caller and are passed in each time, so they collect the records
        // of all datagrams of a case.
        for (const std::string& d : c.datagrams) intake.feed(d, kServer, c.arbitrageTab, q);
        EXPECT_EQ(q.QuoteQueue.records(), c.quoteQueue);
        EXPECT_EQ(q.ArbiQuoteQueue.records(), c.arbiQueue);
        EXPECT_EQ(q.LegQuoteCache.records(), c.legCache);
        EXPECT_EQ(q.CombineQuoteCache.records(), c.combineCache);
        EXPECT_EQ(intake.leftover(), c.leftover);
        EXPECT_EQ(intake.malformedCount(), c.malformed);
    }
}

TEST(QuoteIntakeTest, CountsWhatArrivedAndHearsOnlyTheQuoteServer) {
    QuoteIntake intake;
    intake.setServer(kServer);
    QuoteQueues q;
    const std::string cu = Frame('0', Quote("cu0705", {}));
    // The counters are per datagram and count frames as they arrive: both quotes for the same
    // contract count, although the queue keeps one.
    QuoteIntake::Result r = intake.feed(cu + cu + Frame('9', "SP,1"), kServer, false, q);
    EXPECT_TRUE(r.text);
    EXPECT_EQ(r.quotes, 2);
    EXPECT_EQ(r.combinations, 1);
    // The text ends at the first zero byte, so two zero bytes hold none.
    EXPECT_FALSE(intake.feed(std::string("\0\0", 2), kServer, false, q).text);

    r = intake.feed(Frame('0', Quote("a0705", {})), kOther, false, q);
    EXPECT_TRUE(r.foreign);
    EXPECT_FALSE(r.text);
    EXPECT_EQ(intake.foreignCount(), 1);
    // Only cu0705 is there; the quote from the foreign sender was not queued.
    EXPECT_EQ(q.QuoteQueue.size(), 1u);
}

TEST(QuoteFieldsTest, FieldsByNumber) {
    const QuoteFields f(Quote("cu0705", {{3, "68520"}, {46, "F3"}}));
    EXPECT_EQ(f.count(), 47u);
    EXPECT_EQ(f.f(0), "cu0705");
    EXPECT_EQ(f.f(3), "68520");
    EXPECT_EQ(f.f(46), "F3");
    // A number past the last field gives an empty text, so a short record can be read without
    // checking its count first.
    EXPECT_EQ(f.f(47), "");
    EXPECT_EQ(QuoteFields("a,,c,").f(1), "");
    // A comma at the end opens one more, empty field, and an empty record still counts as one
    // field.
    EXPECT_EQ(QuoteFields("a,,c,").count(), 4u);
    EXPECT_EQ(QuoteFields("").count(), 1u);
}

TEST(QuoteFieldsTest, ChangePercent) {
    struct Case {
        FieldValues fields;
        const char* text;
    };
    // The percentage is the change in field 13 divided by the settlement in field 1: 50 / 4000 is
    // 1.25%. A dash stands for a value that cannot be worked out: no settlement, no average in
    // field 12, or a change that is not entirely a number, such as 5O with a letter O. With 4 in
    // field 19 the average may be missing, but the settlement may not. A tiny negative change
    // shows as 0.00%, without a minus sign.
    const std::vector<Case> cases = {
        {{{1, "4000"}, {3, "4050"}, {12, "4010"}, {13, "50"}}, "1.25%"},
        {{{1, "4000"}, {3, "3984"}, {12, "4010"}, {13, "-16"}}, "-0.40%"},
        {{{1, "68500"}, {3, "68520"}, {12, "68510"}, {13, "20"}}, "0.03%"},
        {{{1, "20000"}, {3, "1"}, {12, "1"}, {13, "1"}}, "0.01%"},  // 0.005 rounds up
        {{{1, "4000"}, {3, "4000"}, {12, "4010"}, {13, "-0.001"}}, "0.00%"},
        {{{1, "4000"}, {3, "4050"}, {12, "4010"}, {13, "-"}}, "-"},
        {{{1, "4000"}, {3, "4050"}, {12, "0"}, {13, "50"}}, "-"},  // no average yet
        {{{1, "0"}, {3, "4050"}, {12, "4010"}, {13, "50"}}, "-"},  // no settlement
        {{{1, "0"}, {3, "4050"}, {13, "50"}, {19, "4"}}, "-"},
        {{{1, "4000"}, {3, "4050"}, {13, "50"}, {19, "4"}}, "1.25%"},  // average not needed
        {{{1, "4000"}, {3, "0"}, {12, "4010"}, {13, "50"}}, "0.00%"},  // no last: no change
        {{{1, "4000"}, {3, "4050"}, {12, "4010"}, {13, "5O"}}, "-"},
    };
    for (const Case& c : cases) {
        // Kept in a variable because it is also printed when the comparison fails.
        const std::string record = Quote("x", c.fields);
        EXPECT_EQ(ChangePercentText(QuoteFields(record)), c.text) << record;
    }
}

// ---- Notices --------------------------------------------------------------------------------

TEST(UdpNoticeTest, ExactBytes) {
    // Each notice starts with the byte 2. The literals are split after it, as the hex escape would
    // otherwise take in the digits of the account number. The quote notices end with a bar after
    // the code list, so an empty list leaves two bars in a row; the other notices have no closing
    // bar.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {LoginInNotice("80001"),
         "\x02"
         "80001|LoginIn"},
        {KeepConnectNotice("80002"),
         "\x02"
         "80002|KeepConnect"},
        {LogOutNotice("80001"),
         "\x02"
         "80001|LogOut"},
        {QuoteLoginNotice("80001", "cu0705,IF0705,"),
         "\x02"
         "80001|Login|cu0705,IF0705,|"},
        {QuoteLoginNotice("80001", ""),
         "\x02"
         "80001|Login||"},
        {QuoteLogOutNotice("80001", "cu0705,"),
         "\x02"
         "80001|LogOut|cu0705,|"},
    };
    for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
    // A subscription is as long as its codes make it.
    std::string codes;
    for (int i = 0; i < 5000; ++i) codes += "c" + std::to_string(i) + ",";
    // The parts are the leading byte, five digits of the account, |Login| with seven characters,
    // the codes and the closing bar. The 5000 codes take 28890 bytes, so the notice has 28904, and
    // a fixed buffer or a cut list would show here.
    EXPECT_EQ(QuoteLoginNotice("80001", codes).size(), 1 + 5 + 7 + codes.size() + 1);
}

}  // namespace
