#include "order_handlers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "handler_support.h"
#include "packet_server.h"

namespace {

using Refusal = OrderBook::Refusal;

std::string RatioText(int percent) {
    std::string digits = std::to_string(percent % 100);
    if (digits.size() < 2) digits.insert(0, "0");
    return std::to_string(percent / 100) + "." + digits;
}

// ---- 5200 -------------------------------------------------------------------------------------

// The contract's data: available funds, tick, minimum hands, the quote, the limits and the
// exchange, at the positions the order pages read.
SimReply ContractCheck(const SimRequest& request, SimSession& session, OrderBook& book) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* client = Caller(office, request, session, refusal);
    if (!client) return refusal;
    const SimContract* c = office.contract(TrimStr(request.field(4)));
    if (!c) return Refuse(client->config.serverKind, {OrderBook::kNoContract, G("合约代码不存在")});

    const ContractConfig& cfg = c->config;
    const ContractTerms terms = TermsOf(cfg);
    const int exchange = cfg.exchange[0] - '1';
    std::vector<std::string> f(27);
    f[0] = MoneyText(book.account(client->config.number).available());
    f[1] = cfg.code;
    f[2] = cfg.name;
    f[3] = ExchangeName(cfg.exchange);
    f[4] = exchange >= 0 && exchange < 4 ? client->config.tradeCodes[exchange] : "";
    f[5] = PriceText(cfg.tick);
    f[6] = std::to_string(terms.minHands);
    f[7] = std::to_string(terms.minHands);
    f[8] = PriceText(c->last);
    f[9] = PriceText(c->bid(1));
    f[10] = std::to_string(c->bidVolume(1));
    f[11] = "0";
    f[12] = PriceText(c->ask(1));
    f[13] = std::to_string(c->askVolume(1));
    f[14] = PriceText(c->open);
    f[15] = PriceText(c->high);
    f[16] = PriceText(c->low);
    f[17] = PriceText(cfg.prevSettle);
    f[18] = std::to_string(c->volume);
    f[19] = std::to_string(c->openInterest);
    f[20] = std::to_string(terms.handSize);
    f[21] = RatioText(terms.marginPercent);
    f[22] = std::to_string(terms.maxHands);
    f[23] = PriceText(c->average());
    f[24] = PriceText(c->limitUp);
    f[25] = PriceText(c->limitDown);
    f[26] = cfg.exchange;
    return SimReply::Ok(JoinFields(f) + "\r\n");
}

// ---- 5201 -------------------------------------------------------------------------------------

// The most hands at a price: position 0 the maximum, 1 the margin of one hand, and for "2006"
// position 2 the hands the available funds would open.
SimReply PriceCheck(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    const std::string& kind = client->config.serverKind;
    OrderBook::Ticket t;
    Refusal why;
    OrderBook::Capacity cap;
    if (!ReadTicket(request, book.office(), 5, 6, 7, 8, 9, t, why) ||
        !book.capacity(*client, t, cap, why))
        return Refuse(kind, why);
    std::vector<std::string> f = {std::to_string(cap.maxHands), MoneyText(cap.marginPerHand)};
    if (kind == "2006") f.push_back(std::to_string(cap.fundsHands));
    return SimReply::Ok(JoinFields(f) + "\r\n");
}

// ---- 5202 -------------------------------------------------------------------------------------

// An order. Fields 4 and 5 (exchange and trading code) are empty from the order page and filled
// by parked and repriced orders; field 15 is the parked number, echoed after the first line.
SimReply PlaceOrder(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    const std::string& kind = client->config.serverKind;
    OrderBook::Ticket t;
    Refusal why;
    if (!ReadOrderFields(request, book.office(), *client, t, why)) return Refuse(kind, why);

    const std::string parkedText = TrimStr(request.field(15));
    long long parked = 0;
    if (!parkedText.empty() && (!TryParseInt(parkedText, parked) || parked < 0))
        return Refuse(kind, {OrderBook::kBadCode, G("预埋单号非法")});

    const SimOrder* o = book.place(*client, t, why);
    if (!o) return Refuse(kind, why);
    std::string body = std::to_string(o->number) + "|\r\n";
    // The client reads the parked number from the three characters after the first line.
    if (!parkedText.empty()) {
        std::string digits = std::to_string(parked);
        if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
        body += digits + "|\r\n";
    }
    return SimReply::Ok(body);
}

// ---- 5203 -------------------------------------------------------------------------------------

