// The readers of the answer records: which text each named position gives for full records,
// short records, blanks and texts that are no numbers, and the few rules the readers carry
// (exchange risk present, paging key by server kind, exchange of a clock record).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/gbk.h"
#include "trading/core/answer_records.h"

namespace {

// A record line from its positions, each followed by '|'.
std::string Line(const std::vector<std::string>& fields) {
    // The closing '|' also follows the last field, so n fields give n separators and an empty
    // field still holds its place: {"a", "", "b"} becomes "a||b|". Tests that depend on a missing
    // final separator therefore write their text by hand or cut it out afterwards.
    std::string line;
    for (const std::string& f : fields) line += f + "|";
    return line;
}

// A 5200 answer as a server sends it: one record of 27 positions ended by CR LF.
std::string ContractAnswer() {
    // Positions count from 0. The entries 14 to 23 are empty but must stay, since they carry the
    // upper limit to position 24, the lower limit to 25 and the exchange to 26. Dropping one would
    // shift all three. The blanks around 68500 are deliberate, so that raw and trimmed reading
    // give different results.
    return Line({"12345.67", "cu", G("铜"), "5",     "x", "10", "2",     "1",     " 68500 ",
                 "68490",    "5",  "u",     "68510", "7", "",   "",      "",      "",
                 "",         "",   "",      "",      "",  "",   "71000", "66000", "3"}) +
           "\r\n";
}

// Each expected text is tied to one place in the sample answer, so a field mapped one position off
// reads a neighbour's value or an empty text. Positions without a named field, such as the "x" at
// 4 and the "u" at 11, are filler and are not checked.
TEST(AnswerRecords, ContractCheckNamesEveryPositionTheEntryReads) {
    const ContractRecord r(ContractAnswer());
    const std::pair<ContractField, const char*> expected[] = {
        {ContractField::EnableBalance, "12345.67"},
        {ContractField::PriceTick, "10"},
        {ContractField::MinOpenHands, "2"},
        {ContractField::LastPrice, " 68500 "},
        {ContractField::BidPrice, "68490"},
        {ContractField::BidVolume, "5"},
        {ContractField::AskPrice, "68510"},
        {ContractField::AskVolume, "7"},
        {ContractField::UpperLimit, "71000"},
        {ContractField::LowerLimit, "66000"},
        {ContractField::ExchType, "3"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(r.text(field), text) << static_cast<int>(field);
    // The loop above expects the same field with its blanks, so trimming belongs to this accessor
    // and text() must hand out what the server sent.
    EXPECT_EQ(r.trimmed(ContractField::LastPrice), "68500");
    // Exact comparison of doubles works here because the record's text and the literal are the
    // same decimal number, and both convert to the nearest double.
    EXPECT_EQ(r.number(ContractField::EnableBalance), 12345.67);
}

TEST(AnswerRecords, ContractCheckReadsTheWholeAnswerText) {
    // The last position without its '|': the CR LF stays in the text and trimming drops it.
    std::string answer = ContractAnswer();
    // The answer ends in the four characters "3|\r\n", so size - 3 is the index of the '|'. A
    // change to the end of the sample answer has to be matched here.
    answer.erase(answer.size() - 3, 1);  // "3|\r\n" -> "3\r\n"
    const ContractRecord r(answer);
    EXPECT_EQ(r.text(ContractField::ExchType), "3\r\n");
    EXPECT_EQ(r.trimmed(ContractField::ExchType), "3");
    // Text without any CR LF is read as well.
    EXPECT_EQ(ContractRecord("500|").text(ContractField::EnableBalance), "500");
}

TEST(AnswerRecords, ShortRecordsGiveEmptyPositionsAndNoNumbers) {
    // Seven fields fill positions 0 to 6. The price tick at 5 is still found, while the last price
    // at 8 and everything behind it lie past the end and must read as empty instead of failing.
    const ContractRecord contract("100|a|b|c|d|0.5|1|");
    EXPECT_EQ(contract.text(ContractField::PriceTick), "0.5");
    EXPECT_EQ(contract.text(ContractField::LastPrice), "");
    EXPECT_EQ(contract.trimmed(ContractField::ExchType), "");
    // The numeric readers return optionals, and an optional holding 0 counts as true. These checks
    // therefore demand "no value" and would fail if a missing position were reported as zero.
    EXPECT_FALSE(contract.number(ContractField::UpperLimit));
    EXPECT_FALSE(contract.integer(ContractField::AskVolume));

    // The code at position 2 is the last one filled, which checks the boundary: the final field is
    // readable and the next ones are empty.
    const HoldRecord hold("3|SH1|cu0705|");
    EXPECT_EQ(hold.text(HoldField::Code), "cu0705");
    EXPECT_EQ(hold.text(HoldField::PositionStr), "");
    EXPECT_FALSE(hold.integer(HoldField::TotalEnableAmount));

    const ContractRecord empty("");
    EXPECT_EQ(empty.text(ContractField::EnableBalance), "");
    EXPECT_FALSE(empty.number(ContractField::EnableBalance));
}

TEST(AnswerRecords, NumbersOfAPosition) {
    struct Case {
        const char* text;
        std::optional<double> number;
        std::optional<long long> integer;
    };
    // Each text is read both ways, since the two readers have different rules: "10.00" is the
    // number 10 but gives no integer. Text left over after the digits, as in "12x" or "1,000",
    // rejects the whole value; the leading digits are not used.
    const Case cases[] = {
        {"68500", 68500, 68500},
        {" 12 ", 12, 12},  // blanks around a number
        {"-20", -20, -20},
        {"10.00", 10, std::nullopt},  // a decimal is no whole number
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},  // no thousands separators
        {"12x", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The tested text goes in as the eighth field, position 7, behind seven plausible ones.
        // For " 12 " both readers give 12, while text() still returns the blanks.
        const FillRecord r(Line({"20070516", "3", "SH1", "cu0705", "1", "1", "68500", c.text}));
        EXPECT_EQ(r.number(FillField::BusinAmount), c.number) << '"' << c.text << '"';
        EXPECT_EQ(r.integer(FillField::BusinAmount), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(r.text(FillField::BusinAmount), c.text);
    }
}

TEST(AnswerRecords, PriceCheckAndOrderConfirmation) {
    // The two limits are at positions 0 and 2, with a filler between them. A reply that stops
    // after the first, as in the last check of this group, gives an empty second limit and not a
    // copy of the first.
    const PriceCheckRecord check(" 25 |x| 30 |\r\n");
    EXPECT_EQ(check.trimmed(PriceCheckField::MaxHands), "25");
    EXPECT_EQ(check.trimmed(PriceCheckField::MaxHands2006), "30");
    EXPECT_EQ(PriceCheckRecord("25|").text(PriceCheckField::MaxHands2006), "");

    // The number is taken from the first field, so the line break and the "2" that follow have no
    // influence on it.
    EXPECT_EQ(OrderConfirmRecord(" 1001 |\r\n2|").trimmed(OrderConfirmField::EntrustNo), "1001");
    // A body of one field without separator: the CR LF goes with it and trimming drops it.
    EXPECT_EQ(OrderConfirmRecord("1001\r\n").trimmed(OrderConfirmField::EntrustNo), "1001");
}

TEST(AnswerRecords, FundsPositionsAndTheOptionalExchangeRisk) {
    // Fourteen positions, 0 to 13, are all named. The exchange risk is at 12, directly behind the
    // fare at 11, and this is the position that some records lack.
    const FundsRecord full("100|1000|50|40|950|-5|-6|7|8|9|10|3|101|12|");
    const std::pair<FundsField, const char*> expected[] = {
        {FundsField::OpeningEquity, "100"},     {FundsField::CurrentEquity, "1000"},
        {FundsField::EnableBalance, "50"},      {FundsField::FetchBalance, "40"},
        {FundsField::HoldMargin, "950"},        {FundsField::HoldProfitMarked, "-5"},
        {FundsField::HoldProfitFloating, "-6"}, {FundsField::CloseProfitMarked, "7"},
        {FundsField::CloseProfitFloating, "8"}, {FundsField::Frozen, "9"},
        {FundsField::Interest, "10"},           {FundsField::Fare, "3"},
        {FundsField::ExchangeRisk, "101"},      {FundsField::Pledged, "12"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(full.text(field), text) << static_cast<int>(field);

    // Present when the record holds more than twelve separators.
    const std::pair<const char*, bool> risk[] = {
        {"100|1000|50|40|950|-5|-6|7|8|9|10|3|101|12|", true},
        {"100|1000|50|40|950|-5|-6|7|8|9|10|3|101|", true},
        {"100|1000|50|40|950|-5|-6|7|8|9|10|3||", true},
        {"100|1000|50|40|950|-5|-6|7|8|9|10|3|", false},  // twelve positions
        {"100|1000|50|40|950|-5|-6|7|8|9|10|3|101", false},
        {"", false},
    };
    // The separators decide, not the value. "3||" has thirteen of them, so the risk counts as
    // present although its text is empty, while "3|101" has only twelve and counts as absent
    // although 101 is there.
    for (const auto& [line, present] : risk)
        EXPECT_EQ(FundsRecord(line).hasExchangeRisk(), present) << line;
    // A default-built record must behave like one read from an empty line.
    EXPECT_FALSE(FundsRecord().hasExchangeRisk());
}

TEST(AnswerRecords, FillHoldingAndCombinedHoldingPositions) {
    // Unnamed positions lie between the named ones: the filler at 9 and the empty fields at 10 and
    // 13. The time is therefore read at 11, the order number at 12 and the client at 14, and a
    // reader that skipped empty fields would miss all three.
    const FillRecord fill("20070516|3|SH1|cu0705|4|2|68500|3|9.00|x||093005|1002||80001|7|98|");
    const std::pair<FillField, const char*> fills[] = {
        {FillField::BusinDate, "20070516"}, {FillField::Account, "SH1"},
        {FillField::Code, "cu0705"},        {FillField::OpenClose, "4"},
        {FillField::BuySell, "2"},          {FillField::BusinPrice, "68500"},
        {FillField::BusinAmount, "3"},      {FillField::BusinFare, "9.00"},
        {FillField::BusinTime, "093005"},   {FillField::EntrustNo, "1002"},
        {FillField::ClientNo, "80001"},     {FillField::DetailSerial, "7"},
        {FillField::PositionStr, "98"},
    };
    for (const auto& [field, text] : fills)
        EXPECT_EQ(fill.text(field), text) << static_cast<int>(field);

    // The fillers "x" at 6 and "y" at 9 mark positions without a field here. They separate the
    // total amount at 5 from the closable amount at 7, and the margin at 8 from today's closable
    // amount at 10.
    const HoldRecord hold("3|SH1|cu0705|2|68300|5|x|4|1000|y|2|-10|-12|pos6|");
    const std::pair<HoldField, const char*> holds[] = {
        {HoldField::ExchType, "3"},          {HoldField::Account, "SH1"},
        {HoldField::Code, "cu0705"},         {HoldField::BuySell, "2"},
        {HoldField::OpenAvgPrice, "68300"},  {HoldField::TotalAmount, "5"},
        {HoldField::TotalEnableAmount, "4"}, {HoldField::Margin, "1000"},
        {HoldField::TodayEnableAmount, "2"}, {HoldField::ProfitMarked, "-10"},
        {HoldField::ProfitFloating, "-12"},  {HoldField::PositionStr, "pos6"},
    };
    for (const auto& [field, text] : holds)
        EXPECT_EQ(hold.text(field), text) << static_cast<int>(field);

    // This layout has no gaps: the nine fields follow each other from position 0 to 8.
    const CombinedHoldRecord combined("a0705|1|2|3|4|2500|2600|-30|2|");
    const std::pair<CombinedHoldField, const char*> combinedFields[] = {
        {CombinedHoldField::Code, "a0705"},
        {CombinedHoldField::TodayBuyEnableAmount, "1"},
        {CombinedHoldField::TodaySellEnableAmount, "2"},
        {CombinedHoldField::TotalBuyEnableAmount, "3"},
        {CombinedHoldField::TotalSellEnableAmount, "4"},
        {CombinedHoldField::BuyAvgPrice, "2500"},
        {CombinedHoldField::SellAvgPrice, "2600"},
        {CombinedHoldField::HoldProfit, "-30"},
        {CombinedHoldField::ExchType, "2"},
    };
    for (const auto& [field, text] : combinedFields)
        EXPECT_EQ(combined.text(field), text) << static_cast<int>(field);
}

TEST(AnswerRecords, FundFlowPositionsAndPagingKeyByServerKind) {
    // The record holds two possible paging keys, 98 at position 5 and 97 at position 9. They
    // differ so that the checks below can tell which one was chosen.
    const FundFlowRecord r("20070516|1|in|5000|bank|98|80001|100|5100|97|");
    EXPECT_EQ(r.text(FundFlowField::Date), "20070516");
    EXPECT_EQ(r.text(FundFlowField::BusinFlag), "1");
    EXPECT_EQ(r.text(FundFlowField::FlagName), "in");
    EXPECT_EQ(r.text(FundFlowField::OccurBalance), "5000");
    EXPECT_EQ(r.text(FundFlowField::Summary), "bank");
    EXPECT_EQ(r.text(FundFlowField::ClientNo), "80001");
    EXPECT_EQ(r.text(FundFlowField::PreBalance), "100");
    EXPECT_EQ(r.text(FundFlowField::PostBalance), "5100");

    // Only the exact kind "2006" selects position 9. "20070516" begins with the same three
    // characters, and an empty kind is possible too; both take position 5.
    EXPECT_EQ(r.pagingKey("2006"), "97");
    EXPECT_EQ(r.pagingKey("20070516"), "98");  // older servers: the serial
    EXPECT_EQ(r.pagingKey(""), "98");
    // There is no falling back: with only six positions the key for "2006" is empty, although the
    // serial 98 is available at position 5.
    EXPECT_EQ(FundFlowRecord("20070516|1|in|5000|bank|98|").pagingKey("2006"), "");
}

TEST(AnswerRecords, ExchangeOfAClockRecord) {
    // The first field must be exactly a capital F and one digit from 1 to 4, and the index is that
    // digit less one, so F4 gives 3. Blanks are not trimmed here, unlike in the numeric readers,
    // and "F12" is not shortened to F1. A bare "F2" without separators is enough.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"F1|0|93005123|", 0},      {"F4|0|93005123|", 3},      {"F2", 1},
        {"F0|0|0|", std::nullopt},  {"F5|0|0|", std::nullopt},  {"f1|0|0|", std::nullopt},
        {" F1|0|0|", std::nullopt}, {"F1 |0|0|", std::nullopt}, {"F|0|0|", std::nullopt},
        {"F12|0|0|", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [line, index] : cases)
        EXPECT_EQ(ExchangeClockRecord(line).exchangeIndex(), index) << '"' << line << '"';

    // The correction may be negative. Text that is no number and a missing position both give no
    // value, so a caller can tell them from a real correction of 0.
    const ExchangeClockRecord r("F3|-250|93005123|");
    EXPECT_EQ(r.integer(ExchangeClockField::Correction), -250);
    EXPECT_EQ(r.integer(ExchangeClockField::TimeOfDay), 93005123);
    EXPECT_FALSE(ExchangeClockRecord("F3|x|93005123|").integer(ExchangeClockField::Correction));
    EXPECT_FALSE(ExchangeClockRecord("F3|0|").integer(ExchangeClockField::TimeOfDay));
}

TEST(AnswerRecords, SystemInformationKeepsItsLineBreaks) {
    // The line break lies inside the field at position 2, so this record has to be built from the
    // whole answer. Splitting at CR LF first, as ParseAnswerRecords does, would cut the text after
    // its first line.
    const std::string answer = "0|x|" + G("第一行") + "\r\n" + G("第二行") + "|\r\n";
    EXPECT_EQ(SystemInfoRecord(answer).text(SystemInfoField::Text),
              G("第一行") + "\r\n" + G("第二行"));
    EXPECT_EQ(SystemInfoRecord("0|x|").text(SystemInfoField::Text), "");
    EXPECT_EQ(SystemInfoRecord("0|x|  |").trimmed(SystemInfoField::Text), "");
}

TEST(AnswerRecords, SpeedTestEcho) {
    const EchoRecord r("0.5|12|300|");
    EXPECT_EQ(r.text(EchoField::ClientCount), "12");
    EXPECT_EQ(r.text(EchoField::ConnectionLimit), "300");
    EXPECT_EQ(EchoRecord("0.5|12|").text(EchoField::ConnectionLimit), "");  // older servers
}

TEST(AnswerRecords, LoginLineOfBothServerKinds) {
    // Every field holds its own position as text, "p0" to "p30", so a wrong mapping shows in the
    // failure message which position was read instead. 31 fields are needed because the highest
    // position read is 30.
    std::vector<std::string> f(31);
    for (int i = 0; i < 31; ++i) f[static_cast<size_t>(i)] = "p" + std::to_string(i);
    const LoginRecord r(Line(f));
    // Some positions serve two names: 21 is both the system information and the bill address, and
    // 23 is both the servers tab flag and the fee row flag. Which meaning applies is not decided
    // by the record, so the caller must choose the field.
    const std::pair<LoginField, int> shared[] = {
        {LoginField::ServerVersion, 0},     {LoginField::Client, 1},
        {LoginField::ClientName, 2},        {LoginField::Rights, 3},
        {LoginField::QuotesOn, 4},          {LoginField::BankOn, 5},
        {LoginField::BillConfirmState, 7},  {LoginField::ServerDate, 9},
        {LoginField::ShowSystemInfo, 10},   {LoginField::LastTradeDate, 11},
        {LoginField::CurrentTradeDate, 12}, {LoginField::LastLoginIp, 13},
        {LoginField::LastLoginDate, 16},    {LoginField::LastLoginTime, 17},
        {LoginField::ServerKind, 18},       {LoginField::SystemInfo, 21},
        {LoginField::ServersTabFlag, 23},   {LoginField::ShowFee, 19},
        {LoginField::BillMode, 20},         {LoginField::WebBillUrl, 21},
        {LoginField::OwnVersionText, 22},   {LoginField::FeeRowFlag, 23},
        {LoginField::BillConfirmMode, 24},
    };
    for (const auto& [field, position] : shared)
        EXPECT_EQ(r.text(field), "p" + std::to_string(position)) << position;
    // The same names can stand elsewhere in this layout: BillMode is at 25 instead of 20, and
    // ShowFee at 26 instead of 19. The enum type passed to text() selects the layout, and the
    // record does not check it against the server kind at position 18.
    const std::pair<Login2006Field, int> kind2006[] = {
        {Login2006Field::LoginEcho, 19},      {Login2006Field::CALogin, 20},
        {Login2006Field::ConfigDate, 22},     {Login2006Field::ShowExchRisk, 24},
        {Login2006Field::BillMode, 25},       {Login2006Field::ShowFee, 26},
        {Login2006Field::WebBillUrl, 27},     {Login2006Field::ShowMarginRatio, 28},
        {Login2006Field::OwnVersionText, 29}, {Login2006Field::BillConfirmMode, 30},
    };
    for (const auto& [field, position] : kind2006)
        EXPECT_EQ(r.text(field), "p" + std::to_string(position)) << position;

    // An older server's shorter line: the positions of the "2006" layout are empty.
    const LoginRecord older("5.1|1001|" + G("张三") + "|1|");
    EXPECT_EQ(older.text(LoginField::ClientName), G("张三"));
    EXPECT_EQ(older.text(Login2006Field::BillConfirmMode), "");

    const TradeCodeRecord codes(" 3 |x|SH800001|");
    EXPECT_EQ(codes.trimmed(TradeCodeField::ExchType), "3");
    EXPECT_EQ(codes.text(TradeCodeField::TradeCode), "SH800001");
}

TEST(AnswerRecords, RecordsOfAnAnswerEndWithCrLf) {
    // The input has three line ends, one of them closing an empty line, and a tail without one.
    // Empty lines are kept as records, so the index of a record equals its line number in the
    // answer.
    const auto records =
        ParseAnswerRecords<HoldRecord>("3|SH1|cu0705|\r\n\r\n1|ZZ1|SR905|\r\n2|DL1|a0705|");
    // This has to stop the test on failure, because the lines below index the first three records.
    ASSERT_EQ(records.size(), 3u);  // the text after the last CR LF is not read
    EXPECT_EQ(records[0].text(HoldField::Code), "cu0705");
    EXPECT_EQ(records[1].text(HoldField::Code), "");  // an empty line is an empty record
    EXPECT_EQ(records[2].text(HoldField::Code), "SR905");
    EXPECT_TRUE(ParseAnswerRecords<FillRecord>("").empty());
    // A single line without CR LF gives no record at all here, whereas a record built directly
    // from such text is read.
    EXPECT_TRUE(ParseAnswerRecords<FillRecord>("no line end").empty());
}

}  // namespace
