// The request journal: its escaping and password masking, and the lines the in-process sim
// writes for trade requests, keep-alives, notices to the push and quote servers and account
// opening, read from the file while the sim runs.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/gbk.h"
#include "common/packet.h"
#include "journal.h"
#include "support/program_folder.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"
#include "support/udp_peer.h"

namespace {

// A journal entry is one line of TAB-separated columns, so a backslash, TAB, CR or LF inside a
// column has to become a two-character escape. The escaping must go by GBK characters, not bytes:
// a second byte of 5C belongs to its character and stays single, while the plain backslash after
// it is doubled.
TEST(JournalText, EscapesEveryColumnButNotTheTrailBytesOfCharacters) {
    struct Case {
        std::string in, out;
    };
    const std::string trail5c = G("奬");  // 8A 5C: its trail byte is a backslash's
    // Checks the bytes first, because the two cases built from trail5c prove nothing unless the
    // character really ends in 5C.
    ASSERT_EQ(trail5c, "\x8a\x5c");
    for (const Case& c : {
             Case{"a\\b", "a\\\\b"},
             Case{"a\tb", "a\\tb"},
             Case{"x\r\ny", "x\\r\\ny"},
             Case{"\\t", "\\\\t"},  // a backslash and a t are not a TAB
             Case{trail5c + "\\", trail5c + "\\\\"},
             Case{"\x8a\n", "\x8a\\n"},  // a lead byte before a line break is no character
             Case{"\x8a", "\x8a"},
         })
        EXPECT_EQ(JournalEscape(c.in), c.out) << c.in;
    // The TAB in the client column is escaped too, so it cannot start a fifth column. The line
    // feed of the body turns into two characters; the real one at the end is added by JournalLine
    // and is what ends the entry.
    EXPECT_EQ(JournalLine("trade", "8\t1", "5202", "a|\r\n"), "trade\t8\\t1\t5202\ta|\\r\\n\n");
}

// The function number decides which fields are masked. Counted from 0, the password is field 3 in
// an order (5202), field 5 in a login (5100), fields 3 and 12 in 5301, 3 and 11 in 5302, 4 and 5
// in 5101, and 3 to 5 in 5402.
TEST(JournalText, MasksThePasswordFieldsOfEachLayout) {
    struct Case {
        const char* function;
        std::string body, masked;
    };
    // The mask is six stars whatever the length of the password, so 999 does not show that it is
    // short, and an empty field stays empty. In 5426 the whole list 80002=222222, is replaced,
    // client number included. A last field without a closing bar is masked as well (5102).
    for (const Case& c : {
             Case{"5202", "0||80001|111111||cu0705|", "0||80001|******||cu0705|"},
             Case{"5100", LoginRequestBody("80001", "111111"),
                  "0||80001|||******|1.0.0.0001|1|1|0|"},
             Case{"5301", "0||80001|111111||20070516|20070516|99999999|2||0.00|80002|222222|",
                  "0||80001|******||20070516|20070516|99999999|2||0.00|80002|******|"},
             Case{"5302", "0||80001|111111||1|2|3|2|80002|0|222222|",
                  "0||80001|******||1|2|3|2|80002|0|******|"},
             Case{"5101", "0||80001|0|111111|654321|0|", "0||80001|0|******|******|0|"},
             Case{"5102", "0||80001|111111|999999", "0||80001|******|******"},
             Case{"5402", "0||80001|111111|999|888|01|100|",
                  "0||80001|******|******|******|01|100|"},
             Case{"5426", "0||80001|111111|7|3|0|cu0705|1|1|68500|1|1|2|80002=222222,|\r\n",
                  "0||80001|******|7|3|0|cu0705|1|1|68500|1|1|2|******|\r\n"},
             Case{"5300", "0||80001||80002||", "0||80001||80002||"},  // no password typed
             Case{"5999", "0.25|", "0.25|"},
             Case{"5306", "0||80001|" + G("密码") + "|0|0|0|20070515|",
                  "0||80001|******|0|0|0|20070515|"},
         })
        EXPECT_EQ(MaskTradePasswords(c.function, c.body), c.masked) << c.function;
}

TEST(JournalText, MasksTheApplicantsIdNumberAndPhonesThatAreGiven) {
    // The other fields are kept byte for byte; a phone left empty stays empty.
    EXPECT_EQ(MaskApplicant("mac|" + G("赵六") + "|110101199003071234|e|a|000000||0371-1234|j|"),
              "mac|" + G("赵六") + "|******|e|a|000000||******|j|");
}

// The lines of a journal file.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    // Takes only text ended by a line feed as a line. For "a\nb\n" pos goes 0, 2, 4 and meets the
    // size; for "a\nb" it stops at 2 of 3 and the check below fails. Polling goes through here
    // too, so even a passing glimpse of a half-written line fails the test.
    for (size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
        out.push_back(text.substr(pos, end - pos));
    EXPECT_EQ(pos, text.size()) << "the last line is not ended";
    return out;
}

// Runs a sim of its own for each test, with the journal in that test's folder. The tests see the
// journal only through the file, never through the sim's memory.
class JournalE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        std::string error;
        ASSERT_TRUE(sim.sim().openJournal(path, error)) << error;
    }

    // Reads the whole file anew at each call. Tests call it straight after an answer without
    // waiting, so they also require that a request's line is in the file by the time its answer
    // arrives.
    std::vector<std::string> lines() const { return Lines(folder.read("journal.txt")); }
    // Waits until the journal holds `count` lines.
    std::vector<std::string> waitForLines(size_t count) const {
        // The outcome is left unchecked on purpose: if the time runs out, the lines found so far
        // are returned and the caller's comparison shows which are missing.
        PumpUntil([&] { return lines().size() >= count; });
        return lines();
    }

    // The order of these members matters: sim and path are both initialized from folder, so it
    // must come first, and it is destroyed last, after the sim has gone.
    ProgramFolder folder;
    RunningSim sim{folder};
    std::string path = folder.file("journal.txt");
};

