// The day's contracts of brokerage-sim, made from its varieties: the listing rule, a run across
// midnight that adds the new day's contracts and keeps the old, and the contract codes 5308
// answered from the varieties.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "back_office.h"
#include "common/gbk.h"
#include "common/packet.h"
#include "contract_listing.h"
#include "support/program_folder.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

using V = std::vector<std::string>;

const std::vector<int> kEveryMonth = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::vector<int> kOddMonths = {1, 3, 5, 7, 9, 11};

VarietyConfig Variety(const char* prefix, const char* name, std::vector<int> months, int count,
                      bool oneYearDigit, bool yearMark = false) {
    VarietyConfig v;
    v.prefix = prefix;
    v.exchange = "3";
    v.name = G(name);
    v.months = std::move(months);
    v.count = count;
    v.oneYearDigit = oneYearDigit;
    v.yearMark = yearMark;
    v.prevSettle = 68500 * kPriceUnit;
    v.tick = 10 * kPriceUnit;
    v.limitPercent = 5;
    return v;
}

// Local time of a day and a time of day (HHMMSS).
std::time_t LocalAt(int yyyymmdd, int hhmmss) {
    std::tm t{};
    t.tm_year = yyyymmdd / 10000 - 1900;
    t.tm_mon = yyyymmdd / 100 % 100 - 1;
    t.tm_mday = yyyymmdd % 100;
    t.tm_hour = hhmmss / 10000;
    t.tm_min = hhmmss / 100 % 100;
    t.tm_sec = hhmmss % 100;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

V Codes(const BackOffice& office) {
    V out;
    for (const auto& c : office.contracts()) out.push_back(c->config.code);
    return out;
}

struct ListingCase {
    const char* what;
    VarietyConfig variety;
    int date;
    V rows;  // "code|name", UTF-8
};

TEST(ContractListing, CodesAndNamesFollowTheMonthsFromTheCurrentOne) {
    const ListingCase cases[] = {
        {"December, months 1 3 5: all of the next year",
         Variety("cu", "铜", {1, 3, 5}, 3, false),
         20071216,
         {"cu0801|铜01月", "cu0803|铜03月", "cu0805|铜05月"}},
        {"March, count 5: this year's 3 and 5, then the next year's",
         Variety("cu", "铜", {1, 3, 5}, 5, false),
         20070301,
         {"cu0703|铜03月", "cu0705|铜05月", "cu0801|铜01月", "cu0803|铜03月", "cu0805|铜05月"}},
        {"one year digit",
         Variety("SR", "白糖", kOddMonths, 4, true),
         20070531,
         {"SR705|白糖05月", "SR707|白糖07月", "SR709|白糖09月", "SR711|白糖11月"}},
        {"one year digit into the next decade",
         Variety("SR", "白糖", kEveryMonth, 3, true),
         20091116,
         {"SR911|白糖11月", "SR912|白糖12月", "SR001|白糖01月"}},
        {"two year digits: 99, then 00",
         Variety("cu", "铜", kEveryMonth, 3, false),
         20991201,
         {"cu9912|铜12月", "cu0001|铜01月", "cu0002|铜02月"}},
        {"the year's mark turns with the year; the longer name takes no 月",
         Variety("a", "大豆", {1, 11}, 3, false, true),
         20071116,
         {"a0711|大豆单11", "a0801|大豆双01", "a0811|大豆双11"}},
        {"three characters take no 月; one month, a contract a year",
         Variety("IF", "沪深三", {6}, 2, false),
         20070516,
         {"IF0706|沪深三06", "IF0806|沪深三06"}},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.what);
        V rows;
        for (const ContractConfig& k : ListedContracts(c.variety, c.date))
            rows.push_back(k.code + "|" + GbkToUtf8(k.name));
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(ContractListing, EachFurtherContractIsATickAboveTheNearest) {
    const std::vector<ContractConfig> listed =
        ListedContracts(Variety("cu", "铜", kEveryMonth, 3, false), 20070516);
    ASSERT_EQ(listed.size(), 3u);
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i].code);
        EXPECT_EQ(listed[i].prevSettle, (68500 + 10 * static_cast<Price4>(i)) * kPriceUnit);
        EXPECT_EQ(listed[i].tick, 10 * kPriceUnit);
        EXPECT_EQ(listed[i].limitPercent, 5);
        EXPECT_EQ(listed[i].exchange, "3");
    }
}

