// Mossgrove's window against brokerage-sim in-process: an applicant registers, the new account
// is shown and recorded, and Kestrion's login then logs in with it on the same sim. An answer
// that comes late is still shown and recorded; one that cannot be had is said once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "accountopen/mossgrove_assembly.h"
#include "common/ui/program_protocol.h"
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
    // tm counts years from 1900 and months from 0, so 2 is March. With tm_isdst at -1 mktime
    // itself decides on summer time, and the stamp reads 14:07:09 in whatever time zone the test
    // runs.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The digits are the day of FixedWallClock; change the two together, or the tests read a file that
// nobody writes.
const char* const kStatsFile = "自助开户统计20260305.Txt";

// Kestrion's login harness (program folder, brokerage-sim) with Mossgrove beside it on the same
// folder and sim: the account Mossgrove opens is the one the login then uses.
class Mossgrove : public ::testing::Test {
protected:
    // The window is made last, once the folder, the protocol and the port of the sim's
    // account-opening server are in place.
    Mossgrove() {
        mctx.ExeDir = login.folder.path();
        mctx.Protocol = login.sim.protocol();
        login.folder.setIniValue("Config.ini", "Connect", "Port",
                                 std::to_string(login.sim.openPort()));
        window = MakeMossgroveWindow(env);
    }

    // Null when no line edit has that object name, and `type` uses the result unchecked, so a name
    // here must match the window's exactly.
    QLineEdit* edit(const char* name) { return window->findChild<QLineEdit*>(name); }

    void type(const char* name, const char* utf8) { edit(name)->setText(QString::fromUtf8(utf8)); }

    // The applicant; n > 0 gives another ID number, which the sim has not seen.
    void fillApplicant(int n = 0) {
        // Phone, e-mail, zip and duty are not touched: they keep what an earlier step of the same
        // test typed, and a test that sets one and goes on must clear it itself.
        type("EdName", "赵六");
        // n = 3 gives 110101199003075003. Adding to 5000 keeps the tail at four digits and the
        // number at 18 for n up to 4999.
        type("Edpersonalid", n == 0 ? "110101199003071234"
                                    : ("11010119900307" + std::to_string(5000 + n)).c_str());
        type("Edcellphone", "13800138000");
        type("Edaddress", "北京市海淀区中关村大街1号");
    }

    // Presses 注册 and waits until a box is shown.
    bool registerAndWait(int timeoutMs = 5000) {
        // Counted before the click, because a refused field shows its box within the click itself;
        // counted afterwards, that box would be missed and the wait would run out.
        const size_t before = messages.shown.size();
        window->btnConfirm->click();
        return PumpUntil([&] { return messages.shown.size() > before; }, timeoutMs);
    }

    QString lastText() const {
        return messages.shown.empty() ? QString() : messages.shown.back().text;
    }

    // The clock past the answer's time-out, the timer's check run, and the boxes it defers
    // given time to open.
    void tickPastTheTimeOut() {
        // The condition passed to PumpUntil is never true, so it simply runs the event loop for
        // 100 ms. Tests call this to show that no further box is waiting to open.
        clock.advance(TRegister::kAnswerTimeoutMs);
        window->TmrTimeOutTimer();
        PumpUntil([] { return false; }, 100);
    }

    // Reads the file anew on each call, so it sees what the window has written by then; without an
    // entry the result is empty.
    std::string lastId() {
        return IniFile(login.folder.file("Kestrion.ini")).ReadString("Param", "LastId");
    }

    // The account of a box "资产账号为:N\r\n密码为:P", empty for another text.
    static QString AccountShown(const QString& text) {
        // "资产账号为:90123\r\n密码为:654321" gives "90123": the lead is cut off and the first line of the
        // rest is kept.
        const QString lead = U8("资产账号为:");
        if (!text.startsWith(lead)) return {};
        return text.mid(lead.size()).section(QStringLiteral("\r\n"), 0, 0);
    }

    // Every request the account-opening server reads, through the sim's own handler.
    void captureRequests() {
        // The sim's handler is copied before the new one takes its place under the same number.
        // Calling the copy keeps the sim opening accounts and answering while the requests are
        // recorded.
        const SimHandler own = *login.sim.open().handlers().find("98102");
        login.sim.open().handlers().add("98102", [this, own](const SimRequest& r, SimSession& s) {
            requests.push_back(r);
            return own(r, s);
        });
    }

