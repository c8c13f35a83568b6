#include "bill_handlers.h"

#include <string>

#include "common/gbk.h"
#include "common/new_function.h"
#include "handler_support.h"
#include "order_book.h"

namespace {

// A page of a bill. Field 4 is the kind ("0" day, "1" month), 5 the page asked for, 7 the date
// (YYYYMMDD) or month (YYYYMM), 8 and 9 the client whose bill it is (empty: the caller). The
// answer is one record: the client, the page ("e" for the last), the date or month as asked
// (its length tells the client the kind), the kind, the page's text.
SimReply Bill(const SimRequest& request, SimSession& session, BackOffice& office) {
    SimReply refusal;
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return refusal;
    const SimClient* client = caller;
    if (!TrimStr(request.field(8)).empty()) {
        client = Authenticate(office, request, 8, 9);
        if (!client)
            return Refuse(caller->config.serverKind,
                          {OrderBook::kBadLogin, G("客户不存在或密码错误")});
    }
    const std::string kind = TrimStr(request.field(4)) == "1" ? "1" : "0";
    std::string date = TrimStr(request.field(7));
    if (date.empty()) {
        date = std::to_string(office.lastTradeDate());
        if (kind == "1") date.resize(6);
    }
    // No bills are kept: the first page is the last, and empty.
    return SimReply::Ok(JoinFields({std::to_string(client->config.number), "e", date, kind, ""}) +
                        "\r\n");
}

// Web-bill data: company id, key id and the web-bill password. None is kept; the empty answer
// has the client open the plain web-bill address.
SimReply WebBillData(const SimRequest& request, SimSession& session, BackOffice& office) {
    SimReply refusal;
    if (!Caller(office, request, session, refusal)) return refusal;
    return SimReply::Ok({});
}

}  // namespace

void RegisterBillHandlers(HandlerTable& table, BackOffice& office) {
    table.add("5306", [&office](const SimRequest& r, SimSession& s) { return Bill(r, s, office); });
    table.add("5507",
              [&office](const SimRequest& r, SimSession& s) { return WebBillData(r, s, office); });
}
