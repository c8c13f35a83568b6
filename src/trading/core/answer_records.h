#pragma once
// Readers of the answer records that the pages, the system timer and the login read: one enum of
// named positions per answer layout (counted from 0, fields split by '|') and one record type
// that holds those positions. Only the positions someone reads are named. The order record of
// 5301 has its own reader (order_record.h).
//
// Texts are GBK and kept as received; a position the record lacks is empty. Number accessors
// never throw: a position that is not a number gives nothing, and the caller picks the default.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/new_function.h"
#include "common/packet.h"

// The positions 0 to Count - 1 of one record; `Field` names some of them.
template <typename Field, int Count>
class AnswerFields {
public:
    AnswerFields() = default;
    // The fields of one record; the last field needs no trailing '|'.
    explicit AnswerFields(std::string_view line) {
        for (int i = 0; i < Count; ++i) fields_[static_cast<size_t>(i)] = GetField(line, i);
    }

    // The text of a position as received.
    const std::string& text(Field f) const { return fields_[static_cast<size_t>(f)]; }
    // The text without the bytes <= 0x20 at both ends (a CR LF that ends the text included).
    std::string trimmed(Field f) const { return TrimStr(text(f)); }
    // A position read as a decimal number (blanks around it allowed).
    std::optional<double> number(Field f) const {
        double value = 0;
        if (!TryParseDecimal(text(f), value)) return std::nullopt;
        return value;
    }
    // A position read as a whole number: a decimal such as "10.00" is none.
    std::optional<long long> integer(Field f) const {
        long long value = 0;
        if (!TryParseInt(text(f), value)) return std::nullopt;
        return value;
    }

private:
    std::array<std::string, Count> fields_;
};

// The records of an answer text: one per CR LF-ended line; text after the last CR LF is not read.
template <typename Record>
std::vector<Record> ParseAnswerRecords(std::string_view answer) {
    std::vector<Record> out;
    ForEachRecord(answer, [&](std::string_view line) { out.emplace_back(line); });
    return out;
}

// ---- 5200 contract check ------------------------------------------------------------------------

enum class ContractField : int {
    EnableBalance = 0,  // available funds
    PriceTick = 5,      // minimum price step
    MinOpenHands = 6,   // minimum open hands
    MinCloseHands = 7,  // minimum close hands
    LastPrice = 8,      // latest price
    BidPrice = 9,       // best bid price
    BidVolume = 10,     // best bid volume
    AskPrice = 12,      // best ask price
    AskVolume = 13,     // best ask volume
    UpperLimit = 24,    // upper limit price
    LowerLimit = 25,    // lower limit price
    ExchType = 26,      // exchange type "1".."4"
};
// The answer is one record, read over the whole answer text: a CR LF that ends it stays in the
// last position received.
using ContractRecord = AnswerFields<ContractField, 27>;

// ---- 5201 price check ---------------------------------------------------------------------------

enum class PriceCheckField : int {
    MaxHands = 0,      // maximum orderable hands
    MaxHands2006 = 2,  // a second maximum, shown to servers of kind "2006"
};
// One record, read over the whole answer text.
using PriceCheckRecord = AnswerFields<PriceCheckField, 3>;

// ---- 5202 order confirmation --------------------------------------------------------------------

enum class OrderConfirmField : int {
    EntrustNo = 0,  // number of the order accepted
};
// One record, read over the whole answer text.
using OrderConfirmRecord = AnswerFields<OrderConfirmField, 1>;

// ---- 5300 funds ---------------------------------------------------------------------------------

enum class FundsField : int {
    OpeningEquity = 0,    // equity at the start of the day
    CurrentEquity,        // current equity
    EnableBalance,        // available funds
    FetchBalance,         // withdrawable funds
    HoldMargin,           // margin of the holdings
    HoldProfitMarked,     // holding profit, marked to market
    HoldProfitFloating,   // holding profit, floating
    CloseProfitMarked,    // closing profit, marked to market
    CloseProfitFloating,  // closing profit, floating
    Frozen,               // frozen for pending orders
    Interest,             // interest and penalty interest
    Fare,                 // fees
    ExchangeRisk,         // exchange risk ratio in percent; older servers leave it out
    Pledged,              // pledged amount
};

