/*
 * Builds the entry page's draft from each kind of source record. Every factory starts from an
 * empty draft, sets the gesture and the contract code, then adds just the parts its source gives,
 * so untouched members tell the page what to leave alone. The two holding gestures share OfClose.
 */
#include "trading/core/entry_draft.h"

#include "common/push_frames.h"

EntryDraft EntryDraft::FromOrder(const ListedOrder& o) {
    EntryDraft d;
    d.from = From::WithdrawnOrder;
    d.ticket.code = o.code;
    d.ticket.buySell = ListedOrder::Code(o.buySell);
    d.ticket.openClose = ListedOrder::Code(o.openClose);
    d.ticket.hands = o.hands;
    // The hands go in twice, as the ticket's number and as the text the entry shows. The order's
    // price is left out.
    d.amount = std::to_string(o.hands);
    return d;
}

namespace {

EntryDraft OfClose(EntryDraft::From from, const ClosePrefill& c) {
    EntryDraft d;
    d.from = from;
    d.ticket.code = c.code;
    d.ticket.buySell = c.buySell;
    d.ticket.openClose = c.openClose;
    d.ticket.hands = c.hands;
    d.amount = c.amount;
    d.shanghai = c.exchType3;
    return d;
}

}  // namespace

EntryDraft EntryDraft::FromHolding(const ClosePrefill& c) {
    return OfClose(From::Holding, c);
}

EntryDraft EntryDraft::FromReverseOpen(const ClosePrefill& c) {
    // The side stays that of the closing order, since the close is sent first.
    EntryDraft d = OfClose(From::ReverseOpen, c);
    d.ticket.openClose = "5";  // the entry-only item: close, then open the other side
    return d;
}

EntryDraft EntryDraft::FromQuote(const QuotePick& pick) {
    EntryDraft d;
    d.ticket.code = pick.code;
    if (pick.kind == QuotePick::Kind::Code) {
        d.from = From::QuoteCode;
        return d;
    }
    d.from = From::QuotePrice;
    d.ticket.openClose = "1";
    // A pick that is neither Code nor Sell becomes a buy, so Kind::None has to be filtered out
    // before this call.
    d.ticket.buySell = pick.kind == QuotePick::Kind::Sell ? "2" : "1";
    d.ticket.price = pick.price;
    d.upperLimit = pick.upperLimit;
    d.lowerLimit = pick.lowerLimit;
    return d;
}

EntryDraft EntryDraft::FromOpeningFill(const ClosingPrefill& c) {
    EntryDraft d;
    d.from = From::OpeningFill;
    d.ticket.code = c.code;
    d.ticket.buySell = c.sell ? "2" : "1";
    d.ticket.openClose = c.closeToday ? "4" : "2";
    d.ticket.price = c.price;
    d.amount = c.amount;
    // Moves together with open/close "4" above: closing today's position needs the exchange set to
    // "3". The ticket's own hands stay untouched; the quantity travels in amount.
    d.shanghai = c.closeToday;
    return d;
}

EntryDraft EntryDraft::FromRepricedOrder(const std::string& code) {
    EntryDraft d;
    d.from = From::RepricedOrder;
    d.ticket.code = code;
    return d;
}

EntryDraft EntryDraft::FromQuickCode(const std::string& code, bool selectAll) {
    EntryDraft d;
    d.from = From::QuickCode;
    d.ticket.code = code;
    d.selectCode = selectAll;
    return d;
}
