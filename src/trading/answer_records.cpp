/*
 * Takes a flag from the number of '|' in a funds line and an index from a two-character exchange
 * code.
 */
#include "trading/answer_records.h"

FundsRecord::FundsRecord(std::string_view line) : AnswerFields(line) {
    size_t separators = 0;
    for (char c : line) separators += c == '|';
    // 13 separators set it, 12 do not.
    hasExchangeRisk_ = separators > 12;
}

std::optional<int> ExchangeClockRecord::exchangeIndex() const {
    const std::string& exchange = text(ExchangeClockField::Exchange);
    if (exchange.size() != 2 || exchange[0] != 'F' || exchange[1] < '1' || exchange[1] > '4')
        return std::nullopt;
    // "F1" gives 0, "F4" gives 3.
    return exchange[1] - '1';
}