class FundsRecord : public AnswerFields<FundsField, 14> {
public:
    FundsRecord() = default;
    explicit FundsRecord(std::string_view line);
    // Whether the exchange risk ratio was sent: the record (without its CR LF) holds more than
    // twelve separators.
    bool hasExchangeRisk() const { return hasExchangeRisk_; }

private:
    bool hasExchangeRisk_ = false;
};

// ---- 5302 fills ---------------------------------------------------------------------------------

enum class FillField : int {
    BusinDate = 0,      // fill date YYYYMMDD
    Account = 2,        // the client's trading code at the exchange
    Code = 3,           // contract code
    OpenClose = 4,      // "1" open, "2" close, "4" close today
    BuySell = 5,        // "1" buy, "2" sell
    BusinPrice = 6,     // fill price
    BusinAmount = 7,    // filled hands
    BusinFare = 8,      // fee
    BusinTime = 11,     // fill time
    EntrustNo = 12,     // order number
    ClientNo = 14,      // client number
    DetailSerial = 15,  // fill serial
    PositionStr = 16,   // paging key
};
using FillRecord = AnswerFields<FillField, 17>;

// ---- 5303 holdings ------------------------------------------------------------------------------

enum class HoldField : int {
    ExchType = 0,            // exchange type "1".."4"
    Account = 1,             // the client's trading code at the exchange
    Code = 2,                // contract code
    BuySell = 3,             // "1" buy, "2" sell
    OpenAvgPrice = 4,        // average open price
    TotalAmount = 5,         // hands held
    TotalEnableAmount = 7,   // hands that may be closed
    Margin = 8,              // margin
    TodayEnableAmount = 10,  // hands of today's opens that may be closed
    ProfitMarked = 11,       // profit marked to market
    ProfitFloating = 12,     // floating profit
    PositionStr = 13,        // paging key ("2006" servers)
};
using HoldRecord = AnswerFields<HoldField, 14>;

// The layout of 5303 when the holdings are asked for combined by contract.
enum class CombinedHoldField : int {
    Code = 0,               // contract code
    TodayBuyEnableAmount,   // closable bought hands of today's opens
    TodaySellEnableAmount,  // closable sold hands of today's opens
    TotalBuyEnableAmount,   // closable bought hands
    TotalSellEnableAmount,  // closable sold hands
    BuyAvgPrice,            // average price of the bought hands
    SellAvgPrice,           // average price of the sold hands
    HoldProfit,             // holding profit
    ExchType,               // exchange type "1".."4"
};
using CombinedHoldRecord = AnswerFields<CombinedHoldField, 9>;

// ---- 5304 fund flow -----------------------------------------------------------------------------

enum class FundFlowField : int {
    Date = 0,      // date YYYYMMDD
    BusinFlag,     // kind of movement
    FlagName,      // name of the kind
    OccurBalance,  // amount moved
    Summary,       // remark
    Serial,        // serial; the paging key of older servers
    ClientNo,      // client number
    PreBalance,    // balance before
    PostBalance,   // balance after
    PositionStr,   // paging key of "2006" servers
};

class FundFlowRecord : public AnswerFields<FundFlowField, 10> {
public:
    using AnswerFields::AnswerFields;
    // The key a next page starts after, as the server of this kind sends it.
    const std::string& pagingKey(std::string_view serverKind) const {
        return text(serverKind == "2006" ? FundFlowField::PositionStr : FundFlowField::Serial);
    }
};

// ---- 5308 contract codes ------------------------------------------------------------------------

enum class ContractCodeField : int {
    Exchange = 0,     // "郑州", "大连", "上海" or "中金"
    Prefix = 1,       // the code's letters before the date part
    VarietyName = 2,  // variety name
    Months = 3,       // delivery months, separated by ',', in the order the contracts follow
    Count = 4,        // number of contracts to list
    YearMark = 5,     // "区分": the name carries the year's parity ("单" odd, "双" even)
    DateFormat = 6,   // "3": one year digit in the date part; anything else: two
};

// One record per variety; the answer's records end with CR LF.
class ContractCodeRecord : public AnswerFields<ContractCodeField, 7> {
public:
    using AnswerFields::AnswerFields;
    // The delivery months as numbers, empty items skipped; an item that is not a whole number
    // counts as 0.
    std::vector<int> months() const;
    // More contracts of one variety than this are not listed.
    static constexpr int kMaxContractCount = 1000;
    // The number of contracts; 0 when not a whole number or negative.
    int count() const;
    bool yearMarked() const;
    bool oneYearDigit() const { return trimmed(ContractCodeField::DateFormat) == "3"; }
};

