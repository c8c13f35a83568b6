#pragma once
// The agent data 5420: the agent, its associated clients, groups and members, one line each.
// The back office keeps no associations: the answer has no lines.
#include "back_office.h"
#include "handler_table.h"

// Registers 5420 on the trade server's table.
void RegisterAgentHandlers(HandlerTable& table, BackOffice& office);
