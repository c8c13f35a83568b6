// brokerage-sim.ini: the shipped file loads; a bad value stops with the file and key named; dates
// and prices are read strictly.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "brokerage_sim.h"
#include "common/gbk.h"
#include "sim_config.h"
#include "support/example_settings.h"
#include "support/program_folder.h"

namespace {

// The three flags gather over the whole client list, so one client may satisfy more than one of
// them, and the order of the clients matters only for the name check on the first.
TEST(SimConfig, ShippedFileHasAClientOfEachKind) {
    SimConfig c;
    std::string error;
    // A failed load ends the test here, because the check of the first client's name would
    // otherwise index a list that may be empty.
    ASSERT_TRUE(LoadSimConfig(ExamplesDir() + "/brokerage-sim.ini", c, error)) << error;
    bool kind2006 = false, older = false, fullRights = false;
    for (const ClientConfig& client : c.clients) {
        kind2006 |= client.serverKind == "2006";
        older |= client.serverKind == "older";
        // All three conditions must hold for the same client. The rights are compared as a whole
        // string, so "12345" or the same digits in another order would not count.
        fullRights |= client.rights == "123456" && client.login.quotesOn && client.login.bankOn;
    }
    EXPECT_TRUE(kind2006);
    EXPECT_TRUE(older);
    EXPECT_TRUE(fullRights);
    // The literal goes through G because loaded names are compared as GBK bytes, not UTF-8.
    EXPECT_EQ(c.clients[0].name, G("张三"));
    // Every exchange lists a contract of the current month, whatever the day.
    std::set<std::string> everyMonth;
    for (const VarietyConfig& v : c.varieties)
        if (v.months.size() == 12) everyMonth.insert(v.exchange);
    // The set drops repeats, so equality asks two things: each of the four exchanges has at least
    // one twelve-month variety, and no other exchange code has one.
    EXPECT_EQ(everyMonth, (std::set<std::string>{"1", "2", "3", "4"}));
}

TEST(SimConfig, DatesAreWholeDaysOfTheCalendar) {
    int date = 0;
    ASSERT_TRUE(ParseDate("20070516", date));
    EXPECT_EQ(date, 20070516);
    ASSERT_TRUE(ParseDate("20080229", date));
    EXPECT_EQ(date, 20080229);
    // Each text breaks one rule: empty, seven digits, nine digits, 29 February in a common year
    // (2008 above is a leap year), month 13, day 0, separators, a year below 1000, a leading
    // space, a trailing letter. What the date holds after a refusal is not checked.
    for (const char* bad : {"", "2007516", "020070516", "20070229", "20071301", "20070500",
                            "2007-05-16", "09991231", " 20070516", "2007051x"})
        EXPECT_FALSE(ParseDate(bad, date)) << bad;
}

TEST(SimConfig, PricesAreWholeTenThousandths) {
    Price4 p = 0;
    ASSERT_TRUE(ParsePrice("3801.2", p));
    // A price is held as an integer count of 1/10000: 3801.2 * 10000 = 38012000.
    EXPECT_EQ(p, 38012000);
    EXPECT_EQ(PriceText(p), "3801.2");
    // 30500000 / 10000 = 3050 exactly, so neither a decimal point nor trailing zeros are written.
    EXPECT_EQ(PriceText(30500000), "3050");
    // The whole part of -2000 / 10000 is 0, which carries no sign, so the minus has to be written
    // separately.
    EXPECT_EQ(PriceText(-2000), "-0.2");
    // A fifth decimal is refused, not rounded. "-1" is refused too, although PriceText writes
    // negative values, so the two functions are inverses only for prices that are not negative.
    for (const char* bad : {"", "1.23456", "1,5", "-1", "1e3", ".5", "5."})
        EXPECT_FALSE(ParsePrice(bad, p)) << bad;
}

struct BadValue {
    const char* section;
    const char* key;
    const char* value;  // UTF-8
    const char* named;  // part of the message
};

class BadSimIni : public ::testing::TestWithParam<BadValue> {};

// Path and key are searched for separately, so the message may put them in either order and add
// words around them.
TEST_P(BadSimIni, NamesTheFileAndTheKey) {
    const BadValue b = GetParam();
    ProgramFolder folder;
    folder.setIniValue("brokerage-sim.ini", G(b.section), G(b.key), G(b.value));
    SimConfig c;
    std::string error;
    EXPECT_FALSE(LoadSimConfig(folder.file("brokerage-sim.ini"), c, error));
    EXPECT_NE(error.find(folder.file("brokerage-sim.ini")), std::string::npos) << error;
    EXPECT_NE(error.find(b.named), std::string::npos) << error;
}

// A variety reads as nine comma-separated fields: exchange, name, delivery months, count, year
// digits, year mark, previous settlement, price tick, limit percent. The zn row ending in
// "20000,5" has eight and fails as a whole. In the cu row, 68505 is no multiple of the tick 10.
// Client 80009 is well formed in the list, so the error names its section instead.
INSTANTIATE_TEST_SUITE_P(
    Values, BadSimIni,
    ::testing::Values(
        BadValue{"Server", "CipherKind", "5", "[Server] CipherKind"},
        BadValue{"Server", "Colour", "1", "[Server] Colour is not a known key"},
        BadValue{"Server", "ConfigDate", "20071345", "[Server] ConfigDate"},
        BadValue{"Server", "Version", "one", "[Server] Version"},
        BadValue{"Server", "PacketBody", "99999", "[Server] PacketBody"},
        BadValue{"Server", "LoginTimeout", "0", "[Server] LoginTimeout"},
        BadValue{"Server", "IdleTimeout", "2m", "[Server] IdleTimeout"},
        BadValue{"Server", "MaxConnections", "0", "[Server] MaxConnections"},
        BadValue{"Clients", "List", "80001,8x", "[Clients] List"},
        BadValue{"Clients", "List", "80001,80001", "[Clients] List"},
        BadValue{"Clients", "List", "80001,80009", "[Client 80009]"},
        BadValue{"Client 80001", "Password", "", "[Client 80001] Password"},
        BadValue{"Client 80001", "Password", "123456789", "[Client 80001] Password"},
        BadValue{"Client 80001", "Name", "张|三", "[Client 80001] Name"},
        BadValue{"Client 80001", "Rights", "12a", "[Client 80001] Rights"},
        BadValue{"Client 80001", "QuotesOn", "yes", "[Client 80001] QuotesOn"},
        BadValue{"Client 80002", "ServerKind", "2005", "[Client 80002] ServerKind"},
        BadValue{"Varieties", "cu", "3,铜,1/2,4,2,,68505,10,5",
                 "[Varieties] cu previous settlement"},
        BadValue{"Varieties", "zn", "5,锌,1/2,4,2,,20000,5,4", "[Varieties] zn exchange"},
        BadValue{"Varieties", "zn", "3,锌,1/2,4,2,,20000,5", "[Varieties] zn must read"},
        BadValue{"Varieties", "zn", "3,,1/2,4,2,,20000,5,4", "[Varieties] zn name"},
        BadValue{"Varieties", "zn", "3,锌,1/13,4,2,,20000,5,4", "[Varieties] zn delivery months"},
        BadValue{"Varieties", "zn", "3,锌,3/1,4,2,,20000,5,4", "[Varieties] zn delivery months"},
        BadValue{"Varieties", "zn", "3,锌,,4,2,,20000,5,4", "[Varieties] zn delivery months"},
        BadValue{"Varieties", "zn", "3,锌,1/2,0,2,,20000,5,4", "[Varieties] zn count"},
        BadValue{"Varieties", "zn", "3,锌,1/2,4,3,,20000,5,4", "[Varieties] zn year digits"},
        BadValue{"Varieties", "zn", "3,锌,1/2,4,2,单,20000,5,4", "[Varieties] zn year mark"},
        BadValue{"Varieties", "zn", "3,锌,1/2,4,2,,20000,0,4", "[Varieties] zn price tick"},
        BadValue{"Varieties", "zn", "3,锌,1/2,4,2,,20000,5,100", "[Varieties] zn limit percent"},
        BadValue{"Varieties", "z1", "3,锌,1/2,4,2,,20000,5,4",
                 "[Varieties] z1 is not a code prefix"}));

TEST(SimConfig, MissingFileIsNamed) {
    ProgramFolder folder;
    folder.remove("brokerage-sim.ini");
    std::string error;
    // A non-fatal check, so the message is still examined if a sim is returned.
    EXPECT_EQ(BrokerageSim::Load(folder.path(), error), nullptr);
    EXPECT_NE(error.find(folder.file("brokerage-sim.ini")), std::string::npos) << error;
}

TEST(SimConfig, BadProtocolIniIsNamedWithItsKey) {
    ProgramFolder folder;
    folder.setIniValue("Protocol.ini", "Protocol", "BodyKey", "short");
    std::string error;
    // Load reads the protocol settings as well, and a refusal there reaches the caller through the
    // same error string.
    EXPECT_EQ(BrokerageSim::Load(folder.path(), error), nullptr);
    EXPECT_NE(error.find(folder.file("Protocol.ini")), std::string::npos) << error;
    EXPECT_NE(error.find("BodyKey"), std::string::npos) << error;
}

}  // namespace
