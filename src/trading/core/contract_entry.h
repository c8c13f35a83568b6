#pragma once
// What the entry pages do alike with a contract check's answer: the client's trading code at the
// contract's exchange, and the code written in the case its exchange uses.
#include <string>
#include <string_view>

#include "common/operator_record.h"

// The client's trading code at exchange "1".."4"; empty for any other exchange.
std::string TradeCodeOf(const TROperator& op, std::string_view exchType);

// The code upper-cased for the exchanges "1" and "4", lower-cased for the others (ASCII letters;
// double-byte characters stay as they are).
std::string CodeInExchangeCase(std::string_view code, std::string_view exchType);
