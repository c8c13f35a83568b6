// brokerage-sim's answers to the main window's timer and start-up requests: exchange time
// differences 5506, system information 5998, contract codes 5308 and margin settings 5309 paged.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "support/login_fixture.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"
#include "system_handlers.h"

namespace {

// Sends functions 5506, 5998, 5308 and 5309 to a running simulator and checks the answers field by
// field, mostly against the simulator's own back office rather than a copied list. Each test goes
// through ask, which sends one request and expects a good answer; Records then cuts a text into
// lines and GetField reads fields counted from 0. SetUp has to connect the client before the first
// ask.
const std::string kCommon = "0||80001|111111|";

long long Number(const std::string& text) {
    long long n = -1;
    EXPECT_TRUE(TryParseInt(text, n)) << text;
    return n;
}

class SimSystemAnswers : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs on a dead connection.
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        ASSERT_TRUE(client.connectTo(sim.tradePort()));
    }
    // ASSERT cannot be used in a function that returns a value, so failures are recorded with
    // EXPECT and the test goes on: without an answer it gets an empty event, with a wrong kind or
    // return code the event as received.
    ReaderEvent ask(const std::string& function, const std::string& body) {
        auto a = client.request(function, body);
        EXPECT_TRUE(a.has_value());
        if (!a) return {};
        EXPECT_EQ(a->kind, ReaderEvent::Kind::Answer) << a->message;
        EXPECT_EQ(a->header.ReturnCode(), '0') << a->header.ErrorText();
        return *a;
    }

    struct AppFirst {
        AppFirst() { WidgetTestApp(); }  // the program's widget application, before the sim
    } app;
    RunningSim sim;
    // Must stay below sim, whose protocol it takes while being built; it is also destroyed before
    // sim.
    TestTradeClient client{sim.protocol(), ReaderPolicy::Dispatcher()};
};

TEST_F(SimSystemAnswers, ExchangeTimesRunByEachExchangesSkew) {
    sim.office().setClock([] { return TenOClock(); });
    const std::vector<std::string> lines = SplitRecords(ask("5506", kCommon).text);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(GetField(lines[i], 0), "F" + std::to_string(i + 1));
        const long long time = Number(GetField(lines[i], 2));
        const long long ms = Number(GetField(lines[i], 1)) + (time / 10000000) * 3600000 +
                             ((time % 10000000) / 100000) * 60000 + time % 100000;
        EXPECT_EQ(ms - 36'000'000, kExchangeClockSkewMs[i]);
    }
}

TEST_F(SimSystemAnswers, SystemInformationInFieldTwo) {
    const std::string info = GetField(ask("5998", kCommon + "0|").text, 2);
    EXPECT_NE(info.find(G("服务器版本：") + sim.office().server().version), std::string::npos);
    EXPECT_NE(info.find(G("交易日：") + std::to_string(sim.office().tradeDate())),
              std::string::npos);
    // The client's own text of the login answer follows.
    EXPECT_NE(info.find(sim.office().client(80001)->config.login.systemInfoText),
              std::string::npos);
}

TEST_F(SimSystemAnswers, ContractCodesOnePerVarietyInItsExchange) {
    const std::vector<std::string> lines = SplitRecords(ask("5308", kCommon).text);
    std::set<std::string> varieties;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::string exchange = GetField(line, 0);
        EXPECT_TRUE(exchange == G("郑州") || exchange == G("大连") || exchange == G("上海") ||
                    exchange == G("中金"));
        EXPECT_FALSE(GetField(line, 2).empty());
        EXPECT_FALSE(GetField(line, 3).empty());
        EXPECT_GT(Number(GetField(line, 4)), 0);
        EXPECT_TRUE(varieties.insert(GetField(line, 1)).second);
    }
    // Every contract of the back office is a variety of its exchange with its date format.
    for (const auto& c : sim.office().contracts()) {
        const std::string& code = c->config.code;
        const size_t digits = code.find_first_of("0123456789");
        bool found = false;
        for (const std::string& line : lines) {
            if (GetField(line, 1) != code.substr(0, digits)) continue;
            found = true;
            EXPECT_EQ(GetField(line, 0), ExchangeName(c->config.exchange)) << code;
            EXPECT_EQ(GetField(line, 6), code.size() - digits == 3 ? "3" : "4") << code;
        }
        EXPECT_TRUE(found) << code;
    }
}

TEST_F(SimSystemAnswers, MarginSettingsComePageByPage) {
    std::vector<std::string> codes;
    std::string position;
    int pages = 0;
    do {
        const std::string body = kCommon + "||0|" + position + "|" + (pages == 0 ? "\r\n" : "");
        const std::vector<std::string> lines = SplitRecords(ask("5309", body).text);
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), kMarginPageSize);
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            codes.push_back(GetField(line, 0));
            EXPECT_EQ(GetField(line, 4), "1");
            EXPECT_NE(ExchangeName(GetField(line, 2)), G("未知"));
            EXPECT_GT(Number(GetField(line, 5)), 0);
            EXPECT_GT(SafeStrToFloat(GetField(line, 8), 0), 0);
            EXPECT_LE(Number(GetField(line, 11)), Number(GetField(line, 14)));
            const double ratio = SafeStrToFloat(GetField(line, 16), -1);
            EXPECT_GT(ratio, 0);
            EXPECT_LT(ratio, 1);
        }
        position = GetField(lines.back(), 24);
        ++pages;
    } while (!position.empty() && pages < 10);
    EXPECT_TRUE(position.empty());
    EXPECT_EQ(pages, static_cast<int>((sim.office().contracts().size() + kMarginPageSize - 1) /
                                      kMarginPageSize));
    std::vector<std::string> all;
    for (const auto& c : sim.office().contracts()) all.push_back(c->config.code);
    EXPECT_EQ(codes, all);
}

}  // namespace
