// Kestrion's program block: the login, then the main window.
#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <memory>

#include "app/kestrion_assembly.h"
#include "app/usb_key_check.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/net/trade_connection.h"
#include "common/operator_record.h"
#include "common/steady_clock.h"
#include "common/ui/input_registry.h"
#include "common/ui/message_service.h"
#include "common/ui/program_protocol.h"
#include "common/ui/qt_chinese.h"
#include "login/ca_form.h"
#include "login/execute_login.h"
#include "mainform/main_form.h"
#include "mainform/usb_key_recheck.h"
#include "platform/cert_engine.h"
#include "platform/clock_setter.h"
#include "platform/look_store.h"
#include "platform/media_sound_alerts.h"

namespace {

// The program folder: KESTRION_HOME when set, else the folder of the executable.
std::string ProgramFolder() {
    const QByteArray home = qgetenv("KESTRION_HOME");
    // applicationDirPath() needs the application object, so main calls this only after creating
    // app. An empty KESTRION_HOME counts as unset, and a relative one is resolved against the
    // current directory.
    QString dir = home.isEmpty() ? QCoreApplication::applicationDirPath()
                                 : QDir(QString::fromLocal8Bit(home)).absolutePath();
    // The caller appends file names directly, so the slash has to be there: /opt/kes becomes
    // /opt/kes/ and then /opt/kes/Protocol.ini.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrion"));
    InstallQtChinese(app);

    ProgramContext ctx;
    ctx.ExeDir = ProgramFolder();
    QtMessageService messages;
    QString problem;
    if (!LoadProgramProtocol(ctx, problem)) {
        messages.show(nullptr, MessageKind::Error, problem);
        return 1;
    }

    TradeConnection tradeSocket;
    TimedateClockSetter clockSetter;
    SystemSteadyClock clock;
    LoginEnvironment env{ctx, tradeSocket, messages, clockSetter, clock, KESTRION_VERSION};

    InputRegistry inputs(messages);
    IniLookStore looks(DefaultLookStorePath());
    MainEnvironment mainEnv{ctx, tradeSocket, messages, clock, looks, inputs, KESTRION_VERSION};
    MediaSoundAlerts sounds(MakeQtSoundBackend([] { QApplication::beep(); }));
    // The USB key of a certificate login, as Kestrion.ini [CA] names it.
    IniFile settings(ctx.ExeDir + "Kestrion.ini");
    settings.load();
    Pkcs11CertEngine certEngine(ReadCertEngineSettings(settings, ctx.ExeDir));
    UsbKeyEnvironment keyEnv{ctx, messages, certEngine, ReadCAWebAddress(settings)};
    CertificateKeyRecheck usbKey(keyEnv);
    std::unique_ptr<TfrmMain> mainForm;

    // The main window follows the login; closing it ends the program.
    auto openMainWindow = [&] {
        mainForm = MakeKestrionMainWindow(mainEnv, sounds, usbKey);
        if (!mainForm) {
            QCoreApplication::exit(1);
            return;
        }
        mainForm->show();
    };
    ExecuteLogin(env, [&](bool ok) {
        if (!ok) {
            QCoreApplication::exit(0);
            return;
        }
        if (!ctx.CALoginRequired) {
            openMainWindow();
            return;
        }
        // The server demands the certificate: the key's check comes first; a cancelled check
        // ends the program.
        ExecuteCALogin(keyEnv, [&](bool passed) {
            if (!passed) {
                tradeSocket.abort();
                QCoreApplication::exit(0);
                return;
            }
            openMainWindow();
        });
    });
    const int result = app.exec();
    mainForm.reset();
    return result;
}
