#pragma once
// The bill answers: bills 5306, a page per answer, and the monitoring centre's web-bill data
// 5507. The back office keeps no bills and no web-bill data: a bill is answered as its last page
// with no text, the web-bill data as an empty answer.
#include "back_office.h"
#include "handler_table.h"

// Registers 5306 and 5507 on the trade server's table.
void RegisterBillHandlers(HandlerTable& table, BackOffice& office);
