#pragma once
// One futures order as it is sent: codes, never display text. The normal entry, the
// cancel-and-reprice step and every later entry page make a ticket and give it to the one writer
// of the order request 5202; the contract and price checks 5200 and 5201 have one writer each.
#include <optional>
#include <string>
#include <string_view>

#include "common/operator_record.h"
#include "common/request_body.h"

struct OrderTicket {
    std::string exchType;   // "1".."4"; empty: the contract's own (the normal entry)
    std::string account;    // the trading code at the exchange; empty: the contract's
    std::string code;       // contract code as typed (GBK)
    std::string openClose;  // "1" open, "2" close, "4" close today
    std::string buySell;    // "1" buy, "2" sell
    bool hedge = false;     // hedging, else speculation
    std::string price;      // as sent
    long long hands = 0;
    std::optional<int> parkedNumber;  // the parked order's number, where one is sent
};

// The fixed fields of the order layout.
namespace order_layout {
constexpr const char* kAfterHands = "0";  // after the hands
constexpr const char* kAfterHedge = "2";  // after the hedge flag
constexpr const char* kClosing = "1";     // the last field (before a parked number)
}  // namespace order_layout

// The most hands an order can carry: the servers read the hands as a 32-bit whole number.
constexpr long long kMostOrderHands = 2147483647;

// The hedge flag of the order and price-check layouts: "0" hedging, "1" speculation.
inline const char* HedgeFlag(bool hedge) {
    return hedge ? "0" : "1";
}

// 5202 (委托确认) for the operator record `op` (the client and password it sends for): exchange
// type, trading code, code, open/close, buy/sell, price, hands, the fixed field, the hedge flag,
// the fixed fields; a parked order adds its number.
RequestBody NewOrderBody(const TROperator& op, const OrderTicket& ticket);

// 5200 (检查合约代码): the code as typed.
RequestBody ContractCheckBody(const TROperator& op, std::string_view code);

// 5201 (检查委托价格): the operator record's exchange type, code, open/close, buy/sell, price and
// the hedge flag.
RequestBody PriceCheckBody(const TROperator& op, const OrderTicket& ticket);
