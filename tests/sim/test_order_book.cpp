// brokerage-sim's order book through its trade server: a client made of the protocol core logs
// in and sends 5200, 5201, 5202, 5301 and 5203 with the bodies the order pages send; prices are
// moved by the test, so orders are confirmed, fill and push their returns when it says.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "order_book.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"
#include "support/udp_peer.h"

namespace {

// Drives a running simulator through its trade port and its push port and checks the answers field
// by field. Trader builds the request bodies and waits for the answers, PushPeer and NextReturn
// take the UDP returns, and the fixture gives a test its own simulator with a fixed clock. An
// order's life is stepped by hand: a 5202 stores it, a setLastPrice call confirms it and fills it
// when the price reaches its limit, and a 5203 withdraws what is left. The sequence of requests
// and price calls is therefore part of what a test states, and returns must be read in the order
// they were sent.
constexpr std::time_t kNow = 1179297000;  // 2007-05-16, local time

// Fields each followed by '|'.
std::string Today() {
    // The date in digits. It serves as both the first and the last date of a 5301 and as the
    // expected field 0 of its records, so it has to come from the same instant as the simulator's
    // clock.
    return std::to_string(TodayAsInt(kNow));
}

// A logged-in client of the trade server.
class Trader {
public:
    // Connects and logs in at once. The login body is built from the members because the
    // parameters have been moved from by then. A constructor can't use ASSERT, so a failed login
    // is recorded and the test runs on.
    Trader(RunningSim& sim, std::string client, std::string password)
        : client_(std::move(client)),
          password_(std::move(password)),
          conn_(sim.protocol(), ReaderPolicy::Dispatcher()) {
        EXPECT_TRUE(conn_.connectTo(sim.tradePort()));
        const ReaderEvent a = ask("5100", LoginRequestBody(client_, password_));
        EXPECT_EQ(a.header.ReturnCode(), '0') << "login of " << client_;
    }

    // Sends a request (with the record count given, when not 0) and waits for its answer.
    ReaderEvent ask(std::string_view function, const std::string& body, int count = 0) {
        // The packing functions read the function number and the body from the context, so both
        // must be set before packing.
        ProgramContext& ctx = conn_.context();
        ctx.Operator.RequestFunction = std::string(function);
        ctx.Operator.RequestBody = body;
        std::string buf, error;
        int len = 0;
        // A count of 0 means that no record count is sent, which is how every request but the
        // paged queries goes out.
        const bool packed = count > 0 ? PackRequestWithCount(ctx, buf, len, count, error)
                                      : PackRequest(ctx, buf, len, error);
        EXPECT_TRUE(packed) << error;
        // Counted before sending: the answer is then the event at this index, even if it arrives
        // at once. On failure an empty event is returned, so the caller's own checks fail as well.
        const size_t before = conn_.events().size();
        if (!packed || !conn_.sendBytes(buf) || !conn_.waitForEvents(before + 1)) {
            ADD_FAILURE() << "no answer to " << function;
            return {};
        }
        return conn_.events()[before];
    }

    // "0||client|password|": the start of every body.
    std::string head() const { return JoinBody({"0", "", client_, password_}); }

