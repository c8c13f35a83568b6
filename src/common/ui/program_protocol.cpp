#include "common/ui/program_protocol.h"

#include <QFile>

#include "common/protocol_settings.h"

bool LoadProgramProtocol(ProgramContext& ctx, QString& message) {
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
