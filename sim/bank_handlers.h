#pragma once
// The bank side of brokerage-sim: each client's accounts at its banks with their balances and
// limits, and the transfer log, with the answers of the transfer page: the transfer password
// check 5102, the accounts 5401, a transfer 5402 (bank to futures "01", futures to bank "02", the
// bank's balance "04"), the transfers of a date range 5403 (a page at a time) and the limits 5404.
//
// The accounts are the back office's (bank_desk.h). The transfer password is the client's fund password (its
// trading password when it has none). A transfer moves the money between the bank balance and
// the futures funds at once, with a line of fund flow.
#include "handler_table.h"
#include "order_book.h"

// Registers 5102, 5401, 5402, 5403 and 5404 on the trade server's table.
void RegisterBankHandlers(HandlerTable& table, OrderBook& book);
