// The USB key's check and the certificate login dialog over a scripted engine: the words for the
// engine's results, the log line, the validity reminders, the name comparison, the count of wrong
// key passwords and the dialog's refusals.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/operator_record.h"
#include "login/ca_check.h"
#include "login/ca_form.h"
#include "platform/cert_engine.h"
#include "support/fakes/fake_message_service.h"
#include "support/login_fixture.h"

namespace {

// An engine that answers as told and records the passwords it was handed.
class ScriptedEngine : public CertEngine {
public:
    // The defaults script a key that passes: it loads, takes "1234", has 200 days left, more than
    // the 30 at which reminders start, and bears the name CheckWorld gives the client. A test
    // changes just the step it wants to see fail.
    CertLoad load = CertLoad::Loaded;
    std::string rightPassword = "1234";
    // The length 7 has to be given: built from the literal alone, the string would end at the
    // first zero byte and hold two bytes.
    std::string der = std::string("\x30\x82\x00\x05\x00\x01\x02", 7);  // holds zero bytes
    int days = 200;
    std::string name = G("张三");
    // 0 means success. A test puts a full code here, such as 0x82040016, and the call hands it
    // back unchanged.
    uint32_t detailRc = 0, configRc = 0, verifyRc = 0;
    // The counters show how far a check got, which its result alone does not tell.
    int loads = 0, unloads = 0, verifies = 0;
    std::vector<std::string> passwords;

