// brokerage-sim takes a parked order as the servers do: the order 5202 with the exchange, the
// trading code and the parked number after the fixed fields; the answer gives the order number and,
// on the line after it, the parked number in three digits (more when it has more). An exchange or
// trading code of another contract and a parked number that is no number are refused. The bodies
// are written out here byte by byte, not by the client's writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

enum class Account { Own, None, Other };  // field 5: the client's trading code at exchange 1

struct Case {
    const char* name;
    const char* exchange;  // field 4
    Account account;
    const char* parked;  // field 15
    const char* echoed;  // the line after the order number; nullptr: refused
    const char* refusal;
};

TEST(ParkedOrdersSim, TheParkedNumberComesBackAfterTheOrderNumber) {
    const Case cases[] = {
        {"number 1", "1", Account::Own, "1", "001|", nullptr},
        {"number 12", "1", Account::Own, "12", "012|", nullptr},
        {"four digits stay whole", "1", Account::Own, "1234", "1234|", nullptr},
        {"empty exchange and code: the contract's own", "", Account::None, "7", "007|", nullptr},
        {"no number", "1", Account::Own, "x1", nullptr, "预埋单号非法"},
        {"below 0", "1", Account::Own, "-1", nullptr, "预埋单号非法"},
        {"another exchange", "3", Account::Own, "2", nullptr, "交易所代码不符"},
        {"another trading code", "1", Account::Other, "2", nullptr, "交易编码不符"},
    };
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    TestTradeClient client(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    const auto login = client.request("5100", LoginRequestBody("80001", "111111"));
    ASSERT_TRUE(login && login->header.ReturnCode() == '0');
    // The second line of the login answer: exchange 1 and the client's trading code there.
    std::vector<std::string> lines;
    ForEachRecord(login->text, [&](std::string_view r) { lines.emplace_back(r); });
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(GetField(lines[1], 0), "1");
    const std::string account = GetField(lines[1], 2);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = c.account == Account::Own     ? account
                                 : c.account == Account::Other ? account + "9"
                                                               : "";
        const std::string body = std::string("0||80001|111111|") + c.exchange + "|" + code +
                                 "|SR705|1|1|3800|1|0|1|2|1|" + c.parked + "|";
        const auto answer = client.request("5202", body);
        ASSERT_TRUE(answer.has_value());
        if (!c.echoed) {
            EXPECT_NE(answer->header.ReturnCode(), '0');
            EXPECT_NE(answer->header.ErrorText().find(G(c.refusal)), std::string::npos)
                << GbkToUtf8(answer->header.ErrorText());
            continue;
        }
        ASSERT_EQ(answer->header.ReturnCode(), '0') << GbkToUtf8(answer->header.ErrorText());
        const size_t lineEnd = answer->text.find("\r\n");
        ASSERT_NE(lineEnd, std::string::npos) << answer->text;
        long long number = 0;
        EXPECT_TRUE(TryParseInt(GetField(answer->text.substr(0, lineEnd), 0), number));
        EXPECT_EQ(answer->text.substr(lineEnd + 2), std::string(c.echoed) + "\r\n");
    }
}

}  // namespace
