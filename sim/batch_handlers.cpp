#include "batch_handlers.h"

#include <string>

#include "common/gbk.h"
#include "common/new_function.h"
#include "handler_support.h"

namespace {

using Refusal = OrderBook::Refusal;

// ---- 5457 ---------------------------------------------------------------------------------------

// One order of a batch: the fields of an order (4 to 12, the trading code empty) and 14 the batch
// number (0 for the first order). The answer names the client, the batch and the order.
SimReply BatchOrder(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    const std::string& kind = client->config.serverKind;
    OrderBook::Ticket t;
    Refusal why;
    if (!ReadOrderFields(request, book.office(), *client, t, why)) return Refuse(kind, why);
    long long number = 0;
    if (!TryParseInt(request.field(14), number) || number < 0)
        return Refuse(kind, {OrderBook::kBadCode, G("批号非法")});

    if (number > 0) {
        const SimBatch* batch = book.batch(number);
        if (!batch || batch->client != client->config.number)
            return Refuse(kind, {OrderBook::kNoOrder, G("批号不存在")});
        if (batch->code != t.contract->config.code || batch->openClose != t.openClose ||
            batch->buySell != t.buySell)
            return Refuse(kind, {OrderBook::kBadCode, G("批量委托的合约或方向不符")});
    }
    const SimOrder* o = book.place(*client, t, why);
    if (!o) return Refuse(kind, why);
    number = book.addToBatch(*o, number)->number;
    return SimReply::Ok(JoinFields({std::to_string(client->config.number), std::to_string(number),
                                    std::to_string(o->number)}) +
                        "\r\n");
}

// ---- 5458 ---------------------------------------------------------------------------------------

// The client's batches, newest first: date, batch, exchange, code, open/close, buy/sell, hedge
// ("1" speculation, "2" hedging), the average price of its orders, the hands ordered, filled and
// withdrawn.
SimReply QueryBatches(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    std::string body;
    const auto& batches = book.batches();
    for (auto it = batches.rbegin(); it != batches.rend(); ++it) {
        const SimBatch& b = it->second;
        if (b.client != client->config.number) continue;
        int64_t hands = 0, filled = 0, withdrawn = 0;
        Price4 value = 0;
        const SimOrder* first = nullptr;
        for (int64_t n : b.orders) {
            const SimOrder* o = book.order(n);
            if (!o) continue;
            if (!first) first = o;
            hands += o->hands;
            filled += o->filled;
            withdrawn += o->withdrawn;
            value += o->price * o->hands;
        }
        if (!first) continue;
        body += JoinFields({std::to_string(first->date), std::to_string(it->first), first->exchange,
                            first->code, std::string(1, first->openClose),
                            std::string(1, first->buySell), first->hedge == '0' ? "2" : "1",
                            PriceText(hands > 0 ? value / hands : 0), std::to_string(hands),
                            std::to_string(filled), std::to_string(withdrawn)}) +
                "\r\n";
    }
    return SimReply::Ok(body);
}

// ---- 5427 ---------------------------------------------------------------------------------------

// Field 4 the batch (or group order), field 5 the kind: "6" withdraws every live order of the
// client's batch. The answer names the batch and the orders withdrawn.
SimReply WithdrawBatch(const SimRequest& request, SimSession& session, OrderBook& book) {
    SimReply refusal;
    const SimClient* client = Caller(book.office(), request, session, refusal);
    if (!client) return refusal;
    const std::string& kind = client->config.serverKind;
    long long number = 0;
    const SimBatch* batch = TryParseInt(request.field(4), number) ? book.batch(number) : nullptr;
    // Groups of associated clients have no orders here: only batches are withdrawn.
    if (TrimStr(request.field(5)) != "6" || !batch || batch->client != client->config.number)
        return Refuse(kind, {OrderBook::kNoOrder, G("委托不存在")});
    int withdrawn = 0;
    for (int64_t n : batch->orders) {
        const SimOrder* o = book.order(n);
        Refusal why;
        if (o && o->live() && book.withdraw(*client, n, why)) ++withdrawn;
    }
    if (withdrawn == 0) return Refuse(kind, {OrderBook::kNotWithdrawable, G("没有可撤的委托")});
    return SimReply::Ok(JoinFields({std::to_string(number), std::to_string(withdrawn)}) + "\r\n");
}

}  // namespace

void RegisterBatchHandlers(HandlerTable& table, OrderBook& book) {
    table.add("5457",
              [&book](const SimRequest& r, SimSession& s) { return BatchOrder(r, s, book); });
    table.add("5458",
              [&book](const SimRequest& r, SimSession& s) { return QueryBatches(r, s, book); });
    table.add("5427",
              [&book](const SimRequest& r, SimSession& s) { return WithdrawBatch(r, s, book); });
}
