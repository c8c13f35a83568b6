/*
 * Writes the request bodies for sending an order and for checking its contract and price. The
 * fields are positional, so the order of the calls is the layout itself.
 */
#include "trading/core/order_ticket.h"

RequestBody NewOrderBody(const TROperator& op, const OrderTicket& t) {
    RequestBody body(op);
    body.field(t.exchType).field(t.account).typed(t.code, "合约代码");
    body.field(t.openClose).field(t.buySell).typed(t.price, "委托价格");
    body.field(std::to_string(t.hands)).field(order_layout::kAfterHands);
    body.field(HedgeFlag(t.hedge)).field(order_layout::kAfterHedge);
    // The closing field ends the body only when no parked number follows; otherwise it is an
    // ordinary field and the number comes after it.
    if (t.parkedNumber)
        body.field(order_layout::kClosing).field(std::to_string(*t.parkedNumber));
    else
        body.lastField(order_layout::kClosing);
    return body;
}

RequestBody ContractCheckBody(const TROperator& op, std::string_view code) {
    return std::move(RequestBody(op).typed(code, "合约代码"));
}

RequestBody PriceCheckBody(const TROperator& op, const OrderTicket& t) {
    RequestBody body(op);
    // The exchange type comes from the operator record here, not from the ticket as in
    // NewOrderBody.
    body.field(op.ExchType).typed(t.code, "合约代码").field(t.openClose).field(t.buySell);
    body.typed(t.price, "委托价格").field(HedgeFlag(t.hedge));
    return body;
}
