/*
 * Carries parked orders from their stored lines to the order request and back to the line that an
 * answer names. ParkedStore holds the lines in memory, and changes reach the file only through
 * save. To send one, ParkedSendable decides on its status, then ParkedTicket checks the codes and
 * numbers and makes the ticket that NewOrderBody writes. ParkedConfirmRecord reads the parked
 * number from the answer and turns it into an index of the store. This works only while each
 * order's number stays its index plus one.
 */
#include "trading/core/parked_orders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <climits>
#include <cstdio>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/order_log.h"
#include "common/stored_file.h"

namespace {

std::string Joined(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields) line += f + "|";
    return line;
}

std::string Mark(bool chosen) {
    return chosen ? G("★") : G("☆");
}

}  // namespace

// Every member is assigned from the line, so the defaults of the struct do not survive a position
// the line lacks.
ParkedOrder ParkedOrder::FromLine(std::string_view line) {
    const ParkedLine f(line);
    ParkedOrder o;
    // The choice is read from the last column; the star in the first is for display and is ignored
    // on reading. Line and RowLine write both from `chosen`, so they agree.
    o.chosen = f.trimmed(ParkedField::bChoose) == "1";
    o.number = f.text(ParkedField::PreEntrustNo);
    o.code = f.text(ParkedField::Code);
    o.buySell = f.text(ParkedField::Bs);
    o.openClose = f.text(ParkedField::Hd);
    o.price = f.text(ParkedField::Price);
    o.amount = f.text(ParkedField::Amount);
    o.status = f.text(ParkedField::Status);
    o.hedge = f.text(ParkedField::Hedge);
    o.time = f.text(ParkedField::Time);
    o.exchType = f.text(ParkedField::ExchType);
    o.account = f.text(ParkedField::FundAccount);
    return o;
}

// The fields must follow the order of ParkedField, as FromLine finds them by position. RowLine
// keeps the same positions.
std::string ParkedOrder::Line() const {
    return Joined({Mark(chosen), number, code, buySell, openClose, price, amount, status, hedge,
                   time, exchType, account, chosen ? "1" : "0"});
}

std::string ParkedOrder::RowLine() const {
    return Joined({Mark(chosen), number, code, ParkedBsText(buySell), ParkedHdText(openClose),
                   price, amount, ParkedStatusText(status), ParkedHedgeText(hedge), time, exchType,
                   account, chosen ? "1" : "0"});
}

std::string ParkedBsText(std::string_view code) {
    if (code == "1") return G("买入");
    if (code == "2") return G(" 卖出");
    return std::string(code);
}

std::string ParkedHdText(std::string_view code) {
    if (code == "1") return G("开仓");
    if (code == "2") return G(" 平仓");
    if (code == "4") return G(" 平今仓");
    return std::string(code);
}

std::string ParkedHedgeText(std::string_view code) {
    if (code == "1") return G("投机");
    if (code == "0") return G("套保");
    return std::string(code);
}

std::string ParkedStatusText(std::string_view code) {
    if (code == parked_status::kUnsent) return G("未发送");
    if (code == parked_status::kSent) return G("已发送");
    if (code == parked_status::kVoid) return G("作废");
    return std::string(code);
}

// ---- The store ----------------------------------------------------------------------------------

bool ParkedStore::load(std::string* error) {
    return LoadStoredRows(path_, orders, error);
}

bool ParkedStore::save(std::string* error) const {
    if (!SaveStoredRows(path_, orders, error)) return false;
    // The store's date is the day the program's clock gives, which the start compares with
    // today's: the file system stamps its own time, which a shifted clock does not follow.
    struct timespec now {};
    // The stamp comes after the rows are written, since writing would set the time again. A
    // failure here does not fail the save: the rows are already stored, and the file keeps the
    // time the file system gave it.
    if (::clock_gettime(CLOCK_REALTIME, &now) == 0) {
        const struct timespec times[2] = {now, now};
        (void)::utimensat(AT_FDCWD, path_.c_str(), times, 0);
    }
    return true;
}

size_t ParkedStore::add(ParkedOrder order) {
    // The number is taken before the append and replaces whatever the caller had set. With 4
    // orders stored, the new one gets number "5" and index 4.
    order.number = std::to_string(orders.size() + 1);
    orders.push_back(std::move(order));
    return orders.size() - 1;
}

ParkedOrder* ParkedStore::at(long long index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= orders.size()) return nullptr;
    // The pointer leads into the vector: add, load or any other change of its size can leave it
    // dangling, so fetch it again afterwards.
    return &orders[static_cast<size_t>(index)];
}

