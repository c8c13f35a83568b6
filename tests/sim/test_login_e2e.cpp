// A client made of the protocol core alone logs in to brokerage-sim with 5100 under both server
// kinds, reads the answer fields where the login form reads them, and is refused with the wrong
// password; 5999 echoes; a number without an answer is refused by name.
#include <gtest/gtest.h>

#include <QDate>
#include <ctime>
#include <string>
#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "support/program_folder.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

// Sent as the client's version at login. The answer's field 0 is compared with it by build number
// only, not as text.
constexpr const char* kProgramVersion = "1.0.0.0001";

// Number of fields of a line whose fields all end with '|'.
int FieldCount(const std::string& line) {
    int n = 0;
    // The byte after a lead byte is skipped because a GBK trail byte can be 7C, the same as the
    // bar. The bytes 8A 7C 7C thus count as one field: a character and its closing bar.
    for (size_t i = 0; i < line.size(); ++i) {
        if (IsGbkLeadByte(static_cast<unsigned char>(line[i])))
            ++i;
        else if (line[i] == '|')
            ++n;
    }
    return n;
}

// Logs in over a connection of its own, which closes on return, so the client does not stay logged
// in while the test goes on. Without an answer the test is marked failed and an empty event comes
// back, which callers can still read.
ReaderEvent Login(RunningSim& sim, std::string_view account, std::string_view password,
                  std::string_view kind = "1") {
    TestTradeClient client(sim.protocol(), ReaderPolicy::Login());
    EXPECT_TRUE(client.connectTo(sim.tradePort()));
    auto answer =
        client.request("5100", LoginRequestBody(account, password, kProgramVersion, kind));
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(ReaderEvent{});
}

