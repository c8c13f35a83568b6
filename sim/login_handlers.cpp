#include "login_handlers.h"

#include <vector>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "bill_handlers.h"
#include "handler_support.h"
#include "packet_server.h"

namespace {

std::string Flag(bool on) {
    return on ? "1" : "0";
}

SimReply Login(const SimRequest& request, SimSession& session, BackOffice& office) {
    long long number = 0;
    SimClient* client = nullptr;
    if (TryParseInt(request.field(2), number) && number > 0 && number <= 2147483647)
        client = office.client(static_cast<int>(number));
    const std::string password = request.field(5);
    // Field 7 says which password field 5 holds: "3" means the fund password, anything else the
    // trading password.
    const bool fund = TrimStr(request.field(7)) == "3";
    // An unknown number and a wrong password get the same text.
    if (!client || password != (fund ? client->config.fundPassword : client->config.password))
        return SimReply::Fail('1', G("客户不存在或密码错误"));

    // A connection that has logged in already checks associated clients with the same request;
    // it stays the connection of its first client and takes no further place.
    if (session.clientNo() == 0) {
        // A negative limit means no limit, while 0 refuses every first login. With a limit of 2,
        // the third connection is refused.
        const int limit = office.server().connectionLimit;
        if (limit >= 0 && session.server().loggedInCount() >= limit)
            return SimReply::Fail('1', G("该交易站点已达到最大客户连接数"));
    }

    const std::string peer = session.peerAddress();
    // The answer is built before recordLogin because it shows the login count and last-login data
    // as they stood before this login.
    SimReply reply = SimReply::Ok(LoginAnswerBody(*client, office, peer));
    office.recordLogin(*client, peer);
    if (session.clientNo() == 0) session.setClientNo(client->config.number);
    return reply;
}

SimReply Echo(const SimRequest& request, SimSession& session, const BackOffice& office) {
    const int limit = office.server().connectionLimit;
    // Time T with 3 connections and a limit of 50 gives "T|3|50|"; without a limit the last field
    // is empty, "T|3||".
    return SimReply::Ok(
        JoinFields({request.field(0), std::to_string(session.server().loggedInCount()),
                    limit < 0 ? std::string() : std::to_string(limit)}));
}

}  // namespace

std::string LoginAnswerBody(const SimClient& client, const BackOffice& office,
                            std::string_view peerIp) {
    const ClientConfig& c = client.config;
    const ServerSettings& s = office.server();
    const LoginFlags& f = c.login;
    const ClientState& st = client.state;
    const bool first = st.logins == 0;
    const bool kind2006 = c.serverKind == "2006";

    std::vector<std::string> line(kind2006 ? 31 : 25);
    line[0] = s.version;
    line[1] = std::to_string(c.number);
    line[2] = c.name;
    line[3] = c.rights;
    line[4] = Flag(f.quotesOn);
    line[5] = Flag(f.bankOn);
    line[7] = BillConfirmStateAtLogin(client, office);
    line[9] = std::to_string(office.serverDayCount());
    line[10] = Flag(f.showSystemInfo);
    line[11] = std::to_string(office.lastTradeDate());
    line[12] = std::to_string(office.tradeDate());
    line[13] = first ? std::string(peerIp) : st.lastLoginIp;
    line[16] = first ? std::to_string(office.today()) : st.lastLoginDate;
    line[17] = first ? std::to_string(office.timeNumber()) : st.lastLoginTime;
    line[23] = f.serversTabFlag;
    if (kind2006) {
        line[18] = "2006";
        line[19] = f.loginEcho;
        line[20] = Flag(f.caLogin);
        line[21] = f.systemInfoText;
        line[22] = std::to_string(s.configDate);
        line[24] = f.showExchRisk;
        line[25] = f.billMode;
        line[26] = f.showFee;
        line[27] = f.webBillUrl;
        line[28] = f.showMarginRatio;
        line[29] = s.lowerVersionText;
        line[30] = f.billConfirmMode;
    } else {
        line[18] = std::to_string(s.configDate);  // older servers: the kind is this date
        line[19] = f.showFee;
        line[20] = f.billMode;
        // One field serves as the web bill address and the system information text.
        line[21] = f.webBillUrl.empty() ? f.systemInfoText : f.webBillUrl;
        line[22] = s.lowerVersionText;
        line[24] = f.billConfirmMode;
    }

    std::string body = JoinFields(line) + "\r\n";
    for (int i = 0; i < 4; ++i) {
        if (c.tradeCodes[i].empty()) continue;
        const std::string exchange = std::to_string(i + 1);
        body += JoinFields({exchange, ExchangeName(exchange), c.tradeCodes[i]}) + "\r\n";
    }
    return body;
}

void RegisterLoginHandlers(HandlerTable& table, BackOffice& office) {
    table.add("5100",
              [&office](const SimRequest& r, SimSession& s) { return Login(r, s, office); });
    table.add("5999", [&office](const SimRequest& r, SimSession& s) { return Echo(r, s, office); });
}
