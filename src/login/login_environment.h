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
class KeyOrderSource;

struct LoginEnvironment {
    ProgramContext& ctx;
    TradeConnection& tradeSocket;
    MessageService& messages;
    ClockSetter& clockSetter;
    const SteadyClock& clock;
    std::string programVersion;  // the program's file version, a.b.c.dddd
    // The soft keypad's key order; nullptr: the system's random numbers.
    KeyOrderSource* keyOrder = nullptr;

    std::string iniPath() const { return ctx.ExeDir + "Kestrion.ini"; }
};
