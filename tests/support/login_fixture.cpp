/*
 * Prepares a complete login run: the constructor fills the program folder and the context and
 * points site 1 at the sim. A test then calls open(), login() and waitForOutcome() in that order,
 * since login() works on the form that open() stores. The outcome arrives in result through the
 * callback or as a new box in messages.
 */
#include "support/login_fixture.h"

#include <QTest>

#include "common/gbk.h"
#include "common/scrambler.h"
#include "login/execute_login.h"
#include "login/login_form.h"
#include "support/qt_app.h"

QApplication& WidgetTestApp() {
    // QApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "kestrion-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing a QApplication down at process exit crashes in Qt's input devices.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The comma expression makes the QApplication before sim and the members declared after it are
// constructed.
LoginHarness::LoginHarness()
    : sim((WidgetTestApp(), folder)), env{ctx, socket, messages, clockSetter, clock, "1.0.0.0001"} {
    ctx.ExeDir = folder.path();
    ctx.Protocol = sim.protocol();
    // Needs ctx.Protocol from the line above, because setSite() scrambles the address with it.
    setSite(1, G("测试站点"), "127.0.0.1", sim.tradePort());
    folder.setIniValue("Kestrion.ini", "Address", "Index", "1");
}

LoginHarness::~LoginHarness() {
    // The form goes first, while the members its callback and env use still exist.
    delete form;
}

void LoginHarness::setSite(int n, const std::string& name, const std::string& host, int port) {
    const std::string k = std::to_string(n);
    folder.setIniValue("Kestrion.ini", "Address", "Name" + k, name);
    folder.setIniValue("Kestrion.ini", "Address", "IP" + k, ScramblePassword(host, ctx.Protocol));
    folder.setIniValue("Kestrion.ini", "Address", "ServerPort" + k, std::to_string(port));
}

TfrmLogin& LoginHarness::open() {
    form = ExecuteLogin(env, [this](bool ok) { result = ok; });
    form->setAttribute(Qt::WA_DeleteOnClose, false);  // the harness deletes it
    return *form;
}

void LoginHarness::login(const QString& account, const QString& password) {
    form->findChild<QLineEdit*>("EdtClientId")->setText(account);
    form->findChild<QLineEdit*>("EdtClientPass")->setText(password);
    form->DoLogin();
}

bool LoginHarness::waitForOutcome(int timeoutMs) {
    // Only boxes shown from here on count: with 2 already recorded, the wait ends at the third. A
    // result that is already set ends it at once.
    const size_t before = messages.shown.size();
    return PumpUntil([&] { return result.has_value() || messages.shown.size() > before; },
                     timeoutMs);
}