    // The order page's 5202: no exchange, no account, no separator after the last field.
    ReaderEvent order(std::string_view code, std::string_view hd, std::string_view bs,
                      std::string_view price, std::string_view hands,
                      std::string_view hedge = "1") {
        // Example: order("cu0705", "1", "1", "68400", "2") for client 80001 sends
        // 0||80001|111111|||cu0705|1|1|68400|2|0|1|2|1. In hd, 1 opens, 2 closes and 4 closes
        // today's holding; in bs, 1 buys and 2 sells. A price of 0 asks for a market order.
        return ask("5202",
                   head() + JoinBody({"", "", code, hd, bs, price, hands, "0", hedge, "2"}) + "1");
    }
    // Position 99999999 lies above the order numbers used here, so the list starts at the newest
    // order; a smaller one continues below that number. The default states leave filled orders
    // out, so tests that need an order in its final state pass the longer list.
    ReaderEvent query(std::string_view states = "12567ABE", std::string_view position = "99999999",
                      int count = 0, std::string_view code = "") {
        return ask("5301",
                   head() + JoinBody({code, Today(), Today(), position, "2", states, "0.00", client_,
                                    password_}),
                   count);
    }
    ReaderEvent withdraw(std::string_view number) { return ask("5203", head() + JoinBody({number})); }
    ReaderEvent check(std::string_view code) { return ask("5200", head() + JoinBody({code})); }
    ReaderEvent maxHands(std::string_view exch, std::string_view code, std::string_view hd,
                         std::string_view bs, std::string_view price) {
        // Asks how many hands an order of this kind could have. The answer gives the maximum in
        // field 0 and the margin of one hand in field 1.
        return ask("5201", head() + JoinBody({exch, code, hd, bs, price, "1"}));
    }

private:
    std::string client_, password_;
    TestTradeClient conn_;
};

// The order number of a successful 5202.
std::string NumberOf(const ReaderEvent& a) {
    // Some tests call this without using the result, just to check that the order was accepted.
    EXPECT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
    return GetField(a.text, 0);
}

// A UDP peer registered at the push server for `client`.
std::unique_ptr<UdpPeer> PushPeer(RunningSim& sim, int client) {
    auto peer = std::make_unique<UdpPeer>();
    // The length of a \x escape is not limited in C++, so the client number is appended at run
    // time; written into the same literal, its digits would become part of the escape.
    EXPECT_TRUE(peer->sendTo(sim.pushPort(), "\x02" + std::to_string(client) + "|LoginIn"));
    // Waits until the push server knows the client's endpoint. Without this an order placed right
    // after could send its first return before there is an address for it.
    EXPECT_TRUE(PumpUntil([&] { return sim.sim().push().endpoint(client).has_value(); }));
    return peer;
}

// The record of the next return frame of `type`.
std::string NextReturn(UdpPeer& peer, char type) {
    // One call takes one datagram: a type character, five digits of length and the record. A
    // datagram of another type is used up as well and fails the test, so a confirmation must be
    // read before the fill that follows it.
    const std::optional<std::string> d = peer.receive(2000);
    if (!d || d->size() < 6 || (*d)[0] != type) {
        ADD_FAILURE() << "no return of type " << type << ": " << (d ? GbkToUtf8(*d) : "none");
        return {};
    }
    // The length counts the record without the six leading bytes: a datagram of 73 bytes must
    // carry 00067.
    EXPECT_EQ(PadLeftChar(std::to_string(d->size() - 6), 5, '0'), d->substr(1, 5));
    return d->substr(6);
}

// GoogleTest builds a new fixture for every test, so each starts with a fresh simulator: the first
// order is 1001 and client 80001 has 1,000,000.00. Traders and peers are locals of the test body
// and are gone before the simulator is destroyed.
class OrderBookE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        // Pins the date and time the simulator stamps on orders; the expected date and the time in
        // field 9 are worked out from the same constant. If the start-up check above fails,
        // GoogleTest skips the test body.
        sim.office().setClock([] { return kNow; });
    }
    // For codes the office lists: the pointer is dereferenced at once.
    SimContract& contract(const char* code) { return *sim.office().contract(code); }
    // Returns the text in GBK as it came, so callers compare it with G(...) and convert it just
    // for messages.
    std::string refusal(const ReaderEvent& a) {
        EXPECT_NE(a.header.ReturnCode(), '0');
        return a.header.ErrorText();
    }

    RunningSim sim;
};

