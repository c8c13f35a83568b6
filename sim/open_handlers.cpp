/*
 * Opens accounts on request 98102 and adds them to the shared back office as clients. The handler
 * checks name and ID number, makes a password, adds the client and answers with its number and
 * password. A map from ID number to account, kept with the handler, refuses a second account for
 * the same ID.
 */
#include "open_handlers.h"

#include <map>
#include <memory>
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

// The server's failure body carries the code and the text in fields 2 and 3.
SimReply Refusal(char code, std::string_view utf8) {
    return SimReply::Fail(code, G(utf8));
}

}  // namespace

void RegisterOpenHandlers(HandlerTable& table, BackOffice& office,
                          std::function<std::string()> makePassword) {
    if (!makePassword) makePassword = RandomPassword;
    // ID number -> account opened with it, for the life of the sim.
    auto opened = std::make_shared<std::map<std::string, int, std::less<>>>();
    // The map is held by shared pointer, so copies of the handler see the same opened accounts.
    table.add("98102", [&office, makePassword, opened](const SimRequest& r, SimSession&) {
        const std::string name = TrimStr(r.field(1));
        const std::string id = TrimStr(r.field(2));
        if (name.empty() || id.empty()) return (Refusal('1', "姓名或身份证号为空"));
        if (opened->count(id)) return (Refusal('2', "该身份证号已开户"));
        ClientConfig c;
        c.name = name;
        c.password = makePassword();
        c.fundPassword = c.password;
        c.rights = std::string(1, '1');  // the order pages only
        c.serverKind = office.server().defaultKind;
        SimClient& client = office.addClient(std::move(c));
        (*opened)[id] = client.config.number;
        // The tail "|0||" gives return code "0" in field 2 and an empty error text in field 3.
        std::string body = std::to_string(client.config.number);
        body.append("|").append(client.config.password).append("|0||");
        return SimReply::Ok(std::move(body));
    });
}
