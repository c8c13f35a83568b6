/*
 * Checks how protocol settings are loaded from an ini file: which values are accepted, how a
 * refused one is reported, and that a refused load leaves the caller's settings alone. The fixture
 * gives its tests a temporary directory and a complete set of valid values; a test changes that
 * set if it needs to, writes it out and only then loads it. The last test works without the
 * fixture, because it loads the example file of the source tree.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "common/protocol_settings.h"

namespace {

namespace fs = std::filesystem;

// A valid table: every byte swapped with its neighbour (i ^ 1), written in lower case.
std::string pairTable() {
    std::string s;
    char buf[3];
    for (int i = 0; i < 256; ++i) {
        // Two padded digits and the terminating zero fill buf exactly. The text starts with
        // 01000302, so entry 0 gives 1 and entry 1 gives 0.
        std::snprintf(buf, sizeof buf, "%02x", i ^ 1);
        s += buf;
    }
    return s;
}

std::string rotatedTable() {  // a permutation, but not its own inverse
    std::string s;
    char buf[3];
    for (int i = 0; i < 256; ++i) {
        // The mask turns 256 into 00 for the last entry. Entry 0 is 1 and entry 1 is 2, so looking
        // up twice leads from 0 to 2 instead of back to 0.
        std::snprintf(buf, sizeof buf, "%02X", (i + 1) & 0xFF);
        s += buf;
    }
    return s;
}

// Contains = and ; as well, so reading it back whole shows that a value is not cut at either of
// them.
const std::string kMarker = "!@#$%^&*()-_=+[]{};:'\",.<>?";  // 27 characters

std::map<std::string, std::string> validValues() {
    return {
        {"BodyKey", "Ab3 ~x]!"},        {"SubstTable", pairTable()},
        {"LogMask", "a1B2c3"},          {"ScrambleAddend", "123456"},
        {"ScrambleIncrement", "65535"}, {"ScrambleFailMarker", kMarker},
    };
}

class ProtocolSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kes_proto_XXXXXX").string();
        // mkdtemp writes the unique name over the six X characters, so it needs a writable buffer,
        // and dir_ must be taken from tmpl afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/Protocol.ini";
        values_ = validValues();
    }
    void TearDown() override {
        // With an error_code, a failed removal is reported in ec and ignored here instead of being
        // thrown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void writeIni(const std::string& section = "Protocol") const {
        // Binary mode keeps the CR LF pairs as written. The stream closes when the function
        // returns, so the file is complete before a test loads it.
        std::ofstream out(path_, std::ios::binary);
        out << "; test values\r\n[" << section << "]\r\n";
        for (const auto& [k, v] : values_) out << k << "=" << v << "\r\n";
    }

    std::string dir_;
    std::string path_;
    std::map<std::string, std::string> values_;
};

TEST_F(ProtocolSettingsTest, ReadsAllValues) {
    writeIni();
    ProtocolSettings s;
    std::string error;
    ASSERT_TRUE(LoadProtocolSettings(path_, s, error)) << error;
    EXPECT_EQ(std::string(s.bodyKey.begin(), s.bodyKey.end()), "Ab3 ~x]!");
    for (int i = 0; i < 256; ++i) EXPECT_EQ(s.substTable[i], i ^ 1);
    // The digits are taken in pairs from the left, in either case: a1B2c3 becomes A1, B2, C3.
    EXPECT_EQ(s.logMask, (std::array<uint8_t, 3>{0xA1, 0xB2, 0xC3}));
    EXPECT_EQ(s.scrambleAddend, 123456u);
    EXPECT_EQ(s.scrambleIncrement, 65535u);
    EXPECT_EQ(s.scrambleFailMarker, kMarker);
}

TEST_F(ProtocolSettingsTest, EachBadValueNamesFileAndKey) {
    struct Case {
        const char* key;
        std::optional<std::string> value;  // nullopt: key removed
        const char* why;
    };
    // Values meant for a later check keep the right length, so the length check does not answer
    // first: the marker with a space at index 13 still has 27 characters. The table of zeros fails
    // because entry 1 leads to 0 and entry 0 leads to 0 again, not to 1. 4294967297 is 2^32 + 1
    // and would wrap to an acceptable 1 in 32 bits. The BodyKey literals are split because a hex
    // escape would swallow the letters a to f after it.
    const Case cases[] = {
        {"BodyKey", std::nullopt, "is missing"},
        {"BodyKey", "", "must be 8"},
        {"BodyKey", "1234567", "must be 8"},
        {"BodyKey", "123456789", "must be 8"},
        {"BodyKey",
         "\xB5\xC7"
         "abcdef",
         "printable"},
        {"BodyKey",
         "abc\x01"
         "defg",
         "printable"},
        {"SubstTable", std::nullopt, "is missing"},
        {"SubstTable", pairTable().substr(2), "512 hex digits"},
        {"SubstTable", pairTable() + "00", "512 hex digits"},
        {"SubstTable", "G" + pairTable().substr(1), "not hexadecimal"},
        {"SubstTable", rotatedTable(), "is not its own inverse"},
        {"SubstTable", std::string(512, '0'), "is not its own inverse"},
        {"LogMask", std::nullopt, "is missing"},
        {"LogMask", "12345", "6 hex digits"},
        {"LogMask", "1234567", "6 hex digits"},
        {"LogMask", "12345G", "6 hex digits"},
        {"ScrambleAddend", std::nullopt, "is missing"},
        {"ScrambleAddend", "99999", "six-digit"},
        {"ScrambleAddend", "1000000", "six-digit"},
        {"ScrambleAddend", "012345", "six-digit"},
        {"ScrambleAddend", "12a456", "six-digit"},
        {"ScrambleAddend", "-12345", "six-digit"},
        {"ScrambleIncrement", std::nullopt, "is missing"},
        {"ScrambleIncrement", "65536", "0 to 65535"},
        {"ScrambleIncrement", "-1", "0 to 65535"},
        {"ScrambleIncrement", "", "0 to 65535"},
        {"ScrambleIncrement", "1e3", "0 to 65535"},
        {"ScrambleIncrement", "4294967297", "0 to 65535"},
        {"ScrambleFailMarker", std::nullopt, "is missing"},
        {"ScrambleFailMarker", kMarker.substr(1), "27 characters"},
        {"ScrambleFailMarker", kMarker + "!", "27 characters"},
        {"ScrambleFailMarker", "a" + kMarker.substr(1), "punctuation"},
        {"ScrambleFailMarker", kMarker.substr(0, 13) + " " + kMarker.substr(14), "punctuation"},
    };
    for (const auto& c : cases) {
        values_ = validValues();
        if (c.value)
            values_[c.key] = *c.value;
        else
            values_.erase(c.key);
        writeIni();
        ProtocolSettings s;
        // A valid addend has six digits, so no file that loads could leave 7 here.
        s.scrambleAddend = 7;
        std::string error;
        EXPECT_FALSE(LoadProtocolSettings(path_, s, error)) << c.key << "=" << c.value.value_or("");
        // rfind with position 0 can match only at the very start, so this tests the beginning of
        // the message.
        EXPECT_EQ(error.rfind(path_ + ": [Protocol] " + c.key + " ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(s.scrambleAddend, 7u) << "output changed on failure";
    }
}

TEST_F(ProtocolSettingsTest, MissingFileOrSectionIsAnError) {
    ProtocolSettings s;
    std::string error;
    // SetUp makes only the directory, so there is no file at path_ yet.
    EXPECT_FALSE(LoadProtocolSettings(path_, s, error));
    EXPECT_NE(error.find(path_), std::string::npos) << error;

    // Every value is present and valid but stands under another section, so none of them may be
    // found.
    writeIni("Other");
    error.clear();
    EXPECT_FALSE(LoadProtocolSettings(path_, s, error));
    EXPECT_EQ(error, path_ + ": [Protocol] BodyKey is missing");
}

TEST(ProtocolSettingsExample, ShippedFileLoads) {
    const std::string path = std::string(KES_SOURCE_DIR) + "/examples/Protocol.ini";
    ProtocolSettings s;
    std::string error;
    ASSERT_TRUE(LoadProtocolSettings(path, s, error)) << error;
    int fixedPoints = 0;
    // Counts the bytes the table leaves as they are. A table of 256 such entries would be its own
    // inverse too, so that check alone would not catch it.
    for (int i = 0; i < 256; ++i) fixedPoints += s.substTable[i] == i;
    EXPECT_LE(fixedPoints, 8);
}

}  // namespace
