/*
 * Picks the operator's trading code by exchange type and rewrites a contract code in that
 * exchange's letter case, both as plain lookups without state.
 */
#include "trading/core/contract_entry.h"

#include "common/gbk.h"
#include "common/new_function.h"

std::string TradeCodeOf(const TROperator& op, std::string_view exchType) {
    if (exchType == "1") return op.ExchTradeCode1;
    if (exchType == "2") return op.ExchTradeCode2;
    if (exchType == "3") return op.ExchTradeCode3;
    if (exchType == "4") return op.ExchTradeCode4;
    return {};
}

std::string CodeInExchangeCase(std::string_view code, std::string_view exchType) {
    if (exchType == "1" || exchType == "4") return UpperCaseAscii(code);
    std::string out(code);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        // Trail bytes of GBK can fall in 'A'..'Z', so the pair is skipped; lower-casing one would
        // change the character.
        if (IsGbkLeadByte(c) && i + 1 < out.size())
            ++i;
        else if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}