TEST_F(OrderBookE2E, ContractCheckAnswersThePositionsThePagesRead) {
    Trader t(sim, "80001", "111111");
    // Sent in capitals on purpose: the lookup must find cu0705 all the same.
    const ReaderEvent a = t.check("CU0705");
    ASSERT_EQ(a.header.ReturnCode(), '0');
    ASSERT_EQ(SplitRecords(a.text).size(), 1u);
    // The volumes at the best bid and ask are read from the contract itself, as the test fixes no
    // numbers for them.
    const SimContract& cu = contract("cu0705");
    EXPECT_EQ(GetField(a.text, 0), "1000000.00");
    EXPECT_EQ(GetField(a.text, 5), "10");
    EXPECT_EQ(GetField(a.text, 6), "1");
    EXPECT_EQ(GetField(a.text, 7), "1");
    EXPECT_EQ(GetField(a.text, 8), "68500");
    EXPECT_EQ(GetField(a.text, 9), "68490");
    EXPECT_EQ(GetField(a.text, 10), std::to_string(cu.bidVolume(1)));
    EXPECT_EQ(GetField(a.text, 12), "68510");
    EXPECT_EQ(GetField(a.text, 13), std::to_string(cu.askVolume(1)));
    // The upper and lower price limits, both on the price step of 10. One step beyond either,
    // 71930 or 65070, is refused in the tests below.
    EXPECT_EQ(GetField(a.text, 24), "71920");
    EXPECT_EQ(GetField(a.text, 25), "65080");
    // The exchange number, the same one that 5201 takes as its first field after the password: 3
    // for cu0705, 4 for IF0705.
    EXPECT_EQ(GetField(a.text, 26), "3");

    const ReaderEvent f = t.check("IF0705");
    EXPECT_EQ(GetField(f.text, 5), "0.2");
    EXPECT_EQ(GetField(f.text, 24), "4181.2");
    EXPECT_EQ(GetField(f.text, 26), "4");

    // Clients 80001 and 80002 are served by different kinds of server. The first gets a number in
    // brackets before the text; the second gets the text alone.
    EXPECT_EQ(refusal(t.check("xx0705")), G("[251003]合约代码不存在"));
    Trader older(sim, "80002", "222222");
    EXPECT_EQ(refusal(older.check("")), G("合约代码不存在"));
    // The connection is logged in, yet the password in the body is checked again with the request.
    EXPECT_EQ(refusal(older.ask("5200", JoinBody({"0", "", "80002", "x", "a0705"}))),
              G("客户不存在或密码错误"));

    // Here it is the other way round: the client and password are right, but this connection has
    // sent no 5100.
    TestTradeClient stranger(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(stranger.connectTo(sim.tradePort()));
    const auto s = stranger.request("5200", JoinBody({"0", "", "80001", "111111", "cu0705"}));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(refusal(*s), G("[251002]请先登录"));
}

TEST_F(OrderBookE2E, PriceCheckGivesTheMostHandsFromFundsAndHoldings) {
    Trader t(sim, "80001", "111111");
    // Field 0 is the answer that counts: funds bound it when opening, holdings when closing.
    // fundsHands is field 2 and ignores holdings, which is why it stays 41 in the closing cases
    // while max is 0.
    struct Case {
        const char* code;
        const char* exch;
        const char* hd;
        const char* price;
        const char* max;
        const char* perHand;
        const char* fundsHands;  // "2006" only
    };
    // Margin of one hand is price x units x rate. At 68500: 68500 x 5 x 7 % = 23975, and 1,000,000
    // / 23975 = 41.7, cut to 41. Price 0 is valued at the upper limit: 71920 x 5 x 7 % = 25172,
    // giving 39. For IF0705: 3801.2 x 300 x 12 % = 136843.20, giving 7.
    for (const Case& c : {
             Case{"cu0705", "3", "1", "68500", "41", "23975.00", "41"},  // 1,000,000 / 23,975
             Case{"cu0705", "3", "1", "0", "39", "25172.00", "39"},      // at the upper limit
             Case{"IF0705", "4", "1", "3801.2", "7", "136843.20", "7"},
             Case{"cu0705", "3", "2", "68500", "0", "23975.00", "41"},  // nothing to close
             Case{"cu0705", "", "4", "68500", "0", "23975.00", "41"},   // no exchange needed
         }) {
        const ReaderEvent a = t.maxHands(c.exch, c.code, c.hd, "1", c.price);
        ASSERT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
        EXPECT_EQ(GetField(a.text, 0), c.max) << c.code << " " << c.hd << " " << c.price;
        EXPECT_EQ(GetField(a.text, 1), c.perHand) << c.code << " " << c.hd << " " << c.price;
        EXPECT_EQ(GetField(a.text, 2), c.fundsHands) << c.code << " " << c.hd << " " << c.price;
    }
    // Three separate price rules: 71930 is one step above the limit 71920, 68505 lies inside the
    // limits but is no multiple of 10, and 6850a is no number.
    EXPECT_EQ(refusal(t.maxHands("3", "cu0705", "1", "1", "71930")),
              G("[251018]委托价格超出涨跌停板"));
    EXPECT_EQ(refusal(t.maxHands("3", "cu0705", "1", "1", "68505")),
              G("[251018]价格不符合最小变动价位"));
    EXPECT_EQ(refusal(t.maxHands("3", "cu0705", "1", "1", "6850a")), G("[251018]委托价格非法"));

    Trader older(sim, "80002", "222222");
    // 448 hands at 2228.00 need 998,144; one more would pass 1,000,000.
    const ReaderEvent a = older.maxHands("2", "a0705", "1", "2", "2785");
    ASSERT_EQ(a.header.ReturnCode(), '0');
    EXPECT_EQ(a.text, "448|2228.00|\r\n");  // older servers give no second maximum
    EXPECT_EQ(refusal(older.maxHands("2", "a0705", "1", "2", "0")), G("该合约不支持市价委托"));
}

TEST_F(OrderBookE2E, AnOrderIsStoredConfirmedAndFilledWithItsReturns) {
    Trader t(sim, "80001", "111111");
    // Registered before the order is placed, so that no return can be missed.
    auto push = PushPeer(sim, 80001);
    const std::string no = NumberOf(t.order("cu0705", "1", "1", "68400", "2"));
    EXPECT_EQ(no, "1001");

    // Asks with the long list of states, so the same order is found whether it is waiting,
    // confirmed or filled. When nothing is listed it returns an empty string, and the field checks
    // fail instead of reading past the vector.
    auto listed = [&] {
        const ReaderEvent q = t.query("1234567ABCEF");
        EXPECT_EQ(q.header.ReturnCode(), '0');
        const std::vector<std::string> r = SplitRecords(q.text);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? std::string() : r[0];
    };
    std::string r = listed();
    EXPECT_EQ(GetField(r, 0), Today());
    EXPECT_EQ(GetField(r, 1), "1001");
    EXPECT_EQ(GetField(r, 2), "3");
    EXPECT_EQ(GetField(r, 3), "SH800001");
    EXPECT_EQ(GetField(r, 4), "cu0705");
    EXPECT_EQ(GetField(r, 5), "1");
    EXPECT_EQ(GetField(r, 6), "1");
    EXPECT_EQ(GetField(r, 7), "68400");
    EXPECT_EQ(GetField(r, 8), "2");
    EXPECT_EQ(GetField(r, 9), IntTimeToText(NowTimeAsInt(kNow)));
    EXPECT_EQ(GetField(r, 10), "0");
    EXPECT_EQ(GetField(r, 12), "47880.00");  // 2 x 68400 x 5 x 7 %
    EXPECT_EQ(GetField(r, 13), "C");
    EXPECT_EQ(GetField(r, 14), G("正报"));
    // The same letter means different things to different kinds: C is a waiting order here and a
    // filled one for the older kind. The literal above and the client's own code table must agree.
    EXPECT_EQ(GetField(r, 14), EntrustStatusText('C', "2006"));
    EXPECT_EQ(GetField(r, 16), "80001");
    EXPECT_EQ(GetField(r, 19), "5");
    EXPECT_EQ(GetField(r, 20), "1");
    EXPECT_EQ(GetField(r, 23), "1001");
    EXPECT_EQ(GetField(r, 25), "0");
    EXPECT_EQ(GetField(r, 28), "");
    // The margin is taken when the order is stored, before it is confirmed: 1,000,000 - 47,880 =
    // 952,120.
    EXPECT_EQ(GetField(t.check("cu0705").text, 0), "952120.00");

    // The next price confirms it, above its limit: no fill.
    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 684500000));
    // Prices given to the office are in ten-thousandths, so 684500000 is 68450. A buy limited to
    // 68400 can't fill there, and one return, the confirmation, is due. Its fields are separated
    // by commas, unlike those of the answers.
    std::string ret = NextReturn(*push, '3');
    EXPECT_EQ(GetField(ret, 0, ','), "1001");
    EXPECT_EQ(GetField(ret, 2, ','), G("上海交易所"));
    // No hands filled yet; the fill below has 2.00 in this field.
    EXPECT_EQ(GetField(ret, 8, ','), "0.00");
    EXPECT_EQ(GetField(ret, 9, ','), "000000000001");  // the brokerage's own order reference
    EXPECT_EQ(GetField(ret, 10, ','), "80001");
    EXPECT_EQ(GetField(ret, 11, ','), "00001001");
    EXPECT_EQ(GetField(ret, 20, ','), "2");
    r = listed();
    EXPECT_EQ(GetField(r, 13), "2");
    EXPECT_EQ(GetField(r, 14), G("已报"));
    // The order number padded to eight digits, as in field 11 of the return.
    EXPECT_EQ(GetField(r, 15), "00001001");

    // At its limit it fills.
    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 684000000));
    ret = NextReturn(*push, '3');
    EXPECT_EQ(GetField(ret, 3, ','), "1");
    EXPECT_EQ(GetField(ret, 4, ','), "cu0705");
    EXPECT_EQ(GetField(ret, 5, ','), G("买入"));
    EXPECT_EQ(GetField(ret, 6, ','), G("开仓"));
    EXPECT_EQ(GetField(ret, 7, ','), "68400");
    EXPECT_EQ(GetField(ret, 8, ','), "2.00");
    EXPECT_EQ(GetField(ret, 9, ','), "000000000001");
    EXPECT_EQ(GetField(ret, 20, ','), "8");
    r = listed();
    EXPECT_EQ(GetField(r, 10), "2");
    // The order itself no longer holds margin; the unchanged funds further down show that the
    // holding now does.
    EXPECT_EQ(GetField(r, 12), "0.00");
    EXPECT_EQ(GetField(r, 13), "8");
    EXPECT_EQ(GetField(r, 14), G("已成"));
    // Turnover of the fill: 2 x 68400 x 5.
    EXPECT_EQ(GetField(r, 18), "684000.00");
    EXPECT_EQ(GetField(t.check("cu0705").text, 0), "952120.00");  // the margin stays held

    // Filled orders leave the list of orders that can still be withdrawn.
    EXPECT_EQ(t.query().text, "");
    // The two returns read above are all there were: neither the queries nor the fill caused
    // another.
    EXPECT_FALSE(push->tryReceive().has_value());

    // The next order, withdrawn before the exchange confirmed it, has the next reference.
    EXPECT_EQ(t.withdraw(NumberOf(t.order("cu0705", "1", "1", "68300", "1"))).header.ReturnCode(),
              '0');
    ret = NextReturn(*push, '3');
    EXPECT_EQ(GetField(ret, 0, ','), "1002");
    EXPECT_EQ(GetField(ret, 9, ','), "000000000002");
    // Status 6 is withdrawn with nothing filled; an order withdrawn after a partial fill ends with
    // 5.
    EXPECT_EQ(GetField(ret, 20, ','), "6");
}

