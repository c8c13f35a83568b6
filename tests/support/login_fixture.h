#pragma once
// The login dialog against brokerage-sim in-process: a program folder whose Kestrion.ini points
// at the sim, the run's state, a fake message service, a recording clock setter and a manual
// steady clock.
#include <QApplication>
#include <QLineEdit>
#include <memory>
#include <optional>
#include <string>

#include "common/net/trade_connection.h"
#include "common/operator_record.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "login/login_environment.h"
#include "platform/clock_setter.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/manual_clock.h"
#include "support/fakes/recording_clock_setter.h"
#include "support/program_folder.h"
#include "support/sim_fixture.h"

class TfrmLogin;

// The widget application of a test program (made once, before any QCoreApplication).
QApplication& WidgetTestApp();

class LoginHarness {
public:
    LoginHarness();
    ~LoginHarness();

    // Points site `n` of Kestrion.ini at host:port (the address stored scrambled).
    void setSite(int n, const std::string& name, const std::string& host, int port);
    // Opens the login dialog through ExecuteLogin.
    TfrmLogin& open();
    // Types account and password and runs the login step.
    void login(const QString& account, const QString& password);
    // Waits until the dialog finished or a message was shown.
    bool waitForOutcome(int timeoutMs = 5000);

    ProgramFolder folder;
    RunningSim sim;
    ProgramContext ctx;
    TradeConnection socket;
    FakeMessageService messages;
    RecordingClockSetter clockSetter;
    ManualClock clock;
    LoginEnvironment env;
    TfrmLogin* form = nullptr;
    std::optional<bool> result;  // what ExecuteLogin's callback got
};

inline QString U8(const char* s) {
    return QString::fromUtf8(s);
}
