#pragma once
// The answers of the reserved withdrawals (预约取款): the client's banks 5504, a registration
// 5501, the client's reservations of a date range 5502, a draw 5503 with the fund password and a
// cancellation 5505. A registration waits for the brokerage's confirmation: the brokerage
// confirms each reservation once a query has listed it unconfirmed, so the query after that
// shows it confirmed. A draw takes the money from the client's funds as a fund-flow movement.
#include "handler_table.h"
#include "order_book.h"

// Registers 5501 to 5505 on the trade server's table.
void RegisterReserveHandlers(HandlerTable& table, OrderBook& book);