    // Members are destroyed in reverse order: `window` goes before `env`, the clock, the messages
    // and the socket it was made with, and the sim in `login` goes last. Keep `window` below them.
    LoginHarness login;
    ProgramContext mctx;
    TradeConnection socket;
    FakeMessageService messages;
    ManualClock clock;
    std::string mac = "00-1A-2B-3C-4D-5E";
    // The lambda reads `mac` when it is called, so a test can change the address for the next
    // request without making a new window.
    MossgroveEnvironment env{mctx, socket, messages, clock, [this] { return mac; },
                             FixedWallClock};
    std::unique_ptr<TRegister> window;
    std::vector<SimRequest> requests;
};

TEST_F(Mossgrove, RegisteredApplicantLogsInToKestrionWithTheNewAccount) {
    captureRequests();
    fillApplicant();
    ASSERT_TRUE(registerAndWait()) << "no answer shown";
    // Exactly one box: an error about a record that could not be written would show up here as a
    // second one.
    ASSERT_EQ(messages.shown.size(), 1u) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    const QString shown = messages.shown[0].text;
    ASSERT_TRUE(shown.startsWith(U8("资产账号为:"))) << shown.toStdString();
    const QStringList lines = shown.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    const QString account = lines[0].mid(QString(U8("资产账号为:")).size());
    const QString password = lines[1].mid(QString(U8("密码为:")).size());
    ASSERT_TRUE(lines[1].startsWith(U8("密码为:")));
    ASSERT_FALSE(account.isEmpty());
    ASSERT_FALSE(password.isEmpty());

    // The back office has the client, under the name typed.
    const SimClient* client = login.sim.office().client(account.toInt());
    // Stops the test on a missing client, since the next lines read through the pointer.
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->config.name, G("赵六"));
    EXPECT_EQ(client->config.password, password.toStdString());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field(0), mac);

    // The run's record, the statistics entry (no password) and Kestrion.ini's LastId.
    EXPECT_EQ(mctx.Operator.ClientNo, account.toInt());
    EXPECT_EQ(mctx.Operator.Password, password.toStdString());
    const std::string stats = login.folder.read(kStatsFile);
    EXPECT_EQ(stats, "[20260305-14:07:09]" + G("   资产账号为:") + account.toStdString() +
                         G("，姓名：赵六，身份证号：110101199003071234，邮件地址：none@example.com"
                           "，地址：北京市海淀区中关村大街1号，邮编：000000，手机：13800138000，"
                           "电话:666666666666,职务：职务") +
                         "\r\n\r\n");
    EXPECT_EQ(stats.find(password.toStdString() + "，"), std::string::npos);
    EXPECT_EQ(lastId(), account.toStdString());
    EXPECT_TRUE(window->btnConfirm->isEnabled());

    // Kestrion's login offers the new account and logs in with it.
    TfrmLogin& form = login.open();
    // The login is opened only after the registration, because the number it offers is the LastId
    // just written to Kestrion.ini.
    EXPECT_EQ(form.findChild<QLineEdit*>("EdtClientId")->text(), account);
    login.login(account, password);
    ASSERT_TRUE(login.waitForOutcome());
    // `result` stays empty until the login has ended one way or the other; it must hold a value
    // before the next line reads whether the login succeeded.
    ASSERT_TRUE(login.result.has_value()) << login.messages.texts().join('|').toStdString();
    EXPECT_TRUE(*login.result);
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
    // Each placeholder is met by a row that leaves its field empty: the first row has no cellphone
    // and sends 88888888888, the second has no phone and sends 666666666666. The third fills both
    // numbers, so that neither can be sent in the other's place unnoticed.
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
        // An empty address is sent as an empty first field, so the body then begins with "|"; the
        // other fields keep their places.
        mac = c.mac;
        // Must come before the lines below: it sets the ID number and the cellphone, which they
        // replace with the case's own.
        fillApplicant();
        // 17 digits and the counter make 18, which holds for up to ten cases. The number differs
        // per case, since the sim refuses an ID that has already opened an account. After the
        // increment `n` is also the count of requests expected so far.
        type("Edpersonalid", ("11010119900307000" + std::to_string(n++)).c_str());
        type("Edphone", c.phone);
        type("Edcellphone", c.cellphone);
        type("Edemail", c.email);
        type("Edzip", c.zip);
        ASSERT_TRUE(registerAndWait());
        ASSERT_EQ(requests.size(), static_cast<size_t>(n));
        const SimRequest& r = requests.back();
        const std::string_view h = r.header.bytes();
        // Checked first, because the lines below read fixed places of the header: the function
        // number 98102 fills bytes 21 to 25.
        ASSERT_EQ(h.size(), 81u);
        EXPECT_EQ(h.substr(21, 5), "98102");
        EXPECT_EQ(h[26], '0');
        EXPECT_EQ(h[19], '2');
        // Nine fields, each closed by "|", the last one included. Cellphone goes before phone, the
        // reverse of the order in the case table. The ID number is taken back from the request, as
        // it changes with each case.
        EXPECT_EQ(r.body, c.mac + "|" + G("赵六") + "|" + r.field(2) + "|" + c.sentEmail + "|" +
                              G("北京市海淀区中关村大街1号") + "|" + c.sentZip + "|" +
                              c.sentCellphone + "|" + c.sentPhone + "|" + G("职务") + "|")
            << c.phone << "/" << c.cellphone;
    }
}

