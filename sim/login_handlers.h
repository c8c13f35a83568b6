#pragma once
// The answers of the way in: the login check 5100 and the speed-test echo 5999.
#include <string>
#include <string_view>

#include "back_office.h"
#include "handler_table.h"

// Registers 5100 and 5999 on the trade server's table.
void RegisterLoginHandlers(HandlerTable& table, BackOffice& office);

// The body of a successful 5100 answer: line 1 with the client's fields in the layout of its
// server kind ("2006": fields 0-30; older kinds: 0-24, field 18 the configuration date), then one
// line per exchange where the client has a trading code (exchange code, exchange name, code).
// The last-login fields show the client's previous login (this one, when there was none): its
// IP address, its date as YYYYMMDD and its time as the number HHMMSS.
std::string LoginAnswerBody(const SimClient& client, const BackOffice& office,
                            std::string_view peerIp);
