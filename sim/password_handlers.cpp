/*
 * Answers two requests that replace a client's stored trading or fund password. Each handler first
 * settles who is asking, then compares the old password given with the stored one, then checks the
 * form of the new one, and answers with a refusal at the first step that fails. Only after all
 * three is the password in the client's configuration overwritten and the change reported to the
 * back office.
 */
#include "password_handlers.h"

#include <algorithm>
#include <string>

#include "common/gbk.h"
#include "common/new_function.h"
#include "handler_support.h"
#include "packet_server.h"

namespace {

constexpr int kBadPassword = 251041;

// 1 to 8 printable ASCII characters, as the login's edit takes them.
bool PasswordText(std::string_view p) {
    // Space and 0x7F are outside the range. The cast makes bytes from 0x80 up large instead of
    // negative, so the lead byte of a GBK character fails the upper bound.
    return !p.empty() && p.size() <= 8 && std::all_of(p.begin(), p.end(), [](char c) {
        return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F;
    });
}

bool FundPasswordText(std::string_view p) {
    return !p.empty() && p.size() <= 8 &&
           std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Call it after the new password is stored, so that whatever reacts to the change finds the new
// value.
void Changed(BackOffice& office, SimClient& client) {
    client.passwordsChanged = true;
    office.changed(StateChange::Kind::Password, client.config.number);
}

// Field 2 the client, 3 a fixed "0" (the request carries no login password), 4 the old and 5 the
// new trading password. Only the logged-in client of the connection changes its own.
SimReply ChangePassword(const SimRequest& request, SimSession& session, BackOffice& office) {
    const std::string kind = SessionKind(office, session);
    if (session.clientNo() == 0)
        return Refuse(kind, {OrderBook::kBadLogin, G("请先登录")});
    const SimClient* named = ClientByNumber(office, request.field(2));
    SimClient* client = office.client(session.clientNo());
    // Compares objects, not texts: an existing client other than the one logged in is refused just
    // as an unknown number is.
    if (!named || named != client)
        return Refuse(kind, {OrderBook::kBadLogin, G("客户不存在或密码错误")});
    if (request.field(4) != client->config.password)
        return Refuse(kind, {kBadPassword, G("旧密码错误")});
    const std::string fresh = request.field(5);
    if (!PasswordText(fresh)) return Refuse(kind, {kBadPassword, G("新密码必须是1到8位字符")});
    client->config.password = fresh;
    Changed(office, *client);
    return SimReply::Ok({});
}

// The four common fields, then 4 the old and 5 the new fund password (1 to 8 digits).
SimReply ChangeFundPassword(const SimRequest& request, SimSession& session, BackOffice& office) {
    SimReply refusal;
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return refusal;
    // Caller gives a read-only client; the writable one is looked up by its number.
    SimClient* client = office.client(caller->config.number);
    const std::string& kind = client->config.serverKind;
    if (request.field(4) != client->config.fundPassword)
        return Refuse(kind, {kBadPassword, G("旧资金密码错误")});
    const std::string fresh = request.field(5);
    if (!FundPasswordText(fresh))
        return Refuse(kind, {kBadPassword, G("新密码须为8位以内数字")});
    client->config.fundPassword = fresh;
    Changed(office, *client);
    return SimReply::Ok({});
}

}  // namespace

void RegisterPasswordHandlers(HandlerTable& table, BackOffice& office) {
    table.add("5101", [&office](const SimRequest& r, SimSession& s) {
        return ChangePassword(r, s, office);
    });
    table.add("5103", [&office](const SimRequest& r, SimSession& s) {
        return ChangeFundPassword(r, s, office);
    });
}