TEST_F(JournalE2E, LoginAndOrderAreJournaledWithTheirClientsAndNoPassword) {
    TestTradeClient c(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(c.connectTo(sim.tradePort()));
    EXPECT_NE(c.request("5100", LoginRequestBody("80001", "111112"))->header.ReturnCode(), '0');
    EXPECT_EQ(c.request("5100", LoginRequestBody("80001", "111111"))->header.ReturnCode(), '0');
    const std::string order = "0||80001|111111|||cu0705|1|1|68400|1|0|1|2|1";
    EXPECT_EQ(c.request("5202", order)->header.ReturnCode(), '0');
    // The connection's client names the lines from now on, also an associated client's check.
    EXPECT_EQ(c.request("5100", LoginRequestBody("80003", "333333"))->header.ReturnCode(), '0');
    // A speed test before any login names no client.
    TestTradeClient probe(sim.protocol(), ReaderPolicy::SpeedTest());
    ASSERT_TRUE(probe.connectTo(sim.tradePort()));
    ASSERT_TRUE(probe.request("5999", "0.25|").has_value());

    // The refused login is journaled like the accepted one, and the mask makes the two lines
    // equal. It already names 80001 though nobody was logged in, so that number comes from the
    // body. Once 80001 is logged in, the check of 80003 still stands under 80001.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "trade\t80001\t5100\t0||80001|||******|1.0.0.0001|1|1|0|",
                           "trade\t80001\t5100\t0||80001|||******|1.0.0.0001|1|1|0|",
                           "trade\t80001\t5202\t0||80001|******|||cu0705|1|1|68400|1|0|1|2|1",
                           "trade\t80001\t5100\t0||80003|||******|1.0.0.0001|1|1|0|",
                           "trade\t\t5999\t0.25|",
                       }));
    // Searches the raw file as well, so that a password, even the mistyped one, cannot remain in a
    // column the comparison above takes for granted.
    const std::string text = folder.read("journal.txt");
    for (const char* password : {"111111", "111112", "333333"})
        EXPECT_EQ(text.find(password), std::string::npos) << password;
}

