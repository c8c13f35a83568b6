// Mossgrove's window against brokerage-sim in-process: an applicant registers, the new account
// is shown and recorded, and Kestrion's login then logs in with it on the same sim.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "accountopen/mossgrove_assembly.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "login/login_form.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/manual_clock.h"
#include "support/login_fixture.h"

namespace {

// 2026-03-05 14:07:09 local time: the day of the statistics file and the entries' stamp.
std::time_t FixedWallClock() {
    // tm_year counts from 1900 and tm_mon from 0, so 2 is March.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    // -1 lets mktime find out whether daylight saving applies, so the local time stays 14:07:09 in
    // the zone the test runs in.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The date in the name is the day of FixedWallClock; the two must change together.
const char* const kStatsFile = "自助开户统计20260305.Txt";

// Kestrion's login harness (program folder, brokerage-sim) with Mossgrove beside it on the same
// folder and sim: the account Mossgrove opens is the one the login then uses.
class Mossgrove : public ::testing::Test {
protected:
    Mossgrove() {
        mctx.ExeDir = login.folder.path();
        mctx.Protocol = login.sim.protocol();
        login.folder.setIniValue("Config.ini", "Connect", "Port",
                                 std::to_string(login.sim.openPort()));
        window = MakeMossgroveWindow(env);
    }

    QLineEdit* edit(const char* name) { return window->findChild<QLineEdit*>(name); }

    // Replaces the whole text, so an empty string clears the field. setText works on hidden or
    // unfocused editors, which is why most tests need no visible window.
    void type(const char* name, const char* utf8) { edit(name)->setText(QString::fromUtf8(utf8)); }

    void fillApplicant() {
        type("EdName", "赵六");
        type("Edpersonalid", "110101199003071234");
        type("Edcellphone", "13800138000");
        type("Edaddress", "北京市海淀区中关村大街1号");
    }

    // Presses 注册 and waits until a box is shown.
    bool registerAndWait(int timeoutMs = 5000) {
        // Counted before the click, because a refused field shows its box within click() itself.
        // False means that no box came before the timeout.
        const size_t before = messages.shown.size();
        window->btnConfirm->click();
        return PumpUntil([&] { return messages.shown.size() > before; }, timeoutMs);
    }

    QString lastText() const {
        return messages.shown.empty() ? QString() : messages.shown.back().text;
    }

    // Every request the account-opening server reads, through the sim's own handler.
    void captureRequests() {
        // A copy, so that the sim's own handler can still be called once the wrapper is registered
        // under the same number. The sim thus answers as usual while the requests are recorded.
        const SimHandler own = *login.sim.open().handlers().find("98102");
        login.sim.open().handlers().add("98102", [this, own](const SimRequest& r, SimSession& s) {
            requests.push_back(r);
            return own(r, s);
        });
    }

    LoginHarness login;
    ProgramContext mctx;
    TradeConnection socket;
    FakeMessageService messages;
    ManualClock clock;
    std::string mac = "00-1A-2B-3C-4D-5E";
    // The lambda reads `mac` at each call, so a test can change the address between two requests.
    MossgroveEnvironment env{mctx, socket, messages, clock, [this] { return mac; },
                             FixedWallClock};
    // Declared after the objects `env` is built from, so the window is destroyed before them.
    std::unique_ptr<TRegister> window;
    std::vector<SimRequest> requests;
};

TEST_F(Mossgrove, RegisteredApplicantLogsInToKestrionWithTheNewAccount) {
    // Must come before the click, or the request would pass unrecorded.
    captureRequests();
    fillApplicant();
    ASSERT_TRUE(registerAndWait()) << "no answer shown";
    ASSERT_EQ(messages.shown.size(), 1u) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    const QString shown = messages.shown[0].text;
    ASSERT_TRUE(shown.startsWith(U8("资产账号为:"))) << shown.toStdString();
    const QStringList lines = shown.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    // The numbers are cut from the text shown rather than fixed here: "资产账号为:" is 6 characters, so
    // mid(6) leaves the account, and mid(4) of the second line leaves the password.
    const QString account = lines[0].mid(QString(U8("资产账号为:")).size());
    const QString password = lines[1].mid(QString(U8("密码为:")).size());
    ASSERT_TRUE(lines[1].startsWith(U8("密码为:")));
    ASSERT_FALSE(account.isEmpty());
    ASSERT_FALSE(password.isEmpty());

    // The back office has the client, under the name typed.
    const SimClient* client = login.sim.office().client(account.toInt());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->config.name, G("赵六"));
    EXPECT_EQ(client->config.password, password.toStdString());
    ASSERT_EQ(requests.size(), 1u);
    // Field 0, the first of the body, is the address from the environment's callback.
    EXPECT_EQ(requests[0].field(0), mac);

    // The run's record, the statistics entry (no password) and Kestrion.ini's LastId.
    EXPECT_EQ(mctx.Operator.ClientNo, account.toInt());
    EXPECT_EQ(mctx.Operator.Password, password.toStdString());
    const std::string stats = login.folder.read(kStatsFile);
    // The whole file is compared, so a second entry would fail too. Email, post code, phone and
    // duty were not typed and appear with their placeholders; the entry ends with an empty line.
    EXPECT_EQ(stats, "[20260305-14:07:09]" + G("   资产账号为:") + account.toStdString() +
                         G("，姓名：赵六，身份证号：110101199003071234，邮件地址：none@example.com"
                           "，地址：北京市海淀区中关村大街1号，邮编：000000，手机：13800138000，"
                           "电话:666666666666,职务：职务") +
                         "\r\n\r\n");
    EXPECT_EQ(stats.find(password.toStdString() + "，"), std::string::npos);
    EXPECT_EQ(IniFile(login.folder.file("Kestrion.ini")).ReadString("Param", "LastId"),
              account.toStdString());

    // Kestrion's login offers the new account and logs in with it.
    TfrmLogin& form = login.open();
    EXPECT_EQ(form.findChild<QLineEdit*>("EdtClientId")->text(), account);
    login.login(account, password);
    ASSERT_TRUE(login.waitForOutcome());
    ASSERT_TRUE(login.result.has_value()) << login.messages.texts().join('|').toStdString();
    // `result` having a value only says that the login ended; the value says whether it succeeded.
    EXPECT_TRUE(*login.result);
    // login.ctx is a context apart from `mctx`, so the number can't be left over from the
    // registration.
    EXPECT_EQ(login.ctx.Operator.ClientNo, account.toInt());
}

TEST_F(Mossgrove, RequestCarriesTheFieldsInOrderWithPlaceholders) {
    captureRequests();
    struct Case {
        const char* phone;
        const char* cellphone;
        const char* email;
        const char* zip;
        std::string mac;
        const char* sentPhone;
        const char* sentCellphone;
        const char* sentEmail;
        const char* sentZip;
    };
    // Between them the cases have phone, cellphone, email, zip and mac each empty once and filled
    // once.
    const Case cases[] = {
        {"01062345678", "", "", "", "", "01062345678", "88888888888", "none@example.com",
         "000000"},
        {"", "13800138000", "zl@example.org", "100080", "0A-0B-0C-0D-0E-0F", "666666666666",
         "13800138000", "zl@example.org", "100080"},
        {"01062345678", "13800138000", "", "100080", "", "01062345678", "13800138000",
         "none@example.com", "100080"},
    };
    int n = 0;
    for (const Case& c : cases) {
        mac = c.mac;
        fillApplicant();
        // A new ID number for each case, since the sim refuses one that already opened an account:
        // the first is 110101199003070000. `n` is raised here, so below it equals the number of
        // requests sent.
        type("Edpersonalid", ("11010119900307000" + std::to_string(n++)).c_str());
        // Phone, email and zip still hold the last case's texts and fillApplicant has set the
        // cellphone, so all four are set even when the case wants them empty.
        type("Edphone", c.phone);
        type("Edcellphone", c.cellphone);
        type("Edemail", c.email);
        type("Edzip", c.zip);
        ASSERT_TRUE(registerAndWait());
        ASSERT_EQ(requests.size(), static_cast<size_t>(n));
        const SimRequest& r = requests.back();
        const std::string_view h = r.header.bytes();
        ASSERT_EQ(h.size(), 81u);
        EXPECT_EQ(h.substr(21, 5), "98102");
        EXPECT_EQ(h[26], '0');
        EXPECT_EQ(h[19], '2');
        EXPECT_EQ(r.body, c.mac + "|" + G("赵六") + "|" + r.field(2) + "|" + c.sentEmail + "|" +
                              G("北京市海淀区中关村大街1号") + "|" + c.sentZip + "|" +
                              c.sentCellphone + "|" + c.sentPhone + "|" + G("职务") + "|")
            << c.phone << "/" << c.cellphone;
    }
}

TEST_F(Mossgrove, RefusedAnswersShowTheServerTextAndWriteNothing) {
    // The sim's own refusal: an ID number that already opened an account.
    fillApplicant();
    ASSERT_TRUE(registerAndWait());
    ASSERT_EQ(messages.shown.back().kind, MessageKind::Information);
    // Taken after a success, so the comparisons at the end run against a recorded account and a
    // written entry, not against empty files.
    const std::string lastId =
        IniFile(login.folder.file("Kestrion.ini")).ReadString("Param", "LastId");
    const std::string stats = login.folder.read(kStatsFile);
    // The form still holds the same applicant, so the same ID number is sent again.
    ASSERT_TRUE(registerAndWait());
    EXPECT_EQ(lastText(), U8("出错啦！该身份证号已开户"));
    EXPECT_EQ(messages.shown.back().kind, MessageKind::Warning);

    // Answers that are not exactly a success, whatever else they hold.
    struct Case {
        const char* body;
        const char* shown;
    };
    // Success takes both an account and a code that is exactly "0"; the second case has the code
    // but no account. The server's text follows "出错啦！" and may be empty.
    const Case cases[] = {
        {"90077|123456|1|证件不全|", "出错啦！证件不全"},
        {"|123456|0||", "出错啦！"},                 // no account
        {"90077|123456| 0|空格|", "出错啦！空格"},   // " 0" is not "0"
        {"90077|123456|00|两个零|", "出错啦！两个零"},
        {"90077|123456||无代码|", "出错啦！无代码"},
    };
    for (const Case& c : cases) {
        login.sim.open().script().answer("98102", G(c.body));
        ASSERT_TRUE(registerAndWait()) << c.body;
        EXPECT_EQ(lastText(), U8(c.shown)) << c.body;
        // Waited for, since the connection may close only after the box was shown.
        EXPECT_TRUE(PumpUntil([&] { return socket.state() == TradeConnection::State::Closed; }))
            << "the connection stays open after a refusal: " << c.body;
    }
    EXPECT_EQ(IniFile(login.folder.file("Kestrion.ini")).ReadString("Param", "LastId"), lastId);
    EXPECT_EQ(login.folder.read(kStatsFile), stats);
}

TEST_F(Mossgrove, AnswerSplitOverPacketsAndArrivalsIsJoined) {
    fillApplicant();
    // The cut after 3 bytes falls inside the account, so the first packet alone would give 901.
    // Arriving byte by byte, even a header is never complete in one read.
    login.sim.open().script().answer("98102", "90123|654321|0||").splitAt(3).inSingleBytes();
    ASSERT_TRUE(registerAndWait());
    EXPECT_EQ(lastText(), U8("资产账号为:90123\r\n密码为:654321"));
}

TEST_F(Mossgrove, UnansweredRequestTimesOutAndTheNextAnswerStandsAlone) {
    fillApplicant();
    // The first packet of a two-packet answer comes, the rest never does.
    {
        // One packet with MoreFollows '1' and the first bytes of an answer.
        ProgramContext c;
        // A context of its own, so that building the packet leaves the window's `mctx` untouched.
        // Packing a request gives the answer a well-formed header.
        c.Protocol = login.sim.protocol();
        c.Operator.RequestFunction = "98102";
        c.Operator.RequestBody = "99999|";
        std::string packet;
        int len = 0;
        std::string err;
        ASSERT_TRUE(PackMossgroveRequest(c, packet, len, err));
        packet[16] = '1';
        login.sim.open().script().raw("98102", packet);
    }
    // Not registerAndWait(), since no box is expected until the clock is moved on.
    window->btnConfirm->click();
    ASSERT_TRUE(PumpUntil([&] { return login.sim.open().requestCount() == 1; }));
    // The condition is never true, so this just runs the event loop for the full 200 ms.
    PumpUntil([] { return false; }, 200);  // the part arrives
    // The manual clock and the direct call of the timer's handler test the exact limit without
    // waiting: one millisecond short shows nothing, and the limit itself counts as a timeout.
    clock.advance(TRegister::kAnswerTimeoutMs - 1);
    window->TmrTimeOutTimer();
    EXPECT_TRUE(messages.shown.empty());
    clock.advance(1);
    window->TmrTimeOutTimer();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(lastText().contains(U8("超时"))) << lastText().toStdString();
    // After the timeout both flags must be back, as the next click has to send again.
    EXPECT_TRUE(mctx.Operator.MaySend);
    EXPECT_FALSE(mctx.Operator.AwaitingAnswer);

    // The next request's answer is read without the part that came before.
    ASSERT_TRUE(registerAndWait());
    // The sim's own handler answers for the first time here, hence kFirstOpenedClient. Had
    // "99999|" been kept, the text would show 99999 as the account; the comparison covers the lead
    // and five digits.
    EXPECT_EQ(lastText().left(QString(U8("资产账号为:")).size() + 5),
              U8("资产账号为:") + QString::number(BackOffice::kFirstOpenedClient));
}

TEST_F(Mossgrove, FieldsThatWouldBreakTheRequestAreRefusedWithTheFocusOnThem) {
    // QApplication::focusWidget() is null unless a window of the program is active, so this test
    // has to show it.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    captureRequests();
    struct Case {
        const char* field;
        QString text;
    };
    // "|" separates the fields of the body and the line breaks are refused as well; 😀 and 한 have
    // no GBK code, the encoding in which the request is sent.
    const Case cases[] = {
        {"EdName", U8("赵|六")},
        {"Edaddress", U8("北京市\n海淀区")},
        {"Edemail", U8("a\rb@example.com")},
        {"Edduty", U8("经理😀")},
        {"Edzip", U8("10한008")},
    };
    for (const Case& c : cases) {
        fillApplicant();
        edit(c.field)->setText(c.text);
        // Puts the focus elsewhere first, so the check below proves that the refusal moved it.
        window->btnConfirm->setFocus();
        messages.clear();
        window->btnConfirm->click();
        ASSERT_EQ(messages.shown.size(), 1u) << c.field;
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning) << c.field;
        EXPECT_EQ(QApplication::focusWidget(), edit(c.field)) << c.field;
        // fillApplicant doesn't reset Edemail, Edduty and Edzip; a bad text left there would be
        // refused in the next case too.
        edit(c.field)->clear();
    }
    // Gives a request sent by mistake time to reach the sim before the list is checked.
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(requests.empty());
}

TEST_F(Mossgrove, FailedConnectionIsShownAndRecorded) {
    // The window exists already, so the port has to be read from the file when connecting, not
    // when the window is made.
    login.folder.setIniValue("Config.ini", "Connect", "Port", "1");  // nobody listens
    fillApplicant();
    ASSERT_TRUE(registerAndWait());
    EXPECT_EQ(messages.shown.back().kind, MessageKind::Error);
    EXPECT_TRUE(lastText().startsWith(U8("通讯连接出错："))) << lastText().toStdString();
    const std::string stats = login.folder.read(kStatsFile);
    // rfind from position 0 can match only at the start, so this checks that the file begins with
    // the stamp. The next search starts at 1 to skip that stamp's own bracket.
    EXPECT_EQ(stats.rfind("[20260305-14:07:09]", 0), 0u) << stats;
    EXPECT_EQ(stats.find("[", 1), std::string::npos) << "one entry only: " << stats;
    EXPECT_NE(stats.find("10061"), std::string::npos) << stats;
}

}  // namespace
