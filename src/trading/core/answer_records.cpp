/*
 * Turns received field text into checked values, with a default or nothing for malformed input.
 */
#include "trading/core/answer_records.h"

#include "common/gbk.h"

FundsRecord::FundsRecord(std::string_view line) : AnswerFields(line) {
    // A missing field and an empty one both read as empty text, so separators are counted: the
    // thirteenth ends position 12.
    size_t separators = 0;
    for (char c : line) separators += c == '|';
    hasExchangeRisk_ = separators > 12;
}

std::optional<int> ExchangeClockRecord::exchangeIndex() const {
    const std::string& exchange = text(ExchangeClockField::Exchange);
    if (exchange.size() != 2 || exchange[0] != 'F' || exchange[1] < '1' || exchange[1] > '4')
        return std::nullopt;
    return exchange[1] - '1';
}

std::vector<int> ContractCodeRecord::months() const {
    std::vector<int> out;
    const std::string& list = text(ContractCodeField::Months);
    size_t start = 0;
    // "1,,5,x" gives 1, 5, 0, and "100" also gives 0. After the last item, start passes size() and
    // the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string_view item = TrimView(std::string_view(list).substr(start, end - start));
        if (!item.empty()) {
            long long m = 0;
            out.push_back(TryParseInt(item, m) && m > 0 && m < 100 ? static_cast<int>(m) : 0);
        }
        start = end + 1;
    }
    return out;
}

int ContractCodeRecord::count() const {
    const std::optional<long long> n = integer(ContractCodeField::Count);
    if (!n || *n < 0) return 0;
    // Capped before the cast, so a huge number cannot overflow int: "1500" gives 1000.
    return *n > kMaxContractCount ? kMaxContractCount : static_cast<int>(*n);
}

bool ContractCodeRecord::yearMarked() const {
    return trimmed(ContractCodeField::YearMark) == G("区分");
}
