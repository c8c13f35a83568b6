// Each scripted behaviour of the trade server reaches a client's reader as the bytes it promises.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/packet.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

// One letter per event: A answer (return code, cipher kind, compress flag, error text, text),
// U unsupported cipher, B bad start, M malformed length, I inflate failed, T too long.
std::string Summary(const std::vector<ReaderEvent>& events) {
    // Events are joined in order of arrival, so one comparison covers their number, order and
    // content. "A020[](x|)" is a success with cipher kind 2, not compressed, with no error text
    // and the text "x|".
    std::string out;
    for (const ReaderEvent& e : events) {
        switch (e.kind) {
            case ReaderEvent::Kind::Answer:
                // The std::string has to come first: adding a char to the bare literal "A" would
                // move a pointer instead of joining text.
                out += std::string("A") + e.header.ReturnCode() + e.header.CipherKind() +
                       e.header.CompressFlag() + "[" + e.header.ErrorText() + "](" + e.text + ")";
                break;
            case ReaderEvent::Kind::UnsupportedCipher:
                out += "U";
                break;
            case ReaderEvent::Kind::BadStart:
                out += "B";
                break;
            case ReaderEvent::Kind::Malformed:
                out += "M";
                break;
            case ReaderEvent::Kind::InflateFailed:
                out += "I";
                break;
            case ReaderEvent::Kind::TooLong:
                out += "T";
                break;
        }
    }
    return out;
}

// Whole packets in a received stream, walked by their lengths.
int CountPackets(const std::string& stream) {
    // A packet is an 80-byte header that starts with byte 1 and has its body length in five
    // characters at offset 26, followed by the body. The walk stops at the first place without a
    // full header or without that start byte.
    int n = 0;
    for (size_t pos = 0; pos + 80 <= stream.size() && stream[pos] == '\x01'; ++n)
        pos +=
            80 + static_cast<size_t>(ParseBodyLength(std::string_view(stream).substr(pos + 26, 5)));
    return n;
}

// Twelve bytes, which is not a multiple of the 8-byte DES block. Encrypted uncompressed it is
// filled up to 16, hence the four spaces expected in the DES case.
const std::string kRows = "a|b|\r\nc|d|\r\n";
// Rows are added until the text reaches 30000 bytes, enough to need many packets. Each row carries
// its own number, so a lost or swapped packet changes the text.
const std::string kLong = [] {
    std::string s;
    for (int i = 0; s.size() < 30000; ++i) s += std::to_string(i) + "|x|\r\n";
    return s;
}();

// The cases are filled in by position, so the order of the fields matters and the last ones may be
// left out. A tail of "false, 1, 0, true" means: stays open, one packet, no least delay, arrives
// in pieces.
struct FaultCase {
    const char* name;
    std::function<void(ServerScript&)> script;
    std::string function;  // of the request sent
    std::string expected;  // Summary of the reader's events
    bool closes = false;   // the connection is closed by the server
    int packets = 0;       // whole packets expected in the stream (0: not counted)
    int minDelayMs = 0;
    bool splitArrivals = false;
};

// The packet count of the split case is the length divided by 1000, rounded up: 30001 bytes would
// need (30001 + 999) / 1000 = 31. This holds only because compression is off there. In the
// compressed DES case the size depends on the compressor, so its count is 0 and is not checked.
std::vector<FaultCase> Cases() {
    return {
        {"given answer", [](ServerScript& s) { s.answer("5301", kRows); }, "5301",
         "A020[](" + kRows + ")"},
        {"failure code and text", [](ServerScript& s) { s.fail("5301", '7', G("资金不足")); },
         "5301", "A720[" + G("资金不足") + "]()"},
        {"plain", [](ServerScript& s) { s.answer("5301", kRows).withCipher('0'); }, "5301",
         "A000[](" + kRows + ")"},
        {"DES pads to blocks", [](ServerScript& s) { s.answer("5301", kRows).withCipher('1'); },
         "5301", "A010[](" + kRows + "    )"},
        {"compressed", [](ServerScript& s) { s.answer("5301", kRows).compressed(); }, "5301",
         "A021[](" + kRows + ")"},
        {"split into packets",
         [](ServerScript& s) { s.answer("5302", kLong).compressed(false).splitAt(1000); }, "5302",
         "A020[](" + kLong + ")", false, static_cast<int>((kLong.size() + 999) / 1000)},
        {"compressed DES split",
         [](ServerScript& s) { s.answer("5302", kLong).withCipher('1').splitAt(64); }, "5302",
         "A011[](" + kLong + ")", false, 0},
        {"unknown cipher kind", [](ServerScript& s) { s.answer("5301", kRows).withCipher('7'); },
         "5301", "U"},
        {"bad start byte", [](ServerScript& s) { s.answer("5301", kRows).withBadStart(); }, "5301",
         "B"},
        {"bad length", [](ServerScript& s) { s.answer("5301", kRows).withBodyLength("-12"); },
         "5301", "M"},
        {"raw bytes", [](ServerScript& s) { s.raw("5301", "garbage"); }, "5301", "B"},
        {"single bytes", [](ServerScript& s) { s.handle("5999").inSingleBytes(); }, "5999",
         "A020[](0.5|0|100|)", false, 1, 0, true},
        {"delay", [](ServerScript& s) { s.handle("5999").after(300); }, "5999",
         "A020[](0.5|0|100|)", false, 1, 300},
        {"dropped connection", [](ServerScript& s) { s.drop("5301"); }, "5301", "", true},
        {"other numbers pass by",
         [](ServerScript& s) {
             // This entry is for another function and must leave the 5999 request alone. The next
             // one has an empty number, which matches any request, so it is the one that answers.
             s.fail("5303", '1', "x");
             s.fail("", '2', "any");
         },
         "5999", "A220[any]()"},
    };
}

