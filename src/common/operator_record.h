#pragma once
// The login and connection state of one program run: the operator record, the status records
// and the other shared values. One ProgramContext per program run, passed by reference.
#include <array>
#include <cstdint>
#include <string>

#include "protocol_settings.h"

struct TROperator {
    int RequestPrefixNo = 0;        // first common request field, always sent as "0"
    std::string RequestPrefixText;  // second common request field, always empty
    int ClientNo = 0;               // logged-in client; 0 until the login succeeds
    std::string ClientName;
    int PassChangePrefixNo = 0;
    std::string Password;
    std::string ExchType;
    std::string ExchTradeCode1, ExchTradeCode2, ExchTradeCode3, ExchTradeCode4;
    std::array<char, 81>
        AnswerHeader{};  // header of the answer being read (80 bytes; 81 in Mossgrove)
    std::array<char, 81> RequestHeader{};  // header of the request being built
    std::string RequestFunction;           // the request's FunctionNo, written by every sender
    std::string RequestBody;               // plain body; enciphered in place by PackRequest
    std::string TradeHost;
    int TradePort = 0;
    int PushPort = 0;
    int LocalPushPort = 0;
    bool UseProxy = false;
    std::string SocksLevel;  // "5" or "4"
    std::string ProxyHost;
    std::string ProxyPort;
    bool ProxyAuth = false;
    std::string ProxyUser;
    std::string ProxyPassword;  // in clear in memory only; never logged
    std::string QuoteHost;
    int QuotePort = 0;
    int LocalQuotePort = 0;
    bool SkipMaxAmountCheck = false;
    bool MaySend = false;
    bool AwaitingAnswer = false;
    double RequestTime = 0;  // steady-clock seconds when the last request was sent
    bool QuotesOn = false;
    bool BankOn = false;
    std::string Rights;  // rights digits without "2", "3" and "4"
    std::string BillConfirmState;
    std::string ServerVersion;
    std::string TransferPassword;
    std::string TradeSiteName;
    bool ShowSystemInfo = false;
    std::string LastTradeDate;
    std::string CurrentTradeDate;
    std::string LastLoginIp;
    std::string LastLoginDate;
    std::string LastLoginTime;
    int AgentNo = 0;
    int PasswordKind = 0;  // 1 trading password, 3 fund password
    std::string ServerKind;
    std::string LoginEcho;
    bool CALogin = false;
    std::string CertText;
    std::string CAPassword;
    std::string SystemInfoText;
    std::string ServersTabFlag;
    std::string ShowExchRisk;
    std::string ShowFee;
    std::string FeeRowFlag;
    std::string BillMode;
    std::string WebBillUrl;
    std::string BillConfirmMode;
    std::string ShowMarginRatio;
};

// Status record: Kind '0' waiting or information (black), '1' failure (red), '2' success (green).
struct TRDisplay {
    char Kind = '0';
    std::string Text;
};

constexpr int kSendBufferSize = 8192;

struct ProgramContext {
    TROperator Operator;
    TRDisplay StatusDisplay;
    TRDisplay StatusDisplay2;
    ProtocolSettings Protocol;
    int RequestSeqNo = 0;    // last request sequence number; one counter for every sender
    std::string SendBuffer;  // header and body of the request being sent
    std::string ExeDir;      // program folder with a trailing '/'
    bool CALoginRequired = false;
};
