// The certificate login with a real USB key stand-in (SoftHSM2 tokens made at test time) and
// GnuTLS's engine: the login against brokerage-sim that demands the certificate, and what each
// kind of key makes of the check.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "common/gbk.h"
#include "login/ca_check.h"
#include "login/ca_form.h"
#include "platform/cert_engine.h"
#include "support/login_fixture.h"
#include "support/softhsm_keys.h"

namespace {

// The tokens in this file are made with this password. It has to differ from the wrong ones typed
// below, "000000" and "24680", and must not turn up in a log by chance, because the log checks
// search for it as plain text.
const std::string kPin = "135790";

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in a
// test body, ahead of the first SoftHsmKeys.
#define REQUIRE_SOFTHSM()                                               \
    do {                                                                \
        const std::string why = SoftHsmKeys::Unavailable();             \
        if (!why.empty()) GTEST_SKIP() << "no SoftHSM2 here: " << why;  \
    } while (0)

// The absolute path of the shared library holding `symbol`: a library that is no key's module.
std::string LibraryOf(void* symbol) {
    // An address in no loaded library gives the empty string. As a module path that leads to a
    // different message from the one the zlib case expects, so a failed lookup fails that case.
    Dl_info info{};
    return dladdr(symbol, &info) && info.dli_fname ? info.dli_fname : "";
}

// The log is converted from GBK so that it can be searched with this file's UTF-8 literals. A file
// that cannot be opened reads as empty text.
std::string ReadLog(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return GbkToUtf8(f.readAll().toStdString());
}

TEST(UsbKeyOnSoftHsm, WhatEachKeyMakesOfTheCheck) {
    REQUIRE_SOFTHSM();
    SoftHsmKeys keys;
    ASSERT_TRUE(keys.ok()) << keys.error();
    // Seconds in a day. A certificate's start and end are given as offsets from the present, so
    // -400 * day to -2 * day has already expired and 2 * day to 365 * day has not begun.
    const long day = 86400;
    const std::string expiredText =
        "您的数字证书已过期！\r\n请及时到上海市数字证书认证中心更新证书！\r\nCA中心网址：http://ca.example.cn";
    struct Case {
        // Also names the case's log folder, so it must be unique and usable in a path.
        const char* what;
        UserCertificate cert;
        std::string typed;
        bool passes;
        std::vector<std::string> texts;  // the boxes, in order
    };
    // A pass can still show a box: 10 * day - 600 is 863400 seconds, ten minutes short of ten
    // days, and the reminder says 10. The expired case shows two boxes, the warning first and then
    // the refusal.
    const std::vector<Case> cases = {
        {"valid", {"张三"}, kPin, true, {}},
        // The user's own certificate is the one with a key, not the authority's beside it.
        {"authority's beside", {"张三", -day, 365 * day, false, false, true}, kPin, true, {}},
        {"no private key", {"张三", -day, 365 * day, false, false, false, false}, kPin, false,
         {"读证书失败！！！错误编号：82040006"}},
        {"ten days left", {"张三", -day, 10 * day - 600}, kPin, true,
         {"您的数字证书有效期还有:10天！\r\n请及时到上海市数字证书认证中心更新证书！\r\nCA中心网址："
          "http://ca.example.cn"}},
        {"wrong password", {"张三"}, "000000", false, {"私钥密码错误！！！错误编号：82040003"}},
        // The expiry warns and the check goes on; the verification refuses the certificate.
        {"expired", {"张三", -400 * day, -2 * day}, kPin, false,
         {expiredText, "证书已过期！！！错误编号：82040012"}},
        {"another user's", {"李四"}, kPin, false, {"用户名校验失败！"}},
        {"revoked", {"张三", -day, 365 * day, true}, kPin, false,
         {"证书已废除！！！错误编号：82040016"}},
        {"other authority", {"张三", -day, 365 * day, false, true}, kPin, false,
         {"证书链错误！！！错误编号：82040014"}},
        {"not valid yet", {"张三", 2 * day, 365 * day}, kPin, false,
         {"证书错误！！！错误编号：8204000F"}},
    };
    for (const Case& c : cases) {
        const std::string key = keys.makeKey(c.cert, kPin);
        ASSERT_TRUE(keys.ok()) << keys.error();
        // The key has to be in place before VerifyUsbKey runs, as the check reaches it through the
        // engine.
        SoftHsmKeys::insert(key);

        // Qt allows no widget before the application object exists, and a QLabel is made below.
        WidgetTestApp();
        ProgramContext ctx;
        ctx.ExeDir = keys.folder() + "/";
        ctx.Operator.ClientNo = 80001;
        FakeMessageService messages;
        Pkcs11CertEngine engine(keys.settings());
        UsbKeyEnvironment env{ctx, messages, engine, "http://ca.example.cn"};
        TRCDoneForCA check(env, nullptr);
        // With a folder for each case, a text logged by an earlier case cannot satisfy the search
        // made for a later one.
        const std::string logFile = keys.folder() + "/" + c.what + ".log.d";
        QDir().mkpath(QString::fromStdString(logFile));
        check.SetLogDir(logFile);
        QLabel hint;
        // The space in the name is deliberate: the certificate says 张三 without it, and the passing
        // cases show that the name check accepts this.
        TUsbKeyRequest request{c.typed, &hint, G("张 三")};

        EXPECT_EQ(check.VerifyUsbKey(request), c.passes) << c.what;
        QStringList expected;
        for (const std::string& t : c.texts) expected << QString::fromStdString(t);
        // The whole list is compared, so an extra, missing or reordered box fails the case.
        EXPECT_EQ(messages.texts(), expected) << c.what;
        if (c.passes) EXPECT_EQ(check.Certificate(), keys.lastCertificate()) << c.what;
        const std::string log = ReadLog(logFile + "/ca.log");
        EXPECT_EQ(log.find(c.typed), std::string::npos) << c.what << log;  // never the password
        // Failures are logged (the reminder of a certificate still valid is not).
        for (const std::string& t : c.passes ? std::vector<std::string>{} : c.texts) {
            // The text is searched for with its line breaks: the file is read without newline
            // translation, so the \r\n in the expiry warning must be in the log as it stands.
            EXPECT_NE(log.find(t), std::string::npos) << c.what << ": " << t << "\n" << log;
        }
    }
}

TEST(UsbKeyOnSoftHsm, NoKeyOrNoModuleToLoad) {
    REQUIRE_SOFTHSM();
    SoftHsmKeys keys;
    ASSERT_TRUE(keys.ok()) << keys.error();
    // An earlier test in the same process may have left its key inserted, and the first case below
    // depends on there being none.
    keys.removeKey();
    WidgetTestApp();
    const struct {
        std::string module;
        const char* text;
    } cases[] = {
        {kSoftHsmModule, "初始化错误！！！错误编号：8204000A"},   // no token inserted
        {"libsofthsm2.so", "动态链接库调用失败"},                  // never looked up by name
        {"", "动态链接库调用失败"},
        {keys.folder() + "/missing.so", "动态链接库调用失败"},
        {LibraryOf(reinterpret_cast<void*>(&zlibVersion)), "GetProcAddress调用失败"},
    };
    for (const auto& c : cases) {
        ProgramContext ctx;
        FakeMessageService messages;
        // Only the module path is changed in this copy, so the differing messages come from the
        // module.
        CertEngineSettings settings = keys.settings();
        settings.modulePath = c.module;
        Pkcs11CertEngine engine(settings);
        UsbKeyEnvironment env{ctx, messages, engine, ""};
        TRCDoneForCA check(env, nullptr);
        TUsbKeyRequest request{kPin, nullptr, G("张三")};
        EXPECT_FALSE(check.VerifyUsbKey(request)) << c.module;
        // Must stop the test on an empty list, because first() below requires an element.
        ASSERT_FALSE(messages.texts().isEmpty()) << c.module;
        EXPECT_TRUE(messages.texts().first().startsWith(QString::fromUtf8(c.text)))
            << c.module << ": " << messages.texts().first().toStdString();
    }
}

TEST(UsbKeyOnSoftHsm, BlacklistNotSignedByTheAuthorityIsRefused) {
    REQUIRE_SOFTHSM();
    SoftHsmKeys keys;
    ASSERT_TRUE(keys.ok()) << keys.error();
    // With a usable key inserted Load succeeds, which leaves the blacklist file as the reason for
    // the refusal.
    SoftHsmKeys::insert(keys.makeKey({"张三"}, kPin));
    ASSERT_TRUE(keys.ok()) << keys.error();
    // The authority's certificate in place of its list, and a list of another authority.
    for (const std::string& crl : {keys.caFile(), std::string("/nonexistent.crl")}) {
        CertEngineSettings settings = keys.settings();
        settings.crlFile = crl;
        Pkcs11CertEngine engine(settings);
        ASSERT_EQ(engine.Load(), CertLoad::Loaded);
        // A file that is not a list and a path that leads to no file end in the same failure code.
        EXPECT_EQ(engine.SetConfiguration(1), CertCode::Fail(CertCode::Blacklist)) << crl;
        engine.Unload();
    }
}

// The login against brokerage-sim whose answer demands the certificate, then the key's dialog.
struct CertificateLogin {
    // The demand is set in the simulator before the login is sent, since the answer carries it.
    // The key can be made later, because the login itself does not use it.
    CertificateLogin() {
        h.sim.office().client(80001)->config.login.caLogin = true;
        h.open();
        h.login(U8("80001"), U8("111111"));
    }
    // An outcome that never arrives counts as not logged in.
    bool loggedIn() { return h.waitForOutcome() && h.result.value_or(false); }
    TfrmCA* openKeyDialog() {
        form = ExecuteCALogin(env, [this](bool ok) { passed = ok; });
        return form;
    }
    // Needs openKeyDialog first, as form is null until then. setText replaces the previous
    // attempt, so the method can be called repeatedly.
    void type(const std::string& password) {
        form->edtPass->setText(QString::fromStdString(password));
        QTest::keyClick(form->edtPass, Qt::Key_Return);
    }

