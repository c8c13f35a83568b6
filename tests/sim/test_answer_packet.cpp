// Answer packets of brokerage-sim: the header byte by byte, and bodies that every reader policy
// takes back whole, whatever the cipher, compression and splitting.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "answer_packet.h"
#include "common/gbk.h"
#include "common/packet_reader.h"
#include "support/example_settings.h"

namespace {

// Checks the answer packets the simulator builds, first against headers spelled out by hand and
// then by a round trip. BuildAnswer makes one packet and BuildAnswerPackets cuts a long body into
// several, which PacketReader must join into a single answer when fed in order. The Kestrion
// header has 80 bytes; the Mossgrove one has 81, as its function code is one character longer and
// shifts all that follows by one.
TEST(AnswerPacket, HeaderWrittenOutByteByByte) {
    AnswerContent content;
    content.function = "5999";
    content.body = "0.5|0|100|\r\n";
    content.seqNo = "7";
    content.errorText = "ok";
    AnswerOptions plain;
    plain.cipherKind = '0';
    const std::string packet = BuildAnswer(content, plain, ExampleSettings());
    // Fields have fixed widths: the body's 12 bytes are written as "   12", right-aligned in five,
    // while the error text is filled with spaces to 32 and the sequence number to 4.
    const std::string expected = std::string("\x01") + "0001" + "0" + "0" + "        " + "0" + " " +
                                 "11" + "0" + "3" + "5999" + "0" + "   12" + "1    " + "ok" +
                                 std::string(30, ' ') + "7   " + "        " + content.body;
    EXPECT_EQ(packet, expected);

    content.layout = HeaderLayout::Mossgrove;
    content.function = "98102";
    content.returnCode = '1';
    const std::string moss = BuildAnswer(content, plain, ExampleSettings());
    // Fatal on a wrong size, because the offsets read below would be out of range in a short
    // packet.
    ASSERT_EQ(moss.size(), 81 + content.body.size());
    EXPECT_EQ(moss.substr(21, 5), "98102");
    EXPECT_EQ(moss[26], '1');
    EXPECT_EQ(moss.substr(27, 5), "   12");
    EXPECT_EQ(moss.substr(37, 2), "ok");
    EXPECT_EQ(moss.substr(69, 4), "7   ");
}

TEST(AnswerPacket, ErrorTextIsCutBeforeADoubleByteCharacter) {
    const std::string text = "x" + G("客户不存在或密码错误客户不存在或密码错误");
    // One single byte and 15 double-byte characters make 31 bytes; the next character would need
    // bytes 32 and 33, so it is dropped whole. The second text has only 20 bytes and stays as it
    // is.
    EXPECT_EQ(CutGbk(text, 32), text.substr(0, 31));
    EXPECT_EQ(CutGbk(G("客户不存在或密码错误"), 32), G("客户不存在或密码错误"));
}

struct BodyCase {
    char kind;
    bool compress;
    size_t size;
};

// gtest finds this by its name and argument type, and prints it for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << "kind " << c.kind << (c.compress ? " compressed " : " ") << c.size << " bytes";
}

class AnswerBodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(AnswerBodies, DispatcherJoinsWhatTheServerSplit) {
    const BodyCase c = GetParam();
    std::string body;
    // Six numbers and then a line break, cut to the exact size even inside a number: 13 bytes give
    // "0|37|74|111|1".
    for (size_t i = 0; body.size() < c.size; ++i)
        body += (i % 7 == 6) ? std::string("\r\n") : std::to_string(i * 37 % 1000) + "|";
    body.resize(c.size);

    AnswerContent content;
    content.function = "5301";
    content.body = body;
    AnswerOptions options;
    options.cipherKind = c.kind;
    options.compress = c.compress;
    // With the threshold at 0 the compress flag must follow options.compress alone, even for the
    // empty body.
    options.compressAbove = 0;
    options.packetBody = 1003;  // not a multiple of 8: DES packets must still carry whole blocks
    const std::vector<std::string> packets =
        BuildAnswerPackets(content, options, ExampleSettings());

    ASSERT_FALSE(packets.empty());
    for (size_t i = 0; i < packets.size(); ++i) {
        const TPacketHeader h(HeaderLayout::Kestrion, packets[i]);
        EXPECT_EQ(h.MoreFollows(), i + 1 < packets.size() ? '1' : ' ') << i;
        EXPECT_EQ(h.CompressFlag(), c.compress ? '1' : '0');
        EXPECT_EQ(static_cast<size_t>(ParseBodyLength(h.BodyLengthText())), packets[i].size() - 80);
        // 1003 rounded up to whole blocks of 8 is 126 * 8 = 1008.
        EXPECT_LE(packets[i].size() - 80, 1008u);
        if (c.kind == '1') {
            EXPECT_EQ((packets[i].size() - 80) % 8, 0u);
        }
    }

    PacketReader reader(ExampleSettings(), ReaderPolicy::Dispatcher());
    std::vector<ReaderEvent> events;
    for (const std::string& p : packets)
        reader.feed(p, [&](ReaderEvent& e) { events.push_back(e); });
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].kind, ReaderEvent::Kind::Answer) << events[0].message;
    std::string expected = body;
    // Kind '1' without compression comes back with its padding: 13 bytes become (13 + 7) / 8 * 8 =
    // 16, three of them spaces. A compressed body must come back at its exact length.
    if (c.kind == '1' && !c.compress) expected.resize((body.size() + 7) / 8 * 8, ' ');
    EXPECT_EQ(events[0].text, expected);
}

INSTANTIATE_TEST_SUITE_P(KindsSizes, AnswerBodies,
                         ::testing::Values(BodyCase{'0', false, 0}, BodyCase{'2', false, 0},
                                           BodyCase{'2', false, 13}, BodyCase{'1', false, 13},
                                           BodyCase{'0', false, 5000}, BodyCase{'1', false, 5000},
                                           BodyCase{'2', false, 20000}, BodyCase{'1', true, 20000},
                                           BodyCase{'2', true, 20000}, BodyCase{'2', true, 0}));

TEST(AnswerPacket, LargeBodiesAreDeflatedByDefault) {
    AnswerContent content;
    content.function = "5306";
    content.body = std::string(5000, 'a');
    AnswerOptions options;  // compressAbove 4096
    const std::vector<std::string> packets =
        BuildAnswerPackets(content, options, ExampleSettings());
    ASSERT_EQ(packets.size(), 1u);
    // Byte 5 is the compress flag, after the start byte and the four characters "0001".
    EXPECT_EQ(packets[0][5], '1');
    // The threshold itself is not above the limit, so exactly 4096 bytes stay uncompressed.
    content.body.resize(4096);
    EXPECT_EQ(BuildAnswer(content, options, ExampleSettings())[5], '0');
}

}  // namespace
