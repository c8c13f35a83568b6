/*
 * Shares one application object across the program and runs its event loop while a test waits.
 */
#include "support/qt_app.h"

#include <QCoreApplication>
#include <QTest>

QCoreApplication& TestApp() {
    // An existing QApplication is returned as it is, so a widget test must make its own before
    // anything calls this.
    if (QCoreApplication* app = QCoreApplication::instance()) return *app;
    static int argc = 1;
    static char name[] = "kestrion-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    TestApp();
    return QTest::qWaitFor([&] { return done(); }, timeoutMs);
}
