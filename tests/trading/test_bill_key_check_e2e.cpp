// The bill window's 确认 with a real USB key stand-in (SoftHSM2 tokens made at test time): a
// client whose login demanded the certificate, logged in as the program does it (the login, the
// key's dialog, then the main window with the program's own key check), confirms the start-up
// bill only with the login's key; a key holding another certificate of the same user is refused.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "app/kestrion_assembly.h"
#include "app/usb_key_check.h"
#include "common/ini_file.h"
#include "login/ca_check.h"
#include "login/ca_form.h"
#include "mainform/main_form_harness.h"
#include "platform/cert_engine.h"
#include "support/fakes/recording_sound_alerts.h"
#include "support/qt_app.h"
#include "support/softhsm_keys.h"
#include "trading/bill_page.h"
#include "trading/client_report_dialog.h"

namespace {

const std::string kPin = "357911";

TEST(BillKeyCheckOnSoftHsm, OnlyTheLoginsCertificateConfirmsTheBill) {
    const std::string why = SoftHsmKeys::Unavailable();
    if (!why.empty()) GTEST_SKIP() << "no SoftHSM2 here: " << why;
    SoftHsmKeys keys;
    ASSERT_TRUE(keys.ok()) << keys.error();
    const std::string loginKey = keys.makeKey({"张三"}, kPin);
    const std::string otherKey = keys.makeKey({"张三"}, kPin);
    ASSERT_TRUE(keys.ok()) << keys.error();

    // A client that must log in with the certificate and whose last bill is unconfirmed; the
    // confirmations the sim reads are kept.
    MainHarness h;
    SimClient& client = *h.base.sim.office().client(80001);
    client.config.login.caLogin = true;
    client.config.login.billConfirmState = "1";
    std::vector<std::string> confirmations;
    HandlerTable& table = h.base.sim.trade().handlers();
    table.add("5307", [&, original = *table.find("5307")](const SimRequest& r, SimSession& s) {
        confirmations.push_back(r.body);
        return original(r, s);
    });
    // The key's module and authority as Kestrion.ini names them.
    const CertEngineSettings where = keys.settings();
    h.base.folder.setIniValue("Kestrion.ini", "CA", "Module", where.modulePath);
    h.base.folder.setIniValue("Kestrion.ini", "CA", "CACert", where.caFile);
    h.base.folder.setIniValue("Kestrion.ini", "CA", "CRL", where.crlFile);
    IniFile settings(h.base.ctx.ExeDir + "Kestrion.ini");
    ASSERT_TRUE(settings.load());
    Pkcs11CertEngine engine(ReadCertEngineSettings(settings, h.base.ctx.ExeDir));
    UsbKeyEnvironment keyEnv{h.base.ctx, h.base.messages, engine, ReadCAWebAddress(settings)};
    CertificateKeyRecheck recheck(keyEnv);
    RecordingSoundAlerts sounds;
    h.assemble = [&](MainEnvironment& env) {
        return MakeKestrionMainWindow(env, sounds, recheck);
    };

    // The login, then the key's dialog with the login's key in.
    ASSERT_TRUE(h.login("80001", "111111")) << h.shownTexts();
    ASSERT_TRUE(h.base.ctx.CALoginRequired);
    SoftHsmKeys::insert(loginKey);
    std::optional<bool> passed;
    TfrmCA* ca = ExecuteCALogin(keyEnv, [&](bool ok) { passed = ok; });
    ca->edtPass->setText(QString::fromStdString(kPin));
    QTest::keyClick(ca->edtPass, Qt::Key_Return);
    ASSERT_EQ(passed, std::optional<bool>(true)) << h.shownTexts();
    const TROperator& op = h.base.ctx.Operator;
    ASSERT_TRUE(op.CALogin);
    ASSERT_FALSE(op.CertText.empty());

    ASSERT_NE(h.open(), nullptr) << h.shownTexts();
    ASSERT_TRUE(h.showAndActivate());
    auto* page = h.form->findChild<BillPage*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return page->billWindow() != nullptr; })) << h.shownTexts();
    TfrmClientReport& window = *page->billWindow();
    ASSERT_TRUE(window.btnOK->isEnabled());

    // Another key, its certificate of the same user and authority: refused, nothing sent, the
    // window stays for the right key.
    SoftHsmKeys::insert(otherKey);
    h.base.messages.clear();
    window.btnOK->click();
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("证书错误,请退出重新登录！")});
    ASSERT_EQ(page->billWindow(), &window);

    // The login's key back in: the confirmation goes with the certificate flag, and it is the
    // only one the sim read.
    SoftHsmKeys::insert(loginKey);
    h.base.messages.clear();
    window.btnOK->click();
    ASSERT_TRUE(PumpUntil([&] { return page->billWindow() == nullptr; })) << h.shownTexts();
    EXPECT_EQ(confirmations,
              std::vector<std::string>{"0||80001|111111|" + op.LastTradeDate + "|True|"});
    EXPECT_EQ(h.base.messages.texts(), QStringList{U8("帐单确认成功！")});
}

}  // namespace
