#pragma once
// The records that the order pages write to the order log (AppendOrderLog in
// common/order_log.h codes and appends them). Each record starts with the local time
// "YYYY-MM-DD HH:NN:SS" and every field is followed by '|'. Texts in and out are GBK.
#include <ctime>
#include <string>
#include <string_view>

// One order of the normal order page.
struct NormalOrderLogInput {
    int clientNo = 0;
    std::string account;           // the client's trading code at the contract's exchange
    std::string exchType;          // exchange type of the contract ("1".."4")
    std::string code;              // contract code as typed
    std::string enteredOpenClose;  // the open/close item chosen ("6 平仓+平今")
    std::string sentOpenClose;     // the code this order carries: "1", "2" or "4"
    std::string buySell;           // the buy/sell item chosen ("1 买入")
    bool hedge = false;            // the hedge box is ticked
    std::string price;             // price as sent
    std::string hands;             // hands of this order
};

// time|client|account|exchange name|code|open/close|buy/sell|hedge|price|hands|
// The open/close field is the item's text for the items 1, 2 and 4; the code sent ("2" or "4")
// for the orders of item 6; 平仓, 平今仓 or 开仓 for the orders of item 5, whose records on
// exchanges other than "3" end with one more empty field.
std::string NormalOrderLogRecord(const std::tm& now, const NormalOrderLogInput& in);

// The green text of an order the server took: "委托发送成功,委托号：" and its number.
std::string OrderSentText(std::string_view entrustNo);

// The record of an order answer: time|status text| followed directly by `tail` (the sent text
// of a taken order, or a parked order's refusal text).
std::string OrderAnswerLogRecord(const std::tm& now, std::string_view status,
                                 std::string_view tail = {});

// One withdrawal asked for from an order row.
struct WithdrawLogInput {
    int clientNo = 0;
    std::string account;
    std::string exchType;
    std::string code;
    std::string hd;  // 开仓, 平仓, 平今仓
    std::string bs;  // 买入, 卖出
    // An order-list row holds the hedge code ("1" speculation); an order query row its text.
    std::string hedge;
    bool hedgeIsCode = true;
    std::string price;
    std::string entrustAmount;
};

// time|client|account|exchange name|code|撤单(hd)|bs|hedge text|price|hands|
std::string WithdrawLogRecord(const std::tm& now, const WithdrawLogInput& in);

// The record of a withdrawal answer: time|status text|.
std::string WithdrawAnswerLogRecord(const std::tm& now, std::string_view status);

// A batch as it starts.
struct BatchOrderLogInput {
    int clientNo = 0;
    std::string exchType;   // of the contract check
    std::string code;       // as typed
    std::string openClose;  // the open/close item chosen ("1 开仓")
    std::string buySell;    // the buy/sell item chosen ("1 买入")
    std::string price;      // the base price as typed
    std::string hands;      // the total hands as typed
    int count = 1;          // orders of the batch
    std::string step;       // the price step as typed
};

// time|client|批量委托|exchange name|code|open/close|buy/sell|投机|price|hands|拆分笔数：count|
// 每笔价差：step, with no '|' after the step.
std::string BatchOrderLogRecord(const std::tm& now, const BatchOrderLogInput& in);

// A batch withdrawn from its row.
struct BatchWithdrawLogInput {
    int clientNo = 0;
    std::string exchType;
    std::string code;
    std::string hd;     // the row's open/close text (leading blanks kept)
    std::string bs;     // the row's buy/sell text
    std::string hedge;  // the row's hedge text
    std::string price;
    std::string hands;
};

// time|client|批量委托|exchange name|code|撤单(hd)|bs without blanks|hedge|price|hands|
std::string BatchWithdrawLogRecord(const std::tm& now, const BatchWithdrawLogInput& in);

// The blank-separated word `index` (from 0) of a combo item ("1 买入": word 1 is 买入); empty
// when there is none.
std::string ItemWord(std::string_view item, int index);
