// Reading the 5100 answer and the fastest-site choice, without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "login/fastest_site.h"
#include "login/login_answer.h"

namespace {

// A line 1 of `count` fields, field i holding "f<i>" unless set.
std::string Line(std::vector<std::pair<int, std::string>> set, int count = 31) {
    // An index in `set` must stay below `count`, as the writes are unchecked. The filler tells
    // which index was read: an expected "f26" can only come from field 26.
    std::vector<std::string> f(count);
    for (int i = 0; i < count; ++i) f[i] = "f" + std::to_string(i);
    for (auto& [i, v] : set) f[i] = v;
    std::string s;
    // Every field ends with "|", the last one too, and no line end is added, so callers append
    // "\r\n" and further lines themselves.
    for (const std::string& v : f) s += v + "|";
    return s;
}

// Comparing the whole body pins the empty fields and the closing separator too. Counted from 0,
// the account lands in field 2, the password in 5, the version in 6 and the last argument in 7.
TEST(LoginAnswer, RequestBodyLayout) {
    EXPECT_EQ(LoginRequestBody("80001", "pw", "1.0.0.0001", 3), "0||80001|||pw|1.0.0.0001|3|1|0|");
}

// Field 18 decides how the later fields are read: "2006" selects one layout, a date such as
// "20070516" the older one. Field 19, for example, is the login echo in the first and the ShowFee
// value in the second.
TEST(LoginAnswer, FieldsByServerKind) {
    TROperator op2006, opOld;
    const std::string a2006 = Line({{0, "1.0.0.0001"},
                                    {1, "80001"},
                                    {3, "12345"},
                                    {4, "1"},
                                    {5, "0"},
                                    {7, "1"},
                                    {9, ""},
                                    {18, "2006"},
                                    {19, "echo"},
                                    {20, "1"},
                                    {21, ""},
                                    {24, "1"},
                                    {25, "2"}}) +
                              "\r\n1|x|ZZ1|\r\n3|x|SH1|\r\n9|x|NO|\r\n";
    const LoginAnswerResult r = ReadLoginAnswer(a2006, 80001, "1.0.0.0001", 20070516, op2006);
    ASSERT_TRUE(r.clientMatches);
    // Field 3 is "12345" here and "234" in the older answer, which give "15" and "": the
    // characters 2, 3 and 4 do not survive.
    EXPECT_EQ(op2006.Rights, "15");
    EXPECT_TRUE(op2006.QuotesOn);
    EXPECT_FALSE(op2006.BankOn);
    EXPECT_EQ(op2006.LoginEcho, "echo");
    EXPECT_TRUE(op2006.CALogin);
    EXPECT_EQ(op2006.BillMode, "2");
    EXPECT_EQ(op2006.BillConfirmState, "3");  // bill mode 2 turns state 1 into 3
    // Fields 26, 27, 28 and 30 were left unset, so their filler shows that each member took its
    // own index.
    EXPECT_EQ(op2006.ShowFee, "f26");
    EXPECT_EQ(op2006.WebBillUrl, "f27");
    EXPECT_EQ(op2006.ShowMarginRatio, "f28");
    EXPECT_EQ(op2006.BillConfirmMode, "f30");
    EXPECT_EQ(op2006.ShowExchRisk, "1");
    EXPECT_EQ(op2006.SystemInfoText, "");
    EXPECT_EQ(op2006.ExchTradeCode1, "ZZ1");
    EXPECT_EQ(op2006.ExchTradeCode3, "SH1");
    EXPECT_FALSE(r.serverDate.has_value());

    // 25 fields make 24 the last index. A second operator record is filled, so no value of the
    // first answer can satisfy the checks on this one.
    const std::string aOld = Line({{0, "1.0.0.0001"},
                                   {1, "80002"},
                                   {3, "234"},
                                   {18, "20070516"},
                                   {19, ""},
                                   {20, "1"},
                                   {21, "http://bill"},
                                   {23, "1"}},
                                  25);
    const LoginAnswerResult ro = ReadLoginAnswer(aOld, 80002, "1.0.0.0001", 20070516, opOld);
    ASSERT_TRUE(ro.clientMatches);
    EXPECT_EQ(opOld.Rights, "");
    EXPECT_EQ(opOld.LoginEcho, "0");
    // Field 20 is "1" in both answers, yet CALogin is set only for the 2006 kind.
    EXPECT_FALSE(opOld.CALogin);
    EXPECT_EQ(opOld.ShowFee, "1");  // empty field 19 means "1"
    EXPECT_EQ(opOld.BillMode, "1");
    EXPECT_EQ(opOld.WebBillUrl, "http://bill");
    // On the older kind field 21 fills two members, WebBillUrl above and this one.
    EXPECT_EQ(opOld.SystemInfoText, "http://bill");
    EXPECT_EQ(opOld.FeeRowFlag, "1");
    EXPECT_EQ(opOld.ServersTabFlag, "1");
    EXPECT_EQ(opOld.ShowExchRisk, "1");
    EXPECT_EQ(opOld.BillConfirmMode, "f24");
    // The date in field 18 equals the client's 20070516, and an equal date does not count as
    // newer.
    EXPECT_FALSE(ro.configOutdated);
}

TEST(LoginAnswer, FieldsComeFromTheFirstLineAlone) {
    TROperator op;
    // Line 1 ends after field 5; the later fields of line 2 must not be read as line 1's.
    const std::string a =
        "1.0.0.0001|80001|name|1|1|1|\r\n1|x|ZZ1|a|b|c|d|e|f|g|h|i|j|k|l|m|n|2006|\r\n";
    const LoginAnswerResult r = ReadLoginAnswer(a, 80001, "1.0.0.0001", 20070516, op);
    ASSERT_TRUE(r.clientMatches);
    EXPECT_EQ(op.ServerKind, "");
    EXPECT_EQ(op.LoginEcho, "0");
    EXPECT_EQ(op.ExchTradeCode1, "ZZ1");
}

// The answer is for 80002 while 80001 asked. It does carry a name, so an empty ClientName shows
// that the account is compared before the record is filled.
TEST(LoginAnswer, ClientMismatchFillsNothing) {
    TROperator op;
    const LoginAnswerResult r = ReadLoginAnswer("1.0|80002|name|1|", 80001, "1.0.0.0001", 0, op);
    EXPECT_FALSE(r.clientMatches);
    EXPECT_EQ(op.ClientName, "");
}

TEST(LoginAnswer, VersionAndConfigurationChecks) {
    const std::string upgrade =
        G("客户端版本同服务端版本不一致，请在非交易时间到『系统设置->在线升级』下载！");
    struct Case {
        const char* serverVersion;
        const char* kind;
        const char* lowerText;   // field 29 on 2006, 22 on older kinds
        const char* configDate;  // field 22 on 2006, 18 on older kinds
        std::string message;
        // True needs a configuration date later than the client's 20070516 and a server version
        // that is equal or empty. The row with an empty version and 20990101 is therefore
        // outdated.
        bool outdated;
    } cases[] = {
        {"1.0.0.0001", "2006", "", "20070516", "", false},
        {"1.0.0.0002", "2006", "", "20990101", upgrade, false},  // other version: no date check
        {"1.0.0.0000", "2006", "", "", upgrade, false},          // lower, empty text: standard
        {"1.0.0.0000", "2006", "old server", "", "old server", false},
        {"1.0.0.0000", "20070516", "older text", "", "older text", false},
        {"", "2006", "", "20990101", "", true},
        {"1.0.0.0001", "20990101", "", "", "", true},
    };
    for (const Case& c : cases) {
        const bool k2006 = std::string(c.kind) == "2006";
        std::vector<std::pair<int, std::string>> set = {
            {0, c.serverVersion}, {1, "80001"}, {18, c.kind}};
        // Set even when the text is empty: otherwise the filler "f29" or "f22" would pass for a
        // text sent by the server.
        set.push_back({k2006 ? 29 : 22, c.lowerText});
        // Older kinds need no entry here, because their date is the kind itself in field 18, and
        // field 22 already holds the text.
        if (k2006) set.push_back({22, c.configDate});
        TROperator op;
        const LoginAnswerResult r = ReadLoginAnswer(Line(set), 80001, "1.0.0.0001", 20070516, op);
        EXPECT_EQ(r.versionMessage, c.message) << c.serverVersion << " " << c.kind;
        EXPECT_EQ(r.configOutdated, c.outdated) << c.serverVersion << " " << c.kind;
    }
}

TEST(LoginAnswer, ServerDates) {
    struct Case {
        const char* field;
        std::optional<int> date;
    } cases[] = {{"46377", 20261221},   {"46377.75", 20261221}, {"", std::nullopt},
                 {"abc", std::nullopt}, {"0", std::nullopt},    {"-5", std::nullopt},
                 {"1", std::nullopt},   {"73051", 21000101},    {"73416", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(DayCountToDate(c.field), c.date) << c.field;
}

TEST(FastestSite, Scores) {
    using O = FastestSiteChoice::Outcome;
    struct Case {
        const char* name;
        // A row lists answer time, client count, client limit and site name, all as text.
        std::vector<FastestSiteRow> rows;
        // A limit of -1 ends the whole choice with OldServer even if another row is usable, while
        // 0 or -7 only takes its own row out. Keep comes with an empty name.
        O outcome;
        const char* chosen;
    } cases[] = {
        {"crowded but within its limit is scored",
         {{"40", "12", "100", "A"}, {"20", "101", "100", "B"}},
         O::Choose,
         "A"},
        {"fastest and emptiest wins",
         {{"40", "10", "100", "A"}, {"20", "10", "100", "B"}},
         O::Choose,
         "B"},
        {"all failed keeps the selection",
         {{"99999", "0", "100", "A"}, {"99999", "0", "100", "B"}},
         O::Keep,
         ""},
        {"a limit of 0 or less is excluded",
         {{"10", "0", "0", "A"}, {"30", "0", "-7", "B"}, {"50", "1", "10", "C"}},
         O::Choose,
         "C"},
        {"an older server stops the choice",
         {{"10", "0", "100", "A"}, {"20", "0", "-1", "B"}},
         O::OldServer,
         ""},
        {"no rows", {}, O::Keep, ""},
    };
    for (const Case& c : cases) {
        const FastestSiteChoice choice = ChooseFastestSite(c.rows);
        EXPECT_EQ(choice.outcome, c.outcome) << c.name;
        EXPECT_EQ(choice.name, c.chosen) << c.name;
    }
    // 12 clients for a limit of 100 at the slowest time: 1 + 0.12.
    EXPECT_DOUBLE_EQ(ChooseFastestSite({{"40", "12", "100", "A"}}).scores.at(0), 1.12);
    // One client over the limit replaces the sum by 999999, so such a site loses to one within its
    // limit, as in the first case above.
    EXPECT_DOUBLE_EQ(ChooseFastestSite({{"40", "101", "100", "A"}}).scores.at(0), 999999);
}

// The leading sign and the "(ms)" go, whichever sign it is. The 99999 left from the last text is
// the time the failed rows carry in the Scores cases.
TEST(FastestSite, TimeColumnText) {
    EXPECT_EQ(SpeedTimeText("=20(ms)"), "20");
    EXPECT_EQ(SpeedTimeText("<1(ms)"), "1");
    EXPECT_EQ(SpeedTimeText(">99999(ms)"), "99999");
}

}  // namespace