TEST(LoginE2E, Kind2006AnswerReadsAsTheLoginFormReadsIt) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    const ReaderEvent a = Login(sim, "80001", "111111");
    ASSERT_EQ(a.kind, ReaderEvent::Kind::Answer) << a.message;
    EXPECT_EQ(a.header.FunctionNo(), "5100");
    EXPECT_EQ(a.header.CipherKind(), '2');
    ASSERT_EQ(a.header.ReturnCode(), '0');

    const std::vector<std::string> lines = SplitRecords(a.text);
    ASSERT_FALSE(lines.empty());
    const std::string& line1 = lines[0];
    EXPECT_EQ(FieldCount(line1), 31);
    // Fields other than the line-1-alone ones are read from the whole body.
    for (int i = 0; i <= 30; ++i) EXPECT_EQ(GetField(a.text, i), GetField(line1, i)) << i;

    EXPECT_EQ(VersionBuildNumber(GetField(line1, 0)), VersionBuildNumber(kProgramVersion));
    EXPECT_EQ(GetField(line1, 1), "80001");
    EXPECT_EQ(GetField(line1, 2), G("张三"));
    EXPECT_EQ(GetField(line1, 3), "123456");
    EXPECT_EQ(GetField(line1, 4), "1");  // quotes on
    EXPECT_EQ(GetField(line1, 5), "1");  // bank on
    EXPECT_EQ(GetField(line1, 9), std::to_string(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
    EXPECT_EQ(GetField(line1, 10), "1");
    EXPECT_EQ(GetField(line1, 12), std::to_string(TodayAsInt()));
    EXPECT_EQ(GetField(line1, 13), "127.0.0.1");
    EXPECT_EQ(GetField(line1, 18), "2006");
    EXPECT_EQ(GetField(line1, 20), "0");  // no certificate login
    EXPECT_EQ(GetField(line1, 21), G("欢迎使用模拟交易系统"));
    EXPECT_EQ(GetField(line1, 22), "20070516");  // not above the default LastDate
    EXPECT_EQ(GetField(line1, 25), "1");         // bill mode
    EXPECT_EQ(GetField(line1, 26), "1");         // show fee

    std::vector<std::string> codes(5);
    for (size_t i = 1; i < lines.size(); ++i) {
        const int exchange = static_cast<int>(SafeStrToFloat(GetField(lines[i], 0), 0));
        ASSERT_TRUE(exchange >= 1 && exchange <= 4) << lines[i];
        codes[exchange] = GetField(lines[i], 2);
    }
    EXPECT_EQ(codes,
              (std::vector<std::string>{"", "ZZ800001", "DL800001", "SH800001", "ZJ800001"}));
}

TEST(LoginE2E, OlderKindAnswerCarriesTheConfigurationDateAsKind) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    const ReaderEvent a = Login(sim, "80002", "222222");
    ASSERT_EQ(a.kind, ReaderEvent::Kind::Answer);
    ASSERT_EQ(a.header.ReturnCode(), '0');
    const std::vector<std::string> lines = SplitRecords(a.text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(FieldCount(lines[0]), 25);
    for (int i = 0; i <= 24; ++i) EXPECT_EQ(GetField(a.text, i), GetField(lines[0], i)) << i;
    EXPECT_EQ(GetField(lines[0], 1), "80002");
    EXPECT_EQ(GetField(lines[0], 3), "15");
    EXPECT_EQ(GetField(lines[0], 5), "0");
    EXPECT_EQ(GetField(lines[0], 18), "20070516");
    EXPECT_EQ(GetField(lines[0], 19), "1");  // show fee
    EXPECT_EQ(lines[1], "2|" + G("大连") + "|DL800002|");
    EXPECT_EQ(lines[2], "3|" + G("上海") + "|SH800002|");
}

TEST(LoginE2E, RefusalsCarryTheTextTheLoginFormCompares) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    struct Try {
        const char* account;
        const char* password;
        const char* kind;
        bool accepted;
    };
    // The kind selects the password that is checked: 222222 fails for 80001 under kind 1 and
    // passes under 3, where 111111 fails in turn. The account is compared as a number, so 080001
    // is let in and answered as 80001, while 8000a is refused.
    for (const Try t : {Try{"80001", "111112", "1", false}, Try{"80009", "111111", "1", false},
                        Try{"8000a", "111111", "1", false}, Try{"80001", "222222", "1", false},
                        Try{"80001", "222222", "3", true}, Try{"80001", "111111", "3", false},
                        Try{"080001", "111111", "1", true}}) {
        const ReaderEvent a = Login(sim, t.account, t.password, t.kind);
        ASSERT_EQ(a.kind, ReaderEvent::Kind::Answer) << t.account;
        if (t.accepted) {
            EXPECT_EQ(a.header.ReturnCode(), '0') << t.account << " " << t.password;
            EXPECT_EQ(GetField(a.text, 1), "80001");
        } else {
            EXPECT_NE(a.header.ReturnCode(), '0') << t.account << " " << t.password;
            // An unknown account, an unreadable one and a wrong password all get this same text,
            // so the answer does not tell which of them it was.
            EXPECT_EQ(a.header.ErrorText(), G("客户不存在或密码错误"));
            EXPECT_EQ(a.text, "");
        }
    }
}

TEST(LoginE2E, NextLoginShowsThePreviousOne) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    // The time stamp only supplies the date. Setting hour, minute and second in local time and
    // converting back with mktime makes the sim's clock read 09:30:05 whatever the time zone of
    // the machine.
    std::tm local = LocalTimeOf(std::time_t{1179297000});  // 2007-05-16
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_sec = 5;
    const std::time_t first = std::mktime(&local);
    sim.office().setClock([first] { return first; });
    // The first login shows itself; the time is the number HHMMSS the client reads.
    const ReaderEvent a1 = Login(sim, "80003", "333333");
    EXPECT_EQ(GetField(a1.text, 16), "20070516");
    // As a number the time loses its leading zero: 9 * 10000 + 30 * 100 + 5 = 93005. IntTimeToText
    // has to put the zero back.
    EXPECT_EQ(GetField(a1.text, 17), "93005");
    EXPECT_EQ(IntTimeToText(static_cast<int>(SafeStrToFloat(GetField(a1.text, 17), -1))),
              "09:30:05");

    // Moves the clock a day and an hour on, to 10:30:05 on 17 May. The second login still shows
    // the first one's date and time, with the new day in field 12.
    sim.office().setClock([first] { return first + 86400 + 3600; });
    const ReaderEvent a = Login(sim, "80003", "333333");
    EXPECT_EQ(GetField(a.text, 16), "20070516");
    EXPECT_EQ(GetField(a.text, 17), "93005");
    EXPECT_EQ(GetField(a.text, 12), "20070517");
    // The third login shows 103005, the time of the second: each login answers with the stored
    // time and then leaves its own for the next.
    EXPECT_EQ(GetField(Login(sim, "80003", "333333").text, 17), "103005");
}

