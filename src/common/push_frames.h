#pragma once
// The return channel: order returns and system notices from the push server, in the frames of
// udp_frames.h. The intake turns datagrams into records; the readers take the records apart;
// the rest gives the texts and the closing-order prefill that a structured return makes.
// All texts are GBK.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipv4_endpoint.h"

// Record types of the return channel.
enum class TPushRecordType : char {
    TextReturn = '1',        // servers of kind other than "2006": fields separated by '|'
    StructuredReturn = '3',  // servers of kind "2006": fields separated by ','
    SystemNotice = '8',      // fields separated by '|'
};

// The server kind whose returns are structured.
bool IsStructuredReturnServer(std::string_view serverKind);  // "2006"

struct PushRecord {
    TPushRecordType type = TPushRecordType::SystemNotice;
    std::string record;  // the frame body up to its first '&'
};

// Takes the datagrams of one return channel apart. Accepts only datagrams from the push server;
// keeps the start of a frame that the next datagram completes; ignores a datagram identical to
// the last one that began with '3' (the server sends a structured return again).
class PushIntake {
public:
    struct Result {
        std::vector<PushRecord> records;  // in the order of the datagram
        bool foreign = false;             // not from the push server: dropped
        bool duplicate = false;           // the last structured datagram again: dropped
        bool malformed = false;  // a bad frame header: the rest of the datagram was dropped
        bool ended = false;      // a return of the other server kind or an empty notice ended
                                 // the datagram: the rest of it was dropped
    };

    // Until the server is set, every datagram counts as foreign.
    void setServer(const Ipv4Endpoint& server) { server_ = server; }
    const Ipv4Endpoint& server() const { return server_; }

    // One datagram as received from `from`. `structuredServer`: the server kind is "2006", so a
    // text return ends the datagram; otherwise a structured return does.
    Result feed(std::string_view datagram, const Ipv4Endpoint& from, bool structuredServer);

    // The caller failed while handling the records: what was kept is no longer trusted.
    void clearLeftover() { leftover_.clear(); }
    const std::string& leftover() const { return leftover_; }
    const std::string& lastStructuredReturn() const { return lastStructured_; }

    int foreignCount() const { return foreign_; }
    int duplicateCount() const { return duplicates_; }
    int malformedCount() const { return malformed_; }

private:
    Ipv4Endpoint server_;
    std::string leftover_;
    std::string lastStructured_;
    int foreign_ = 0;
    int duplicates_ = 0;
    int malformed_ = 0;
};

// ---- Text return ('1') and system notice ('8') --------------------------------------------------

struct TextReturn {
    std::string message;   // field 0: the text shown to the user
    std::string clientNo;  // field 2
};
TextReturn ParseTextReturn(std::string_view record);
// Field 0 of a system notice: the text of the system-information memo.
std::string SystemNoticeText(std::string_view record);

// ---- Structured return ('3')
// ---------------------------------------------------------------------

struct StructuredReturn {
    std::string orderNo;          // 0
    std::string exchangeName;     // 2 ("上海交易所")
    std::string fillNo;           // 3
    std::string code;             // 4
    std::string bsText;           // 5 ("买入", "卖出")
    std::string ocText;           // 6 ("开仓", ...)
    std::string price;            // 7
    std::string hands;            // 8
    std::string reference;        // 9: shown after the exchange order number
    std::string fundAccount;      // 10: the client number
    std::string exchangeOrderNo;  // 11
    std::string withdrawnHands;   // 15
    char status = 0;  // first character of 20 (the "2006" order-status codes); 0 if none
};
StructuredReturn ParseStructuredReturn(std::string_view record);

// The message of a structured return for the returns list, by its status; empty for a status
// that has no text.
std::string PushedReturnText(const StructuredReturn& r);

// A closing order prefilled from a return of an opening fill.
struct ClosingPrefill {
    std::string code;
    bool sell = false;        // the order sells (the fill bought)
    bool closeToday = false;  // "4 平今仓" rather than "2 平仓"
    std::string amount;
    std::string price;
};
// For a structured return whose hands are "1" or more (compared as texts) and whose open/close
// text is "开仓". Amount: the hands up to the point (all of them when there is none); price: one
// decimal, without a ".0".
std::optional<ClosingPrefill> StructuredReturnPrefill(const StructuredReturn& r);
// For a text return whose message holds "开仓" and whose hands text is "1" or more (compared as
// texts): the code is field 1 of the message at ',', the hands follow "数量" up to "主场单号",
// the price follows "成价" up to "数量", each after one separator byte. Never close today.
std::optional<ClosingPrefill> TextReturnPrefill(std::string_view message);
