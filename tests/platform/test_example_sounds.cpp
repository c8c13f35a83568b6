// The program folder of examples/ carries a short wave file of its own for each alert, under the
// names the sound settings default to, so that the demo plays sounds instead of the beep.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t Le32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}
uint16_t Le16(const std::vector<char>& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 static_cast<unsigned char>(b[at + 1]) << 8);
}

TEST(ExampleSounds, EachAlertHasAShortPcmWaveUnderItsDefaultName) {
    for (const char* name : {"委托成功", "委托失败", "撤单成功", "撤单失败", "成交回报", "转帐请求",
                             "操作失败"}) {
        const std::string path = std::string(KES_SOURCE_DIR) + "/examples/sound/" + name + ".WAV";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(b.size(), 44u) << path;
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0) << path;
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0) << path;
        EXPECT_EQ(Le16(b, 20), 1) << path << ": PCM";
        const uint32_t bytesPerSecond = Le32(b, 28);
        ASSERT_EQ(std::memcmp(b.data() + 36, "data", 4), 0) << path;
        const uint32_t data = Le32(b, 40);
        EXPECT_EQ(data, b.size() - 44) << path;
        ASSERT_GT(bytesPerSecond, 0u);
        // An alert is heard and over within a second.
        EXPECT_GT(data, bytesPerSecond / 10) << path;
        EXPECT_LE(data, bytesPerSecond) << path;
    }
}

}  // namespace