    CertLoad Load() override {
        // Counted before the outcome is known, so a load that fails counts too, and 0 means that
        // the engine was not approached at all.
        ++loads;
        return load;
    }
    void Unload() override { ++unloads; }
    uint32_t InitialSession(const std::string& password) override {
        // Recorded before the comparison, so wrong passwords are kept as well, in the order they
        // came.
        passwords.push_back(password);
        return password == rightPassword ? 0 : CertCode::Fail(CertCode::WrongPassword);
    }
    uint32_t GetSelfCertificate(const std::string&, std::string& out) override {
        out = der;
        return 0;
    }
    uint32_t GetCertValidDate(const std::string&, int& daysLeft) override {
        daysLeft = days;
        return 0;
    }
    uint32_t GetCertDetail(const std::string&, int, std::string& detail) override {
        // The name is given out even when detailRc reports a failure, so a caller has to look at
        // the code before it uses the name.
        detail = name;
        return detailRc;
    }
    uint32_t SetConfiguration(int) override { return configRc; }
    uint32_t VerifyCertificate(const std::string&) override {
        ++verifies;
        return verifyRc;
    }
};

// One client, one scripted engine and the check over them. env and check work on the members here,
// not on copies: tests change w.engine after construction and read the kept certificate back from
// w.ctx. Members are destroyed in reverse order, so check goes before env, and env before what it
// refers to; keep the declarations in this order.
struct CheckWorld {
    CheckWorld() {
        ctx.ExeDir = dir.path().toStdString() + "/";
        ctx.Operator.ClientNo = 80001;
        ctx.Operator.ClientName = G("张三");
    }
    std::string logText() const {
        // A log that was not written reads as an empty text, so a search in it finds nothing.
        QFile f(QString::fromStdString(ClientFolderOf(ctx) + "/ca.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        // The log is kept in GBK; as UTF-8 it can be searched for the literals of this source.
        return GbkToUtf8(f.readAll().toStdString());
    }
    // Runs one check with `password` as the client `userName`.
    bool verify(const std::string& password, const std::string& userName) {
        // The folder has to exist before the check runs: with a missing one the check shows a
        // message that the log cannot be created, which would upset the tests that compare the
        // messages shown.
        QDir().mkpath(QString::fromStdString(ClientFolderOf(ctx)));
        check.SetLogDir(ClientFolderOf(ctx));
        TUsbKeyRequest request;
        request.Password = password;
        request.HintLabel = &hint;
        request.UserName = userName;
        return check.VerifyUsbKey(request);
    }

    // The comma expression calls WidgetTestApp() for its effect and yields true. Initialisers run
    // in declaration order, so the application exists by the time the QLabel below is built; moved
    // under hint, it would come too late.
    bool app = (WidgetTestApp(), true);  // before the first widget
    QTemporaryDir dir;
    ProgramContext ctx;
    FakeMessageService messages;
    ScriptedEngine engine;
    UsbKeyEnvironment env{ctx, messages, engine, "http://ca.example.cn"};
    QLabel hint;
    TRCDoneForCA check{env, nullptr};
};

// The texts are compared whole, punctuation included: the text for 82040000 has an ASCII colon
// before the number, the other numbered ones a full-width colon. Codes without a name of their own
// give either the general system error or no words at all, and both kinds are pinned.
TEST(CAErrorTexts, NamedCodesSystemErrorsAndUnknownOnes) {
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x00000000, ""},
        {0x82040000, "装载动态库出错！！！错误编号:82040000"},
        {0x82040003, "私钥密码错误！！！错误编号：82040003"},
        {0x82040016, "证书已废除！！！错误编号：82040016"},
        {0x82040017, "黑名单文件错误,错误编号：82040017"},
        {0x82040037, "私钥密码密码长度错误。最长8位！！！错误编号：82040037"},
        {0x82040004, "系统错误,错误编号：82040004"},
        {0x82040010, "系统错误,错误编号：82040010"},
        {0x82040023, "系统错误,错误编号：82040023"},
        {0x820400FF, "系统错误,错误编号：820400FF"},
        {0x82040038, ""},  // no words: an empty box
        {0x82040099, ""},
        {0x12340012, "证书已过期！！！错误编号：82040012"},  // looked up by the last two digits
    };
    for (const auto& c : cases) {
        // std::hex makes a failure print the code in the form used in the table.
        EXPECT_EQ(CAErrorText(c.code), QString::fromUtf8(c.text)) << std::hex << c.code;
    }
    const QString rule(51, QLatin1Char('-'));
    EXPECT_EQ(CAErrorText(0x8204000A),
              QString::fromUtf8("初始化错误！！！错误编号：8204000A\r\n") + rule +
                  QString::fromUtf8("\r\n1、请查看USB KEY驱动是否安装好；\r\n2、请查看USB "
                                    "KEY密码是否被锁；\r\n3、请检查USB KEY是否插好\r\n") +
                  rule + QStringLiteral("\r\n"));
}

TEST(CALog, LineFormatAndItsLengthLimit) {
    const QDateTime at(QDate(2008, 3, 3), QTime(9, 5, 7));
    EXPECT_EQ(CALogLine(at, G("初始化OK")), "2008-03-03 09:05:07->" + G("初始化OK") + "\r\n");

    // A text over the limit is cut, never in the middle of a double-byte character.
    const std::string cut = CALogLine(at, std::string(kCALogTextMax - 1, 'a') + G("证书"));
    // After the letters one byte of room is left. The next character takes two in GBK, so it is
    // dropped whole and the line ends one byte short of the limit.
    EXPECT_EQ(cut, "2008-03-03 09:05:07->" + std::string(kCALogTextMax - 1, 'a') + "\r\n");
    const std::string exact = CALogLine(at, std::string(kCALogTextMax - 2, 'a') + G("证书"));
    // 21 is the 19 characters of the time and the two of the arrow; the last 2 are the line end.
    // Here two bytes of room are left, so the first character fits exactly and the second is cut.
    EXPECT_EQ(exact.size(), 21 + kCALogTextMax + 2);
    EXPECT_EQ(exact.substr(21 + kCALogTextMax - 2, 2), G("证"));
}

TEST(CASettings, FilesAreTakenInTheProgramFolderAndTheModuleOnlyAsWritten) {
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/Kestrion.ini";
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[CA]\r\nModule=libkey.so\r\nCACert=keys/ca.pem\r\nCRL=/etc/ca/crl.pem\r\n"
            "WebAddress=http://ca.example.cn\r\n");
    // Closing writes out what QFile still buffers; without it load() could find an incomplete
    // file.
    f.close();
    IniFile file(ini);
    ASSERT_TRUE(file.load());
    // The entries cover three rules: the module name stays as written, the relative CACert is
    // joined to the folder, and the absolute CRL path is left alone.
    const CertEngineSettings s = ReadCertEngineSettings(file, "/opt/kestrion/");
    EXPECT_EQ(s.modulePath, "libkey.so");  // the engine refuses it: never looked up by name
    EXPECT_EQ(s.caFile, "/opt/kestrion/keys/ca.pem");
    EXPECT_EQ(s.crlFile, "/etc/ca/crl.pem");
    EXPECT_EQ(ReadCAWebAddress(file), "http://ca.example.cn");
}