TEST_F(OrderBookE2E, OlderKindsGetTheirOwnCodesAndWordedReturns) {
    Trader t(sim, "80002", "222222");
    auto push = PushPeer(sim, 80002);
    EXPECT_EQ(NumberOf(t.order("a0705", "1", "2", "2790", "3")), "1001");
    std::string r = SplitRecords(t.query().text).at(0);
    EXPECT_EQ(GetField(r, 3), "DL800002");
    EXPECT_EQ(GetField(r, 13), "7");
    EXPECT_EQ(GetField(r, 14), EntrustStatusText('7', "older"));

    // 27900000 is 2790, the limit of the sell order, so this single price both confirms and fills
    // it and two returns follow. They are type 1, a sentence followed by the order number and the
    // client, not comma-separated fields.
    ASSERT_TRUE(sim.office().setLastPrice("a0705", 27900000));
    EXPECT_EQ(
        NextReturn(*push, '1'),
        G("委托号:1001,a0705,卖出,开仓,下单成功,成价:2790数量:0主场单号:00001001|1001|80002|"));
    EXPECT_EQ(
        NextReturn(*push, '1'),
        G("委托号:1001,a0705,卖出,开仓,成交回报,成价:2790数量:3主场单号:00001001|1001|80002|"));
    r = SplitRecords(t.query("1234567ABCEF").text).at(0);
    // For this kind C means filled; the order was listed with 7 while it waited.
    EXPECT_EQ(GetField(r, 13), "C");
    EXPECT_EQ(GetField(r, 14), EntrustStatusText('C', "older"));

    // Closing on Dalian takes today's holding with 平仓.
    const std::string close = NumberOf(t.order("a0705", "2", "1", "2790", "2"));
    // No price came between the order and its withdrawal, so it was not confirmed, and the return
    // leaves the place after 主场单号 empty.
    EXPECT_EQ(t.withdraw(close).header.ReturnCode(), '0');
    EXPECT_EQ(NextReturn(*push, '1'),
              G("委托号:1002,a0705,买入,平仓,撤单成功,已撤:2手,成价:2790数量:0主场单号:|1002|"
                "80002|"));
    r = SplitRecords(t.query("1234567ABCEF").text).at(0);
    EXPECT_EQ(GetField(r, 11), "2");
    EXPECT_EQ(GetField(r, 13), "4");
    EXPECT_EQ(GetField(r, 14), EntrustStatusText('4', "older"));
}