TEST(ScriptFaults, ReachTheReaderAsPromised) {
    for (const FaultCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so that script entries left from one cannot affect the next.
        RunningSim sim;
        ASSERT_TRUE(sim.ok());
        c.script(sim.script());
        TestTradeClient client(sim.protocol(), ReaderPolicy::Dispatcher());
        ASSERT_TRUE(client.connectTo(sim.tradePort()));
        // Taken before the request is sent. The server's delay starts later, so the time measured
        // cannot fall below it when the delay is kept.
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.send(c.function, "0.5|"));
        if (c.closes) {
            EXPECT_TRUE(client.waitForClose());
            // Nothing may have been sent before the connection was dropped, not even part of a
            // header.
            EXPECT_EQ(client.received(), "");
        } else {
            EXPECT_TRUE(client.waitForEvents(1, 10000));
            // This holds for the fault cases too: after a bad start or length, the connection is
            // still open once the reader has reported its event.
            EXPECT_FALSE(client.closed());
        }
        EXPECT_EQ(Summary(client.events()), c.expected);
        if (c.packets) {
            EXPECT_EQ(CountPackets(client.received()), c.packets);
        }
        if (c.minDelayMs) {
            EXPECT_GE(std::chrono::steady_clock::now() - sent,
                      std::chrono::milliseconds(c.minDelayMs));
        }
        if (c.splitArrivals) {
            // TCP may join single bytes on the way, so only more than one arrival is required, not
            // a fixed number.
            EXPECT_GT(client.arrivals().size(), 1u);
        }
    }
}

TEST(ScriptFaults, ADelayedAnswerHoldsBackTheOnesBehindIt) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    sim.script().answer("5301", "first|").after(200);
    // The silent request gets no answer at all, so three requests give two events.
    sim.script().silent("5302");
    TestTradeClient client(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    ASSERT_TRUE(client.send("5301", "0|"));
    ASSERT_TRUE(client.send("5302", "0|"));
    ASSERT_TRUE(client.send("5999", "0.5|"));
    ASSERT_TRUE(client.waitForEvents(2));
    EXPECT_EQ(client.events()[0].text, "first|");
    // 5999 has no script entry and could be answered at once, yet its answer must wait behind the
    // delayed one, which keeps answers in the order of the requests.
    EXPECT_EQ(client.events()[1].text, "0.5|0|100|");
    // A request that is deliberately left unanswered is still counted.
    EXPECT_EQ(sim.trade().requestCount(), 3);
    // An entry is used up by the request it matches, so none is left after both scripted functions
    // were asked for.
    EXPECT_TRUE(sim.script().empty());
}

TEST(ScriptFaults, LoginReaderStopsAtAnUnknownCipher) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    // The usual login answer is kept and only its cipher kind is changed. Kind '0' is accepted
    // under the Dispatcher policy, as the "plain" case shows, but not under the Login policy.
    sim.script().handle("5100").withCipher('0');
    TestTradeClient client(sim.protocol(), ReaderPolicy::Login());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    const auto a = client.request("5100", LoginRequestBody("80001", "111111"));
    ASSERT_TRUE(a.has_value());
    // request() hands back the reader's event even when it is not an answer, so the kind must be
    // checked before the header is used.
    EXPECT_EQ(a->kind, ReaderEvent::Kind::UnsupportedCipher);
    EXPECT_TRUE(client.reader().stopped());
}

TEST(ScriptFaults, ServerDropsEveryConnectionWhenTold) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    TestTradeClient a(sim.protocol(), ReaderPolicy::Dispatcher());
    TestTradeClient b(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(a.connectTo(sim.tradePort()));
    ASSERT_TRUE(b.connectTo(sim.tradePort()));
    // A connect that succeeds at the client does not mean the server has set up its session yet.
    // Without this wait dropAll() could run too early and miss a connection.
    ASSERT_TRUE(PumpUntil([&] { return sim.trade().sessions().size() == 2; }));
    sim.trade().dropAll();
    EXPECT_TRUE(a.waitForClose());
    EXPECT_TRUE(b.waitForClose());
    EXPECT_TRUE(sim.trade().sessions().empty());
}

}  // namespace
