/*
 * Checks the conversion between UTF-8 and GBK in both directions, first with known byte pairs and
 * round trips, then with broken or unmappable input, long texts and parallel calls. Bad input is
 * never an error: it turns into U+FFFD on the way to UTF-8 and into a question mark on the way to
 * GBK, while the text around it survives.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/gbk.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct KnownText {
    const char* utf8;
    const char* gbk;
};

TEST(GbkCodec, KnownTextsConvertBothWays) {
    // The euro sign is a single byte, 0x80, in this GBK variant, so not every byte above 0x7F
    // starts a pair.
    const KnownText cases[] = {
        {"中文", "\xD6\xD0\xCE\xC4"},
        {"登陆", "\xB5\xC7\xC2\xBD"},
        {"A中1",
         "A\xD6\xD0"
         "1"},
        {"€", "\x80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
    }
}

TEST(GbkCodec, ChineseTextsRoundTrip) {
    const char* texts[] = {
        "登陆使用确认按钮",           "由于您已经长时间未进行操作，系统已自动锁定",
        "为了您的交易安全请重新输入", "委托成功|撤单失败|3500.2|",
        "全角：！（）【】《》“”",     "繁體字與簡體字",
        "tab\there\r\nline",
    };
    for (const char* t : texts) {
        const std::string gbk = G(t);
        EXPECT_EQ(GbkToUtf8(gbk), t);
        for (unsigned char c : gbk) EXPECT_LT(c, 0xFF) << t;  // 0xFF is never part of GBK
    }
}

TEST(GbkCodec, AsciiIsReturnedAsIs) {
    // The length 9 is given because the text holds a NUL; it also takes in the literal's closing
    // NUL. Both must pass through.
    const std::string ascii("a\0b|\x7F\x01 z", 9);
    EXPECT_EQ(Utf8ToGbk(ascii), ascii);
    EXPECT_EQ(GbkToUtf8(ascii), ascii);
}

// The output is UTF-8 in the first test that uses this and GBK in the second.
struct Bad {
    std::string in;
    std::string out;
};

TEST(GbkCodec, InvalidGbkBecomesReplacementCharacter) {
    // A lead byte without a valid trail byte is replaced alone: in "\x81 x" the blank survives.
    // Some literals are split because a following "b" would be read as part of the hex escape.
    const Bad cases[] = {
        {"\xFF", kReplacement},
        {"a\xFF"
         "b",
         "a" + kReplacement + "b"},
        {"ab\xD6", "ab" + kReplacement},  // cut off at the end
        {"\x81 x", kReplacement + " x"},  // lead byte, no trail byte
        {"\xAA\xA1"
         "z",
         kReplacement + "z"},  // unmapped pair: one character
        {"\xD6\xD0\xFF\xCE\xC4", "中" + kReplacement + "文"},
    };
    for (const auto& c : cases) EXPECT_EQ(GbkToUtf8(c.in), c.out) << c.in;
}

TEST(GbkCodec, Utf8OutsideGbkBecomesQuestionMark) {
    // There is one question mark per character, not per byte: the four-byte emoji gives one, the
    // two Hangul syllables give two.
    const Bad cases[] = {
        {"한국", "??"},  // Hangul is not in GBK
        {"a😀b", "a?b"},  // outside the BMP
        {"中😀文", "\xD6\xD0?\xCE\xC4"},
        {"x\xC3(", "x?("},      // broken UTF-8
        {"\xE4\xB8", "?"},      // cut off at the end
        {"\xED\xA0\x80", "?"},  // surrogate: not a character
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToGbk(c.in), c.out) << c.in;
}

TEST(GbkCodec, LongTextsConvertCompletely) {
    std::string utf8;
    for (int i = 0; i < 50000; ++i) utf8 += "中文A€";
    const std::string gbk = Utf8ToGbk(utf8);
    // 中 and 文 take two bytes each, A and € one each: six per round.
    EXPECT_EQ(gbk.size(), 50000u * 6);
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(GbkCodec, ThreadsConvertIndependently) {
    std::vector<std::thread> threads;
    // The vector is sized before the threads start and each thread writes only its own element, so
    // no lock is needed.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            // The 0xFF is invalid UTF-8 and becomes "?". Another one added to the GBK text becomes
            // U+FFFD, so each round passes through both error paths.
            const std::string utf8 = "线程" + std::to_string(t) + "委托\xFF";
            for (int i = 0; i < 2000; ++i) {
                const std::string gbk = Utf8ToGbk(utf8);
                if (GbkToUtf8(gbk + "\xFF") != "线程" + std::to_string(t) + "委托?" + kReplacement)
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