TEST_F(OrderBookE2E, RefusalsCarryTheBackOfficesReasons) {
    Trader t(sim, "80001", "111111");
    struct Case {
        const char* code;
        const char* hd;
        const char* price;
        const char* hands;
        const char* reason;
    };
    // Each case breaks one rule and has to name it. Eight hands of IF0705 need 8 x 136843.20 =
    // 1,094,745.60, more than the funds. Twenty-one would need more still, yet the answer names
    // the limit per order, so that check must come before the funds. Closing with 2 and with 4
    // gives different reasons, and SR705 does not take 4 at all.
    for (const Case& c : {
             Case{"cu0705", "1", "71930", "1", "[251018]委托价格超出涨跌停板"},
             Case{"cu0705", "1", "65070", "1", "[251018]委托价格超出涨跌停板"},
             Case{"cu0705", "1", "68505", "1", "[251018]价格不符合最小变动价位"},
             Case{"cu0705", "1", "6850a", "1", "[251018]委托价格非法"},
             Case{"cu0705", "1", "-68500", "1", "[251018]委托价格非法"},
             Case{"IF0705", "1", "3801.2", "8", "[251005]可用资金不足"},
             Case{"IF0705", "1", "3801.2", "21", "[251019]委托数量超过单笔上限"},
             Case{"cu0705", "1", "68500", "0", "[251019]委托数量非法"},
             Case{"cu0705", "1", "68500", "1.5", "[251019]委托数量非法"},
             Case{"cu0705", "2", "68500", "1", "[251006]可平持仓不足"},
             Case{"cu0705", "4", "68500", "1", "[251006]可平今仓不足"},
             Case{"SR705", "4", "3810", "1", "[251004]该交易所不支持平今"},
             Case{"cu0705", "5", "68500", "1", "[251004]开平标志非法"},
             Case{"xx0705", "1", "68500", "1", "[251003]合约代码不存在"},
         })
        EXPECT_EQ(refusal(t.order(c.code, c.hd, "1", c.price, c.hands)), G(c.reason))
            << c.code << " " << c.hd << " " << c.price << " " << c.hands;

    // Exchange and trading code, when given, must be the contract's.
    EXPECT_EQ(refusal(t.ask("5202", t.head() + JoinBody({"2", "", "cu0705", "1", "1", "68500", "1",
                                                       "0", "1", "2", "1"}))),
              G("[251007]交易所代码不符"));
    EXPECT_EQ(refusal(t.ask("5202", t.head() + JoinBody({"3", "DL800001", "cu0705", "1", "1", "68500",
                                                       "1", "0", "1", "2", "1"}))),
              G("[251007]交易编码不符"));
    // This client can trade cu0705, as the withdrawal test shows, but has no trading code at the
    // exchange of a0705.
    Trader shanghaiOnly(sim, "80003", "333333");
    EXPECT_EQ(refusal(shanghaiOnly.order("a0705", "1", "1", "2785", "1")),
              G("[251007]无该交易所交易编码"));

    // The order that follows would otherwise be accepted, so the closed market is the one reason
    // left. It is opened again straight after, or the refusals below would give this reason
    // instead of their own.
    sim.sim().orders().setMarketOpen(false);
    EXPECT_EQ(refusal(t.order("cu0705", "1", "1", "68500", "1")), G("[251001]非交易时间"));
    sim.sim().orders().setMarketOpen(true);

    Trader older(sim, "80002", "222222");
    EXPECT_EQ(refusal(older.order("a0705", "1", "1", "0", "1")), G("该合约不支持市价委托"));
    EXPECT_EQ(refusal(older.order("a0705", "1", "1", "3000", "1")), G("委托价格超出涨跌停板"));

    // Nothing refused was stored, and the funds are whole.
    EXPECT_EQ(t.query("1234567ABCEF").text, "");
    EXPECT_EQ(older.query("1234567ABCEF").text, "");
    EXPECT_EQ(GetField(t.check("cu0705").text, 0), "1000000.00");
}