TEST(LoginE2E, EchoReportsClientsAndLimit) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    // Has to stay in scope until the echo is checked, because its login is the one client counted
    // there.
    TestTradeClient first(sim.protocol(), ReaderPolicy::Login());
    ASSERT_TRUE(first.connectTo(sim.tradePort()));
    ASSERT_TRUE(first.request("5100", LoginRequestBody("80001", "111111")).has_value());

    TestTradeClient probe(sim.protocol(), ReaderPolicy::SpeedTest());
    ASSERT_TRUE(probe.connectTo(sim.tradePort()));
    const auto echo = probe.request("5999", "0.4270833333|");
    ASSERT_TRUE(echo.has_value());
    ASSERT_EQ(echo->kind, ReaderEvent::Kind::Answer);
    EXPECT_EQ(echo->header.FunctionNo(), "5999");
    EXPECT_EQ(echo->header.ReturnCode(), '0');
    // The request's text comes back first, then the number of logged-in clients, then the limit.
    // Two connections are open but the count is 1, as the probe has not logged in.
    EXPECT_EQ(echo->text, "0.4270833333|1|100|");
}

TEST(LoginE2E, OlderServerEchoesNoLimitAndAFullSiteRefuses) {
    ProgramFolder folder;
    // Written before the sim is made, as is the second value further down; each sim runs with the
    // limit that is in the folder when it starts.
    folder.setIniValue("brokerage-sim.ini", "Server", "ConnectionLimit", "-1");
    {
        RunningSim sim(folder);
        ASSERT_TRUE(sim.ok());
        TestTradeClient probe(sim.protocol(), ReaderPolicy::SpeedTest());
        ASSERT_TRUE(probe.connectTo(sim.tradePort()));
        // A limit of -1 is echoed as an empty field, not as the number, so the text ends in two
        // bars.
        EXPECT_EQ(probe.request("5999", "0.5|")->text, "0.5|0||");
    }
    folder.setIniValue("brokerage-sim.ini", "Server", "ConnectionLimit", "1");
    RunningSim sim(folder);
    ASSERT_TRUE(sim.ok());
    TestTradeClient first(sim.protocol(), ReaderPolicy::Login());
    ASSERT_TRUE(first.connectTo(sim.tradePort()));
    ASSERT_EQ(first.request("5100", LoginRequestBody("80001", "111111"))->header.ReturnCode(), '0');
    // The logged-in connection may check another client; a second connection finds the site full.
    EXPECT_EQ(first.request("5100", LoginRequestBody("80003", "333333"))->header.ReturnCode(), '0');
    // Login opens a new connection, and with a limit of 1 the place is taken by the first client.
    // The refusal is about the full site: the same account and password are accepted at the end of
    // the test.
    const ReaderEvent refused = Login(sim, "80002", "222222");
    EXPECT_NE(refused.header.ReturnCode(), '0');
    EXPECT_EQ(refused.header.ErrorText(), G("该交易站点已达到最大客户连接数"));
    first.close();
    // The server notices the close only while the event loop runs. Without this wait the next
    // login could still find the place taken and be refused.
    ASSERT_TRUE(PumpUntil([&] { return sim.trade().loggedInCount() == 0; }));
    EXPECT_EQ(Login(sim, "80002", "222222").header.ReturnCode(), '0');
}