TEST(UsbKeyCheck, ValidityRemindersAndTheExpiredWarningThatGoesOn) {
    const QString renew = QString::fromUtf8(
        "\r\n请及时到上海市数字证书认证中心更新证书！\r\nCA中心网址：http://ca.example.cn");
    const struct {
        int days;
        std::optional<MessageKind> kind;
        QString text;
    } cases[] = {
        {31, std::nullopt, {}},
        {30, MessageKind::Information, QString::fromUtf8("您的数字证书有效期还有:30天！") + renew},
        {1, MessageKind::Information, QString::fromUtf8("您的数字证书有效期还有:1天！") + renew},
        {0, MessageKind::Warning, QString::fromUtf8("您的数字证书已过期！") + renew},
        {-12, MessageKind::Warning, QString::fromUtf8("您的数字证书已过期！") + renew},
    };
    for (const auto& c : cases) {
        // A new world for each case, so that the messages, the log and the counts start empty.
        CheckWorld w;
        w.engine.days = c.days;
        EXPECT_TRUE(w.verify("1234", G("张三"))) << c.days;
        EXPECT_EQ(w.check.DaysLeft(), c.days);
        EXPECT_EQ(w.engine.verifies, 1) << c.days;  // the check went on to the blacklist
        if (c.kind) {
            ASSERT_EQ(w.messages.shown.size(), 1u) << c.days;
            EXPECT_EQ(w.messages.shown[0].kind, *c.kind);
            EXPECT_EQ(w.messages.shown[0].text, c.text);
        } else {
            EXPECT_TRUE(w.messages.shown.empty()) << w.messages.texts().join('|').toStdString();
        }
        const std::string log = w.logText();
        EXPECT_NE(log.find("数字证书剩余有效天数:" + std::to_string(c.days) + "天！"),
                  std::string::npos);
        // The expiry warning is in the log; the reminder is not.
        EXPECT_EQ(log.find("您的数字证书已过期！") != std::string::npos, c.days <= 0) << log;
        EXPECT_EQ(w.hint.text(), QString::fromUtf8("黑名单验证成功！"));
    }
}

TEST(UsbKeyCheck, ClientNameWithoutBlanksMustEqualTheCertificatesUserName) {
    const struct {
        const char* client;
        std::string certificate;
        bool passes;
    } cases[] = {
        {"张 三", G("张三"), true},
        {" 张三 ", G("张三"), true},
        {"张三", G(" 张三 "), true},
        {"张三", G("张三") + std::string(1, '\0') + "junk", true},  // up to the first zero byte
        {"张三", G("张三丰"), false},
        {"李四", G("张三"), false},
    };
    for (const auto& c : cases) {
        CheckWorld w;
        w.engine.name = c.certificate;
        // The name compared is the one in the request, not the one in the context: in the last
        // case the context still names the same person as the certificate, and the check fails all
        // the same.
        EXPECT_EQ(w.verify("1234", G(c.client)), c.passes) << c.client;
        if (!c.passes) {
            EXPECT_EQ(w.messages.texts(), QStringList{QString::fromUtf8("用户名校验失败！")});
            EXPECT_EQ(w.hint.text(), QString::fromUtf8("用户名校验失败！"));
            EXPECT_NE(w.logText().find("用户名校验失败！"), std::string::npos);
            // The name is compared before the blacklist is consulted, so a mismatch ends the check
            // with no call to VerifyCertificate.
            EXPECT_EQ(w.engine.verifies, 0);
        }
    }
}

