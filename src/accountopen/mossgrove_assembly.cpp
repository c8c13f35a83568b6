/*
 * Finds the program folder and builds the registration window over an environment whose missing
 * MAC address source and wall clock it fills in first.
 */
#include "accountopen/mossgrove_assembly.h"

#include <QCoreApplication>
#include <QDir>

#include "accountopen/mac_address.h"

std::string MossgroveProgramFolder() {
    const QByteArray home = qgetenv("KESTRION_HOME");
    QString dir = home.isEmpty() ? QCoreApplication::applicationDirPath()
                                 : QDir(QString::fromLocal8Bit(home)).absolutePath();
    // File names can be appended directly; a root folder, already "/", gets no second slash.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir.toStdString();
}

std::unique_ptr<TRegister> MakeMossgroveWindow(MossgroveEnvironment& env) {
    if (!env.macAddress) env.macAddress = FirstMacAddress;
    if (!env.wallClock) env.wallClock = [] { return std::time(nullptr); };
    return std::make_unique<TRegister>(env);
}
