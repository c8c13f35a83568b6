#pragma once
// The answers of the password page: a change of the trading password 5101 and of the fund
// password 5103. The next login and every later request must give the new password; the state
// file keeps it.
#include "back_office.h"
#include "handler_table.h"

// Registers 5101 and 5103 on the trade server's table.
void RegisterPasswordHandlers(HandlerTable& table, BackOffice& office);