TEST_F(Mossgrove, RefusedAnswersShowTheServerTextAndWriteNothing) {
    // The sim's own refusal: an ID number that already opened an account.
    fillApplicant();
    // This first registration succeeds. Its LastId and statistics entry are the state that every
    // refusal below must leave as it is.
    ASSERT_TRUE(registerAndWait());
    ASSERT_EQ(messages.shown.back().kind, MessageKind::Information);
    const std::string lastId =
        IniFile(login.folder.file("Kestrion.ini")).ReadString("Param", "LastId");
    const std::string stats = login.folder.read(kStatsFile);
    // The tab still holds the same ID number, so pressing again brings the sim's own refusal.
    ASSERT_TRUE(registerAndWait());
    EXPECT_EQ(lastText(), U8("出错啦！该身份证号已开户"));
    EXPECT_EQ(messages.shown.back().kind, MessageKind::Warning);

    // Answers that are not exactly a success, whatever else they hold.
    struct Case {
        const char* body;
        const char* shown;
    };
    // The fields are account, password, return code and text. A success needs both an account and
    // a code that reads as zero: the second row has code 0 but no account, and "0x" is refused
    // because not all of it is a number. The server's text follows the lead, or nothing when it is
    // empty.
    const Case cases[] = {
        {"90077|123456|1|证件不全|", "出错啦！证件不全"},
        {"|123456|0||", "出错啦！"},  // no account
        {"90077|123456||无代码|", "出错啦！无代码"},
        {"90077|123456|0x|不是数|", "出错啦！不是数"},
        {"90077|123456|-1|负数|", "出错啦！负数"},
    };
    for (const Case& c : cases) {
        login.sim.open().script().answer("98102", G(c.body));
        ASSERT_TRUE(registerAndWait()) << c.body;
        EXPECT_EQ(lastText(), U8(c.shown)) << c.body;
        // Waiting for the close also lets the next case start from a closed connection.
        EXPECT_TRUE(PumpUntil([&] { return socket.state() == TradeConnection::State::Closed; }))
            << "the connection stays open after a refusal: " << c.body;
    }
    // `this->` is needed, as the local `lastId` hides the method of that name.
    EXPECT_EQ(this->lastId(), lastId);
    EXPECT_EQ(login.folder.read(kStatsFile), stats);
}

TEST_F(Mossgrove, ReturnCodeThatReadsAsZeroIsSuccess) {
    int n = 0;
    // The code is read as a number, not compared with the text "0": leading zeros, a space on
    // either side and a plus sign are all accepted.
    for (const char* code : {"00", " 0", "0 ", "+0"}) {
        // Accounts run from 90101 to 90104. With a new one per case the LastId check cannot pass
        // on what the case before wrote.
        const std::string account = std::to_string(90100 + ++n);
        login.sim.open().script().answer("98102", account + "|123456|" + code + "||");
        fillApplicant(n);
        ASSERT_TRUE(registerAndWait()) << code;
        EXPECT_EQ(messages.shown.back().kind, MessageKind::Information) << code;
        EXPECT_EQ(AccountShown(lastText()).toStdString(), account) << code;
        EXPECT_EQ(lastId(), account) << code;
    }
}

