#pragma once
// Pieces every answer handler of brokerage-sim uses: the answer line, the refusal in the words of
// the client's server kind, and the caller named by a request's common fields.
#include <string>
#include <string_view>
#include <vector>

#include "handler_table.h"
#include "order_book.h"

// Every field followed by '|'.
std::string JoinFields(const std::vector<std::string>& fields);

// A refusal in the words of the client's server: "2006" puts the refusal's number in brackets
// first.
SimReply Refuse(std::string_view serverKind, const OrderBook::Refusal& refusal);

// The server kind that words a refusal before the client is known: the session's client's, or
// the server's default.
std::string SessionKind(BackOffice& office, SimSession& session);

// The client of a number text; null when the text is no client number of the back office.
const SimClient* ClientByNumber(BackOffice& office, std::string_view text);
// The trading password or the fund password opens a client.
bool PasswordOpens(const SimClient& client, std::string_view password);
// The client named by the fields `clientField` and `passwordField` of the request; null when
// there is none or the password does not open it.
const SimClient* Authenticate(BackOffice& office, const SimRequest& request, int clientField,
                              int passwordField);
// The caller: a logged-in connection whose fields 2 and 3 name a client and its password; else
// null with `refusal` set.
const SimClient* Caller(BackOffice& office, const SimRequest& request, SimSession& session,
                        SimReply& refusal);

// A one-character code field ("1", "2", "4"); '\0' for anything else.
char CodeField(const SimRequest& request, int index);
// Reads contract, open/close, buy/sell, price and hedge of an order from their fields; false with
// the refusal when one cannot be read.
bool ReadTicket(const SimRequest& request, BackOffice& office, int codeField, int openCloseField,
                int buySellField, int priceField, int hedgeField, OrderBook::Ticket& t,
                OrderBook::Refusal& why);
// The order fields that 5202 and 5457 share: exchange type (4) and trading code (5), each checked
// against the contract when given, then code, open/close, buy/sell, price and hands (6 to 10) and
// the hedge flag (12). False with the refusal when one is wrong.
bool ReadOrderFields(const SimRequest& request, BackOffice& office, const SimClient& client,
                     OrderBook::Ticket& t, OrderBook::Refusal& why);
