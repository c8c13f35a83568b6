/*
 * Composes the order log's lines for single and batch orders, withdrawals and their answers. Each
 * function gathers its fields in column order and passes them to Record, which puts the time in
 * front and ends every field with '|'. Entry items arrive as a code and a word parted by blanks,
 * and ItemWord takes out the part needed. The functions just return text; writing it is left to
 * the caller.
 */
#include "trading/core/order_log_lines.h"

#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/order_log.h"

namespace {

std::string Record(const std::tm& now, const std::vector<std::string>& fields) {
    std::string r = FormatLogTime(now) + "|";
    for (const std::string& f : fields) r += f + "|";
    return r;
}

// The open/close field of a normal order's record.
std::string OpenCloseField(const NormalOrderLogInput& in) {
    const std::string entered = ItemWord(in.enteredOpenClose, 0);
    // Item "6" is logged as the bare code that was sent, with no word.
    if (entered == "6") return in.sentOpenClose;
    if (entered == "5") {
        // Item "5" stands for two orders, a close and an open, so the word follows what was sent:
        // "1" logs 开仓, "4" logs 平今仓 and other codes 平仓.
        if (in.sentOpenClose == "1") return G("开仓");
        if (in.sentOpenClose == "4") return G("平今仓");
        return G("平仓");
    }
    return ItemWord(in.enteredOpenClose, 1);
}

}  // namespace

// Words count from 0 and runs of blanks part them once: "1  买入" gives "1" for index 0 and "买入" for
// index 1. An index past the last word gives an empty string.
std::string ItemWord(std::string_view item, int index) {
    size_t pos = 0;
    for (int word = 0;; ++word) {
        while (pos < item.size() && item[pos] == ' ') ++pos;
        if (pos >= item.size()) return {};
        size_t end = pos;
        while (end < item.size() && item[end] != ' ')
            end += IsGbkLeadByte(static_cast<unsigned char>(item[end])) ? 2 : 1;
        // A lead byte without its trail at the end steps one past the text, so the end is pulled
        // back.
        if (end > item.size()) end = item.size();
        if (word == index) return std::string(item.substr(pos, end - pos));
        pos = end;
    }
}

std::string NormalOrderLogRecord(const std::tm& now, const NormalOrderLogInput& in) {
    std::vector<std::string> fields = {std::to_string(in.clientNo),
                                       in.account,
                                       ExchangeNameOfCode(in.exchType),
                                       in.code,
                                       OpenCloseField(in),
                                       ItemWord(in.buySell, 1),
                                       in.hedge ? G("套保") : G("投机"),
                                       in.price,
                                       in.hands};
    // Adds an empty tenth field, so such a record ends in "||"; exchange "3" keeps nine fields.
    if (ItemWord(in.enteredOpenClose, 0) == "5" && in.exchType != "3") fields.emplace_back();
    return Record(now, fields);
}

std::string OrderSentText(std::string_view entrustNo) {
    return G("委托发送成功,委托号：") + std::string(entrustNo);
}

std::string OrderAnswerLogRecord(const std::tm& now, std::string_view status,
                                 std::string_view tail) {
    // The tail follows the closing '|' as it is, without a separator of its own.
    return Record(now, {std::string(status)}) + std::string(tail);
}

std::string WithdrawLogRecord(const std::tm& now, const WithdrawLogInput& in) {
    std::string hedge = in.hedge;
    // Any code but "1" counts as hedging; without the flag the text is already the word to log.
    if (in.hedgeIsCode) hedge = in.hedge == "1" ? G("投机") : G("套保");
    return Record(
        now, {std::to_string(in.clientNo), in.account, ExchangeNameOfCode(in.exchType), in.code,
              G("撤单(") + in.hd + ")", in.bs, hedge, in.price, in.entrustAmount});
}

std::string WithdrawAnswerLogRecord(const std::tm& now, std::string_view status) {
    return Record(now, {std::string(status)});
}

// The batch label takes the place of the account, and the price step is appended outside Record,
// so this line ends without '|'.
std::string BatchOrderLogRecord(const std::tm& now, const BatchOrderLogInput& in) {
    return Record(now, {std::to_string(in.clientNo), G("批量委托"), ExchangeNameOfCode(in.exchType),
                        in.code, ItemWord(in.openClose, 1), ItemWord(in.buySell, 1), G("投机"),
                        in.price, in.hands, G("拆分笔数：") + std::to_string(in.count)}) +
           G("每笔价差：") + in.step;
}

std::string BatchWithdrawLogRecord(const std::tm& now, const BatchWithdrawLogInput& in) {
    std::string bs;
    // Dropping blanks byte by byte cannot split a character, because GBK trail bytes start at
    // 0x40.
    for (char c : in.bs)
        if (c != ' ') bs += c;
    return Record(now, {std::to_string(in.clientNo), G("批量委托"), ExchangeNameOfCode(in.exchType),
                        in.code, G("撤单(") + in.hd + ")", bs, in.hedge, in.price, in.hands});
}
