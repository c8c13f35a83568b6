#include "main_form_harness.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalBlocker>
#include <QTest>

#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "login/login_form.h"
#include "support/qt_app.h"

MainHarness::MainHarness()
    : inputs(base.messages), env{base.ctx, base.socket, base.messages, base.clock,
                                 looks,    inputs,      "1.0.0.0001"} {
    env.beep = [this] { ++beeps; };
    // The push server of this sim receives the notices of site 1.
    base.folder.setIniValue("Kestrion.ini", "Address", "UdpPort1",
                            std::to_string(base.sim.pushPort()));
    env.pages.push_back([this](TfrmMain&) { ++pagesMade; });
}

MainHarness::~MainHarness() {
    form.reset();
}

bool MainHarness::login(const char* account, const char* password, bool fund) {
    base.open();
    if (fund) base.form->mnuSwitchClick();
    base.login(QString::fromUtf8(account), QString::fromUtf8(password));
    if (!base.waitForOutcome() || !base.result.value_or(false)) return false;
    // Free ports for the UDP channels: tests run side by side.
    base.ctx.Operator.LocalPushPort = 0;
    base.ctx.Operator.LocalQuotePort = 0;
    return true;
}

void MainHarness::pretendLogin(int client, const std::string& rights) {
    TROperator& op = base.ctx.Operator;
    op.ClientNo = client;
    op.ClientName = G("张三");
    op.Password = "111111";
    op.PasswordKind = 1;
    op.Rights = rights;
    op.QuotesOn = true;
    op.BankOn = true;
    op.ServerKind = "2006";
    op.ShowFee = "1";
    op.ShowMarginRatio = "0";
    op.TradeHost = "127.0.0.1";
    op.TradePort = base.sim.tradePort();
    op.PushPort = base.sim.pushPort();
    op.TradeSiteName = G("测试站点");
    op.MaySend = true;
    op.LocalPushPort = 0;
    op.LocalQuotePort = 0;
}

TfrmMain* MainHarness::open() {
    if (assemble) {
        form = assemble(env);
    } else {
        form = std::make_unique<TfrmMain>(env);
        if (!form->FormCreate()) form.reset();
    }
    return form.get();
}

bool MainHarness::showAndActivate() {
    if (!form) return false;
    form->show();
    form->activateWindow();
    // Under a loaded machine the platform's activation can lag: make it the active window.
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get(), 10000)) return false;
    // The system timer's first tick sends the start-up requests back to back, 5309 last; tests
    // drive the window once its answer is in (the hint names it with its outcome, or says that
    // no page handles it; while it is on its way the hint names it too), so no start-up answer
    // lands amid their steps.
    auto* hint = form->findChild<QLabel*>(QStringLiteral("pnlHint"));
    PumpUntil(
        [&] {
            const QString text = hint ? hint->text() : QString();
            const bool answered = text.contains(QString::fromUtf8("取合约保证金设置")) &&
                                  (text.contains(QString::fromUtf8("返回成功")) ||
                                   text.contains(QString::fromUtf8("失败")));
            return form->Timer().state().FirstTickDone &&
                   (answered || text.contains(QStringLiteral("未定义[5309]")));
        },
        5000);
    // A client with system information starts on the login information page; the tests of
    // the other pages start from the order page, as the trader's click a second later would
    // leave it, but without that click's refresh.
    if (!keepStartPage && form->PageControlLumbrook->currentWidget() == form->TabSConfig) {
        const QSignalBlocker block(form->PageControlLumbrook);
        form->PageControlLumbrook->setCurrentWidget(form->TabsEntrust);
        base.clock.advance(1000);
    }
    return true;
}

std::string MainHarness::clientFile(const std::string& name) const {
    return env.clientFolder() + name;
}

std::string MainHarness::shownTexts() const {
    return base.messages.texts().join(" | ").toStdString();
}

std::string TestOutputFolder() {
    const QString dir = QStringLiteral(KES_BINARY_DIR "/test-output");
    QDir().mkpath(dir);
    return dir.toStdString() + "/";
}

bool HasPixelsNear(const QImage& image, const QColor& color, int minimum, int tolerance) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance &&
                std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance && ++found >= minimum)
                return true;
        }
    }
    return false;
}
