// The push and quote servers: clients register by notice, the back office sends to them; prices
// move by the step given and stay on ticks within the limits.
#include <gtest/gtest.h>

#include <string>

#include "common/new_function.h"
#include "quote_server.h"
#include "support/sim_fixture.h"
#include "support/udp_peer.h"
#include "udp_frames.h"

namespace {

// Quote records are separated by commas, not by the bars that GetField assumes when no separator
// is given.
std::string QuoteField(const std::string& record, int i) {
    return GetField(record, i, ',');
}

TEST(PushServer, SendsToTheAddressAClientRegistered) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    UdpPeer client;
    EXPECT_FALSE(sim.office().push(80001, '8', "hello|"));  // nobody registered yet

    // A notice is the byte 02, the client number, a bar and a word. The literal is split after
    // \x02 because a hex escape would otherwise take in the digits of 80001.
    ASSERT_TRUE(client.sendTo(sim.pushPort(),
                              "\x02"
                              "80001|LoginIn"));
    // The notice is handled in the event loop, so the test has to keep that running until the
    // address is known.
    ASSERT_TRUE(PumpUntil([&] { return sim.sim().push().endpoint(80001).has_value(); }));
    EXPECT_EQ(sim.sim().push().endpoint(80001)->port, client.port());

    const std::string record = "1001,,SH,7,cu0705";
    ASSERT_TRUE(sim.office().push(80001, '3', record));
    // A frame is a type character, a length of five digits and the record. This record has 17
    // bytes, so the frame starts with "300017".
    EXPECT_EQ(client.receive(), "3000" + std::to_string(record.size()) + record);
    // Returns the number of clients it was sent to. The text gets a closing bar, so "x" travels as
    // two bytes: "800002x|".
    EXPECT_EQ(sim.sim().push().sendNoticeToAll("x"), 1);
    EXPECT_EQ(client.receive(), "800002x|");

    ASSERT_TRUE(client.sendTo(sim.pushPort(),
                              "\x02"
                              "80001|LogOut"));
    ASSERT_TRUE(PumpUntil([&] { return !sim.sim().push().endpoint(80001).has_value(); }));
    EXPECT_FALSE(sim.office().push(80001, '8', "hello|"));
}

TEST(QuoteServer, SendsWatchedContractsWhenPricesMove) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    UdpPeer client;
    // The third field lists the watched contracts, each followed by a comma.
    ASSERT_TRUE(client.sendTo(sim.quotePort(),
                              "\x02"
                              "80001|Login|cu0705,IF0705,|"));
    ASSERT_TRUE(PumpUntil([&] { return !sim.sim().quote().subscribers().empty(); }));

    // The step counts ticks: two ticks of 10 take cu0705 from 68500 to 68520.
    sim.office().setPriceStep([](const SimContract&) { return 2; });
    sim.office().movePrices();
    std::vector<std::string> got;
    // Ends after two datagrams, or earlier when a second passes without one.
    while (auto d = client.receive(1000)) {
        got.push_back(*d);
        if (got.size() == 2) break;
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(client.tryReceive().has_value());  // nothing of the contracts not watched

    // The two datagrams may come in either order. Byte 6 is the first of the record, after the
    // type and the five length digits, and a 'c' there tells cu0705 from IF0705.
    const std::string& cu = got[0][6] == 'c' ? got[0] : got[1];
    ASSERT_EQ(cu[0], '0');
    EXPECT_EQ(static_cast<size_t>(std::stoi(cu.substr(1, 5))), cu.size() - 6);
    const std::string record = cu.substr(6);
    EXPECT_EQ(QuoteField(record, 46), "F3");
    EXPECT_EQ(GetField(record, 47, ','), "");
    EXPECT_EQ(QuoteField(record, 0), "cu0705");
    EXPECT_EQ(QuoteField(record, 1), "68500");
    // The new price, with the first bid one tick below it at 68510 and the first ask one tick
    // above at 68530; the second levels lie a further tick away.
    EXPECT_EQ(QuoteField(record, 3), "68520");
    EXPECT_EQ(QuoteField(record, 4), "68510");
    EXPECT_EQ(QuoteField(record, 7), "68530");
    // The change from the earlier price: 68520 - 68500.
    EXPECT_EQ(QuoteField(record, 13), "20");
    EXPECT_EQ(QuoteField(record, 14), "3");
    // The exact limits are 71925 and 65075. Both are rounded inwards, so a limit is itself a valid
    // price and never exceeds the percentage.
    EXPECT_EQ(QuoteField(record, 17), "71920");  // 68500 + 5 %, down to a tick of 10
    EXPECT_EQ(QuoteField(record, 18), "65080");  // 68500 - 5 %, up to a tick
    EXPECT_EQ(QuoteField(record, 19), "3");
    EXPECT_EQ(QuoteField(record, 30), "68500");  // bid level 2
    EXPECT_EQ(QuoteField(record, 38), "68540");  // ask level 2

    ASSERT_TRUE(client.sendTo(sim.quotePort(),
                              "\x02"
                              "80001|LogOut|cu0705,IF0705,|"));
    ASSERT_TRUE(PumpUntil([&] { return sim.sim().quote().subscribers().empty(); }));
}

TEST(BackOffice, PricesStayOnTicksWithinTheLimits) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    // Found in spite of the lower-case code; the contract is IF0705, with a tick of 0.2.
    SimContract* c = sim.office().contract("if0705");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PriceText(c->limitUp), "4181.2");    // 3801.2 + 10 % = 4181.32
    EXPECT_EQ(PriceText(c->limitDown), "3421.2");  // 3801.2 - 10 % = 3421.08
    // Far more ticks than the limit allows, so the price stops at the upper limit, and the first
    // ask, which would be a tick higher, stops there too.
    sim.office().setPriceStep([](const SimContract&) { return 100000; });
    sim.office().movePrices();
    EXPECT_EQ(c->last, c->limitUp);
    EXPECT_EQ(c->ask(1), c->limitUp);
    sim.office().setPriceStep([](const SimContract&) { return -1; });
    sim.office().movePrices();
    // One tick of 0.2 below 4181.2; the day's high stays at the limit that was reached.
    EXPECT_EQ(PriceText(c->last), "4181");
    EXPECT_EQ(PriceText(c->high), "4181.2");
    ASSERT_TRUE(sim.office().setLastPrice("IF0705", 38013000));  // 3801.3: down to a tick
    EXPECT_EQ(PriceText(c->last), "3801.2");
    EXPECT_EQ(PriceText(c->low), "3801.2");
}

TEST(UdpFrames, NoticesParse) {
    ClientNotice n;
    // The comma after the last code must not produce an empty third code.
    ASSERT_TRUE(
        ParseClientNotice("\x02"
                          "80001|Login|a0705,m0705,|",
                          n));
    EXPECT_EQ(n.clientNo, 80001);
    EXPECT_EQ(n.word, "Login");
    EXPECT_EQ(n.codes, (std::vector<std::string>{"a0705", "m0705"}));
    // In turn: no leading 02 byte, a client number that is no number, an empty word and an empty
    // notice.
    for (const char* bad : {"80001|LoginIn",
                            "\x02"
                            "x|LoginIn",
                            "\x02"
                            "80001|",
                            ""})
        EXPECT_FALSE(ParseClientNotice(bad, n)) << bad;
}

}  // namespace
