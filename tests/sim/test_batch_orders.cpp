// brokerage-sim's batch orders through its trade server, with the bodies the batch page sends:
// a batch of three orders numbered by its first order, each a real order of the book that is
// confirmed, fills and pushes its returns; the batch list 5458 with the batch's totals; the
// withdrawal of the batch as a whole (5427 of kind "6"); the refusals of a batch number that is
// not the client's or names another contract; the journal's lines with the passwords masked; the
// batches kept by the state file across a restart of the same day, from the snapshot or from the
// log alone, and left behind by a new trading day.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "order_book.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"
#include "support/udp_peer.h"

namespace {

constexpr std::time_t kNow = 1179297000;  // 2007-05-16, local time
constexpr std::time_t kDay = 24 * 3600;

class BatchOrdersE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        sim.office().setClock([] { return kNow; });
        std::string error;
        ASSERT_TRUE(sim.sim().openJournal(folder.file("journal.txt"), error)) << error;
    }
    // A connection logged in as `client`; the four common fields of its requests.
    // `port` 0: the fixture's sim.
    std::string login(TestTradeClient& c, std::string_view client, std::string_view password,
                      uint16_t port = 0) {
        EXPECT_TRUE(c.connectTo(port != 0 ? port : sim.tradePort()));
        const auto a = c.request("5100", LoginRequestBody(client, password));
        EXPECT_TRUE(a && a->header.ReturnCode() == '0') << client;
        return JoinBody({"0", "", client, password});
    }
    ReaderEvent ask(TestTradeClient& c, std::string_view function, const std::string& body) {
        const auto a = c.request(function, body);
        if (!a) ADD_FAILURE() << "no answer to " << function;
        return a.value_or(ReaderEvent{});
    }
    // The batch page's 5457 to buy and open (SR705 of exchange 1 unless named).
    ReaderEvent order(TestTradeClient& c, const std::string& common, std::string_view price,
                      std::string_view hands, std::string_view batch,
                      std::string_view code = "SR705", std::string_view exchange = "1") {
        return ask(c, "5457", common + JoinBody({exchange, "", code, "1", "1", price, hands, "0", "1",
                                               "2", batch}));
    }
    static std::string ok(const ReaderEvent& a) {
        EXPECT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
        return a.text;
    }
    static std::string refusal(const ReaderEvent& a) {
        EXPECT_NE(a.header.ReturnCode(), '0');
        return a.header.ErrorText();
    }

    ProgramFolder folder;
    RunningSim sim{folder};
};

TEST_F(BatchOrdersE2E, ABatchIsOrdersOfTheBookUnderItsFirstOrdersNumber) {
    TestTradeClient c(sim.protocol(), ReaderPolicy::Dispatcher());
    const std::string common = login(c, "80001", "111111");
    UdpPeer push;
    ASSERT_TRUE(push.sendTo(sim.pushPort(), "\x02" "80001|LoginIn"));
    ASSERT_TRUE(PumpUntil([&] { return sim.sim().push().endpoint(80001).has_value(); }));

    const std::string first = ok(order(c, common, "3800", "2", "0"));
    const std::string batch = GetField(first, 1);
    EXPECT_EQ(GetField(first, 0), "80001");
    EXPECT_EQ(GetField(first, 2), batch);  // the batch is numbered by its first order
    EXPECT_EQ(GetField(ok(order(c, common, "3801", "2", batch)), 1), batch);
    EXPECT_EQ(GetField(ok(order(c, common, "3802", "3", batch)), 1), batch);

    const auto orders = sim.sim().orders().ordersOf(80001);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[2]->price, 38000000);
    EXPECT_EQ(orders[1]->price, 38010000);
    EXPECT_EQ(orders[0]->hands, 3);

    auto listed = [&] {
        const std::vector<std::string> r = SplitRecords(ok(ask(c, "5458", common + JoinBody({"0"}))));
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? std::string() : r[0];
    };
    // Date, batch, exchange, code, open/close, buy/sell, hedge, average price, hands, filled,
    // withdrawn.
    EXPECT_EQ(listed(), JoinBody({"20070516", batch, "1", "SR705", "1", "1", "1", "3801.1428", "7",
                                "0", "0"}));

    // A price of 3801 confirms all three and fills the two orders that bid it or more.
    ASSERT_TRUE(sim.office().setLastPrice("SR705", 38010000));
    const std::optional<std::string> pushed = push.receive();
    ASSERT_TRUE(pushed.has_value());
    EXPECT_EQ((*pushed)[0], '3');
    int64_t filled = 0;
    for (const SimOrder* o : sim.sim().orders().ordersOf(80001)) filled += o->filled;
    ASSERT_GT(filled, 0);
    EXPECT_EQ(orders[2]->filled, 0);
    EXPECT_EQ(GetField(listed(), 9), std::to_string(filled));

    // The withdrawal takes every order still live.
    int live = 0;
    for (const SimOrder* o : sim.sim().orders().ordersOf(80001)) live += o->live();
    const std::string withdrawn = ok(ask(c, "5427", common + JoinBody({batch, "6"})));
    EXPECT_EQ(withdrawn, JoinBody({batch, std::to_string(live)}) + "\r\n");
    EXPECT_EQ(orders[2]->state, OrderState::Withdrawn);
    EXPECT_EQ(GetField(listed(), 10), std::to_string(7 - filled));
    EXPECT_EQ(refusal(ask(c, "5427", common + JoinBody({batch, "6"}))),
              G("[251031]没有可撤的委托"));

    // Every request is in the journal, the password masked.
    const std::string journal = folder.read("journal.txt");
    EXPECT_NE(journal.find("trade\t80001\t5457\t0||80001|******|1||SR705|1|1|3802|3|0|1|2|" +
                           batch + "|"),
              std::string::npos);
    EXPECT_NE(journal.find("trade\t80001\t5427\t0||80001|******|" + batch + "|6|"),
              std::string::npos);
    EXPECT_EQ(journal.find("111111"), std::string::npos);
}

