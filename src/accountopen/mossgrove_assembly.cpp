#include "accountopen/mossgrove_assembly.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "accountopen/mac_address.h"
#include "common/protocol_settings.h"

std::string MossgroveProgramFolder() {
    const QByteArray home = qgetenv("KESTRION_HOME");
    QString dir = home.isEmpty() ? QCoreApplication::applicationDirPath()
                                 : QDir(QString::fromLocal8Bit(home)).absolutePath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir.toStdString();
}

bool LoadMossgroveProtocol(ProgramContext& ctx, QString& message) {
    const std::string path = ctx.ExeDir + "Protocol.ini";
    if (!QFile::exists(QString::fromStdString(path))) {
        message = QString::fromUtf8("配置文件『Protocol.ini』不存在！");
        return false;
    }
    std::string error;  // names the file and the key, in English
    if (LoadProtocolSettings(path, ctx.Protocol, error)) return true;
    message = QString::fromUtf8("配置文件『Protocol.ini』有误：") + QString::fromStdString(error);
    return false;
}

std::unique_ptr<TRegister> MakeMossgroveWindow(MossgroveEnvironment& env) {
    if (!env.macAddress) env.macAddress = FirstMacAddress;
    if (!env.wallClock) env.wallClock = [] { return std::time(nullptr); };
    return std::make_unique<TRegister>(env);
}
