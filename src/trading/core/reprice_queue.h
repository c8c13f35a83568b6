#pragma once
// The cancel-and-reprice queue: one line per order that was withdrawn to be replaced by a new
// order at another price or amount. Order answers keep each line's status and fills current;
// the system timer's step asks the queue what to do with every line: send the new order once
// the old one is reported withdrawn, drop the line once the old one is filled or its withdrawal
// refused, give up after six seconds, or ask for the order's status again.
//
// Plain C++: texts are GBK, times are milliseconds of the steady clock.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

class OrderRecord;

struct RepriceLine {
    int64_t queuedMs = 0;   // steady clock when the withdrawal left
    std::string seqNo;      // header sequence number of that withdrawal
    std::string entrustNo;  // the withdrawn order
    std::string code;
    std::string buySell;    // "1" buy, "2" sell
    std::string openClose;  // "1" open, "2" close, "4" close today
    std::string price;    // the new price as typed
    long long hands = 0;  // the new hands as typed
    std::string hedge;    // "1" speculation, "2" hedging
    // Status code of the old order as last reported; empty until an order answer names it, so
    // that a fresh line is in no status set of either server kind.
    std::string status;
    std::string exchType;
    std::string account;
    std::string clientNo;
    std::string positionStr;
    long long filledAtOpen = 0;  // filled hands of the old order when the dialog opened
    long long filledSeen = 0;    // most filled hands any order answer reported since

    // The hands the new order carries: the typed hands less what was filled after the dialog
    // opened (a fill repeated by later answers counts once); never below 0.
    long long handsToOrder() const;
};

class RepriceQueue {
public:
    static constexpr int64_t kWaitMs = 6000;

    enum class Action {
        AskAgain,  // the line stays; the old order's status is asked for again
        SendNew,   // the old order is withdrawn: the new order goes out, the line is done
        Drop,      // the old order was filled, its withdrawal refused, or nothing is left to order
        TimedOut,  // no withdrawal within kWaitMs (or the line names no client): given up
    };
    struct Decision {
        Action action = Action::AskAgain;
        RepriceLine line;
    };

    void add(RepriceLine line) { lines_.push_back(std::move(line)); }
    const std::vector<RepriceLine>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }

    // An order record of an order answer: the status and fills of every line of its order.
    void update(const OrderRecord& record);

    // The timer step: a decision for every line, from the last line to the first; lines that
    // are done (every action but AskAgain) leave the queue.
    std::vector<Decision> step(int64_t nowMs, std::string_view serverKind);

    // Whether the status code shows the order withdrawn (wholly or partly) in the table of the
    // server kind, and whether it ends the line (withdrawn, filled or withdrawal refused).
    static bool IsWithdrawn(std::string_view status, std::string_view serverKind);
    static bool IsFinal(std::string_view status, std::string_view serverKind);

private:
    std::vector<RepriceLine> lines_;
};

// The order-log record of the new order of a line (the hands it carries), its codes in the words
// of the order list (开仓, 平仓, 平今仓; 买入, 卖出):
// time|client|account|exchange type|code|open/close|buy/sell|投机 or 套保|price|hands|
std::string RepriceOrderLogRecord(const std::tm& now, int clientNo, const RepriceLine& line);
