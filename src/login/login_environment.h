#pragma once
// What the login dialogs work with: the run's state, the trade connection, the message service,
// the clock setter and the steady clock. Owned by the program block (or a test).
#include <functional>
#include <string>

#include "common/operator_record.h"

class TradeConnection;
class MessageService;
class ClockSetter;
class SteadyClock;

struct LoginEnvironment {
    ProgramContext& ctx;
    TradeConnection& tradeSocket;
    MessageService& messages;
    ClockSetter& clockSetter;
    const SteadyClock& clock;
    std::string programVersion;  // the program's file version, a.b.c.dddd

    std::string iniPath() const { return ctx.ExeDir + "Kestrion.ini"; }
};
