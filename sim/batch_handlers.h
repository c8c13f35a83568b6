#pragma once
// The answers of the batch order page: batch orders 5457, the client's batches 5458 and the
// withdrawal of a batch 5427 (kind "6"). Every order of a batch is an order of the book, checked,
// confirmed, filled and returned like any other; a batch is the first order's number with the
// orders that name it. The order book keeps the day's batches, and the state file with them.
#include "handler_table.h"
#include "order_book.h"

// Registers 5457, 5458 and 5427 on the trade server's table.
void RegisterBatchHandlers(HandlerTable& table, OrderBook& book);
