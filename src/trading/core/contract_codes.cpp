/*
 * Turns a variety's record into dated contracts by walking its month list forward from a given
 * date, and checks code rows read as text. ContractCodesOfAnswer parses the records and hands each
 * to ContractCodesOf, which settles month and year offset step by step and lets Build compose code
 * and name. Nothing is kept between calls, so the caller supplies the date.
 */
#include "trading/core/contract_codes.h"

#include "common/gbk.h"
#include "common/new_function.h"

namespace {

std::string TwoDigits(int n) {
    std::string text = std::to_string(n);
    if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
    return text;
}

ContractCode Build(const ContractCodeRecord& r, ContractExchange exchange, int yy, int offset,
                   int m) {
    const int year = (yy + offset) % 100;
    const std::string yearText = TwoDigits(year);
    // A variety with one year digit loses the tens: May 2026 gives "605" instead of "2605". The
    // month keeps two digits in both forms, which IsContractCodeRow relies on.
    const std::string datePart = (r.oneYearDigit() ? yearText.substr(1) : yearText) + TwoDigits(m);
    ContractCode c;
    c.code = r.text(ContractCodeField::Prefix) + datePart;
    c.name = r.text(ContractCodeField::VarietyName);
    if (r.yearMarked()) c.name += G(year % 2 != 0 ? "单" : "双");
    // Short names (at most two Chinese characters) get "月" after the month.
    const bool shortName = c.name.size() <= 4;
    // The length was taken after the year mark and before the month, so a two-character variety
    // with a mark is already 6 bytes and gets no "月".
    c.name += TwoDigits(m);
    if (shortName) c.name += G("月");
    c.exchange = exchange;
    return c;
}

}  // namespace

ContractExchange ContractExchangeOf(std::string_view gbkName) {
    const std::string_view name = TrimView(gbkName);
    if (name == G("郑州")) return ContractExchange::Zhengzhou;
    if (name == G("大连")) return ContractExchange::Dalian;
    if (name == G("上海")) return ContractExchange::Shanghai;
    if (name == G("中金")) return ContractExchange::Financial;
    return ContractExchange::None;
}

std::vector<ContractCode> ContractCodesOf(const ContractCodeRecord& record, int year, int month) {
    std::vector<ContractCode> out;
    const std::vector<int> months = record.months();
    if (months.empty()) return out;
    const int count = record.count();
    const ContractExchange exchange = ContractExchangeOf(record.text(ContractCodeField::Exchange));
    const int yy = ((year % 100) + 100) % 100;
    int offset = 0;
    // One below the current month, so that the current month itself can still be picked.
    int last = month - 1;
    for (int made = 0; made < count; ++made) {
        int taken = -1;
        // Takes the first entry above the last month, which is the next in time when the list
        // ascends. Months 1, 5, 9 from October 2025 with a count of 4: nothing is above 9, so the
        // year moves on, giving 2601, 2605, 2609 and then 2701.
        for (int m : months)
            if (m > last) {
                taken = m;
                break;
            }
        if (taken < 0) {
            last = 0;
            ++offset;
            taken = months.front();
        }
        out.push_back(Build(record, exchange, yy, offset % 100, taken));
        last = taken;
    }
    return out;
}

std::vector<ContractCode> ContractCodesOfAnswer(std::string_view answer, int year, int month) {
    std::vector<ContractCode> out;
    for (const ContractCodeRecord& r : ParseAnswerRecords<ContractCodeRecord>(answer)) {
        std::vector<ContractCode> codes = ContractCodesOf(r, year, month);
        out.insert(out.end(), std::make_move_iterator(codes.begin()),
                   std::make_move_iterator(codes.end()));
    }
    return out;
}

bool IsContractCodeRow(std::string_view line) {
    // Longer than any variety's code or name (names are the variety's and "单05月").
    constexpr size_t kMaxPrefix = 8;
    constexpr size_t kMaxName = 40;
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos) return false;
    const std::string_view code = line.substr(0, bar);
    const std::string_view name = line.substr(bar + 1);
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    size_t letters = 0;
    while (letters < code.size() && letter(code[letters])) ++letters;
    const size_t digits = code.size() - letters;
    if (letters == 0 || letters > kMaxPrefix || (digits != 3 && digits != 4)) return false;
    for (size_t i = letters; i < code.size(); ++i)
        if (code[i] < '0' || code[i] > '9') return false;
    const int month = (code[code.size() - 2] - '0') * 10 + (code.back() - '0');
    if (month < 1 || month > 12) return false;
    if (name.empty() || name.size() > kMaxName) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A trail byte can equal '|' (0x7C), so a double-byte character is consumed whole before
        // the single-byte test. A lead byte at the very end is half a character and fails the row.
        if (IsGbkLeadByte(c)) {
            if (i + 1 >= name.size()) return false;
            const auto trail = static_cast<unsigned char>(name[++i]);
            if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
        } else if (c < 0x20 || c >= 0x7F || c == '|') {
            return false;
        }
    }
    return true;
}