SimReply WithdrawOrder(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    const std::string& kind = client->config.serverKind;
    long long number = 0;
    Refusal why;
    if (!TryParseInt(request.field(4), number)) {
        why = {OrderBook::kNoOrder, G("委托不存在")};
        return Refuse(kind, why);
    }
    if (!book.withdraw(*client, number, why)) return Refuse(kind, why);
    return SimReply::Ok(std::to_string(number) + "|\r\n");
}

// ---- 5301 -------------------------------------------------------------------------------------

// One order in the 28 positions of the order answer, its status in the codes of the server kind.
std::string OrderRecordText(const SimOrder& o, std::string_view kind) {
    std::vector<std::string> f(28);
    f[0] = std::to_string(o.date);
    f[1] = std::to_string(o.number);
    f[2] = o.exchange;
    f[3] = o.account;
    f[4] = o.code;
    f[5] = std::string(1, o.openClose);
    f[6] = std::string(1, o.buySell);
    f[7] = PriceText(o.price);
    f[8] = std::to_string(o.hands);
    f[9] = o.time;
    f[10] = std::to_string(o.filled);
    f[11] = std::to_string(o.withdrawn);
    f[12] = MoneyText(o.live() && o.opens() ? o.frozenPerHand * o.remaining() : 0);
    f[13] = std::string(1, StateCode(o.state, kind));
    f[14] = StateText(o.state);
    f[15] = o.exchangeOrderNo;
    f[16] = std::to_string(o.client);
    // Not read by the client: the average fill price.
    f[17] = o.filled > 0 ? PriceText(o.turnover / (o.filled * o.handSize)) : "0";
    f[18] = MoneyText(o.turnover);
    f[19] = std::to_string(o.handSize);
    f[20] = o.hedge == '0' ? "2" : "1";  // the answer's hedge codes: "1" speculation, "2" hedging
    f[21] = "0";
    f[23] = std::to_string(o.number);
    f[24] = "0";
    f[25] = o.price == 0 ? "1" : "0";
    f[27] = "0";
    return JoinFields(f) + "\r\n";
}

// The client's orders, newest first, a page at a time. Field 4 names a contract (empty: all),
// 5 and 6 the dates, 7 the position of the last record of the page before ("99999999" for the
// first page), 9 the statuses wanted in the codes of the older table (empty: all); fields 11 and
// 12 name the client whose orders are listed (empty: the caller). The header's record count is
// the page size.
SimReply QueryOrders(const SimRequest& request, SimSession& session, OrderBook& book) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return refusal;
    const SimClient* client = caller;
    if (!TrimStr(request.field(11)).empty()) {
        client = Authenticate(office, request, 11, 12);
        if (!client)
            return Refuse(caller->config.serverKind,
                          {OrderBook::kBadLogin, G("客户不存在或密码错误")});
    }
    const std::string& kind = client->config.serverKind;

    const std::string code = UpperCaseAscii(TrimStr(request.field(4)));
    long long from = 0, to = 0, start = 0, count = 0;
    const bool dated = TryParseInt(request.field(5), from) && TryParseInt(request.field(6), to);
    if (!TryParseInt(request.field(7), start) || start <= 0) start = 99999999;
    const std::string states = TrimStr(request.field(9));
    if (!TryParseInt(request.header.RecordCountText(), count) || count <= 0)
        count = static_cast<long long>(kOrderPageSize);

    std::string body;
    long long listed = 0;
    for (const SimOrder* o : book.ordersOf(client->config.number)) {
        if (listed >= count) break;
        if (o->number >= start) continue;
        if (!code.empty() && UpperCaseAscii(o->code) != code) continue;
        if (dated && (o->date < from || o->date > to)) continue;
        if (!states.empty() && states.find(StateCode(o->state, "older")) == std::string::npos)
            continue;
        body += OrderRecordText(*o, kind);
        ++listed;
    }
    return SimReply::Ok(body);
}

}  // namespace

void RegisterOrderHandlers(HandlerTable& table, OrderBook& book) {
    table.add("5200",
              [&book](const SimRequest& r, SimSession& s) { return ContractCheck(r, s, book); });
    table.add("5201",
              [&book](const SimRequest& r, SimSession& s) { return PriceCheck(r, s, book); });
    table.add("5202",
              [&book](const SimRequest& r, SimSession& s) { return PlaceOrder(r, s, book); });
    table.add("5203",
              [&book](const SimRequest& r, SimSession& s) { return WithdrawOrder(r, s, book); });
    table.add("5301",
              [&book](const SimRequest& r, SimSession& s) { return QueryOrders(r, s, book); });
}
