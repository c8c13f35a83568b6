#include "handler_support.h"

#include "common/gbk.h"
#include "common/new_function.h"
#include "packet_server.h"

std::string JoinFields(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields) line += f + "|";
    return line;
}

SimReply Refuse(std::string_view serverKind, const OrderBook::Refusal& r) {
    if (serverKind == "2006")
        return SimReply::Fail('1', "[" + std::to_string(r.number) + "]" + r.text);
    return SimReply::Fail('1', r.text);
}

std::string SessionKind(BackOffice& office, SimSession& session) {
    // Before login no client is found for the session, and the server's default kind decides the
    // wording.
    const SimClient* c = office.client(session.clientNo());
    return c ? c->config.serverKind : office.server().defaultKind;
}

const SimClient* ClientByNumber(BackOffice& office, std::string_view text) {
    long long number = 0;
    // The upper bound is the largest int, so the cast below cannot change the number.
    if (!TryParseInt(text, number) || number <= 0 || number > 2147483647) return nullptr;
    return office.client(static_cast<int>(number));
}

bool PasswordOpens(const SimClient& c, std::string_view password) {
    return password == c.config.password || password == c.config.fundPassword;
}

const SimClient* Authenticate(BackOffice& office, const SimRequest& request, int clientField,
                              int passwordField) {
    const SimClient* c = ClientByNumber(office, request.field(clientField));
    return c && PasswordOpens(*c, request.field(passwordField)) ? c : nullptr;
}

const SimClient* Caller(BackOffice& office, const SimRequest& request, SimSession& session,
                        SimReply& refusal) {
    if (session.clientNo() == 0) {
        refusal = Refuse(SessionKind(office, session), {OrderBook::kBadLogin, G("请先登录")});
        return nullptr;
    }
    // The credentials are checked again on each request, even though the session has logged in.
    const SimClient* c = Authenticate(office, request, 2, 3);
    if (!c)
        refusal =
            Refuse(SessionKind(office, session), {OrderBook::kBadLogin, G("客户不存在或密码错误")});
    return c;
}

char CodeField(const SimRequest& request, int index) {
    const std::string s = TrimStr(request.field(index));
    return s.size() == 1 ? s[0] : '\0';
}

bool ReadTicket(const SimRequest& request, BackOffice& office, int codeField, int openCloseField,
                int buySellField, int priceField, int hedgeField, OrderBook::Ticket& t,
                OrderBook::Refusal& why) {
    t.contract = office.contract(TrimStr(request.field(codeField)));
    if (!t.contract) {
        why = {OrderBook::kNoContract, G("合约代码不存在")};
        return false;
    }
    t.openClose = CodeField(request, openCloseField);
    t.buySell = CodeField(request, buySellField);
    t.hedge = CodeField(request, hedgeField);
    if (!ParsePrice(TrimStr(request.field(priceField)), t.price)) {
        why = {OrderBook::kBadPrice, G("委托价格非法")};
        return false;
    }
    return true;
}

bool ReadOrderFields(const SimRequest& request, BackOffice& office, const SimClient& client,
                     OrderBook::Ticket& t, OrderBook::Refusal& why) {
    if (!ReadTicket(request, office, 6, 7, 8, 9, 12, t, why)) return false;
    const ContractConfig& cfg = t.contract->config;
    const std::string exchange = TrimStr(request.field(4));
    if (!exchange.empty() && exchange != cfg.exchange) {
        why = {OrderBook::kBadAccount, G("交易所代码不符")};
        return false;
    }
    const std::string account = TrimStr(request.field(5));
    const int index = cfg.exchange[0] - '1';
    if (!account.empty() && (index < 0 || index > 3 || account != client.config.tradeCodes[index])) {
        why = {OrderBook::kBadAccount, G("交易编码不符")};
        return false;
    }
    long long hands = 0;
    if (!TryParseInt(request.field(10), hands)) {
        why = {OrderBook::kBadAmount, G("委托数量非法")};
        return false;
    }
    t.hands = hands;
    return true;
}
