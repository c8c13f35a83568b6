#pragma once
// Parked orders: orders prepared in advance on the page 预埋单 and kept for the trading day in the
// client's FerrowinPreEntrust.ini (not an ini file), one order per line, every field followed by
// '|'. Line i (from 0) holds parked number i + 1; lines are never removed during the day, so a
// line's position is its identity. A parked order goes out as an order 5202 carrying its number;
// the answer names the number again and marks the line sent.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trading/core/answer_records.h"
#include "trading/core/order_ticket.h"

// The positions of a store line (and of the list row made from it).
enum class ParkedField : int {
    Choose = 0,        // "☆" not chosen, "★" chosen
    PreEntrustNo = 1,  // parked number
    Code = 2,          // contract code
    Bs = 3,            // "1" buy, "2" sell
    Hd = 4,            // "1" open, "2" close, "4" close today
    Price = 5,         // price as typed
    Amount = 6,        // hands with thousands separators
    Status = 7,        // "1" not sent, "2" sent, "3" void
    Hedge = 8,         // "1" speculation, "0" hedging
    Time = 9,          // time of adding or of the last edit, HH:MM:SS
    ExchType = 10,     // exchange of the contract check before adding
    FundAccount = 11,  // the client's trading code at that exchange
    bChoose = 12,      // "1" chosen, "0" not
};
constexpr int kParkedFieldCount = 13;
using ParkedLine = AnswerFields<ParkedField, kParkedFieldCount>;

namespace parked_status {
constexpr const char* kUnsent = "1";  // 未发送
constexpr const char* kSent = "2";    // 已发送
constexpr const char* kVoid = "3";    // 作废: voided, or sent and not answered yet
}  // namespace parked_status

struct ParkedOrder {
    bool chosen = false;
    std::string number;  // as stored
    std::string code;
    std::string buySell;
    std::string openClose;
    std::string price;
    std::string amount;
    std::string status = parked_status::kUnsent;
    std::string hedge = "1";
    std::string time;
    std::string exchType;
    std::string account;

    static ParkedOrder FromLine(std::string_view line);
    // The store line (GBK), without its line end.
    std::string Line() const;
    // The list row: the line with the buy/sell, open/close, hedge and status codes as texts.
    std::string RowLine() const;
};

// The display texts of the codes ("1" 买入, "2" " 卖出"; "1" 开仓, "2" " 平仓", "4" " 平今仓";
// "1" 投机, "0" 套保; "1" 未发送, "2" 已发送, "3" 作废); a code outside the table shows as it is.
std::string ParkedBsText(std::string_view code);
std::string ParkedHdText(std::string_view code);
std::string ParkedHedgeText(std::string_view code);
std::string ParkedStatusText(std::string_view code);

// The store of one client's day.
class ParkedStore {
public:
    explicit ParkedStore(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // Reads the file again; a missing file is an empty store. False (the store empty) with
    // `error` when the file cannot be read: nothing may then be saved over it.
    bool load(std::string* error = nullptr);
    // Writes every line through a temporary file and a rename.
    bool save(std::string* error = nullptr) const;

    std::vector<ParkedOrder> orders;

    // Appends `order` with the next number (the count of lines + 1); gives its index.
    size_t add(ParkedOrder order);
    // The order at `index` when there is one.
    ParkedOrder* at(long long index);

private:
    std::string path_;
};

// The order of a parked order may go out: not sent yet, or sent when sending again is allowed.
bool ParkedSendable(const ParkedOrder& order, bool allowResend);

// The order request of a parked order: its exchange, trading code, codes, price and hands
// (separators removed) and its number. Nothing, with the refusal (GBK) in `refusal`, when a code
// or the hands cannot be sent.
std::optional<OrderTicket> ParkedTicket(const ParkedOrder& order, std::string& refusal);

// The order-log record of a parked order sent: time|client|发送预委托|trading code|exchange
// name|code|开仓, 平仓 or 平今仓|买 or 卖|投机 or 套保|price|hands|.
std::string ParkedOrderLogRecord(const std::tm& now, int clientNo, const ParkedOrder& order);

// "HH:MM:SS" of a time of day.
std::string ParkedTimeText(const std::tm& now);

// ---- 5202 answer of a parked order --------------------------------------------------------------

// The order number is the first record; the record after the first line names the parked number.
enum class ParkedConfirmField : int {
    PreEntrustNo = 0,  // the parked number sent with the order
};
class ParkedConfirmRecord : public AnswerFields<ParkedConfirmField, 1> {
public:
    // Reads the record that follows the first CR LF of the answer; empty when there is none.
    explicit ParkedConfirmRecord(std::string_view answer);
    // The store index (number - 1) of the parked number when it names one of `storeSize` lines.
    std::optional<size_t> storeIndex(size_t storeSize) const;
};