TEST_F(OrderBookE2E, MarketOrdersFillAtTheNextPrice) {
    Trader t(sim, "80001", "111111");
    // A price of 0 makes it a market order, and selling to open leaves a short holding.
    const std::string no = NumberOf(t.order("IF0705", "1", "2", "0", "3"));
    EXPECT_EQ(GetField(SplitRecords(t.query().text).at(0), 25), "1");  // price type: market
    ASSERT_TRUE(sim.office().setLastPrice("IF0705", 38000000));
    const std::string r = SplitRecords(t.query("1234567ABCEF").text).at(0);
    EXPECT_EQ(GetField(r, 1), no);
    EXPECT_EQ(GetField(r, 10), "3");
    // The fill takes the market's price, 3800, not the 0 that was sent.
    EXPECT_EQ(GetField(r, 17), "3800");
    // 1,000,000 less the margin of 3 short hands at 3800 (3800 x 300 x 12 %).
    EXPECT_EQ(GetField(t.check("IF0705").text, 0), "589600.00");
}

TEST_F(OrderBookE2E, ClosingNeedsHoldingsAndShanghaiKeepsTodaysApart) {
    Trader t(sim, "80001", "111111");
    NumberOf(t.order("cu0705", "1", "1", "68500", "5"));
    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 685000000));
    // The five hands bought just now count as today's: hd 4 can close them, hd 2 finds nothing.
    EXPECT_EQ(GetField(t.maxHands("3", "cu0705", "4", "2", "68500").text, 0), "5");
    EXPECT_EQ(GetField(t.maxHands("3", "cu0705", "2", "2", "68500").text, 0), "0");

    // Shanghai: 平仓 closes yesterday's holdings only, 平今 today's.
    EXPECT_EQ(refusal(t.order("cu0705", "2", "2", "68500", "1")), G("[251006]可平持仓不足"));
    const std::string first = NumberOf(t.order("cu0705", "4", "2", "68500", "3"));
    // An unfilled closing order reserves its hands: 5 - 3 leaves 2, so another 3 are refused.
    // Withdrawing the first gives them back, and the same order then passes.
    EXPECT_EQ(refusal(t.order("cu0705", "4", "2", "68500", "3")), G("[251006]可平今仓不足"));
    EXPECT_EQ(GetField(t.maxHands("3", "cu0705", "4", "2", "68500").text, 0), "2");
    EXPECT_EQ(t.withdraw(first).header.ReturnCode(), '0');
    const std::string second = NumberOf(t.order("cu0705", "4", "2", "68500", "3"));

    // Closing above the open price takes its profit: 3 x (68600 - 68500) x 5.
    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 686000000));
    // The newest order comes first, so record 0 is the closing order. Its limit was 68500, but it
    // sold at the market's 68600, and that difference is the profit.
    EXPECT_EQ(GetField(SplitRecords(t.query("1234567ABCEF").text).at(0), 1), second);
    EXPECT_EQ(GetField(SplitRecords(t.query("1234567ABCEF").text).at(0), 10), "3");
    // 1,000,000 + 1,500 less the margin of the 2 hands left (2 x 68500 x 5 x 7 %).
    EXPECT_EQ(GetField(t.check("cu0705").text, 0), "953550.00");
    const SimHolding* h = sim.sim().orders().holding(80001, "cu0705", '1');
    ASSERT_NE(h, nullptr);
    // Five bought today less the three closed; '1' above selects the bought side.
    EXPECT_EQ(h->today, 2);

    // Yesterday's short holding is closed with 平仓.
    sim.sim().orders().addHolding(80001, "cu0705", '2', 4, false, 685000000);
    // Buying closes the short side, so the four hands added as yesterday's count here, while the
    // two bought today do not.
    EXPECT_EQ(GetField(t.maxHands("3", "cu0705", "2", "1", "68600").text, 0), "4");
    NumberOf(t.order("cu0705", "2", "1", "68600", "4"));
    // No price has moved since the order for 4, so it has not filled, but it already reserves the
    // whole holding.
    EXPECT_EQ(refusal(t.order("cu0705", "2", "1", "68600", "1")), G("[251006]可平持仓不足"));
}

