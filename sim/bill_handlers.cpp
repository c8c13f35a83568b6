#include "bill_handlers.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "handler_support.h"
#include "order_book.h"

namespace {

constexpr int kBadBillDate = 251040;
constexpr int kBadBillPage = 251041;

// A column of the bill: `text` left-aligned in `width` bytes (GBK counts two per character).
std::string Column(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Amount(const char* caption, Money4 m) {
    return Column(G(caption), 20) + MoneyText(m);
}

// The bill of `client` for the day (YYYYMMDD) or month (YYYYMM) `date`: the funds and holdings as
// they stand, the fills of that day or month, one line each. The first line carries printer
// commands, as a settlement system prints them; no line holds a '|'.
std::vector<std::string> BillText(const SimClient& client, OrderBook& book, bool month,
                                  const std::string& date) {
    const SimAccount& a = book.account(client.config.number);
    std::vector<std::string> lines;
    lines.push_back(std::string("\x1b@\x1b" "E\x0e") + std::string(16, ' ') +
                    G(month ? "客户交易结算月报" : "客户交易结算日报"));
    lines.push_back("");
    lines.push_back(G("客户号：") + std::to_string(client.config.number) + "    " +
                    G("客户名称：") + client.config.name);
    lines.push_back(G(month ? "月份：" : "日期：") + date);
    lines.push_back(G("经纪公司：模拟期货经纪有限公司"));
    lines.push_back("");
    lines.push_back(G("资金状况"));
    lines.push_back(std::string(48, '-'));
    lines.push_back(Amount("期初结存：", a.balance));
    lines.push_back(Amount("手续费：", a.fees));
    lines.push_back(Amount("客户权益：", a.balance - a.fees));
    lines.push_back(Amount("保证金占用：", a.margin));
    lines.push_back(Amount("冻结资金：", a.frozen));
    lines.push_back(Amount("可用资金：", a.available() - a.fees));
    lines.push_back("");
    lines.push_back(G("持仓汇总"));
    lines.push_back(std::string(48, '-'));
    lines.push_back(Column(G("合约"), 12) + Column(G("买卖"), 8) + Column(G("手数"), 10) +
                    G("保证金"));
    size_t rows = 0;
    for (const auto& [key, h] : a.holdings) {
        if (h.total() == 0) continue;
        ++rows;
        lines.push_back(Column(key.first, 12) + Column(G(key.second == '1' ? "买" : "卖"), 8) +
                        Column(std::to_string(h.total()), 10) + MoneyText(h.margin));
    }
    if (rows == 0) lines.push_back(G("无持仓"));
    lines.push_back("");
    lines.push_back(G("成交明细"));
    lines.push_back(std::string(48, '-'));
    lines.push_back(Column(G("日期"), 10) + Column(G("合约"), 10) + Column(G("买卖"), 6) +
                    Column(G("开平"), 6) + Column(G("价格"), 12) + Column(G("手数"), 6) +
                    G("手续费"));
    rows = 0;
    for (const SimFill* f : book.fillsOf(client.config.number)) {
        const std::string day = std::to_string(f->date);
        if (month ? day.compare(0, 6, date) != 0 : day != date) continue;
        ++rows;
        lines.push_back(Column(day, 10) + Column(f->code, 10) +
                        Column(G(f->buySell == '1' ? "买" : "卖"), 6) +
                        Column(G(f->openClose == '1' ? "开仓" : "平仓"), 6) +
                        Column(PriceText(f->price), 12) + Column(std::to_string(f->hands), 6) +
                        MoneyText(f->fee));
    }
    if (rows == 0) lines.push_back(G("无成交记录"));
    lines.push_back("");
    lines.push_back(G("本帐单由经纪公司结算系统产生，"));
    lines.push_back(G("如有疑问请在下一交易日开市前提出。"));
    return lines;
}

// The bill's page `page` (from 1): its lines, each ended by CR LF, a page that is not the last
// ended by a form feed; `last` is set for the last page.
std::string BillPage(const std::vector<std::string>& lines, size_t page, bool& last) {
    const size_t pages = std::max<size_t>(1, (lines.size() + kBillPageLines - 1) / kBillPageLines);
    page = std::min(page, pages);
    last = page == pages;
    std::string text;
    const size_t end = std::min(lines.size(), page * kBillPageLines);
    for (size_t i = (page - 1) * kBillPageLines; i < end; ++i) text += lines[i] + "\r\n";
    if (!last) text += "\x0c\r\n";
    return text;
}

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The client whose bill a request names in `clientField` and `passwordField` (empty: the
// caller); null with `refusal` set when it is none.
const SimClient* BillClient(BackOffice& office, const SimRequest& request, SimSession& session,
                            int clientField, int passwordField, SimReply& refusal) {
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return nullptr;
    if (TrimStr(request.field(clientField)).empty()) return caller;
    const SimClient* client = Authenticate(office, request, clientField, passwordField);
    if (!client)
        refusal = Refuse(caller->config.serverKind, {OrderBook::kBadLogin, G("客户不存在或密码错误")});
    return client;
}

// A page of a bill. Field 4 is the kind ("0" day, "1" month), 5 the page asked for ("0" the
// first), 7 the date (YYYYMMDD) or month (YYYYMM), 8 and 9 the client whose bill it is (empty:
// the caller). The answer is one record: the client, the page ("e" for the last), the date or
// month as asked (its length tells the client the kind), the kind, the page's text.
SimReply Bill(const SimRequest& request, SimSession& session, OrderBook& book) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* client = BillClient(office, request, session, 8, 9, refusal);
    if (!client) return refusal;
    const std::string& kindOf = client->config.serverKind;
    const bool month = TrimStr(request.field(4)) == "1";
    std::string date = TrimStr(request.field(7));
    if (date.empty()) {
        date = std::to_string(office.lastTradeDate());
        if (month) date.resize(6);
    }
    if (!AllDigits(date) || date.size() != (month ? 6u : 8u))
        return Refuse(kindOf, {kBadBillDate, G("帐单日期错误")});
    const std::string asked = TrimStr(request.field(5));
    long long page = 0;
    if (!AllDigits(asked) || !TryParseInt(asked, page) || page > 100000)
        return Refuse(kindOf, {kBadBillPage, G("帐单页号错误")});
    bool last = false;
    const std::string text =
        BillPage(BillText(*client, book, month, date), static_cast<size_t>(std::max(1LL, page)),
                 last);
    const std::string number = last ? "e" : std::to_string(std::max(1LL, page));
    return SimReply::Ok(JoinFields({std::to_string(client->config.number), number, date,
                                    month ? "1" : "0", text}) +
                        "\r\n");
}

// The bill confirmation: field 4 the trading day whose bill is confirmed, 5 the certificate
// flag, 6 and 7 the client (empty: the caller). The client's bill of that day stays confirmed
// (its next login says so).
SimReply ConfirmBill(const SimRequest& request, SimSession& session, BackOffice& office) {
    SimReply refusal;
    const SimClient* found = BillClient(office, request, session, 6, 7, refusal);
    if (!found) return refusal;
    SimClient* client = office.client(found->config.number);
    const std::string date = TrimStr(request.field(4));
    long long day = 0;
    if (date.size() != 8 || !AllDigits(date) || !TryParseInt(date, day))
        return Refuse(client->config.serverKind, {kBadBillDate, G("帐单日期错误")});
    client->billConfirmed = static_cast<int>(day);
    office.changed(StateChange::Kind::Bill, client->config.number);
    return SimReply::Ok({});
}

// Web-bill data of the settings: company id, key id and the web-bill password; an empty answer
// when the client has none (the client opens the plain web-bill address).
SimReply WebBillData(const SimRequest& request, SimSession& session, BackOffice& office) {
    SimReply refusal;
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return refusal;
    const WebBillAccess& web = caller->config.webBill;
    if (web.companyId.empty()) return SimReply::Ok({});
    return SimReply::Ok(JoinFields({web.companyId, web.keyId, web.password}) + "\r\n");
}

}  // namespace

std::string BillConfirmStateAtLogin(const SimClient& client, const BackOffice& office) {
    const std::string& state = client.config.login.billConfirmState;
    if (state == "1" && client.billConfirmed == office.lastTradeDate())
        return client.config.serverKind == "2006" ? "2" : "0";
    return state;
}

void RegisterBillHandlers(HandlerTable& table, OrderBook& book) {
    BackOffice& office = book.office();
    table.add("5306", [&book](const SimRequest& r, SimSession& s) { return Bill(r, s, book); });
    table.add("5307",
              [&office](const SimRequest& r, SimSession& s) { return ConfirmBill(r, s, office); });
    table.add("5507",
              [&office](const SimRequest& r, SimSession& s) { return WebBillData(r, s, office); });
}
