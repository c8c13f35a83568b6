#pragma once
// Shared by the benches of the main window: a program folder copied from examples/ and the
// program context as a login of client 80001 on a "2006" server leaves it (no connection yet).
#include <QDir>
#include <QFile>
#include <QString>

#include "answer_bench_support.h"
#include "common/operator_record.h"

namespace window_bench {

inline void LoggedInContext(ProgramContext& ctx, const QString& folder) {
    const QString from = QStringLiteral(KES_SOURCE_DIR "/examples");
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, folder + "/" + name);
    ctx.ExeDir = folder.toStdString() + "/";
    ctx.Protocol = answer_bench::Settings();
    TROperator& op = ctx.Operator;
    op.ClientNo = 80001;
    op.ClientName = "client";
    op.Password = "111111";
    op.PasswordKind = 1;
    op.Rights = "156";
    op.ServerKind = "2006";
    op.TradeHost = "127.0.0.1";
    op.MaySend = true;
    op.LocalPushPort = 0;
    op.LocalQuotePort = 0;
}

}  // namespace window_bench