// ---- Sending ------------------------------------------------------------------------------------

bool ParkedSendable(const ParkedOrder& o, bool allowResend) {
    // Allowing a resend frees sent orders only; a void one stays blocked either way.
    return o.status == parked_status::kUnsent || (o.status == parked_status::kSent && allowResend);
}

std::optional<OrderTicket> ParkedTicket(const ParkedOrder& o, std::string& refusal) {
    // The codes are checked and sent without blanks around them. The first failing check sets the
    // refusal and ends the work; on success `refusal` is left as it was.
    const std::string bs = TrimStr(o.buySell);
    const std::string hd = TrimStr(o.openClose);
    const std::string hedge = TrimStr(o.hedge);
    if (bs != "1" && bs != "2") {
        refusal = G("预委托买卖方向错误");
        return std::nullopt;
    }
    if (hd != "1" && hd != "2" && hd != "4") {
        refusal = G("预委托开平仓方向错误");
        return std::nullopt;
    }
    if (hedge != "1" && hedge != "0") {
        refusal = G("预委托投机、套保设置错误");
        return std::nullopt;
    }
    long long hands = 0;
    long long number = 0;
    // The amount is stored with thousands separators, which must go before parsing: "1,200" gives
    // 1200. Zero and negative hands are refused.
    if (!TryParseInt(TrimStr(RemoveCommas(o.amount)), hands) || hands <= 0) {
        refusal = G("预委托手数错误");
        return std::nullopt;
    }
    // The upper bound protects the cast to int below, as the ticket carries the number as an int.
    if (!TryParseInt(TrimStr(o.number), number) || number <= 0 || number > INT_MAX) {
        refusal = G("预委托号错误");
        return std::nullopt;
    }
    OrderTicket t;
    t.exchType = o.exchType;
    t.account = o.account;
    t.code = o.code;
    t.openClose = hd;
    t.buySell = bs;
    // In the store "0" means hedging, which becomes true here; HedgeFlag turns it back into "0" in
    // the request.
    t.hedge = hedge == "0";
    t.price = RemoveCommas(o.price);
    t.hands = hands;
    t.parkedNumber = static_cast<int>(number);
    return t;
}

std::string ParkedOrderLogRecord(const std::tm& now, int clientNo, const ParkedOrder& o) {
    const std::string hd = TrimStr(o.openClose);
    // Any code other than "1" and "2" reads as 平今仓, and the buy/sell and hedge texts below fall
    // back in the same way. The record is therefore meaningful only for an order whose codes
    // ParkedTicket accepts.
    const std::string openClose = hd == "1" ? G("开仓") : hd == "2" ? G("平仓") : G("平今仓");
    return FormatLogTime(now) + "|" +
           Joined({std::to_string(clientNo), G("发送预委托"), o.account,
                   ExchangeNameOfCode(o.exchType), o.code, openClose,
                   TrimStr(o.buySell) == "1" ? G("买") : G("卖"),
                   TrimStr(o.hedge) == "1" ? G("投机") : G("套保"), o.price, o.amount});
}

std::string ParkedTimeText(const std::tm& now) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return buf;
}

// ---- 5202 answer --------------------------------------------------------------------------------

namespace {

std::string_view SecondRecord(std::string_view answer) {
    // From "812\r\n5\r\n" this gives "5". A second line without its CR LF is taken to the end of
    // the text, and an answer without any CR LF gives an empty record.
    const size_t lineEnd = answer.find("\r\n");
    if (lineEnd == std::string_view::npos) return {};
    std::string_view rest = answer.substr(lineEnd + 2);
    const size_t next = rest.find("\r\n");
    return next == std::string_view::npos ? rest : rest.substr(0, next);
}

}  // namespace

ParkedConfirmRecord::ParkedConfirmRecord(std::string_view answer)
    : AnswerFields(SecondRecord(answer)) {}

std::optional<size_t> ParkedConfirmRecord::storeIndex(size_t storeSize) const {
    const std::optional<long long> number = integer(ParkedConfirmField::PreEntrustNo);
    // Numbers count from 1 and indexes from 0: with 3 lines stored, number 3 gives index 2 and
    // number 4 gives nothing. Refusing 0 also keeps the subtraction below from wrapping round to a
    // huge index.
    if (!number || *number < 1 || static_cast<unsigned long long>(*number) > storeSize)
        return std::nullopt;
    return static_cast<size_t>(*number - 1);
}
