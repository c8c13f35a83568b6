/*
 * Checks the hex and XOR coding of log records and the order log built on it. A record is XORed
 * with a repeating three-byte mask, written as hex digits and appended as one CR LF line to a file
 * per user number and day. The first line of a new file also carries the owner's number. The file
 * tests take a fixed time instead of the clock, so paths and contents are predictable.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/log_coding.h"
#include "common/order_log.h"

namespace {

namespace fs = std::filesystem;

// Coding and decoding must use the same mask, since XOR with it is its own inverse.
const std::array<uint8_t, 3> kMask = {0x5A, 0xC3, 0x17};

TEST(LogCodingTest, HexText) {
    // The length is given because the text starts with a NUL, which would end a plain literal.
    EXPECT_EQ(StrToHexText(std::string("\x00\x0F\xAB\xFF", 4)), "000FABFF");
    EXPECT_EQ(StrToHexText(""), "");

    struct Case {
        std::string in, out;
    };
    // Digits are taken in pairs, and a digit without a partner becomes a byte of its own. In
    // "4G41" the 4 gives 0x04, G is dropped, and 41 gives "A".
    const std::vector<Case> cases = {
        {"414243", "ABC"},
        {"4a4B", "JK"},          // either case
        {"41 42\r\n43", "ABC"},  // other characters are skipped
        {"414", "A\x04"},        // a single digit at the end
        {"41 4 42", std::string("A\x04"
                                "B")},  // a single digit before a non-digit
        {"4G41", std::string("\x04"
                             "A")},  // ... and the character after it is skipped
        {"xyz", ""},
        {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(HexTextToStr(c.in), c.out) << c.in;
}

TEST(LogCodingTest, XorMaskStartsAtTheSecondMaskByte) {
    // XOR with zero bytes shows the mask itself: it starts at index 1, runs to the end and wraps
    // to index 0.
    EXPECT_EQ(XorMask(std::string(4, '\0'), kMask), std::string("\xC3\x17\x5A\xC3"));
    EXPECT_EQ(EncodeMaskedHex("AAAA", kMask), "82561B82");  // 0x41 ^ C3, ^ 17, ^ 5A, ^ C3
}

TEST(LogCodingTest, MaskedHexRoundTripsAnyBytes) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Covers all 256 byte values, a length that is no multiple of the mask, GBK text, and a text
    // with a real line break, a NUL and the characters "#13#10".
    const std::vector<std::string> texts = {"",
                                            "x",
                                            all,
                                            all + all.substr(0, 7),
                                            G("2008-01-02 09:30:00|买入|开仓|a0805|10手"),
                                            std::string("\r\n|\0#13#10", 10)};
    for (const auto& t : texts) {
        const std::string coded = EncodeMaskedHex(t, kMask);
        EXPECT_EQ(coded.size(), t.size() * 2);
        // Only hex digits come out, so a record that contains a line break still takes up one line
        // of the file.
        EXPECT_EQ(coded.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(DecodeMaskedHex(coded, kMask), t);
    }
}

// Sets up a folder that plays the program's folder and a fixed local time, 2008-01-02 09:05:07.
class OrderLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        root =
            fs::temp_directory_path() /
            ("kes_order_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left the folder behind, and an old day file would
        // suppress the owner line.
        fs::remove_all(root);
        fs::create_directories(root);
        exeDir = root.string() + "/";
        // tm counts years from 1900 and months from 0, so January is 0.
        now.tm_year = 2008 - 1900;
        now.tm_mon = 0;
        now.tm_mday = 2;
        now.tm_hour = 9;
        now.tm_min = 5;
        now.tm_sec = 7;
    }
    void TearDown() override { fs::remove_all(root); }

    // Splits at CR LF and drops the line ends. If the last record lacks its CR LF, the start
    // position does not reach the end of the text and the test fails.
    std::vector<std::string> ReadLines(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t p; (p = all.find("\r\n", start)) != std::string::npos; start = p + 2)
            lines.push_back(all.substr(start, p - start));
        EXPECT_EQ(start, all.size()) << "text after the last CR LF";
        return lines;
    }

    fs::path root;
    std::string exeDir;
    std::tm now{};
};

TEST_F(OrderLogTest, FormatsTheRecordTime) {
    EXPECT_EQ(FormatLogTime(now), "2008-01-02 09:05:07");
}

TEST_F(OrderLogTest, NewDayFileStartsWithTheOwnerThenAppends) {
    const std::string first = FormatLogTime(now) + "|" + G("买入");
    const std::string second = FormatLogTime(now) + "|" + G("撤单");
    std::string error;
    ASSERT_TRUE(AppendOrderLog(exeDir, 8001, first, kMask, now, error)) << error;
    ASSERT_TRUE(AppendOrderLog(exeDir, 8001, second, kMask, now, error)) << error;

    const fs::path file = root / "8001" / "Log" / "20080102.log";
    EXPECT_EQ(OrderLogPath(exeDir, 8001, now), file.string());
    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    // "#13#10" is six plain characters, not a line break, so the owner and the first record share
    // one coded line. That is why two calls give two lines, not three.
    EXPECT_EQ(DecodeMaskedHex(lines[0], kMask), "8001#13#10" + first);
    EXPECT_EQ(DecodeMaskedHex(lines[1], kMask), second);
    for (const auto& l : lines)
        EXPECT_EQ(l.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    // The next day gets its own file with its own owner line.
    std::tm tomorrow = now;
    // The file is chosen by the time passed in. Changing the day alone must lead to a new file and
    // a new owner line.
    tomorrow.tm_mday = 3;
    ASSERT_TRUE(AppendOrderLog(exeDir, 8001, "x", kMask, tomorrow, error)) << error;
    const auto next = ReadLines(root / "8001" / "Log" / "20080103.log");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(DecodeMaskedHex(next[0], kMask), "8001#13#10x");
}

TEST_F(OrderLogTest, ExistingFileIsAppendedWithoutOwnerLine) {
    const fs::path file = root / "77" / "Log" / "20080102.log";
    fs::create_directories(file.parent_path());
    { std::ofstream(file, std::ios::binary) << EncodeMaskedHex("77#13#10old", kMask) << "\r\n"; }
    std::string error;
    // The root is passed without a closing slash here, while exeDir has one; both must lead to the
    // same folder.
    ASSERT_TRUE(AppendOrderLog(root.string(), 77, "new", kMask, now, error)) << error;
    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    // The file already existed, so the record comes without the "77#13#10" prefix.
    EXPECT_EQ(DecodeMaskedHex(lines[1], kMask), "new");
}

TEST_F(OrderLogTest, FailureIsReportedNotThrown) {
    // A regular file where the folder should be: the folder cannot be created.
    { std::ofstream(root / "blocker") << "x"; }
    std::string error;
    EXPECT_FALSE(AppendOrderLog((root / "blocker").string() + "/", 8001, "r", kMask, now, error));
    EXPECT_FALSE(error.empty());

    // A folder where the day's file should be: it cannot be opened.
    fs::create_directories(root / "8002" / "Log" / "20080102.log");
    // Clearing the text ensures that the message checked below comes from the second failure.
    error.clear();
    EXPECT_FALSE(AppendOrderLog(exeDir, 8002, "r", kMask, now, error));
    EXPECT_NE(error.find("20080102.log"), std::string::npos) << error;
}

}  // namespace