    // The order of these members matters: engine is initialised from keys, and env refers to h and
    // engine. Destruction runs in reverse, so the engine goes before the keys.
    LoginHarness h;
    SoftHsmKeys keys;
    Pkcs11CertEngine engine{keys.settings()};
    UsbKeyEnvironment env{h.ctx, h.messages, engine, "http://ca.example.cn"};
    TfrmCA* form = nullptr;
    // Stays empty until the dialog reports, which tells an unfinished check from a refused one.
    std::optional<bool> passed;
};

TEST(CertificateLoginOnSoftHsm, DemandedCertificateIsCheckedAndKept) {
    REQUIRE_SOFTHSM();
    CertificateLogin w;
    ASSERT_TRUE(w.keys.ok()) << w.keys.error();
    SoftHsmKeys::insert(w.keys.makeKey({"张三"}, kPin));
    ASSERT_TRUE(w.keys.ok()) << w.keys.error();
    ASSERT_TRUE(w.loggedIn()) << w.h.messages.texts().join('|').toStdString();
    ASSERT_TRUE(w.h.ctx.CALoginRequired);
    EXPECT_TRUE(w.h.ctx.Operator.CALogin);

    w.openKeyDialog();
    w.type(kPin);
    ASSERT_EQ(w.passed, std::optional<bool>(true)) << w.h.messages.texts().join('|').toStdString();
    const TROperator& op = w.h.ctx.Operator;
    EXPECT_EQ(op.CertText, w.keys.lastCertificate());
    // The password is kept in the operator record for use after the dialog, even though the log
    // must not show it.
    EXPECT_EQ(op.CAPassword, kPin);

    // The steps are in the client's ca.log, the password is not.
    const std::string log = ReadLog(w.h.folder.path() + "80001/ca.log");
    // No log folder is set here, so the log lies in the one named after the client number. The
    // loop checks that the steps are present, not their order.
    for (const char* step : {"初始化OK", "取证书OK", "数字证书剩余有效天数:", "用户名校验成功！",
                             "黑名单验证成功！"}) {
        EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
    }
    EXPECT_EQ(log.find(kPin), std::string::npos) << log;
}

TEST(CertificateLoginOnSoftHsm, ThreeWrongKeyPasswordsEndTheLogin) {
    REQUIRE_SOFTHSM();
    CertificateLogin w;
    SoftHsmKeys::insert(w.keys.makeKey({"张三"}, kPin));
    ASSERT_TRUE(w.keys.ok()) << w.keys.error();
    ASSERT_TRUE(w.loggedIn());
    // Drops anything shown during the login, so the comparison below covers the key dialog alone.
    w.h.messages.clear();
    w.openKeyDialog();
    for (int i = 0; i < 3; ++i) w.type("24680");
    ASSERT_EQ(w.passed, std::optional<bool>(false));
    const QString wrong = QString::fromUtf8("私钥密码错误！！！错误编号：82040003");
    // The third wrong password shows its own error before the closing message, which makes four
    // boxes for three attempts.
    EXPECT_EQ(w.h.messages.texts(), (QStringList{wrong, wrong, wrong,
                                                 QString::fromUtf8("错误次数达到三次,即将退出系统！")}));
    // A failed check must leave neither the certificate nor the password in the operator record.
    EXPECT_TRUE(w.h.ctx.Operator.CertText.empty());
    EXPECT_TRUE(w.h.ctx.Operator.CAPassword.empty());
    EXPECT_EQ(ReadLog(w.h.folder.path() + "80001/ca.log").find("24680"), std::string::npos);
}

}  // namespace
