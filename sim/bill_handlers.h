#pragma once
// The bill answers: bills 5306, a page per answer, made from the back office's own day (funds
// and holdings as they stand, the fills of the day or month asked); the confirmation 5307, kept
// per client for the trading day confirmed; and the monitoring centre's web-bill data 5507 of the
// settings.
#include <string>

#include "back_office.h"
#include "handler_table.h"

class OrderBook;

// Lines of a bill page.
constexpr size_t kBillPageLines = 12;

// The login answer's bill state: the settings' state, except that an unconfirmed bill ("1")
// whose last trading day the client has confirmed is confirmed ("2" on "2006" servers, else
// "0").
std::string BillConfirmStateAtLogin(const SimClient& client, const BackOffice& office);

// Registers 5306, 5307 and 5507 on the trade server's table.
void RegisterBillHandlers(HandlerTable& table, OrderBook& book);