TEST_F(JournalE2E, ABodyWithLineBreaksTabsAndBackslashesStaysOneLine) {
    TestTradeClient c(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(c.connectTo(sim.tradePort()));
    const std::string body = "0||80001|111111|a\tb\\c\r\nd|" + G("奬") + "|\r\n";
    // A number without a handler is journaled like any other.
    ASSERT_TRUE(c.request("5777", body).has_value());
    // Without a login on this connection, the client column is filled from the body, and field 3
    // is masked although no handler knows 5777. The character ending in 5C comes through with its
    // single byte, beside a plain backslash that is doubled.
    EXPECT_EQ(lines(), (std::vector<std::string>{"trade\t80001\t5777\t0||80001|******|a\\tb\\\\c"
                                                 "\\r\\nd|" +
                                                 G("奬") + "|\\r\\n"}));
}

TEST_F(JournalE2E, KeepAlivesAreJournaledAlsoWhenSplit) {
    TestTradeClient c(sim.protocol(), ReaderPolicy::Login());
    ASSERT_TRUE(c.connectTo(sim.tradePort()));
    ASSERT_TRUE(c.request("5100", LoginRequestBody("80001", "111111")).has_value());
    // The request is packed by hand because its bytes have to follow the rest of a keep-alive in
    // the same send.
    ProgramContext& ctx = c.context();
    ctx.Operator.RequestFunction = "5999";
    ctx.Operator.RequestBody = "0.5|";
    std::string packet, error;
    int len = 0;
    ASSERT_TRUE(PackRequest(ctx, packet, len, error)) << error;
    // Sends one whole keep-alive and the first half of a second. The sim has to keep "Te" until
    // "st" arrives, then find the packet right behind it; the two Test lines with empty bodies
    // show that it did.
    ASSERT_TRUE(c.sendBytes("TestTe"));
    // The condition is never true, so the event loop runs for the full time. Without this pause
    // both sends could arrive in one read and nothing would be split.
    PumpUntil([] { return false; }, 100);  // the sim reads the first part alone
    ASSERT_TRUE(c.sendBytes("st" + packet));
    // Keep-alives bring no answer to wait for, so the file itself is polled until all four lines
    // are there.
    const std::vector<std::string> got = waitForLines(4);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "trade\t80001\t5100\t0||80001|||******|1.0.0.0001|1|1|0|",
                       "trade\t80001\tTest\t",
                       "trade\t80001\tTest\t",
                       "trade\t80001\t5999\t0.5|",
                   }));
}

TEST_F(JournalE2E, EveryServerJournalsUnderItsOwnChannel) {
    UdpPeer peer;
    struct Step {
        uint16_t port;
        std::string datagram;
        std::string line;  // empty: none expected
    };
    for (const Step& s : {
             Step{sim.pushPort(),
                  "\x02"
                  "80001|LoginIn",
                  "push\t80001\tLoginIn\t"},
             Step{sim.pushPort(), "hello", ""},  // no notice
             Step{sim.quotePort(),
                  "\x02"
                  "80001|Login|cu0705,IF0705,|",
                  "quote\t80001\tLogin\tcu0705,IF0705,|"},
             Step{sim.quotePort(),
                  "\x02"
                  "80001|LogOut|cu0705,IF0705,|",
                  "quote\t80001\tLogOut\tcu0705,IF0705,|"},
             Step{sim.pushPort(),
                  "\x02"
                  "80001|KeepConnect",
                  "push\t80001\tKeepConnect\t"},
             Step{sim.pushPort(),
                  "\x02"
                  "80001|LogOut",
                  "push\t80001\tLogOut\t"},
         }) {
        const size_t before = lines().size();
        ASSERT_TRUE(peer.sendTo(s.port, s.datagram));
        if (s.line.empty()) continue;
        const std::vector<std::string> got = waitForLines(before + 1);
        ASSERT_EQ(got.size(), before + 1) << s.line;
        EXPECT_EQ(got.back(), s.line);
    }

    ASSERT_EQ(OpenAccount(sim.protocol(), sim.openPort(), G("张三"), "110101197001010011").kind,
              ReaderEvent::Kind::Answer);
    // No client; the ID number and both phone numbers masked, like passwords.
    EXPECT_EQ(lines().back(), "open\t\t98102\t00-11-22-33-44-55|" + G("张三") +
                                  "|******|a@b.c|x|000000|******|******|" + G("职务") + "|");
}

}  // namespace