TEST_F(OrderBookE2E, LargeOrdersFillAsTheDepthAllows) {
    Trader t(sim, "80001", "111111");
    auto push = PushPeer(sim, 80001);
    // Thirty hands at 68600 need 30 x 24010 = 720,300 of margin, which the funds allow, so depth
    // and not money limits the fill.
    const std::string no = NumberOf(t.order("cu0705", "1", "1", "68600", "30"));
    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 685000000));
    // Read after the price was set, since that is the depth the order met. The test needs it to be
    // below 30: otherwise the order would fill whole and there would be no rest to withdraw.
    const int64_t depth = contract("cu0705").askVolume(1);
    ASSERT_LT(depth, 30);
    NextReturn(*push, '3');  // confirmed
    std::string ret = NextReturn(*push, '3');
    EXPECT_EQ(GetField(ret, 8, ','), std::to_string(depth) + ".00");
    EXPECT_EQ(GetField(ret, 13, ','), std::to_string(depth) + ".00");
    EXPECT_EQ(GetField(ret, 20, ','), "7");
    std::string r = SplitRecords(t.query().text).at(0);
    EXPECT_EQ(GetField(r, 10), std::to_string(depth));
    EXPECT_EQ(GetField(r, 14), G("部成"));

    // Withdrawing the rest leaves it partly withdrawn and frees the margin held for the rest.
    ASSERT_EQ(t.withdraw(no).header.ReturnCode(), '0');
    ret = NextReturn(*push, '3');
    // The hands withdrawn, which is the part that did not fill.
    EXPECT_EQ(GetField(ret, 15, ','), std::to_string(30 - depth) + ".00");
    EXPECT_EQ(GetField(ret, 20, ','), "5");
    r = SplitRecords(t.query("1234567ABCEF").text).at(0);
    EXPECT_EQ(GetField(r, 11), std::to_string(30 - depth));
    EXPECT_EQ(GetField(r, 13), "5");
    EXPECT_EQ(GetField(r, 14), EntrustStatusText('5', "2006"));
    // Margin remains for the filled hands alone, at the fill price 68500 and not the limit 68600.
    // In ten-thousandths one hand is 685000000 x 5 x 7 / 100 = 239750000, that is 23975.00.
    EXPECT_EQ(GetField(t.check("cu0705").text, 0),
              MoneyText(OrderBook::kStartFunds - depth * 685000000 * 5 * 7 / 100));

    // The price moving on by the timer's step fills nothing more.
    sim.office().setPriceStep([](const SimContract&) { return -1; });
    // A lower price favours a buyer, so if any of the withdrawn rest were still live, this step
    // could fill it and the number of filled hands would grow.
    sim.office().movePrices();
    EXPECT_EQ(GetField(SplitRecords(t.query("1234567ABCEF").text).at(0), 10), std::to_string(depth));
}

TEST_F(OrderBookE2E, OnlyLiveOrdersAreWithdrawn) {
    Trader t(sim, "80001", "111111");
    const std::string live = NumberOf(t.order("cu0705", "1", "1", "68400", "1"));
    const std::string filled = NumberOf(t.order("cu0705", "1", "1", "68600", "1"));
    // One price, 68500, confirms both orders but fills just the one whose limit, 68600, reaches
    // it.
    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 685000000));

    const ReaderEvent ok = t.withdraw(live);
    EXPECT_EQ(ok.header.ReturnCode(), '0');
    EXPECT_EQ(GetField(ok.text, 0), live);
    // Withdrawn and filled orders get reasons of their own, so a client can tell them apart.
    EXPECT_EQ(refusal(t.withdraw(live)), G("[251031]委托已撤单，不能重复撤单"));
    EXPECT_EQ(refusal(t.withdraw(filled)), G("[251031]委托已成交，不能撤单"));
    EXPECT_EQ(refusal(t.withdraw("999")), G("[251030]委托不存在"));
    EXPECT_EQ(refusal(t.withdraw("x")), G("[251030]委托不存在"));
    Trader other(sim, "80003", "333333");
    const std::string others = NumberOf(other.order("cu0705", "1", "1", "68400", "1"));
    // Order numbers run on across clients, so this one exists. The answer is nevertheless the same
    // as for an unknown number, and the owner's withdrawal on the next line proves that the order
    // was left untouched.
    EXPECT_EQ(refusal(t.withdraw(others)), G("[251030]委托不存在"));
    EXPECT_EQ(other.withdraw(others).header.ReturnCode(), '0');
    // Withdrawn before the exchange confirmed it.
    EXPECT_EQ(GetField(SplitRecords(other.query("1234567ABCEF").text).at(0), 14), G("已撤"));
}

