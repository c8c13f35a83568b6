#pragma once
// The answers of order entry and the order list: contract check 5200, price check 5201, order
// 5202, withdrawal 5203 and the order query 5301, over the back office's order book.
#include <cstddef>

#include "handler_table.h"
#include "order_book.h"

// Registers 5200, 5201, 5202, 5203 and 5301 on the trade server's table.
void RegisterOrderHandlers(HandlerTable& table, OrderBook& book);

// Records of a 5301 page when the request's record count is no positive number.
constexpr size_t kOrderPageSize = 50;