TEST(LoginE2E, UnknownFunctionIsRefusedByNumber) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    TestTradeClient client(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    // A number the system does not know, so that no handler will ever answer it.
    const auto a = client.request("5777", "0||80001|111111|99999999|");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->header.FunctionNo(), "5777");
    EXPECT_NE(a->header.ReturnCode(), '0');
    // Only the number is looked for, so the wording around it may change without breaking this
    // test.
    EXPECT_NE(a->header.ErrorText().find("5777"), std::string::npos);
    EXPECT_EQ(a->text, "");
}

TEST(LoginE2E, KeepAliveBytesBeforeARequestAreSkipped) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    TestTradeClient client(sim.protocol(), ReaderPolicy::SpeedTest());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    ProgramContext& ctx = client.context();
    ctx.Operator.RequestFunction = "5999";
    ctx.Operator.RequestBody = "0.25|";
    std::string packet, error;
    int len = 0;
    ASSERT_TRUE(PackRequest(ctx, packet, len, error));
    // Puts keep-alive bytes on both sides of the packet in one send. The reader has to drop the
    // first four bytes to find the header, and the four behind the packet must not be taken for
    // the start of another.
    ASSERT_TRUE(client.sendBytes("Test" + packet + "Test"));
    ASSERT_TRUE(client.waitForEvents(1));
    // The count is 0 here, since no one has logged in to this sim; the limit is 100.
    EXPECT_EQ(client.events()[0].text, "0.25|0|100|");
    // The sequence number is text of four characters, filled with blanks on the right.
    EXPECT_EQ(client.events()[0].header.SeqNoText(), "1   ");
}

TEST(AccountOpeningServer, ListensWithTheLongHeaderAndRefusesInTheBody) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    // No name: the server refuses, with the code and the text in the body.
    const ReaderEvent a = OpenAccount(sim.protocol(), sim.openPort(), "", "110101197001010011");
    ASSERT_EQ(a.kind, ReaderEvent::Kind::Answer);
    EXPECT_EQ(a.header.FunctionNo(), "98102");
    EXPECT_NE(a.header.ReturnCode(), '0');
    EXPECT_NE(GetField(a.text, 2), "0");
    EXPECT_EQ(GetField(a.text, 2), std::string(1, a.header.ReturnCode()));
    EXPECT_EQ(GetField(a.text, 3), G("姓名或身份证号为空")) << a.text;
}

TEST(AccountOpeningServer, AnOpenedAccountLogsInAndTradesAtEveryExchange) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    const ReaderEvent opened =
        OpenAccount(sim.protocol(), sim.openPort(), G("赵六"), "110101199003071234");
    ASSERT_EQ(opened.header.ReturnCode(), '0') << GbkToUtf8(GetField(opened.text, 3));
    const std::string account = GetField(opened.text, 0);
    const std::string password = GetField(opened.text, 1);

    TestTradeClient client(sim.protocol(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    const auto login = client.request("5100", LoginRequestBody(account, password));
    ASSERT_TRUE(login.has_value());
    ASSERT_EQ(login->header.ReturnCode(), '0');
    // After the login line, one line per exchange with the account's trading code there.
    const std::vector<std::string> lines = SplitRecords(login->text);
    ASSERT_EQ(lines.size(), 5u) << login->text;
    for (const char* code : {"SR705", "a0705", "cu0705", "IF0705"}) {
        SCOPED_TRACE(code);
        const SimContract* c = sim.office().contract(code);
        ASSERT_NE(c, nullptr);
        const std::string& exchange = c->config.exchange;
        EXPECT_EQ(GetField(lines.at(std::stoul(exchange)), 0), exchange);
        EXPECT_NE(GetField(lines.at(std::stoul(exchange)), 2), "");
        const auto order =
            client.request("5202", "0||" + account + "|" + password + "|||" + code + "|1|1|" +
                                       PriceText(c->limitDown) + "|1|0|1|2|1");
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(order->header.ReturnCode(), '0') << GbkToUtf8(order->header.ErrorText());
    }
}

}  // namespace
