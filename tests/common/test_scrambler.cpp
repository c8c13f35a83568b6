/*
 * Scrambles and unscrambles texts under one fixed set of settings. The scrambled form is a
 * six-digit number followed by three digits for each byte of the value. Fixed texts pin down the
 * decoding alone, the round trip ties both directions together, and the last test covers
 * unreadable input, which gives either an empty value or the fail marker.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/protocol_settings.h"
#include "common/scrambler.h"

namespace {

ProtocolSettings Settings() {
    ProtocolSettings p;
    p.scrambleAddend = 100523;
    p.scrambleIncrement = 7193;
    p.scrambleFailMarker = "!@#$%^&*()_+-=[]{};:,.<>?/~";
    p.logMask = {0x5A, 0xC3, 0x17};
    return p;
}

TEST(ScramblerTest, KnownScrambledTexts) {
    // Worked out by hand from the running-key rules, independently of this code.
    const auto p = Settings();
    // Splits into the number 123456 and the groups 163 and 034, one for each letter.
    EXPECT_EQ(UnscramblePassword("123456163034", p), "AB");
    EXPECT_EQ(UnscramblePassword("100000183226137216098049074235162003198220253230204006", p),
              "192.168.0.1:7001");
    // The explicit length keeps the leading zero byte, which would otherwise end the literal.
    // 999998 is the highest number the round trip allows, and 100000 above is the lowest.
    EXPECT_EQ(UnscramblePassword("999998066093009", p), std::string("\x00\xFF\x80", 3));
}

TEST(ScramblerTest, RoundTripsWithAFreshNumberEachTime) {
    const auto p = Settings();
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // The doubled text has 512 bytes and so becomes 6 + 1536 = 1542 digits; the empty one becomes
    // the number alone.
    const std::vector<std::string> values = {"", "a", "123456", "10.0.0.1", all, all + all};
    for (const auto& v : values) {
        const std::string s = ScramblePassword(v, p);
        ASSERT_EQ(s.size(), 6 + 3 * v.size());
        EXPECT_EQ(s.find_first_not_of("0123456789"), std::string::npos);
        const int n = std::stoi(s.substr(0, 6));
        EXPECT_GE(n, 100000);
        EXPECT_LE(n, 999998);
        EXPECT_EQ(UnscramblePassword(s, p), v);
    }

    // Back to back, within the same millisecond: still different texts.
    const std::string a = ScramblePassword("secret", p), b = ScramblePassword("secret", p);
    EXPECT_NE(a, b);
    EXPECT_EQ(UnscramblePassword(a, p), "secret");
    EXPECT_EQ(UnscramblePassword(b, p), "secret");
}

TEST(ScramblerTest, UnreadableInput) {
    const auto p = Settings();
    struct Case {
        std::string in, out;
    };
    // An incomplete last group empties the whole result, even after a readable group such as 163.
    // A bad group also discards what came before it: 163 then 999 gives the marker, not a partial
    // text.
    const std::vector<Case> cases = {{"123456", ""},   // the number alone: an empty value
                                     {"1234561", ""},  // rest not a multiple of 3
                                     {"12345616303", ""},
                                     {"", p.scrambleFailMarker},
                                     {"12345", p.scrambleFailMarker},      // 5 characters or fewer
                                     {"abcdefghi", p.scrambleFailMarker},  // letters
                                     {"12a456163", p.scrambleFailMarker},  // prefix not a number
                                     {"-12345163", p.scrambleFailMarker},
                                     {"123456163x34", p.scrambleFailMarker},
                                     {"123456 63034", p.scrambleFailMarker},
                                     {"123456256", p.scrambleFailMarker},  // a group above 255
                                     {"123456163999", p.scrambleFailMarker}};
    for (const auto& c : cases) EXPECT_EQ(UnscramblePassword(c.in, p), c.out) << c.in;
}

}  // namespace
