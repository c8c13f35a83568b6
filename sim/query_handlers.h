#pragma once
// The back-office queries: funds 5300, fills 5302, holdings 5303 and fund flow 5304, over the
// order book. Today's records are the book's; a past day's fills and fund movements are made up
// the first time a query covers that day and kept, so that the day reads the same every time.
#include <cstddef>

#include "handler_table.h"
#include "order_book.h"

// Registers 5300, 5302, 5303 and 5304 on the trade server's table.
void RegisterQueryHandlers(HandlerTable& table, OrderBook& book);

// Records of a fill or fund-flow page when the request's record count is no positive number.
constexpr size_t kQueryPageSize = 100;
// Records of a holdings page on "2006" servers (other kinds answer every holding at once).
constexpr size_t kHoldPageSize = 20;
// The first-page position of the fill query and what the fund flow's positions count from.
constexpr long long kFirstPagePosition = 99999999;
