/*
 * Launches the program detached, with an empty argument list, and returns whether it started.
 */
#include "platform/process_start.h"

#include <QProcess>

bool SystemProcessStarter::Start(const QString& program) {
    return QProcess::startDetached(program, {});
}
