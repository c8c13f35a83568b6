// The USB key checked again before a bill confirmation or a transfer, with SoftHSM2 keys: the
// login's key passes, another key holding a certificate of the same user is told apart, and a
// login without a certificate has nothing to check.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include "app/usb_key_check.h"
#include "common/gbk.h"
#include "platform/cert_engine.h"
#include "support/fakes/fake_message_service.h"
#include "support/login_fixture.h"
#include "support/softhsm_keys.h"

namespace {

const std::string kPin = "246810";

TEST(UsbKeyRecheckOnSoftHsm, LoginsKeyPassesAnotherCertificateIsRefused) {
    const std::string why = SoftHsmKeys::Unavailable();
    if (!why.empty()) GTEST_SKIP() << "no SoftHSM2 here: " << why;
    SoftHsmKeys keys;
    ASSERT_TRUE(keys.ok()) << keys.error();
    const std::string loginKey = keys.makeKey({"张三"}, kPin);
    const std::string loginCertificate = keys.lastCertificate();
    const std::string otherKey = keys.makeKey({"张三"}, kPin);
    ASSERT_TRUE(keys.ok()) << keys.error();
    ASSERT_NE(keys.lastCertificate(), loginCertificate);

    WidgetTestApp();
    ProgramContext ctx;
    ctx.ExeDir = keys.folder() + "/";
    TROperator& op = ctx.Operator;
    op.ClientNo = 80001;
    op.ClientName = G("张三");
    op.CALogin = true;
    op.CertText = loginCertificate;
    op.CAPassword = kPin;
    FakeMessageService messages;
    Pkcs11CertEngine engine(keys.settings());
    UsbKeyEnvironment env{ctx, messages, engine, ""};
    CertificateKeyRecheck recheck(env);
    QLabel hint;

    const struct {
        const char* what;
        std::string key;
        KeyRecheck outcome;
    } cases[] = {
        {"the login's key", loginKey, KeyRecheck::Passed},
        {"another key", otherKey, KeyRecheck::OtherCertificate},
    };
    for (const auto& c : cases) {
        SoftHsmKeys::insert(c.key);
        EXPECT_EQ(recheck.Recheck(&hint, nullptr), c.outcome) << c.what;
        EXPECT_TRUE(messages.texts().isEmpty()) << c.what;
    }

    // No key at all: the check says why.
    keys.removeKey();
    EXPECT_EQ(recheck.Recheck(&hint, nullptr), KeyRecheck::Failed);
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().first().startsWith(QString::fromUtf8("初始化错误！！！")));

    // The re-checks log into the client's folder, never the password.
    QFile log(QString::fromStdString(keys.folder() + "/80001/ca.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string text = GbkToUtf8(log.readAll().toStdString());
    EXPECT_NE(text.find("黑名单验证成功！"), std::string::npos) << text;
    EXPECT_EQ(text.find(kPin), std::string::npos) << text;

    // Without a certificate login nothing is checked.
    op.CALogin = false;
    EXPECT_EQ(recheck.Recheck(&hint, nullptr), KeyRecheck::NotRequired);
}

}  // namespace
