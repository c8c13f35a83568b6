#pragma once
// The answers the main window asks for after login and on its timer: exchange time differences
// 5506, system information 5998, contract codes 5308 and margin settings 5309.
#include <cstdint>
#include <string>

#include "back_office.h"
#include "handler_table.h"

// Registers 5506, 5998, 5308 and 5309 on the trade server's table.
void RegisterSystemHandlers(HandlerTable& table, BackOffice& office);

// How far each exchange's clock (F1 Zhengzhou, F2 Dalian, F3 Shanghai, F4 financial exchange)
// runs ahead of the back office's clock, in milliseconds, and the correction sent with it.
constexpr int64_t kExchangeClockSkewMs[4] = {1200, -800, 2500, 400};
constexpr int64_t kExchangeCorrectionMs = 15;

// Records of one 5309 page; the position string of a page's last record asks for the next page.
constexpr size_t kMarginPageSize = 4;
