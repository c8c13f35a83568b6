#include "reserve_handlers.h"

#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "handler_support.h"

namespace rs = reservation_status;

std::string ReservationStatusName(char status) {
    switch (status) {
        case rs::kUnconfirmed:
            return G("未确认");
        case rs::kConfirmed:
            return G("已确认");
        case rs::kDrawn:
            return G("成功");
        case rs::kCancelled:
            return G("取消");
        default:
            return {};
    }
}

std::string ReservationKindName(char kind) {
    return kind == '3' ? G("银期转帐") : G("手工转帐");
}

namespace {

constexpr int kBadReservation = 251040;
constexpr int kBadPassword = 251041;

const WithdrawBank* BankOf(const SimClient& client, std::string_view number) {
    for (const WithdrawBank& b : client.config.withdrawBanks)
        if (b.number == number) return &b;
    return nullptr;
}

// An amount in whole cents above 0 (at most two decimals), in ten-thousandths; 0 for anything
// else.
int64_t CentsAmount(std::string_view text) {
    Price4 amount = 0;
    if (!ParsePrice(TrimView(text), amount) || amount <= 0 || amount % 100 != 0) return 0;
    return amount;
}

// ---- 5504 ---------------------------------------------------------------------------------------

// The client's banks: number, name, account.
SimReply Banks(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    std::string body;
    for (const WithdrawBank& b : client->config.withdrawBanks)
        body += JoinFields({b.number, b.name, b.account}) + "\r\n";
    return SimReply::Ok(body);
}

// ---- 5501 ---------------------------------------------------------------------------------------

// Field 6 the bank number, 7 the kind ("0" manual, "3" bank-futures), 8 the reserved date, 9 the
// amount, 10 the date it stays valid until, 11 the remark. The answer names the serial number.
SimReply Register(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    BackOffice& office = book.office();
    const SimClient* client = Caller(office, request, session, refusal);
    if (!client) return refusal;
    const std::string& serverKind = client->config.serverKind;
    auto refuse = [&](const char* why) { return Refuse(serverKind, {kBadReservation, G(why)}); };

    SimReservation r;
    r.client = client->config.number;
    r.date = office.today();
    const std::string kind = TrimStr(request.field(7));
    if (kind != "0" && kind != "3") return refuse("出金类型非法");
    r.kind = kind[0];
    r.bankNo = TrimStr(request.field(6));
    // A manual transfer goes to a bank the brokerage knows the client's account at; a
    // bank-futures transfer names one of the client's transfer banks.
    if (r.kind == '0' ? !BankOf(*client, r.bankNo) : r.bankNo.empty() || r.bankNo == "0")
        return refuse("银行帐号不存在");
    if (!ParseDate(TrimStr(request.field(8)), r.reservedDate) || r.reservedDate < r.date)
        return refuse("预约日期非法");
    if (!ParseDate(TrimStr(request.field(10)), r.validDate) || r.validDate < r.reservedDate)
        return refuse("有效日期非法");
    r.amount = CentsAmount(request.field(9));
    if (r.amount == 0) return refuse("预约金额非法");
    r.remark = request.field(11);

    auto& all = office.reservations();
    r.serial = all.empty() ? 1 : all.rbegin()->first + 1;
    const int64_t serial = r.serial;
    all.emplace(serial, std::move(r));
    office.changed(StateChange::Kind::Reservation, serial);
    return SimReply::Ok(JoinFields({std::to_string(serial)}) + "\r\n");
}

// ---- 5502 ---------------------------------------------------------------------------------------

// Field 6 the first and 7 the last day of registration. Each reservation of the client
// registered in those days, oldest first: serial, client, bank account, date, bank name, kind,
// kind name, bank number, reserved date, execute date, valid date, amount, status, status name,
// remark. Those listed unconfirmed are confirmed afterwards.
SimReply Query(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    BackOffice& office = book.office();
    const SimClient* client = Caller(office, request, session, refusal);
    if (!client) return refusal;
    int from = 0, to = 0;
    if (!ParseDate(TrimStr(request.field(6)), from) || !ParseDate(TrimStr(request.field(7)), to))
        return Refuse(client->config.serverKind, {kBadReservation, G("查询日期非法")});
    std::string body;
    std::vector<int64_t> seen;
    for (auto& [serial, r] : office.reservations()) {
        if (r.client != client->config.number || r.date < from || r.date > to) continue;
        const WithdrawBank* bank = BankOf(*client, r.bankNo);
        body += JoinFields({std::to_string(serial), std::to_string(r.client),
                            bank ? bank->account : std::string(), std::to_string(r.date),
                            bank ? bank->name : std::string(), std::string(1, r.kind),
                            ReservationKindName(r.kind), r.bankNo, std::to_string(r.reservedDate),
                            r.executeDate ? std::to_string(r.executeDate) : std::string(),
                            std::to_string(r.validDate), MoneyText(r.amount),
                            std::string(1, r.status), ReservationStatusName(r.status),
                            r.remark}) +
                "\r\n";
        if (r.status == rs::kUnconfirmed) seen.push_back(serial);
    }
    for (const int64_t serial : seen) {
        office.reservations()[serial].status = rs::kConfirmed;
        office.changed(StateChange::Kind::Reservation, serial);
    }
    return SimReply::Ok(body);
}

// ---- 5503 ---------------------------------------------------------------------------------------

// Field 4 the fund password, 6 the bank number, 7 "-" and the amount, 8 the summary, 10 the
// serial number. A confirmed reservation within its valid date is drawn once, for at most its
// amount and the funds available; the money leaves the funds as a fund-flow movement.
SimReply Draw(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    BackOffice& office = book.office();
    const SimClient* client = Caller(office, request, session, refusal);
    if (!client) return refusal;
    const std::string& serverKind = client->config.serverKind;
    auto refuse = [&](int number, const char* why) { return Refuse(serverKind, {number, G(why)}); };
    if (request.field(4) != client->config.fundPassword) return refuse(kBadPassword, "资金密码错误");
    long long serial = 0;
    auto& all = office.reservations();
    const auto it = TryParseInt(request.field(10), serial) ? all.find(serial) : all.end();
    if (it == all.end() || it->second.client != client->config.number)
        return refuse(kBadReservation, "预约记录不存在");
    SimReservation& r = it->second;
    if (r.status != rs::kConfirmed) return refuse(kBadReservation, "预约记录未确认或已处理");
    if (r.validDate < office.today()) return refuse(kBadReservation, "预约记录已过期");
    if (TrimStr(request.field(6)) != r.bankNo) return refuse(kBadReservation, "银行与预约不符");
    const std::string amountText = TrimStr(request.field(7));
    const int64_t amount =
        amountText.size() > 1 && amountText[0] == '-' ? CentsAmount(amountText.substr(1)) : 0;
    if (amount == 0) return refuse(kBadReservation, "取款金额非法");
    if (amount > r.amount) return refuse(kBadReservation, "取款金额大于预约金额");
    if (amount > book.account(client->config.number).available())
        return refuse(OrderBook::kNoMoney, "可用资金不足");

    r.status = rs::kDrawn;
    r.drawn = amount;
    r.executeDate = office.today();
    office.changed(StateChange::Kind::Reservation, serial);
    const SimFlow& flow =
        book.addFlow(client->config.number, "2", G("预约取款"), -amount, request.field(8));
    return SimReply::Ok(JoinFields({std::to_string(serial), std::to_string(flow.serial)}) + "\r\n");
}

// ---- 5505 ---------------------------------------------------------------------------------------

// Field 5 the registration date, 6 the serial number: an unconfirmed or confirmed reservation
// is cancelled.
SimReply Cancel(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    BackOffice& office = book.office();
    const SimClient* client = Caller(office, request, session, refusal);
    if (!client) return refusal;
    const std::string& serverKind = client->config.serverKind;
    long long serial = 0;
    auto& all = office.reservations();
    const auto it = TryParseInt(request.field(6), serial) ? all.find(serial) : all.end();
    if (it == all.end() || it->second.client != client->config.number ||
        TrimStr(request.field(5)) != std::to_string(it->second.date))
        return Refuse(serverKind, {kBadReservation, G("预约记录不存在")});
    SimReservation& r = it->second;
    if (r.status != rs::kUnconfirmed && r.status != rs::kConfirmed)
        return Refuse(serverKind, {kBadReservation, G("预约记录已处理")});
    r.status = rs::kCancelled;
    r.executeDate = office.today();
    office.changed(StateChange::Kind::Reservation, serial);
    return SimReply::Ok(JoinFields({std::to_string(serial)}) + "\r\n");
}

}  // namespace

void RegisterReserveHandlers(HandlerTable& table, OrderBook& book) {
    table.add("5501", [&book](const SimRequest& r, SimSession& s) { return Register(r, s, book); });
    table.add("5502", [&book](const SimRequest& r, SimSession& s) { return Query(r, s, book); });
    table.add("5503", [&book](const SimRequest& r, SimSession& s) { return Draw(r, s, book); });
    table.add("5504", [&book](const SimRequest& r, SimSession& s) { return Banks(r, s, book); });
    table.add("5505", [&book](const SimRequest& r, SimSession& s) { return Cancel(r, s, book); });
}
