#pragma once
// A record of the order answer 5301 (查委托): 28 '|'-separated positions. The order list, the
// cancel-and-reprice queue and the order query read it; this is its one reader.
//
// Texts are GBK. Number accessors never throw: a position that is not a number gives nothing,
// and the caller decides what to show.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class OrderField : int {
    Date = 0,          // order date YYYYMMDD
    EntrustNo,         // order number
    ExchType,          // exchange type "1".."4"
    Account,           // the client's trading code at the exchange
    Code,              // contract code
    OpenClose,         // "1" open, "2" close, "4" close today
    BuySell,           // "1" buy, "2" sell
    Price,             // order price
    EntrustAmount,     // ordered hands
    EntrustTime,       // order time
    BusinAmount,       // filled hands
    Unread11,          // not read
    FrozenFunds,       // frozen funds
    StatusCode,        // one character of the order-status table of the server kind
    StatusText,        // the server's status text
    ConfirmSerial,     // confirmation serial
    ClientNo,          // client number
    Unread17,          // not read
    BusinBalance,      // filled value (turnover)
    Multiplier,        // contract multiplier (hands to units)
    Hedge,             // "1" speculation, "2" hedging
    EntrustKind,       // order kind
    ErrorMessage,      // error message
    PositionStr,       // paging key
    ForceCloseReason,  // forced-close reason
    PriceType,         // price type code
    CombinationCode,   // combination code
    OrderProperty,     // order property code
};
constexpr int kOrderFieldCount = 28;

class OrderRecord {
public:
    OrderRecord() = default;
    // The fields of one record (one line without its CR LF); missing positions are empty.
    explicit OrderRecord(std::string_view line);

    // The text of a position as received.
    const std::string& text(OrderField f) const { return fields_[static_cast<int>(f)]; }
    // A position read as a decimal number (blanks around it allowed).
    std::optional<double> number(OrderField f) const;
    // A position read as a whole number; a decimal drops its fraction ("10.00" gives 10).
    std::optional<long long> wholeNumber(OrderField f) const;

    std::optional<long long> entrustNo() const { return wholeNumber(OrderField::EntrustNo); }
    std::optional<double> price() const { return number(OrderField::Price); }
    std::optional<long long> entrustAmount() const {
        return wholeNumber(OrderField::EntrustAmount);
    }
    std::optional<long long> businAmount() const { return wholeNumber(OrderField::BusinAmount); }
    std::optional<double> frozenFunds() const { return number(OrderField::FrozenFunds); }
    std::optional<long long> clientNo() const { return wholeNumber(OrderField::ClientNo); }
    std::optional<double> businBalance() const { return number(OrderField::BusinBalance); }
    std::optional<double> multiplier() const { return number(OrderField::Multiplier); }

    // The first character of the trimmed status code; '\0' when there is none.
    char statusCode() const;
    // The status of the code in the table of the server kind (EntrustStatusText).
    std::string statusName(std::string_view serverKind) const;

private:
    std::array<std::string, kOrderFieldCount> fields_;
};

// The records of an answer text: one per CR LF-ended line; text after the last CR LF is not read.
std::vector<OrderRecord> ParseOrderRecords(std::string_view answer);

// A row of the order list (fields in the list's order):
// EntrustNo|Status|Code|Bs|Hd|Price|EntrustAmount|BusinAmount|Hedge|ExchType|Account|
// i_client_no|ErrorMessage|position_str|futu_entrust_prop|sarbicodeid|weave_type|
enum class OrderListColumn : int {
    EntrustNo = 0,
    Status,
    Code,
    Bs,
    Hd,
    Price,
    EntrustAmount,
    BusinAmount,
    Hedge,
    ExchType,
    Account,
    ClientNo,
    ErrorMessage,
    PositionStr,
    PriceType,
    CombinationCode,
    OrderKind,
};
constexpr int kOrderListColumnCount = 17;

struct OrderListRow {
    std::array<std::string, kOrderListColumnCount> fields;
    // Numeric positions of the record that were no numbers; their fields hold the text received.
    std::vector<OrderField> invalid;

    const std::string& operator[](OrderListColumn c) const { return fields[static_cast<int>(c)]; }
    // The row text: every field followed by '|'.
    std::string text() const;
};

// The list row of a record: the status as the server wrote it, 买入/卖出 for "1"/"2", 开仓/平仓/
// 平今仓 for "1"/"2"/"4", the price as money with two decimals, hands with thousands separators,
// and the texts of the price type and the order property.
OrderListRow MakeOrderListRow(const OrderRecord& record);

// What an order row keeps of its record beside its display text, for the pages that act on the
// row (the refill of the entry, the pushed returns, the cancel-and-reprice dialog): the contract,
// the codes and the hands as received.
struct ListedOrder {
    std::string code;
    std::string price;     // as received
    long long hands = 0;   // ordered; 0 when the position is no number
    long long filled = 0;  // filled; 0 when the position is no number
    // The codes' first characters as received ('\0' for an empty position): exchange type,
    // open/close, buy/sell, hedge ("1" speculation, "2" hedging).
    char exchType = '\0';
    char openClose = '\0';
    char buySell = '\0';
    char hedge = '\0';

    static ListedOrder Of(const OrderRecord& record);
    // The price with two decimals and no thousands separators; the text received when it is
    // no number.
    std::string priceText() const;
    // A code as text: empty for '\0'.
    static std::string Code(char c) { return c ? std::string(1, c) : std::string(); }
};

// Whether an order of this status text may be withdrawn: exactly 未报, 已报, 部成 or 撤废.
bool IsWithdrawableStatus(std::string_view status);