TEST(UsbKeyCheck, EachFailingStepSaysWhyAndStops) {
    struct Case {
        const char* what;
        // Changes one field of an engine that would otherwise pass, so the failure can come from
        // that step alone.
        std::function<void(ScriptedEngine&)> script;
        const char* text;
        const char* hint;
    };
    const Case cases[] = {
        {"library", [](ScriptedEngine& e) { e.load = CertLoad::LibraryMissing; },
         "动态链接库调用失败", ""},
        {"entry", [](ScriptedEngine& e) { e.load = CertLoad::EntryMissing; },
         "GetProcAddress调用失败", ""},
        {"detail", [](ScriptedEngine& e) { e.detailRc = 0x82040009; },
         "缓冲区不够长！！！错误编号：82040009", "用户名校验失败！"},
        {"configuration", [](ScriptedEngine& e) { e.configRc = 0x82040035; },
         "读配置文件错误！！！错误编号：82040035", "配置参数设置失败！"},
        {"revoked", [](ScriptedEngine& e) { e.verifyRc = 0x82040016; },
         "证书已废除！！！错误编号：82040016", "黑名单验证失败！"},
        {"no words", [](ScriptedEngine& e) { e.verifyRc = 0x82040038; }, "", "黑名单验证失败！"},
    };
    for (const Case& c : cases) {
        CheckWorld w;
        c.script(w.engine);
        EXPECT_FALSE(w.verify("1234", G("张三"))) << c.what;
        // Exactly one message is expected. For the code without words that is a list holding one
        // empty text, not an empty list: the box is still shown.
        EXPECT_EQ(w.messages.texts(), QStringList{QString::fromUtf8(c.text)}) << c.what;
        EXPECT_EQ(w.hint.text(), QString::fromUtf8(c.hint)) << c.what;
        // The engine is let go on every way out.
        EXPECT_EQ(w.engine.unloads, w.engine.load == CertLoad::Loaded ? 1 : 0) << c.what;
    }
}

TEST(UsbKeyCheck, LogFolderThatCannotTakeTheLogSaysSoAndTheCheckGoesOn) {
    CheckWorld w;
    TUsbKeyRequest request;
    request.Password = "1234";
    request.UserName = G("张三");
    // CheckWorld::verify() is not used here, since it would create the client folder and log
    // there. The request also leaves HintLabel unset, which the check accepts.
    w.check.SetLogDir(w.dir.path().toStdString() + "/missing");
    EXPECT_TRUE(w.check.VerifyUsbKey(request));
    // ASSERT, because first() must not be called on an empty list.
    ASSERT_FALSE(w.messages.texts().isEmpty());
    EXPECT_EQ(w.messages.texts().first(), QString::fromUtf8("日志文件不能创建"));
}