TEST_F(Mossgrove, AnswerSplitOverPacketsAndArrivalsIsJoined) {
    fillApplicant();
    // Two kinds of splitting at once: the answer is divided into several packets, and their bytes
    // arrive one by one. The box must still show both numbers whole.
    login.sim.open().script().answer("98102", "90123|654321|0||").splitAt(3).inSingleBytes();
    ASSERT_TRUE(registerAndWait());
    EXPECT_EQ(lastText(), U8("资产账号为:90123\r\n密码为:654321"));
}

// The sim opens the account as the request comes and holds its answer back. It runs on this
// thread: nothing reaches the window until the test lets the event loop run.
TEST_F(Mossgrove, AnswerAfterTheTimeOutIsShownAndRecorded) {
    // The 500 ms pass in real time, while the window's time-out follows the manual clock; the test
    // can therefore reach the time-out long before the answer is sent.
    login.sim.open().script().handle("98102").after(500);
    fillApplicant();
    window->btnConfirm->click();
    // The request must have reached the sim before the clock moves, so that the time-out falls
    // while the answer is out and not while connecting.
    ASSERT_TRUE(PumpUntil([&] { return login.sim.open().requestCount() == 1; }));
    // One tick a millisecond short of the time-out and one exactly on it. Neither opens the box
    // itself; it comes only when the event loop runs.
    clock.advance(TRegister::kAnswerTimeoutMs - 1);
    window->TmrTimeOutTimer();
    clock.advance(1);
    window->TmrTimeOutTimer();
    EXPECT_TRUE(messages.shown.empty()) << "the time-out box opens after the timer's tick";

    // The time-out box is modal: its own event loop runs while it is open, and the answer comes
    // meanwhile. A second try does nothing.
    bool answeredWhileOpen = false;
    // Runs for each box, so the success box that opens inside it comes here as well; the check for
    // 超时 sends that one back at once, before it would press the button and wait again.
    messages.onShow = [&](const MessageRequest& r) {
        if (!r.text.contains(U8("超时"))) return;
        EXPECT_FALSE(window->btnConfirm->isEnabled());
        // The slot is called directly, because click() on a disabled button does nothing and would
        // leave the window's own guard untried.
        window->btnConfirmClick();
        answeredWhileOpen = PumpUntil([&] { return messages.shown.size() >= 2; });
    };
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    EXPECT_TRUE(answeredWhileOpen);
    ASSERT_EQ(messages.shown.size(), 2u) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(messages.shown[0].text.contains(U8("可能已被受理")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[1].kind, MessageKind::Information);
    const QString account = AccountShown(messages.shown[1].text);
    ASSERT_FALSE(account.isEmpty()) << messages.shown[1].text.toStdString();
    // The number is the first the sim gives out, so one account was opened, in spite of the second
    // try.
    EXPECT_EQ(account.toInt(), BackOffice::kFirstOpenedClient);
    EXPECT_EQ(login.sim.open().requestCount(), 1);

    EXPECT_EQ(lastId(), account.toStdString());
    EXPECT_NE(login.folder.read(kStatsFile).find(G("   资产账号为:") + account.toStdString()),
              std::string::npos);
    EXPECT_TRUE(window->btnConfirm->isEnabled());
    // The late answer has ended the waiting: another full time-out on the clock must not bring a
    // third box.
    tickPastTheTimeOut();
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(Mossgrove, SecondPressWhileTheAnswerIsAwaitedDoesNothing) {
    // The delay leaves time to press again while the request is out; an immediate answer could end
    // the waiting first.
    login.sim.open().script().handle("98102").after(300);
    fillApplicant();
    window->btnConfirm->click();
    EXPECT_FALSE(window->btnConfirm->isEnabled());
    // click() has no effect on a disabled button, so the slot is called as well, here and below,
    // to try the guard behind the button.
    window->btnConfirmClick();  // while connecting
    ASSERT_TRUE(PumpUntil([&] { return login.sim.open().requestCount() == 1; }));
    window->btnConfirm->click();
    window->btnConfirmClick();  // while the answer is out
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    // Runs on after the first box, so that an answer to a second request would have time to show.
    PumpUntil([] { return false; }, 100);
    ASSERT_EQ(messages.shown.size(), 1u) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(login.sim.open().requestCount(), 1);
    EXPECT_EQ(lastId(), AccountShown(lastText()).toStdString());
    EXPECT_TRUE(window->btnConfirm->isEnabled());
}

// The server opens the account (its handler runs) or not, but its answer cannot be had: the
// applicant is told at once, in one box, and no time-out box follows.
TEST_F(Mossgrove, AnswerThatCannotBeHadIsSaidAtOnceInOneBox) {
    // As long as the limit by itself, so together with the fields before it the body is over the
    // limit. A run of one letter also compresses to very little, which the last case needs.
    const std::string longTail(TRegister::kAnswerLimit, 'x');
    struct Case {
        const char* what;
        std::function<void(ServerScript&)> script;
        const char* shown;  // how the box begins
    };
    // Some scripts let the sim's handler open the account and spoil only the answer, others never
    // run it. The window cannot tell the two apart, so each box must carry 可能已被受理 besides its own
    // reason.
    const Case cases[] = {
        {"closed", [](ServerScript& s) { s.drop("98102"); }, "开户服务器断开了连接"},
        {"closed late", [](ServerScript& s) { s.drop("98102").after(200); },
         "开户服务器断开了连接"},
        {"not a packet",
         [](ServerScript& s) { s.raw("98102", "HTTP/1.1 400 Bad Request\r\n\r\n"); },
         "数据包起始字节错误"},
        {"bad start", [](ServerScript& s) { s.handle("98102").withBadStart(); },
         "数据包起始字节错误"},
        {"negative length", [](ServerScript& s) { s.handle("98102").withBodyLength("-7"); },
         "数据包长度错误"},
        {"unknown cipher", [](ServerScript& s) { s.handle("98102").withCipher('7'); },
         "不支持该种加密方式"},
        {"over-long body",
         [&](ServerScript& s) {
             // Sent uncompressed, the body is too long as it arrives. The case after it sends the
             // same text compressed: small on the way, and over the limit only while it is
             // inflated, hence the different message.
             s.answer("98102", "90001|123456|0|" + longTail + "|").compressed(false);
         },
         "应答数据超过长度限制"},
        {"over-long once inflated",
         [&](ServerScript& s) { s.answer("98102", "90001|123456|0|" + longTail + "|"); },
         "应答数据解压失败"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Starts each case with no boxes, so that a count of one means this case's box alone.
        messages.clear();
        c.script(login.sim.open().script());
        // A new ID number each time: the sim may have opened an account for the one before, and
        // would then refuse it instead of playing the scripted failure.
        fillApplicant(++n);
        ASSERT_TRUE(registerAndWait()) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning) << c.what;
        EXPECT_TRUE(lastText().startsWith(U8(c.shown)))
            << c.what << ": " << lastText().toStdString();
        EXPECT_TRUE(lastText().contains(U8("可能已被受理"))) << c.what;
        EXPECT_TRUE(window->btnConfirm->isEnabled()) << c.what;
        // The failure must also have ended the wait for the answer; if it had not, the time-out
        // box would open here as a second one.
        tickPastTheTimeOut();
        EXPECT_EQ(messages.shown.size(), 1u) << c.what << ": " << lastText().toStdString();
    }
    // No account number was ever read, so neither file gets anything. A failed connection differs:
    // it does leave an entry in the statistics file.
    EXPECT_EQ(lastId(), "");
    EXPECT_EQ(login.folder.read(kStatsFile), "");
}

TEST_F(Mossgrove, RecordsThatCannotBeWrittenAreSaidInChinese) {
    // A folder in place of the day's statistics file, and of Kestrion.ini's temporary file.
    std::filesystem::create_directory(login.folder.file(kStatsFile));
    // A folder of that name keeps the file from being opened for writing whatever rights the user
    // running the tests has, which a read-only file would not do for an administrator.
    std::filesystem::create_directory(login.folder.file("Kestrion.ini.tmp"));
    fillApplicant();
    ASSERT_TRUE(registerAndWait());
    // The result is not checked here: if a box is missing, the next line fails and prints the
    // texts that did come.
    PumpUntil([&] { return messages.shown.size() >= 3; });
    ASSERT_EQ(messages.shown.size(), 3u) << messages.texts().join('|').toStdString();
    // The order is part of the check: the statistics error, the account, the Kestrion.ini error.
    // The applicant still gets account and password though neither record could be written.
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].text, U8("统计文件『自助开户统计20260305.Txt』无法写入！"));
    EXPECT_EQ(messages.shown[1].kind, MessageKind::Information);
    EXPECT_EQ(messages.shown[2].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[2].text, U8("配置文件『Kestrion.ini』无法写入，新的资产账号未能记入！"));
}

