#pragma once
// Shared by the benches of the main window: the program's own window after a login of client
// 80001 on a "2006" server, in a copy of examples/, with the test doubles for the clock, the
// message boxes, the look store and the sounds; requests it writes go nowhere.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "answer_bench_support.h"
#include "app/kestrion_assembly.h"
#include "common/net/trade_connection.h"
#include "common/operator_record.h"
#include "common/ui/input_registry.h"
#include "mainform/main_form.h"
#include "mainform/usb_key_recheck.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/manual_clock.h"
#include "support/fakes/memory_look_store.h"
#include "support/fakes/recording_sound_alerts.h"

namespace window_bench {

// The program folder and the context as the login leaves them (no connection yet).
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

class BenchWindow {
public:
    BenchWindow()
        : inputs_(messages_), env_{ctx_,   socket_, messages_,   clock_,
                                   looks_, inputs_, "1.0.0.0001"} {
        LoggedInContext(ctx_, folder_.path());
        env_.writeRequest = [](const char*, int len) { return len; };
    }

    ProgramContext& ctx() { return ctx_; }
    TradeConnection& socket() { return socket_; }

    // Makes the window through the program's assembly and shows it at 1000 x 700.
    bool open() {
        form_ = MakeKestrionMainWindow(env_, sounds_, noKey_);
        if (!form_) return false;
        form_->resize(1000, 700);
        form_->show();
        settle();
        return true;
    }
    TfrmMain* form() const { return form_.get(); }

    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

private:
    QTemporaryDir folder_;
    ProgramContext ctx_;
    TradeConnection socket_;
    FakeMessageService messages_;
    ManualClock clock_;
    MemoryLookStore looks_;
    InputRegistry inputs_;
    RecordingSoundAlerts sounds_;
    NoKeyRecheck noKey_;
    MainEnvironment env_;
    std::unique_ptr<TfrmMain> form_;
};

}  // namespace window_bench