TEST_F(OrderBookE2E, TheOrderQueryPagesNewestFirstAndFilters) {
    Trader t(sim, "80001", "111111");
    // Gives 1001 to 1005, with cu0705 at the odd numbers and al0705 at the even ones. The cu0705
    // orders stay open because the price call below moves the other contract.
    for (const char* code : {"cu0705", "al0705", "cu0705", "al0705", "cu0705"})
        NumberOf(t.order(code, "1", "1", code[0] == 'c' ? "68400" : "20150", "1"));
    ASSERT_TRUE(sim.office().setLastPrice("al0705", 201500000));  // fills 1002 and 1004

    auto numbers = [](const ReaderEvent& a) {
        std::vector<std::string> out;
        for (const std::string& r : SplitRecords(a.text)) out.push_back(GetField(r, 1));
        return out;
    };
    using V = std::vector<std::string>;
    // The parentheses around V{...} are needed: the preprocessor would split the macro's arguments
    // at the commas inside the braces.
    EXPECT_EQ(numbers(t.query("1234567ABCEF")), (V{"1005", "1004", "1003", "1002", "1001"}));
    EXPECT_EQ(numbers(t.query()), (V{"1005", "1003", "1001"}));
    // An empty list of states filters nothing, so the two filled orders appear, and the code
    // matches regardless of case.
    EXPECT_EQ(numbers(t.query("", "99999999", 0, "AL0705")), (V{"1004", "1002"}));

    // Pages of the record count asked for, each from the position of the last record before.
    const ReaderEvent p1 = t.query("1234567ABCEF", "99999999", 2);
    EXPECT_EQ(numbers(p1), (V{"1005", "1004"}));
    // Field 23 is the record's position. The next page starts below it, so the record is not
    // repeated: after 1004 comes 1003.
    const std::string last = GetField(SplitRecords(p1.text).back(), 23);
    const ReaderEvent p2 = t.query("1234567ABCEF", last, 2);
    EXPECT_EQ(numbers(p2), (V{"1003", "1002"}));
    EXPECT_EQ(numbers(t.query("1234567ABCEF", GetField(SplitRecords(p2.text).back(), 23), 2)),
              (V{"1001"}));
    // Nothing lies below the oldest order; the answer is empty, not a refusal.
    EXPECT_EQ(t.query("1234567ABCEF", "1001", 2).text, "");

    // Other dates list nothing.
    EXPECT_EQ(t.ask("5301", t.head() + JoinBody({"", "19990101", "19990102", "99999999", "2", "",
                                               "0.00", "80001", "111111"}))
                  .text,
              "");
    // Fields 11 and 12 name the client whose orders are listed.
    Trader older(sim, "80002", "222222");
    NumberOf(older.order("a0705", "1", "1", "2785", "1"));
    // Sent on the connection of 80001, with that client in the head and the other one at the end.
    // The number 1006 shows that both clients draw from one sequence.
    const ReaderEvent theirs = t.ask("5301", t.head() + JoinBody({"", Today(), Today(), "99999999",
                                                                "2", "", "", "80002", "222222"}));
    EXPECT_EQ(numbers(theirs), (V{"1006"}));
    EXPECT_EQ(GetField(theirs.text, 13), "7");  // in the codes of that client's server
    // The password must belong to the client named there; 111111 is the sender's own.
    EXPECT_EQ(refusal(t.ask("5301", t.head() + JoinBody({"", Today(), Today(), "99999999", "2", "",
                                                       "", "80002", "111111"}))),
              G("[251002]客户不存在或密码错误"));
}

TEST_F(OrderBookE2E, ParkedOrdersGetTheirNumberBack) {
    Trader t(sim, "80001", "111111");
    // The long form of the 5202: exchange and trading code are filled in, and the parked number 7
    // follows the fields of an ordinary order.
    const ReaderEvent a = t.ask("5202", t.head() + JoinBody({"3", "SH800001", "cu0705", "1", "1",
                                                           "68400", "1", "0", "1", "2", "1", "7"}));
    ASSERT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
    EXPECT_EQ(a.text, "1001|\r\n007|\r\n");
    // The parked number starts two bytes on, after the line break that ends the order's record.
    const size_t line = a.text.find("\r\n");
    EXPECT_EQ(a.text.substr(line + 2, 3), "007");
    EXPECT_EQ(refusal(t.ask("5202", t.head() + JoinBody({"3", "SH800001", "cu0705", "1", "1", "68400",
                                                       "1", "0", "1", "2", "1", "x"}))),
              G("[251004]预埋单号非法"));
}

}  // namespace