TEST(ContractListing, ARunAcrossMidnightAddsTheNewDaysContractsAndKeepsTheOld) {
    SimConfig config;
    config.varieties = {Variety("cu", "铜", kEveryMonth, 3, false),
                        Variety("SR", "白糖", kOddMonths, 2, true)};
    std::time_t now = LocalAt(20071231, 235959);
    BackOffice office(config, [&now] { return now; });
    office.setPriceStep([](const SimContract&) { return 0; });
    V heard;
    office.addPriceListener([&heard](const SimContract& c) { heard.push_back(c.config.code); });
    EXPECT_EQ(Codes(office), (V{"cu0712", "cu0801", "cu0802", "SR801", "SR803"}));
    ASSERT_TRUE(office.setLastPrice("cu0712", 68600 * kPriceUnit));
    heard.clear();

    // Past midnight the next price step lists January's third copper contract; December's stays
    // with its price, and SR lists the same two.
    now = LocalAt(20080101, 1);
    office.movePrices();
    EXPECT_EQ(Codes(office), (V{"cu0712", "cu0801", "cu0802", "SR801", "SR803", "cu0803"}));
    EXPECT_EQ(office.contract("cu0712")->last, 68600 * kPriceUnit);
    const SimContract* added = office.contract("cu0803");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->config.prevSettle, 68520 * kPriceUnit);
    EXPECT_EQ(added->last, 68520 * kPriceUnit);
    EXPECT_EQ(added->limitUp, 71940 * kPriceUnit);
    EXPECT_EQ(heard, Codes(office)) << "the new contract is quoted with the others";
    EXPECT_EQ(office.listContracts(), 0);
}

TEST(ContractListing, AGivenContractDateHoldsWhateverTheClock) {
    SimConfig config;
    config.varieties = {Variety("cu", "铜", kEveryMonth, 2, false)};
    config.contractDate = 20070516;
    std::time_t now = LocalAt(20071231, 235959);
    BackOffice office(config, [&now] { return now; });
    EXPECT_EQ(Codes(office), (V{"cu0705", "cu0706"}));
    now = LocalAt(20080101, 1);
    office.movePrices();
    EXPECT_EQ(Codes(office), (V{"cu0705", "cu0706"}));
}

TEST(ContractListing, ContractCodesAnswerOneRecordPerVarietyAndListTheClocksDay) {
    ProgramFolder folder;
    folder.setIniValue("brokerage-sim.ini", "Varieties", "b", G("2,豆二,1/3/5,3,2,区分,3500,1,4"));
    folder.setIniValue("brokerage-sim.ini", "Varieties", "WS", G("1,强麦,5/9,2,1,,1800,1,3"));
    RunningSim sim(folder, 0);  // the contracts follow the sim's clock
    ASSERT_TRUE(sim.ok());
    sim.office().setClock([] { return LocalAt(20071216, 100000); });
    TestTradeClient client(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    const auto a = client.request("5308", "0||80001|111111|");
    ASSERT_TRUE(a.has_value());
    ASSERT_EQ(a->header.ReturnCode(), '0');
    V lines;
    ForEachRecord(a->text, [&lines](std::string_view r) { lines.emplace_back(r); });

    // exchange|prefix|name|months|count|year mark|"3" for one year digit, else "4"
    ASSERT_EQ(lines.size(), sim.office().varieties().size());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], G("大连|b|豆二|1,3,5|3|区分|4|"));
    EXPECT_EQ(lines.back(), G("郑州|WS|强麦|5,9|2||3|"));
    // December 2007 is listed by the time the client makes its codes from the answer.
    for (const char* code : {"b0801", "b0803", "b0805"}) {
        SCOPED_TRACE(code);
        const SimContract* c = sim.office().contract(code);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->config.exchange, "2");
    }
    EXPECT_EQ(sim.office().contract("b0801")->config.name, G("豆二双01"));
}

}  // namespace
