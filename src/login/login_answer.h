#pragma once
// The login check 5100: its request body and the reading of its answer into the operator record.
#include <optional>
#include <string>
#include <string_view>

#include "common/operator_record.h"

// Body of 5100: "0||account|||password|version|kind|1|0|".
std::string LoginRequestBody(std::string_view account, std::string_view password,
                             std::string_view programVersion, int passwordKind);

// What the answer asks the login form to show or do besides filling the record.
struct LoginAnswerResult {
    bool clientMatches = false;     // field 1 equals the account sent
    std::string versionMessage;     // GBK; empty when the versions agree
    bool configOutdated = false;    // the server's configuration date is newer than ours
    std::optional<int> serverDate;  // server's date as YYYYMMDD when field 9 holds a usable one
};

// Reads a successful 5100 answer `text` into `op` (fields of line 1, then the exchange trading
// codes of lines 2 to n). `programVersion` is the program's file version; `localConfigDate` is
// [INIVersion] LastDate. The account, password and client number are set by the caller, which
// also decides what to do when the client does not match (nothing is filled then).
LoginAnswerResult ReadLoginAnswer(std::string_view text, long long expectedClient,
                                  std::string_view programVersion, int localConfigDate,
                                  TROperator& op);

// A day count (days since 30 December 1899) as YYYYMMDD; nullopt when it is not a whole number
// or the date lies outside the years 2000 to 2100.
std::optional<int> DayCountToDate(std::string_view field);