// ---- 5506 exchange clocks -----------------------------------------------------------------------

enum class ExchangeClockField : int {
    Exchange = 0,    // "F1" Zhengzhou, "F2" Dalian, "F3" Shanghai, "F4" financial exchange
    Correction = 1,  // correction in milliseconds
    TimeOfDay = 2,   // the exchange's time of day HHMMSSmmm
};

class ExchangeClockRecord : public AnswerFields<ExchangeClockField, 3> {
public:
    using AnswerFields::AnswerFields;
    // 0 to 3 for "F1" to "F4" exactly; nothing for any other exchange text.
    std::optional<int> exchangeIndex() const;
};

// ---- 5998 system information --------------------------------------------------------------------

enum class SystemInfoField : int {
    Text = 2,  // the system information; line breaks of the text stay in it
};
// One record, read over the whole answer text.
using SystemInfoRecord = AnswerFields<SystemInfoField, 3>;

// ---- 5999 speed-test echo -----------------------------------------------------------------------

enum class EchoField : int {
    ClientCount = 1,      // clients connected to the site
    ConnectionLimit = 2,  // the site's connection limit; empty on older servers
};
// The text up to the first CR or LF of the answer.
using EchoRecord = AnswerFields<EchoField, 3>;

// ---- 5100 login check, line 1 -------------------------------------------------------------------

// The positions that mean the same on every server kind, then (from 19) those of the servers of
// kinds other than "2006".
enum class LoginField : int {
    ServerVersion = 0,      // the server's version
    Client = 1,             // the account the answer is for
    ClientName = 2,         // the client's name
    Rights = 3,             // rights digits
    QuotesOn = 4,           // "1": quotes are on
    BankOn = 5,             // "1": bank transfers are on
    BillConfirmState = 7,   // state of the bill confirmation
    ServerDate = 9,         // the server's date, days since 30 December 1899
    ShowSystemInfo = 10,    // "1": the system information is asked for
    LastTradeDate = 11,     // previous trading day
    CurrentTradeDate = 12,  // current trading day
    LastLoginIp = 13,       // address of the last login
    LastLoginDate = 16,     // date of the last login
    LastLoginTime = 17,     // time of the last login
    ServerKind = 18,        // "2006"; older servers send their configuration date here
    SystemInfo = 21,        // system information text, when not empty
    ServersTabFlag = 23,    // whether the servers tab shows

    ShowFee = 19,          // "1" shows fees; empty counts as "1"
    BillMode = 20,         // bill mode
    WebBillUrl = 21,       // address of the web bill (the same text as SystemInfo)
    OwnVersionText = 22,   // text shown when the server's version is lower
    FeeRowFlag = 23,       // "1": the funds list shows the fee row (the same as ServersTabFlag)
    BillConfirmMode = 24,  // bill confirmation mode
};

// The positions from 19 on of servers of kind "2006".
enum class Login2006Field : int {
    LoginEcho = 19,        // echo value sent back with later requests
    CALogin = 20,          // "1": a certificate login is required
    ConfigDate = 22,       // the server's configuration date
    ShowExchRisk = 24,     // whether the exchange risk ratio shows
    BillMode = 25,         // bill mode
    ShowFee = 26,          // "1" shows fees
    WebBillUrl = 27,       // address of the web bill
    ShowMarginRatio = 28,  // whether margin ratios show
    OwnVersionText = 29,   // text shown when the server's version is lower
    BillConfirmMode = 30,  // bill confirmation mode
};

class LoginRecord : public AnswerFields<LoginField, 31> {
public:
    using AnswerFields::AnswerFields;
    using AnswerFields::text;
    const std::string& text(Login2006Field f) const { return text(static_cast<LoginField>(f)); }
};

// ---- 5100 login check, lines 2 to n -------------------------------------------------------------

enum class TradeCodeField : int {
    ExchType = 0,   // exchange type "1".."4"
    TradeCode = 2,  // the client's trading code at that exchange
};
using TradeCodeRecord = AnswerFields<TradeCodeField, 3>;
