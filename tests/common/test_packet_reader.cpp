// Packing requests and reading answers under the four readers' policies.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/ciphers.h"
#include "common/gbk.h"
#include "common/inflate.h"
#include "common/packet.h"
#include "common/packet_reader.h"
#include "support/example_settings.h"

namespace {

// Describes one answer for MakeAnswer; the defaults give an uncompressed kind '2' success answer.
// The tests fill it with designated initializers, which must follow the declaration order, so
// moving a field breaks their compilation.
struct AnswerContent {
    std::string function = "5301";
    char kind = '2';
    std::string body;  // plain (or already compressed) body
    bool compress = false;
    bool more = false;
    char returnCode = '0';
    std::string errorText;
    // At most five characters: MakeAnswer pads it on the left to five, and a longer text would
    // make the unsigned pad count wrap to a huge number.
    std::string bodyLengthField;  // overrides the computed BodyLength when set
    bool zipBody = true;          // with `compress`: deflate the body here (false: it already is)
};

// Builds an answer packet the way a server does.
std::string MakeAnswer(const AnswerContent& a, HeaderLayout layout = HeaderLayout::Kestrion) {
    // The layout decides where the fields after the function number start, because the header size
    // and the offsets differ between the two layouts.
    const HeaderOffsets& o = OffsetsOf(layout);
    // Compression comes before enciphering, so a reader has to decipher first and inflate second.
    // Kinds other than '1' and '2' leave the body unenciphered, which is how the tests make kind
    // '0' and kind '3' packets.
    std::string body = a.compress && a.zipBody ? DeflateZlib(a.body) : a.body;
    if (a.kind == '1')
        DesCrypt(body,
                 std::string(ExampleSettings().bodyKey.begin(), ExampleSettings().bodyKey.end()),
                 body, 1);
    else if (a.kind == '2')
        body = NewDesCryptStr(body, 1, ExampleSettings());
    // Starting from spaces leaves each field that is not set below blank, including the rest of
    // the error text field.
    std::string h(o.size, ' ');
    h[0] = '\x01';
    h.replace(1, 4, "0001");
    h[5] = a.compress ? '1' : '0';
    h[16] = a.more ? '1' : ' ';
    h[19] = a.kind;
    // The function number must be exactly functionLen characters long. A shorter or longer one
    // would change the header's length and shift every field behind it.
    h.replace(o.functionNo, o.functionLen, a.function);
    h[o.returnCode] = a.returnCode;
    // The length is taken after compression and enciphering, so it counts the bytes that follow
    // the header: a kind '1' body "k|1|" of 4 bytes is padded to one DES block and counted as 8.
    // It must fit in five digits.
    std::string len = a.bodyLengthField.empty() ? std::to_string(body.size()) : a.bodyLengthField;
    h.replace(o.bodyLength, 5, std::string(5 - len.size(), ' ') + len);
    // Replaces as many bytes as the text has, so the header keeps its size; a text longer than its
    // field would overwrite what follows.
    h.replace(o.errorText, a.errorText.size(), a.errorText);
    return h + body;
}

// One letter per event: A answer (with its text), U unsupported cipher, B bad start,
// M malformed length, I inflate failed, T too long.
std::string Summarize(PacketReader& reader, const std::vector<std::string>& arrivals) {
    // All arrivals go to the same reader, so bytes left over from one are completed by the next,
    // and the letters come out in the order of the events.
    std::string out;
    for (const std::string& a : arrivals) {
        reader.feed(a, [&](ReaderEvent& e) {
            switch (e.kind) {
                case ReaderEvent::Kind::Answer:
                    out += "A(" + e.text + ")";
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
        });
    }
    return out;
}

// The last part may be shorter: 7 bytes cut by 3 give 3, 3 and 1. n must not be 0, or the loop
// would never advance.
std::vector<std::string> SplitEvery(const std::string& s, size_t n) {
    std::vector<std::string> parts;
    for (size_t i = 0; i < s.size(); i += n) parts.push_back(s.substr(i, n));
    return parts;
}

// The widely published DES example checks the cipher against a value from outside; a round trip
// alone would also pass with a wrong but reversible cipher.
TEST(Des, FipsKnownAnswer) {
    const std::string key("\x13\x34\x57\x79\x9B\xBC\xDF\xF1", 8);
    const std::string block("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
    std::string out;
    DesCrypt(block, key, out, 1);
    EXPECT_EQ(out, std::string("\x85\xE8\x13\x54\x0F\x0A\xB4\x05", 8));
    // Input and output are the same string here, so DesCrypt has to cope with overwriting its own
    // source. The last argument is 1 to encipher and 0 to decipher.
    DesCrypt(out, key, out, 0);
    EXPECT_EQ(out, block);
}

// 13 bytes fill up to the next multiple of 8, which is 16. Deciphering gives the three added
// spaces back, since nothing in the result tells padding from text. Enciphering with "abc" and
// deciphering with "abc     " shows that a short key is filled with spaces as well.
TEST(Des, KindOnePadsWithSpacesAndShortKeysArePadded) {
    std::string enc, dec;
    DesCrypt("Hello, world!", "abc", enc, 1);
    EXPECT_EQ(enc.size(), 16u);
    DesCrypt(enc, "abc     ", dec, 0);
    EXPECT_EQ(dec, "Hello, world!   ");
    // A longer key is cut to 8 characters.
    std::string enc2;
    // The first eight characters are "abc" and five spaces, the same key as the padded "abc", so
    // the results must be equal.
    DesCrypt("Hello, world!", "abc     tail", enc2, 1);
    EXPECT_EQ(enc2, enc);
}

TEST(DoubleDes, KeepsLengthAndRoundTripsEveryLength) {
    const ProtocolSettings& s = ExampleSettings();
    std::string plain;
    // 131 is odd, so the values run through all 256 bytes before they repeat. Zero bytes are among
    // them, which would expose code that treats the body as a C string.
    for (int i = 0; i < 99999; ++i) plain.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    std::vector<size_t> lengths;
    // 0 to 40 covers each remainder modulo 8 with none to several whole blocks before it.
    for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    // 8112 is the largest Kestrion body (8192 less the 80-byte header) and 99999 is the largest
    // length that five digits can hold.
    for (size_t n : {8111u, 8112u, 8113u, 16384u, 16385u, 99999u}) lengths.push_back(n);
    for (size_t n : lengths) {
        const std::string in = plain.substr(0, n);
        const std::string enc = NewDesCryptStr(in, 1, s);
        ASSERT_EQ(enc.size(), n);
        // Below eight bytes there is no whole block to compare; such a body goes through the table
        // alone.
        if (n >= 8) {
            EXPECT_NE(enc.substr(0, 8), in.substr(0, 8)) << n;
        }
        EXPECT_EQ(NewDesCryptStr(enc, 0, s), in) << n;
    }
}

TEST(DoubleDes, TailBytesGoThroughTheTableAlone) {
    const ProtocolSettings& s = ExampleSettings();
    // 13 bytes make one block, "ABCDEFGH", and a tail of five, so the table lookup is checked from
    // index 8 on.
    const std::string in = "ABCDEFGH12345";
    const std::string enc = NewDesCryptStr(in, 1, s);
    for (size_t i = 8; i < in.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(enc[i]), s.substTable[static_cast<uint8_t>(in[i])]);
    // A body shorter than a block is coded by the table alone.
    const std::string shortEnc = NewDesCryptStr("abc", 1, s);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<uint8_t>(shortEnc[i]), s.substTable[static_cast<uint8_t>("abc"[i])]);
    // Any mode but 0 and 1 leaves the output as it is.
    std::array<uint8_t, 4> out{9, 9, 9, 9};
    // Mode 2 neither enciphers nor deciphers. The nines put into the output beforehand would
    // reveal any write.
    DoubleDesBuffer(s.bodyKey, s.substTable, reinterpret_cast<const uint8_t*>("wxyz"), 2, 4,
                    out.data());
    EXPECT_EQ(out, (std::array<uint8_t, 4>{9, 9, 9, 9}));
}

// Each test gets a new context, so its first packet carries sequence number 1. Calls within one
// test share the context, and the number goes on counting.
class Packing : public ::testing::Test {
protected:
    ProgramContext ctx;
    void SetUp() override { ctx.Protocol = ExampleSettings(); }

    // Sets the body anew on each call because PackRequest enciphers it in place; without that, a
    // second call would encipher the ciphertext again.
    std::string pack(std::string function, std::string body) {
        ctx.Operator.RequestFunction = std::move(function);
        ctx.Operator.RequestBody = std::move(body);
        std::string buf, error;
        int len = 0;
        EXPECT_TRUE(PackRequest(ctx, buf, len, error)) << error;
        EXPECT_EQ(static_cast<size_t>(len), buf.size());
        return buf;
    }
};

TEST_F(Packing, HeaderFieldsAtTheirOffsets) {
    const std::string p = pack("5301", "0||10001|pw|");
    // The body "0||10001|pw|" has 12 characters. The same 12 must appear in the length field at
    // offset 26, as enciphering keeps the length.
    ASSERT_EQ(p.size(), 80u + 12u);
    EXPECT_EQ(p[0], '\x01');
    EXPECT_EQ(p.substr(1, 4), "0001");
    EXPECT_EQ(p.substr(5, 2), "00");
    // These eight are zero bytes, not spaces, so the packet cannot be handled as a zero-terminated
    // string.
    EXPECT_EQ(p.substr(7, 8), std::string(8, '\0'));
    // Offset 16 is the blank more-follows mark and offset 19 holds '2', the cipher kind;
    // MakeAnswer sets the same two positions in answers.
    EXPECT_EQ(p.substr(15, 6), "0 1123");
    EXPECT_EQ(p.substr(21, 4), "5301");
    EXPECT_EQ(p[25], '0');
    // Body length and count are right-aligned here, while the sequence number at offset 68 is
    // left-aligned.
    EXPECT_EQ(p.substr(26, 5), "   12");
    EXPECT_EQ(p.substr(31, 5), "   50");
    EXPECT_EQ(p.substr(36, 32), std::string(32, ' '));
    EXPECT_EQ(p.substr(68, 4), "1   ");
    EXPECT_EQ(p.substr(72, 8), std::string(8, ' '));
    EXPECT_EQ(NewDesCryptStr(p.substr(80), 0, ctx.Protocol), "0||10001|pw|");
    // The body is enciphered in place.
    EXPECT_EQ(ctx.Operator.RequestBody, p.substr(80));
}

TEST_F(Packing, SequenceWrapsEmptyBodyAndCount) {
    // From 9998 the next number is 9999 and the one after it is 1, neither 0 nor 10000, so the
    // number stays within its four characters.
    ctx.RequestSeqNo = 9998;
    EXPECT_EQ(pack("5300", "x").substr(68, 4), "9999");
    const std::string p = pack("5300", "");
    EXPECT_EQ(p.substr(68, 4), "1   ");
    EXPECT_EQ(p.size(), 80u);
    EXPECT_EQ(p.substr(26, 5), "    0");

    ctx.Operator.RequestFunction = "5301";
    // The body has to be filled again, since the previous call left it empty.
    ctx.Operator.RequestBody = "b";
    std::string buf, error;
    int len = 0;
    ASSERT_TRUE(PackRequestWithCount(ctx, buf, len, 1, error));
    // A count passed by the caller is written left-aligned, unlike the right-aligned "   50" that
    // PackRequest writes.
    EXPECT_EQ(buf.substr(31, 5), "1    ");
}

// A whole packet may have 8192 bytes: 80 + 8112 for Kestrion and 81 + 8111 for Mossgrove. One byte
// more is refused, and then neither the sequence number nor the body may have changed, so the
// length check has to come before both the numbering and the enciphering.
TEST_F(Packing, OverLongBodiesAreRefusedWithNothingPacked) {
    struct Case {
        HeaderLayout layout;
        size_t length;
        bool packs;
    } cases[] = {
        {HeaderLayout::Kestrion, 8112, true},
        {HeaderLayout::Kestrion, 8113, false},
        {HeaderLayout::Mossgrove, 8111, true},
        {HeaderLayout::Mossgrove, 8112, false},
    };
    for (const Case& c : cases) {
        ctx.RequestSeqNo = 5;
        ctx.Operator.RequestFunction = c.layout == HeaderLayout::Kestrion ? "5202" : "98102";
        ctx.Operator.RequestBody.assign(c.length, 'x');
        std::string buf, error;
        int len = 0;
        const bool ok = c.layout == HeaderLayout::Kestrion
                            ? PackRequest(ctx, buf, len, error)
                            : PackMossgroveRequest(ctx, buf, len, error);
        EXPECT_EQ(ok, c.packs) << c.length;
        if (ok) {
            EXPECT_EQ(buf.size(), 8192u);
            EXPECT_EQ(ctx.RequestSeqNo, 6);
        } else {
            // The caller gets a reason, number 5 is not used up, and the body is still plain text
            // rather than ciphertext.
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(ctx.RequestSeqNo, 5);
            EXPECT_EQ(ctx.Operator.RequestBody, std::string(c.length, 'x'));
        }
    }
}

TEST_F(Packing, MossgroveHeaderShiftsByOne) {
    ctx.Operator.RequestFunction = "98102";
    ctx.Operator.RequestBody = "abc|";
    std::string buf, error;
    int len = 0;
    ASSERT_TRUE(PackMossgroveRequest(ctx, buf, len, error));
    // 81 header bytes and 4 body bytes. The function number takes five characters instead of four,
    // so each later field starts one byte further on: the body length at 27 instead of 26, the
    // sequence number at 69 instead of 68.
    ASSERT_EQ(buf.size(), 85u);
    EXPECT_EQ(buf.substr(21, 5), "98102");
    EXPECT_EQ(buf[26], '0');
    EXPECT_EQ(buf.substr(27, 5), "    4");
    EXPECT_EQ(buf.substr(32, 5), "   50");
    EXPECT_EQ(buf.substr(37, 32), std::string(32, ' '));
    EXPECT_EQ(buf.substr(69, 4), "1   ");
    EXPECT_EQ(buf.substr(73, 8), std::string(8, ' '));
}

// Leading spaces and a plus sign are accepted. Text that is no number counts as 0, and so does " 1
// 2 ", whose digits are split by a space. After a minus sign the result is -1 whatever the amount,
// so "  -12" gives -1, but "   -0" is still 0.
TEST(BodyLength, Parsing) {
    struct Case {
        const char* field;
        long value;
    } cases[] = {{"   12", 12}, {"99999", 99999}, {"    0", 0},  {"abcde", 0},
                 {"     ", 0},  {" 1 2 ", 0},     {"+0012", 12}, {"  -12", -1},
                 {"-abc ", -1}, {"   -0", 0},     {"   - ", -1}};
    for (const Case& c : cases) EXPECT_EQ(ParseBodyLength(c.field), c.value) << c.field;
}

struct PolicyCase {
    const char* name;
    ReaderPolicy policy;
    const char* function;  // a function the policy reads
};

// Each function number has the length its layout demands, five characters for Mossgrove and four
// for the others; MakeAnswer relies on that.
std::vector<PolicyCase> Policies() {
    return {{"dispatcher", ReaderPolicy::Dispatcher(), "5301"},
            {"login", ReaderPolicy::Login(), "5100"},
            {"speedtest", ReaderPolicy::SpeedTest(), "5999"},
            {"mossgrove", ReaderPolicy::Mossgrove(), "98102"}};
}

// Runs the same arrivals through each policy, and takes the expected result from the policy's own
// settings where the readers differ, so a new policy needs only an entry in Policies.
TEST(PacketReaderPolicies, ArrivalTable) {
    for (const PolicyCase& pc : Policies()) {
        const HeaderLayout layout = pc.policy.layout;
        // Takes the content by value and overwrites its function, so the rows below need not name
        // one and the policy does not skip the packet.
        auto packet = [&](AnswerContent a) {
            a.function = pc.function;
            return MakeAnswer(a, layout);
        };
        const bool joins = pc.policy.joinMoreFollows;
        const bool keepsBadStart = pc.policy.badStart == ReaderPolicy::BadStart::KeepBuffer;

        const std::string one = packet({.body = "a|1|\r\n"});
        const std::string two = packet({.body = "b|2|\r\n"});
        const std::string rows = "r1|x|\r\nr2|y|\r\nr3|z|\r\n";
        const std::string zipped = DeflateZlib(rows);
        // Integer division leaves up to two bytes over, which the third part takes along: 32 bytes
        // would be cut into 10, 10 and 12.
        const size_t third = zipped.size() / 3;
        // None of the three parts is a complete zlib stream. A policy that joins gets one answer
        // from them, while one that does not tries to inflate each alone and reports three
        // failures.
        const std::string part1 = packet(
            {.body = zipped.substr(0, third), .compress = true, .more = true, .zipBody = false});
        const std::string part2 = packet({.body = zipped.substr(third, third),
                                          .compress = true,
                                          .more = true,
                                          .zipBody = false});
        const std::string part3 =
            packet({.body = zipped.substr(2 * third), .compress = true, .zipBody = false});

        struct Row {
            const char* name;
            std::vector<std::string> arrivals;
            std::string expected;
            size_t leftInBuffer;
        };
        // Cutting at 84 falls inside the body under both layouts, as the headers have 80 and 81
        // bytes. A bad start byte or a negative length ends the reading even when a good packet
        // follows; the badStart setting decides whether the bytes stay in the buffer. A kind '3'
        // packet either stops the reader, leaving the next packet unread, or is passed over.
        std::vector<Row> table = {
            {"two packets in one arrival", {one + two}, "A(a|1|\r\n)A(b|2|\r\n)", 0},
            {"split inside the header", {one.substr(0, 30), one.substr(30)}, "A(a|1|\r\n)", 0},
            {"split inside the body", {one.substr(0, 84), one.substr(84)}, "A(a|1|\r\n)", 0},
            {"split into single bytes", SplitEvery(one, 1), "A(a|1|\r\n)", 0},
            {"three packets joined, inflated once",
             {part1 + part2, part3},
             joins ? "A(" + rows + ")" : "III",
             0},
            {"kind 1 keeps its padding", {packet({.kind = '1', .body = "k|1|"})}, "A(k|1|    )", 0},
            {"bad start byte", {"X" + one}, "B", keepsBadStart ? one.size() + 1 : 0},
            {"kind 3",
             {packet({.kind = '3', .body = "q|"}) + two},
             pc.policy.stopOnBadKind ? "U" : "UA(b|2|\r\n)",
             pc.policy.stopOnBadKind ? two.size() : 0},
            {"BodyLength abcde counts as 0",
             {packet({.body = "", .bodyLengthField = "abcde"}) + two},
             "A()A(b|2|\r\n)",
             0},
            {"negative BodyLength",
             {packet({.body = "", .bodyLengthField = "-12"}) + two},
             "M",
             keepsBadStart ? 80u + (layout == HeaderLayout::Mossgrove) + two.size() : 0},
            {"kind 0",
             {packet({.kind = '0', .body = "p|"})},
             pc.policy.acceptedKinds.find('0') == std::string_view::npos ? "U" : "A(p|)",
             0},
        };
        for (const Row& row : table) {
            // A new reader for each row, since some rows leave the reader stopped or with bytes in
            // its buffer.
            PacketReader reader(ExampleSettings(), pc.policy);
            EXPECT_EQ(Summarize(reader, row.arrivals), row.expected) << pc.name << ": " << row.name;
            EXPECT_EQ(reader.recvBuffer().size(), row.leftInBuffer) << pc.name << ": " << row.name;
        }
    }
}

// A packet with another function number is consumed without any event, and the packet behind it in
// the same arrival is still read.
TEST(PacketReaderPolicies, LoginAndSpeedTestSkipOtherFunctions) {
    PacketReader login(ExampleSettings(), ReaderPolicy::Login());
    const std::string other = MakeAnswer({.function = "5301", .body = "x|"});
    const std::string mine = MakeAnswer({.function = "5100", .body = "y|"});
    EXPECT_EQ(Summarize(login, {other + mine}), "A(y|)");
    PacketReader speed(ExampleSettings(), ReaderPolicy::SpeedTest());
    EXPECT_EQ(Summarize(speed, {mine + MakeAnswer({.function = "5999", .body = "e|"})}), "A(e|)");
}

TEST(PacketReaderPolicies, StoppedReaderReadsNothingUntilCleared) {
    PacketReader login(ExampleSettings(), ReaderPolicy::Login());
    EXPECT_EQ(Summarize(login, {MakeAnswer({.function = "5100", .kind = '3', .body = "x"})}), "U");
    EXPECT_TRUE(login.stopped());
    const std::string good = MakeAnswer({.function = "5100", .body = "ok|"});
    // A stopped reader raises no event even for a good packet. After clear() the same packet gives
    // exactly one answer, so the one fed while stopped has not been kept for later.
    EXPECT_EQ(Summarize(login, {good}), "");
    login.clear();
    EXPECT_EQ(Summarize(login, {good}), "A(ok|)");
}

TEST(PacketReaderPolicies, FailureAnswerCarriesCodeAndTrimmedText) {
    PacketReader reader(ExampleSettings(), ReaderPolicy::Dispatcher());
    const std::string text = G("客户不存在或密码错误");
    const std::string packet =
        MakeAnswer({.function = "5202", .body = "", .returnCode = '1', .errorText = text});
    std::vector<ReaderEvent> events;
    reader.feed(packet, [&](ReaderEvent& e) { events.push_back(e); });
    // A return code other than '0' does not suppress the event; the sink has to look at the
    // header. MakeAnswer leaves spaces behind the error text, so the equality below needs them
    // trimmed.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].header.FunctionNo(), "5202");
    EXPECT_EQ(events[0].header.ReturnCode(), '1');
    EXPECT_EQ(events[0].header.ErrorText(), text);
}

TEST(PacketReaderPolicies, SinkThatClearsEndsTheArrival) {
    PacketReader reader(ExampleSettings(), ReaderPolicy::Dispatcher());
    const std::string a = MakeAnswer({.body = "1|"});
    int answers = 0;
    // The sink clears the reader while feed is still running over three packets. feed must
    // therefore look at its state again after each callback instead of relying on positions taken
    // before it; the two remaining packets are dropped.
    reader.feed(a + a + a, [&](ReaderEvent&) {
        ++answers;
        reader.clear();
    });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(reader.recvBuffer().empty());
    EXPECT_TRUE(reader.answerText().empty());
}

TEST(PacketReaderPolicies, InflateBombAndCorruptStreamsAreErrorsOfThatAnswer) {
    ReaderPolicy policy = ReaderPolicy::Dispatcher();
    // The limit is 1 MiB and the body inflates to 8 MiB, though its compressed form fits the
    // five-digit length field. The answer fails, and the next packet in the same arrival is still
    // read.
    policy.inflateLimit = 1 << 20;
    PacketReader reader(ExampleSettings(), policy);
    const std::string bomb = std::string(8 << 20, '0');
    const std::string next = MakeAnswer({.body = "after|"});
    EXPECT_EQ(Summarize(reader, {MakeAnswer({.body = bomb, .compress = true}) + next}),
              "IA(after|)");
    std::string corrupt = DeflateZlib("hello hello hello");
    // Changes one byte in the middle of the stream, so either the decoding or the checksum at its
    // end fails.
    corrupt[corrupt.size() / 2] ^= 0x55;
    EXPECT_EQ(
        Summarize(reader, {MakeAnswer({.body = corrupt, .compress = true, .zipBody = false})}),
        "I");
    // Only the first five bytes of a stream: input that ends too early is an error and not a short
    // answer. The same reader serves all three checks, so a failure must not spoil what comes
    // after it.
    const std::string packetBytes = MakeAnswer(
        {.body = DeflateZlib("some rows\r\n").substr(0, 5), .compress = true, .zipBody = false});
    EXPECT_EQ(Summarize(reader, {packetBytes}), "I");
}

// What the trader is shown is Chinese; the cause in English is kept for the log.
TEST(PacketReaderPolicies, RefusalsCarryAChineseTextAndTheCause) {
    ReaderPolicy policy = ReaderPolicy::Dispatcher();
    // One body of 60 bytes stays under the limit of 100, and the second brings the joined text to
    // 120.
    policy.joinLimit = 100;
    const std::string notZlib = "plainly not a zlib stream";
    // The bad start case is the single byte "X": the start byte is judged at once, without waiting
    // for a full header.
    struct Case {
        const char* name;
        std::string arrival;
        ReaderEvent::Kind kind;
        std::string message;
        std::string detailPart;
    } cases[] = {
        {"corrupt stream", MakeAnswer({.body = notZlib, .compress = true, .zipBody = false}),
         ReaderEvent::Kind::InflateFailed, G("应答数据解压失败"), "incorrect header check"},
        {"joined over the limit",
         MakeAnswer({.body = std::string(60, 'x'), .more = true}) +
             MakeAnswer({.body = std::string(60, 'y')}),
         ReaderEvent::Kind::TooLong, G("应答数据超过长度限制"), "limit of 100 bytes"},
        {"bad start byte", "X", ReaderEvent::Kind::BadStart, G("数据包起始字节错误"),
         "bad start byte"},
        {"negative length", MakeAnswer({.body = "", .bodyLengthField = "-3"}),
         ReaderEvent::Kind::Malformed, G("数据包长度错误"), "negative body length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketReader reader(ExampleSettings(), policy);
        std::vector<ReaderEvent> events;
        reader.feed(c.arrival, [&](ReaderEvent& e) { events.push_back(e); });
        // Exactly one event for each refusal; the two packets of the joined case must not report
        // separately.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_EQ(events[0].message, c.message);
        EXPECT_NE(events[0].detail.find(c.detailPart), std::string::npos) << events[0].detail;
    }
}

// One letter per event, as Summarize, without the answer's text.
std::string Kinds(PacketReader& reader, const std::vector<std::string>& arrivals) {
    std::string out;
    // The letter is picked by the numeric value of the kind, so the string has to keep the order
    // in which ReaderEvent::Kind declares its values.
    for (const std::string& a : arrivals)
        reader.feed(a, [&](ReaderEvent& e) { out += "AUBMIT"[static_cast<int>(e.kind)]; });
    return out;
}

// A linear congruential generator with a fixed start, so each run gets the same bytes. It takes
// the top eight bits because the low bits of such a generator repeat after short periods, which
// would let the text compress.
std::string NoiseBytes(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// `body` cut into packets of `each` bytes, every one but the last marked MoreFollows.
std::vector<std::string> Chain(const std::string& body, size_t each, bool compress) {
    std::vector<std::string> packets;
    // 125 bytes cut by 50 give 50, 50 and 25. The third starts at 100, and 100 + 50 is not below
    // 125, so it is not marked. Kind '0' keeps the pieces unenciphered, and zipBody is false
    // because the body is passed in already compressed. `each` must be above 0 and fit in five
    // digits.
    for (size_t pos = 0; pos < body.size(); pos += each)
        packets.push_back(MakeAnswer({.kind = '0',
                                      .body = body.substr(pos, each),
                                      .compress = compress,
                                      .more = pos + each < body.size(),
                                      .zipBody = false}));
    return packets;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
}

// A long answer, refused or handed on, leaves no large allocation behind in the reader.
TEST(PacketReaderPolicies, ReleasesLargeBuffersOnceAnAnswerIsDone) {
    ReaderPolicy policy = ReaderPolicy::Dispatcher();
    policy.joinLimit = 1 << 20;
    // 21 packets of a longer answer: the last one takes the joined text over the limit.
    std::vector<std::string> refused = Chain(std::string(30 * 50000, 'r'), 50000, false);
    // Twenty packets hold 1,000,000 bytes, under the limit of 1,048,576; the 21st makes 1,050,000.
    // All 21 are marked as having a successor, so only the limit can end this chain.
    refused.resize(21);
    const std::string noise = NoiseBytes(600000);
    const std::vector<std::string> zipped = Chain(DeflateZlib(noise), 60000, true);
    // Raw noise marked as compressed: it joins without trouble and fails only when the whole is
    // inflated, hence a single "I".
    const std::vector<std::string> corrupt = Chain(noise, 60000, true);
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(MakeAnswer({.kind = '0', .body = noise.substr(0, 60000)}));
    const std::string manyBytes = Joined(many);
    // Ends inside the first packet's body, so the reader has to keep these 30000 bytes while
    // giving back the room the twenty packets before them took.
    const std::string half = many[0].substr(0, 30000);

    struct Case {
        const char* name;
        std::vector<std::string> arrivals;
        std::string events;
        size_t leftInBuffer;
    } cases[] = {
        {"refused chain, packet by packet", refused, "T", 0},
        {"refused chain in one arrival", {Joined(refused)}, "T", 0},
        {"compressed answer handed on", zipped, "A", 0},
        {"compressed answer that does not inflate", corrupt, "I", 0},
        {"large arrival ending inside a packet",
         {manyBytes + half},
         std::string(20, 'A'),
         half.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketReader reader(ExampleSettings(), policy);
        EXPECT_EQ(Kinds(reader, c.arrivals), c.events);
        EXPECT_EQ(reader.recvBuffer().size(), c.leftInBuffer);
        // Checks capacity and not size, because a string that is emptied may still hold its
        // allocation.
        EXPECT_LE(reader.heldCapacity(), 2 * PacketReader::kKeptCapacity);
    }
}

// Seven spaces are the most that kind '1' padding can add behind a compressed body, so they must
// not count as an error. The limit is inclusive: 1000 bytes pass with 1000 and fail with 999.
// Empty input is a failure, not an empty text.
TEST(Inflate, TrailingPaddingAcceptedAndLimitExact) {
    const std::string rows(1000, 'r');
    std::string out, error;
    ASSERT_TRUE(InflateZlib(DeflateZlib(rows) + "       ", out, error)) << error;
    EXPECT_EQ(out, rows);
    EXPECT_TRUE(InflateZlib(DeflateZlib(rows), out, error, 1000));
    EXPECT_FALSE(InflateZlib(DeflateZlib(rows), out, error, 999));
    EXPECT_FALSE(InflateZlib("", out, error));
}

// The text comes back whole and at its size whether the guess from the compressed size was far
// too small (a text of one repeated row) or too large (bytes that do not compress); the limit
// holds to the byte however many pieces the text was read in.
TEST(Inflate, WholeTextAtItsSizeWhateverItsCompression) {
    std::string repeated;
    while (repeated.size() < 3000000) repeated += "100001|20261221|a2601|1|2|3500.0|\r\n";
    // The fixed seed keeps the noise the same on each run.
    std::mt19937 rng(5);
    std::string noise(300000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    for (const std::string* text : {&repeated, &noise}) {
        SCOPED_TRACE(text == &repeated ? "repeated rows" : "noise");
        const std::string zipped = DeflateZlib(*text);
        std::string out, error;
        ASSERT_TRUE(InflateZlib(zipped, out, error)) << error;
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
        EXPECT_TRUE(out == *text);
        // At most an eighth of spare room: for the 300000 bytes of noise the capacity may be
        // 337500. A buffer grown by doubling and returned as it is could exceed that.
        EXPECT_LE(out.capacity(), text->size() + text->size() / 8);

        EXPECT_TRUE(InflateZlib(zipped, out, error, text->size())) << error;
        EXPECT_TRUE(out == *text);
        EXPECT_FALSE(InflateZlib(zipped, out, error, text->size() - 1));
        EXPECT_NE(error.find("exceeds the limit"), std::string::npos) << error;
        // `out` still held the whole text from the call before, so a failed call has to empty it
        // rather than leave old or partial text.
        EXPECT_TRUE(out.empty());
        // Without its last eight bytes the stream lacks its four-byte checksum and the end of its
        // data, which must be reported as truncated even though much of the text could be decoded.
        EXPECT_FALSE(
            InflateZlib(std::string_view(zipped).substr(0, zipped.size() - 8), out, error));
        EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    }
}

TEST(Records, CountedAsTheyAreRead) {
    // The two functions must agree on what a record is, also for empty text, bare line breaks and
    // odd runs of \r and \n, or a count made beforehand would not match the records read.
    for (const std::string text : {"a|\r\nb|\r\ntail", "", "tail", "\r\n\r\n", "a\r\r\n\n"}) {
        size_t read = 0;
        ForEachRecord(text, [&](std::string_view) { ++read; });
        EXPECT_EQ(CountAnswerRecords(text), read) << text;
    }
    // A fixed number as well, since the comparison above would pass if both functions were wrong
    // in the same way.
    EXPECT_EQ(CountAnswerRecords("a|\r\nb|\r\ntail"), 2u);
}

TEST(Records, TextAfterTheLastLineBreakIsNotRead) {
    std::vector<std::string> got;
    // Each view is copied into a string, so the result does not depend on how long the text behind
    // the views lives.
    ForEachRecord("a|\r\nb|\r\ntail", [&](std::string_view r) { got.emplace_back(r); });
    EXPECT_EQ(got, (std::vector<std::string>{"a|", "b|"}));
}

}  // namespace

namespace {

std::string FromHex(std::string_view hex) {
    std::string out;
    // Takes two digits at a time, so "3790" becomes the bytes 0x37 and 0x90; a single digit left
    // at the end is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Packets written out byte by byte, their bodies enciphered outside this code base (openssl DES
// with the example Protocol.ini key and table), so a mistake shared by packer and reader shows.
TEST(KnownAnswer, RequestPacketByteByByte) {
    ProgramContext ctx;
    ctx.Protocol = ExampleSettings();
    ctx.Operator.RequestFunction = "5301";
    ctx.Operator.RequestBody = "0||10001|abc123|99999999|";
    std::string buf, error;
    int len = 0;
    ASSERT_TRUE(PackRequest(ctx, buf, len, error));
    // "\x01" stands in a literal of its own because a hex escape takes in all the hex digits after
    // it, so "\x010001" would be one escape. The body has 25 bytes, three blocks and one tail
    // byte, so both the block cipher and the table are covered.
    const std::string expected = std::string(
                                     "\x01"
                                     "0001"
                                     "00",
                                     7) +
                                 std::string(8, '\0') +
                                 "0 1123"
                                 "5301"
                                 "0"
                                 "   25"
                                 "   50" +
                                 std::string(32, ' ') + "1   " + std::string(8, ' ') +
                                 FromHex("3790C91468162C57095999698F81E09CB483133F10269E44E0");
    EXPECT_EQ(buf, expected);
}

TEST(KnownAnswer, AnswerPacketByteByByte) {
    const std::string packet = std::string(
                                   "\x01"
                                   "0001"
                                   "00",
                                   7) +
                               std::string(8, '\0') +
                               "0 1123"
                               "5100"
                               "0"
                               "   19"
                               "   50" +
                               std::string(32, ' ') + "7   " + std::string(8, ' ') +
                               FromHex("D80141E80DA940C3256796373232286DE0D7E0");
    // 80 header bytes and 19 body bytes; the 19 count two bytes for each Chinese character, as in
    // GBK.
    ASSERT_EQ(packet.size(), 99u);
    // Function 5100 is read under both policies, so the same bytes must give the same answer from
    // each.
    for (ReaderPolicy policy : {ReaderPolicy::Dispatcher(), ReaderPolicy::Login()}) {
        PacketReader reader(ExampleSettings(), policy);
        std::vector<ReaderEvent> events;
        reader.feed(packet, [&](ReaderEvent& e) { events.push_back(e); });
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, ReaderEvent::Kind::Answer);
        EXPECT_EQ(events[0].header.FunctionNo(), "5100");
        EXPECT_EQ(events[0].header.ReturnCode(), '0');
        EXPECT_EQ(events[0].text, G("10001|张三|156|1|0|"));
    }
}

}  // namespace
