#pragma once
// The account-opening server's answer: 98102 opens a simulated account in the back office, which
// the trade server then logs in like any other client and which trades at every exchange (a
// trading code of its own at each).
#include <functional>
#include <string>

#include "back_office.h"
#include "handler_table.h"

// Request fields: 0 MAC address, 1 name, 2 ID number, 3 e-mail, 4 address, 5 postcode, 6 mobile,
// 7 home phone, 8 job title. Answer fields: 0 the new account, 1 its password, 2 return code
// ("0" success), 3 error text. Name or ID number empty is refused with code "1", an ID number
// that already opened an account with code "2".
//
// `makePassword` gives the new account's password (six random digits when empty).
void RegisterOpenHandlers(HandlerTable& table, BackOffice& office,
                          std::function<std::string()> makePassword = {});