TEST(UsbKeyCheck, WithoutALogFolderNothingIsLogged) {
    CheckWorld w;
    const QString cwd = QDir::currentPath();
    // The current folder becomes the empty temporary one, so a log written to a relative path
    // would show up in the listing below. The other likely slip, an empty folder name joined with
    // "/ca.log", is caught by comparing the root folder before and after.
    QDir::setCurrent(w.dir.path());
    const bool rootLogBefore = QFile::exists(QStringLiteral("/ca.log"));
    TUsbKeyRequest request;
    request.Password = "1234";
    request.UserName = G("张三");
    EXPECT_TRUE(w.check.VerifyUsbKey(request));
    EXPECT_EQ(QFile::exists(QStringLiteral("/ca.log")), rootLogBefore);
    EXPECT_TRUE(QDir(w.dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(w.messages.texts().isEmpty());
    // The current folder belongs to the whole process, so it is put back for later tests. The
    // checks above are EXPECTs, which do not return early, so this line is reached even when one
    // fails.
    QDir::setCurrent(cwd);
}

struct DialogWorld : CheckWorld {
    DialogWorld() {
        // result stays empty while the dialog is open; the callback sets it to true for a passed
        // key and to false for a cancelled login.
        form = ExecuteCALogin(env, [this](bool ok) { result = ok; });
        QTest::qWaitForWindowExposed(form);
    }
    ~DialogWorld() {
        // form is touched only while there is no result, since a finished dialog may already be
        // gone. This body runs before the base's members are destroyed, so the dialog can still
        // use env.
        if (!result) form->reject();
        // Carries out pending deleteLater() calls now, with no event loop running, while the
        // messages and the engine still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void type(const QString& password) {
        // Key clicks add to what the field holds, so what an earlier attempt left has to go first.
        form->edtPass->clear();
        QTest::keyClicks(form->edtPass, password);
        QTest::keyClick(form->edtPass, Qt::Key_Return);
    }
    TfrmCA* form = nullptr;
    std::optional<bool> result;
};

TEST(CALoginDialog, RefusesAnEmptyOrOverlongPasswordBeforeTheKeyIsOpened) {
    const struct {
        const char* typed;
        const char* text;
    } cases[] = {
        {"", "请输入认证密码！"},
        {"123456789", "密码最大长度不能超过8位！"},
    };
    for (const auto& c : cases) {
        DialogWorld w;
        w.form->edtPass->setText(QString::fromUtf8(c.typed));
        w.form->btnOK->click();
        EXPECT_EQ(w.messages.texts(), QStringList{QString::fromUtf8(c.text)}) << c.typed;
        // The refusal comes before the engine is loaded, and the dialog stays open for another
        // try.
        EXPECT_EQ(w.engine.loads, 0);
        EXPECT_FALSE(w.result.has_value());
    }
}

TEST(CALoginDialog, BlanksAreNotTypedAndEnterChecksTheKey) {
    DialogWorld w;
    QTest::keyClicks(w.form->edtPass, QStringLiteral(" 12 34 "));
    EXPECT_EQ(w.form->edtPass->text(), QStringLiteral("1234"));
    // Blanks put in otherwise are trimmed before the key sees the password.
    w.form->edtPass->setText(QStringLiteral("  1234 "));
    QTest::keyClick(w.form->edtPass, Qt::Key_Return);
    // Comparing the whole list also shows that Enter opened just one session.
    EXPECT_EQ(w.engine.passwords, std::vector<std::string>{"1234"});
    ASSERT_TRUE(w.result.has_value());
    EXPECT_TRUE(*w.result);
}

TEST(CALoginDialog, PassedKeyKeepsItsWholeCertificateAndPassword) {
    {
        DialogWorld w;
        w.type(QStringLiteral("1234"));
        ASSERT_EQ(w.result, std::optional<bool>(true));
        EXPECT_EQ(w.ctx.Operator.CertText, w.engine.der);  // every byte, zeros included
        EXPECT_EQ(w.ctx.Operator.CertText.size(), 7u);
        EXPECT_EQ(w.ctx.Operator.CAPassword, "1234");
        const std::string log = w.logText();
        // The arrow and the line end are part of the search, so the step has to be the whole text
        // of its log line.
        for (const char* step : {"->初始化OK\r\n", "->取证书OK\r\n", "->用户名校验成功！\r\n",
                                 "->黑名单验证成功！\r\n"}) {
            EXPECT_NE(log.find(step), std::string::npos) << step << log;
        }
        // The time stamps cannot match by chance: their only run of four digits is the year.
        EXPECT_EQ(log.find("1234"), std::string::npos) << log;
    }
    {
        // A certificate kept already stays.
        DialogWorld w;
        // Set after the dialog has opened but before the key is checked, so what counts is the
        // certificate present when the check passes.
        w.ctx.Operator.CertText = "kept";
        w.type(QStringLiteral("1234"));
        ASSERT_EQ(w.result, std::optional<bool>(true));
        EXPECT_EQ(w.ctx.Operator.CertText, "kept");
    }
}

TEST(CALoginDialog, ThirdWrongKeyPasswordInARowCancels) {
    DialogWorld w;
    const QString wrong = QStringLiteral("9999");
    const QString wrongText = QString::fromUtf8("私钥密码错误！！！错误编号：82040003");
    w.type(wrong);
    w.type(wrong);
    EXPECT_FALSE(w.result.has_value());
    EXPECT_EQ(w.form->lblCAHint->text(), QString::fromUtf8("初始化失败！"));
    // The right password resets the count, though the check fails further on.
    w.engine.verifyRc = 0x82040016;
    // The session opens, which sets the count from 2 back to 0, and the blacklist step then fails,
    // so the dialog stays open. Without the reset the next wrong password would be the third and
    // would cancel.
    w.type(QStringLiteral("1234"));
    EXPECT_EQ(w.form->Check().WrongPasswordCount(), 0);
    w.type(wrong);
    w.type(wrong);
    EXPECT_FALSE(w.result.has_value());
    // Drops the messages of the earlier attempts, so that the list below holds just what the third
    // wrong password in a row brings: first the engine's error, then the notice that the program
    // will exit.
    w.messages.clear();
    w.type(wrong);
    EXPECT_EQ(w.messages.texts(),
              (QStringList{wrongText, QString::fromUtf8("错误次数达到三次,即将退出系统！")}));
    ASSERT_TRUE(w.result.has_value());
    EXPECT_FALSE(*w.result);
    const std::string log = w.logText();
    EXPECT_EQ(log.find("9999"), std::string::npos);
}

TEST(CALoginDialog, CancelEnds) {
    DialogWorld w;
    w.form->btnCancel->click();
    // Cancelling must report false through the callback; a result left empty would mean that the
    // caller was never told.
    ASSERT_TRUE(w.result.has_value());
    EXPECT_FALSE(*w.result);
}

}  // namespace