TEST_F(BatchOrdersE2E, ABatchNumberOnlyServesItsClientsContractAndDirection) {
    TestTradeClient c(sim.protocol(), ReaderPolicy::Dispatcher());
    const std::string common = login(c, "80001", "111111");
    const std::string batch = GetField(ok(order(c, common, "3800", "1", "0")), 1);

    EXPECT_EQ(refusal(order(c, common, "3800", "1", "99")), G("[251030]批号不存在"));
    EXPECT_EQ(refusal(order(c, common, "3800", "1", "-1")), G("[251004]批号非法"));
    EXPECT_EQ(refusal(order(c, common, "68500", "1", batch, "cu0705", "3")),
              G("[251004]批量委托的合约或方向不符"));
    // The book's own checks hold for every order of a batch.
    EXPECT_EQ(refusal(order(c, common, "3800.5", "1", batch)),
              G("[251018]价格不符合最小变动价位"));

    TestTradeClient other(sim.protocol(), ReaderPolicy::Dispatcher());
    const std::string stranger = login(other, "80003", "333333");
    EXPECT_EQ(refusal(order(other, stranger, "3800", "1", batch)), G("[251030]批号不存在"));
    EXPECT_EQ(refusal(ask(other, "5427", stranger + JoinBody({batch, "6"}))),
              G("[251030]委托不存在"));
    EXPECT_EQ(SplitRecords(ok(ask(other, "5458", stranger + JoinBody({"0"})))).size(), 0u);
    // Group orders of associated clients are not kept here.
    EXPECT_EQ(refusal(ask(c, "5427", common + JoinBody({batch, "1"}))), G("[251030]委托不存在"));
    EXPECT_EQ(sim.sim().orders().ordersOf(80001).size(), 1u);
}

TEST_F(BatchOrdersE2E, TheStateFileKeepsTheDaysBatchesAcrossARestart) {
    // Stopped, the sim writes its snapshot; crashed, its changes are in the log alone.
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "crash: the log alone" : "stop: the snapshot");
        ProgramFolder kept;
        std::string batch, listedBefore;
        std::vector<std::string> numbers;
        {
            std::unique_ptr<BrokerageSim> s = StartWithState(kept, kNow);
            ASSERT_TRUE(s);
            s->state().setDelay(3'600'000);
            TestTradeClient c(s->protocol(), ReaderPolicy::Dispatcher());
            const std::string common = login(c, "80001", "111111", s->trade().port());
            batch = GetField(ok(order(c, common, "3800", "2", "0")), 1);
            numbers.push_back(batch);
            numbers.push_back(GetField(ok(order(c, common, "3801", "2", batch)), 2));
            numbers.push_back(GetField(ok(order(c, common, "3802", "3", batch)), 2));
            // One order of the batch is withdrawn by itself.
            ok(ask(c, "5203", common + JoinBody({numbers[1]})));
            listedBefore = ok(ask(c, "5458", common + JoinBody({"0"})));
            ASSERT_EQ(SplitRecords(listedBefore).size(), 1u);
            if (crash) {
                const std::string snapshot = kept.read("state.txt"), log = kept.read("state.txt.log");
                EXPECT_EQ(snapshot.find("\nbatch\t"), std::string::npos);
                s.reset();
                kept.write("state.txt", snapshot);
                kept.write("state.txt.log", log);
            }
        }

        {
            std::unique_ptr<BrokerageSim> s = StartWithState(kept, kNow + 60);
            ASSERT_TRUE(s);
            TestTradeClient c(s->protocol(), ReaderPolicy::Dispatcher());
            const std::string common = login(c, "80001", "111111", s->trade().port());
            EXPECT_EQ(ok(ask(c, "5458", common + JoinBody({"0"}))), listedBefore);
            // The batch takes more orders, and its withdrawal takes every live one of them.
            numbers.push_back(GetField(ok(order(c, common, "3803", "1", batch)), 2));
            EXPECT_EQ(refusal(order(c, common, "68500", "1", batch, "cu0705", "3")),
                      G("[251004]批量委托的合约或方向不符"));
            EXPECT_EQ(ok(ask(c, "5427", common + JoinBody({batch, "6"}))),
                      JoinBody({batch, "3"}) + "\r\n");
            for (const std::string& n : numbers)
                EXPECT_EQ(s->orders().order(std::stoll(n))->state, OrderState::Withdrawn) << n;
            EXPECT_EQ(GetField(SplitRecords(ok(ask(c, "5458", common + JoinBody({"0"}))))[0], 10),
                      "8");
        }

        // A new trading day leaves the batch behind with its orders.
        std::unique_ptr<BrokerageSim> s = StartWithState(kept, kNow + kDay);
        ASSERT_TRUE(s);
        TestTradeClient c(s->protocol(), ReaderPolicy::Dispatcher());
        const std::string common = login(c, "80001", "111111", s->trade().port());
        EXPECT_EQ(ok(ask(c, "5458", common + JoinBody({"0"}))), "");
        EXPECT_EQ(refusal(order(c, common, "3800", "1", batch)), G("[251030]批号不存在"));
    }
}

}  // namespace
