#pragma once
// brokerage-sim.ini: the stand-in brokerage's settings, clients and varieties (GBK).
//
//   [Server]     Version, ConfigDate, Kind, CipherKind, ConnectionLimit, CompressAbove,
//                PacketBody, PriceInterval, PriceSeed, LowerVersionText, TradeDate, LastTradeDate,
//                LoginTimeout, IdleTimeout, MaxConnections
//   [Clients]    List: the client numbers, separated by ','; each has a section [Client NUMBER]
//   [Client N]   Name, Password, FundPassword, Rights, ServerKind, the login answer's flags
//                and texts, TradeCode1..TradeCode4 (the client's trading code on exchange 1..4),
//                WithdrawBanks (NUMBER,NAME,ACCOUNT of each bank, separated by '/'),
//                WebBillCompanyId, WebBillKeyId, WebBillPassword (the web-bill data of 5507)
//   [Varieties]  PREFIX=exchange,name,delivery months,count,year digits,year mark,
//                previous settlement,price tick,limit percent
//                (months separated by '/'; year digits 1 or 2; year mark 区分 or empty)
//   [Bank N]     Accounts: the client's bank accounts (read by the bank desk, bank_desk.h)
//
// Every value that goes into an answer is checked here, so that no setting can break an
// answer's layout: a '|', ',' or a line break in a text is refused.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Prices are whole ten-thousandths.
using Price4 = int64_t;
constexpr Price4 kPriceUnit = 10000;

struct ServerSettings {
    std::string version = "1.0.0.0001";  // field 0 of the login answer
    int configDate = 20070516;           // the server's configuration date, YYYYMMDD
    std::string defaultKind = "2006";    // "2006" or "older": the kind of clients that name none
    char cipherKind = '2';
    int connectionLimit = 100;  // -1: an older server that reports no limit in the echo
    size_t compressAbove = 4096;
    size_t packetBody = 8192;
    int priceIntervalMs = 1000;  // 0: prices move only when asked
    uint32_t priceSeed = 1;
    std::string lowerVersionText;  // shown by a client newer than the server (may be empty)
    int tradeDate = 0;             // YYYYMMDD; 0: today
    int lastTradeDate = 0;         // YYYYMMDD; 0: the weekday before the trade date
    // A trade connection that has not logged in this many seconds after it was made is closed.
    int loginTimeoutS = 60;
    // A connection that has sent nothing this many seconds is closed (the client sends its
    // keep-alive every 20 s).
    int idleTimeoutS = 120;
    // Connections each server (trade, account opening) serves at once; one more is closed as
    // soon as it is made.
    int maxConnections = 200;
};

struct LoginFlags {
    bool quotesOn = false;
    bool bankOn = false;
    bool showSystemInfo = false;
    bool caLogin = false;  // "2006" only: certificate login required
    std::string billConfirmState = "0";
    std::string billConfirmMode = "0";
    std::string billMode = "0";
    std::string showFee = "1";
    std::string showExchRisk = "0";
    std::string showMarginRatio = "0";
    std::string serversTabFlag = "0";
    std::string loginEcho = "0";  // "2006" only
    std::string webBillUrl;
    std::string systemInfoText;
};

// The client's access to the monitoring centre's web bill (answer 5507); none when the company
// id is empty.
struct WebBillAccess {
    std::string companyId;
    std::string keyId;
    std::string password;
};

// A bank account of the client that the brokerage pays reserved withdrawals into by hand
// (the bank number list of 5504).
struct WithdrawBank {
    std::string number;   // bank number
    std::string name;     // GBK
    std::string account;  // the client's account at the bank
};

struct ClientConfig {
    int number = 0;
    std::string name;
    std::string password;      // trading password (password kind 1)
    std::string fundPassword;  // fund password (password kind 3); the trading password when unset
    std::string rights;        // digits, as the server sends them
    std::string serverKind;    // "2006" or "older"
    LoginFlags login;
    WebBillAccess webBill;
    std::array<std::string, 4> tradeCodes;  // exchange codes "1".."4"
    std::vector<WithdrawBank> withdrawBanks;
};

// A variety of an exchange: the day's contracts are made from it (contract_listing.h).
struct VarietyConfig {
    std::string prefix;         // the letters of its codes ("SR", "cu")
    std::string exchange;       // "1".."4"
    std::string name;           // GBK ("白糖")
    std::vector<int> months;    // delivery months 1..12, rising
    int count = 0;              // contracts listed at a time
    bool oneYearDigit = false;  // "SR705" rather than "SR0705"
    bool yearMark = false;      // the names carry the year's parity (单 odd, 双 even)
    Price4 prevSettle = 0;      // of the nearest contract
    Price4 tick = 0;
    int limitPercent = 0;
};

struct ContractConfig {
    std::string code;
    std::string exchange;  // "1".."4"
    std::string name;
    Price4 prevSettle = 0;
    Price4 tick = 0;
    int limitPercent = 0;
};

struct SimConfig {
    ServerSettings server;
    std::vector<ClientConfig> clients;
    std::vector<VarietyConfig> varieties;
    // The day whose contracts are listed, YYYYMMDD (not in the file: --date); 0: the clock's
    // day, followed when it changes.
    int contractDate = 0;
};

// Reads the file at `path`. On failure returns false and sets `error` to a message naming the
// file, the section and the key that is missing or invalid.
bool LoadSimConfig(const std::string& path, SimConfig& out, std::string& error);

// A text fit for a '|'-separated answer field: no '|' and no line break outside double-byte
// characters.
bool IsFieldText(std::string_view s);

// A date YYYYMMDD (a day of the calendar, year 1000 to 9999); false for anything else.
bool ParseDate(std::string_view text, int& yyyymmdd);

// A price as text: at most four decimals, trailing zeros dropped ("3050", "3050.2").
std::string PriceText(Price4 p);
// Reads a price with at most four decimals; false for anything else.
bool ParsePrice(std::string_view text, Price4& out);
