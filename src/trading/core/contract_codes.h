#pragma once
// The contracts of the coming months, made from the 5308 answer (one record per variety) and the
// current date: codes, names and the rows the code lists and quote lists hold.
#include <string>
#include <string_view>
#include <vector>

#include "trading/core/answer_records.h"

// The exchange whose quote list gets a contract's row.
enum class ContractExchange { None, Zhengzhou, Dalian, Shanghai, Financial };

struct ContractCode {
    std::string code;  // GBK
    std::string name;  // GBK
    ContractExchange exchange = ContractExchange::None;
    // "code|name", the line of the code lists.
    std::string codeRow() const { return code + '|' + name; }
    // The row of a quote list before any quote: the code row, twelve "-" and an empty field.
    std::string quoteRow() const { return codeRow() + "|-|-|-|-|-|-|-|-|-|-|-|-|"; }
};

// "郑州", "大连", "上海", "中金" (GBK, trimmed); None for anything else.
ContractExchange ContractExchangeOf(std::string_view gbkName);

// The contracts of one variety from `year` and `month` (1-12) on: the first listed month after
// the month before the current one, then the following months of the list, going on into the
// next year when the list runs out, `count` contracts in all. A record without months yields
// none. The year of a code is the current year's last two digits plus the years gone on, mod 100.
std::vector<ContractCode> ContractCodesOf(const ContractCodeRecord& record, int year, int month);

// Every record of a 5308 answer text, in the answer's order.
std::vector<ContractCode> ContractCodesOfAnswer(std::string_view answer, int year, int month);

// A code row as the code lists hold it: "code|name", the code ASCII letters followed by the date
// part (one or two year digits and a month 01-12), the name printable GBK without '|'. Lines
// read back from a file that are not such a row are not contracts.
bool IsContractCodeRow(std::string_view line);
