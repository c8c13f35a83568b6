/*
 * Builds answer lines and refusals and finds the client that a request speaks for. Caller is the
 * gate for requests after login: it checks the session first, then the credentials in the request
 * through Authenticate, which relies on ClientByNumber and PasswordOpens. Its refusals are worded
 * by Refuse for the kind that SessionKind finds.
 */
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
