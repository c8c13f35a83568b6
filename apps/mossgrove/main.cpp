// Mossgrove's program block: the registration window; closing it ends the program.
#include <QApplication>

#include "accountopen/mossgrove_assembly.h"
#include "common/ui/program_protocol.h"
#include "common/net/trade_connection.h"
#include "common/operator_record.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_chinese.h"

// Startup runs in a fixed order: application, protocol settings, then the connection and clock
// that the window's environment is built from.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mossgrove"));
    InstallQtChinese(app);

    QtMessageService messages;
    ProgramContext ctx;
    ctx.ExeDir = MossgroveProgramFolder();
    QString problem;
    // On failure the reason is shown and the process exits with 1, before any connection or window
    // exists.
    if (!LoadProgramProtocol(ctx, problem)) {
        messages.show(nullptr, MessageKind::Error, problem);
        return 1;
    }

    TradeConnection socket;
    SystemSteadyClock clock;
    MossgroveEnvironment env{ctx, socket, messages, clock, {}, {}};
    std::unique_ptr<TRegister> window = MakeMossgroveWindow(env);
    window->show();
    const int result = app.exec();
    // Destroys the window while the QApplication and everything put into env still exist, since
    // widgets must not outlive the application.
    window.reset();
    return result;
}