TEST_F(Mossgrove, FieldsThatWouldBreakTheRequestAreRefusedWithTheFocusOnThem) {
    window->show();
    // focusWidget() gives the focus of the active window, and null when no window of the program
    // is active; without this wait the focus checks below could fail for that reason alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    captureRequests();
    struct Case {
        const char* field;
        QString text;
    };
    // "|" separates the request's fields. Line feed and carriage return are refused as well, and
    // the last two rows hold characters that GBK does not have, an emoji and a Korean syllable.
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
        // Puts the focus elsewhere first, so that finding it on the field afterwards shows that
        // the refusal moved it there.
        window->btnConfirm->setFocus();
        messages.clear();
        window->btnConfirm->click();
        ASSERT_EQ(messages.shown.size(), 1u) << c.field;
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning) << c.field;
        EXPECT_EQ(QApplication::focusWidget(), edit(c.field)) << c.field;
        // fillApplicant does not reset e-mail, duty or zip; a bad text left in one of them would
        // be refused again in the next case, with the focus on the wrong field.
        edit(c.field)->clear();
    }
    // Gives a request sent by mistake time to reach the sim, where captureRequests would record
    // it.
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(requests.empty());
}

TEST_F(Mossgrove, FailedConnectionIsShownAndRecorded) {
    // The window already exists at this point, so the test relies on the port being read from
    // Config.ini when the button is pressed.
    login.folder.setIniValue("Config.ini", "Connect", "Port", "1");  // nobody listens
    fillApplicant();
    ASSERT_TRUE(registerAndWait());
    EXPECT_EQ(messages.shown.back().kind, MessageKind::Error);
    EXPECT_TRUE(lastText().startsWith(U8("通讯连接出错："))) << lastText().toStdString();
    const std::string stats = login.folder.read(kStatsFile);
    // rfind from position 0 can match only at the start, so the file begins with the stamp; the
    // search for "[" from position 1 then shows that no second entry follows.
    EXPECT_EQ(stats.rfind("[20260305-14:07:09]", 0), 0u) << stats;
    EXPECT_EQ(stats.find("[", 1), std::string::npos) << "one entry only: " << stats;
    // 10061 is Winsock's code for a refused connection, and the entry must name it.
    EXPECT_NE(stats.find("10061"), std::string::npos) << stats;
    EXPECT_TRUE(window->btnConfirm->isEnabled());
}

TEST(MossgroveProtocol, MissingOrInvalidProtocolIniIsSaidInChinese) {
    ProgramFolder folder;
    ProgramContext ctx;
    ctx.ExeDir = folder.path();
    QString message;
    // The folder as made loads without error, so the failures below come from the changes made to
    // it and from nothing else.
    ASSERT_TRUE(LoadProgramProtocol(ctx, message)) << message.toStdString();

    // A value that is present but not valid gets another message than a missing file, and the
    // message must name the key so that the user can find it.
    folder.setIniValue("Protocol.ini", "Protocol", "BodyKey", "short");
    EXPECT_FALSE(LoadProgramProtocol(ctx, message));
    EXPECT_TRUE(message.startsWith(U8("配置文件『Protocol.ini』有误："))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("BodyKey"))) << message.toStdString();

    folder.remove("Protocol.ini");
    EXPECT_FALSE(LoadProgramProtocol(ctx, message));
    EXPECT_EQ(message, U8("配置文件『Protocol.ini』不存在！"));
}

}  // namespace
