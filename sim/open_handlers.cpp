#include "open_handlers.h"

#include <array>
#include <random>

#include "common/gbk.h"
#include "common/new_function.h"

namespace {

std::string RandomPassword() {
    // One generator serves all calls. The password is built digit by digit, so leading zeros are
    // kept.
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string p;
    for (int i = 0; i < 6; ++i) p += static_cast<char>('0' + digit(rng));
    return p;
}

// The trading code of an opened account at each exchange (1 郑州, 2 大连, 3 上海, 4 中金): the
// exchange's letters before the account's number, as the settings' clients have theirs.
std::array<std::string, 4> TradeCodesOf(int number) {
    static constexpr const char* kPrefixes[] = {"ZZ", "DL", "SH", "ZJ"};
    std::array<std::string, 4> codes;
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = kPrefixes[i] + std::to_string(number);
    return codes;
}

// The server's failure body carries the code and the text in fields 2 and 3.
SimReply Refusal(char code, std::string_view utf8) {
    return SimReply::Fail(code, G(utf8));
}

}  // namespace

void RegisterOpenHandlers(HandlerTable& table, BackOffice& office,
                          std::function<std::string()> makePassword) {
    if (!makePassword) makePassword = RandomPassword;
    table.add("98102", [&office, makePassword](const SimRequest& r, SimSession&) {
        const std::string name = TrimStr(r.field(1));
        std::string id = TrimStr(r.field(2));
        if (name.empty() || id.empty()) return (Refusal('1', "姓名或身份证号为空"));
        if (office.openedBy(id)) return (Refusal('2', "该身份证号已开户"));
        ClientConfig c;
        c.number = office.freeOpenedNumber();
        c.name = name;
        c.password = makePassword();
        c.fundPassword = c.password;
        c.rights = std::string(1, '1');  // the order pages only
        c.serverKind = office.server().defaultKind;
        c.tradeCodes = TradeCodesOf(c.number);
        const SimClient* client = office.addOpenedClient(std::move(c), std::move(id));
        std::string body = std::to_string(client->config.number);
        body.append("|").append(client->config.password).append("|0||");
        return SimReply::Ok(std::move(body));
    });
}
