#include "common_ui/ui_app.h"

#include <QApplication>
#include <QFont>
#include <cstdlib>

#include "common/gbk.h"

QApplication& UiApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "kestrion-ui-test";
    static char* argv[] = {name, nullptr};
    // Left to the end of the process: destroying it among the exit handlers would outlive
    // Qt's own statics.
    auto* app = new QApplication(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 9));
    return *app;
}

std::string Gbk(const char* utf8) {
    return G(utf8);
}

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}
