// The order ticket's request bodies: the order 5202 in its layouts (the normal entry, a repriced
// order with exchange and trading code, a parked order with its number), the contract and price
// checks 5200 and 5201, written byte for byte, and the typed fields a separator refuses.
#include <gtest/gtest.h>

#include <string>

#include "common/gbk.h"
#include "common/push_frames.h"
#include "trading/core/entry_draft.h"
#include "trading/core/order_ticket.h"

namespace {

// The operator has an exchange type of its own, yet the normal order body below leaves the
// exchange field empty: that field is filled from the ticket.
TROperator Operator() {
    TROperator op;
    op.ClientNo = 80001;
    op.Password = "111111";
    op.ExchType = "1";
    return op;
}

// Exchange, account, hedge and parked number keep their defaults, which makes this the normal
// entry's ticket. The other layouts are made by setting just those members.
OrderTicket Ticket() {
    OrderTicket t;
    t.code = "SR705";
    t.openClose = "1";
    t.buySell = "2";
    t.price = "3700";
    t.hands = 1000;
    return t;
}

TEST(OrderTicket, OrderBodiesInTheirLayouts) {
    struct Case {
        const char* name;
        OrderTicket ticket;
        const char* body;
    };
    // The hedge flag is inverted in the body: a hedged order sends 0 and a plain one sends 1 in
    // the third field from the end of the normal layout.
    OrderTicket hedged = Ticket();
    hedged.hedge = true;
    // Setting the exchange and account fills the two fields that are empty in the normal body. The
    // field count stays the same, so nothing after them moves.
    OrderTicket repriced = Ticket();
    repriced.exchType = "1";
    repriced.account = "ZZ800001";
    // A parked number is appended as one more field with its own '|', after a body that otherwise
    // ends without a separator.
    OrderTicket parked = Ticket();
    parked.parkedNumber = 7;
    const Case cases[] = {
        {"normal", Ticket(), "0||80001|111111|||SR705|1|2|3700|1000|0|1|2|1"},
        {"hedged", hedged, "0||80001|111111|||SR705|1|2|3700|1000|0|0|2|1"},
        {"repriced", repriced, "0||80001|111111|1|ZZ800001|SR705|1|2|3700|1000|0|1|2|1"},
        {"parked", parked, "0||80001|111111|||SR705|1|2|3700|1000|0|1|2|1|7|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestBody body = NewOrderBody(Operator(), c.ticket);
        EXPECT_EQ(body.text(), c.body);
        // An empty refused field means that every typed text could be written into the body;
        // callers can test for it before sending.
        EXPECT_TRUE(body.refusedField().empty());
    }
}

TEST(OrderTicket, ChecksAndRefusedFields) {
    const TROperator op = Operator();
    EXPECT_EQ(ContractCheckBody(op, "SR705").text(), "0||80001|111111|SR705|");
    OrderTicket t = Ticket();
    t.hedge = true;
    // The price check carries no hands: the price is followed directly by the hedge flag, which is
    // 0 here because the ticket is hedged.
    EXPECT_EQ(PriceCheckBody(op, t).text(), "0||80001|111111|1|SR705|1|2|3700|0|");

    struct Case {
        const char* code;
        const char* price;
        const char* refused;
    };
    // Not only '|' is refused but also CR and LF, since either kind of character would end a field
    // or the body early. When both fields are bad, as in the third case, the code is reported
    // because it comes first in the body.
    for (const Case& c : {Case{"SR|705", "3700", "合约代码"}, Case{"SR705", "37\r\n00", "委托价格"},
                          Case{"SR\n705", "3|700", "合约代码"}}) {
        SCOPED_TRACE(c.code);
        OrderTicket bad = Ticket();
        bad.code = c.code;
        bad.price = c.price;
        // The field name comes back in the encoding of the source text, so it is compared without
        // G().
        EXPECT_EQ(NewOrderBody(op, bad).refusedField(), c.refused);
    }
    EXPECT_EQ(ContractCheckBody(op, "SR|705").refusedField(), "合约代码");
    EXPECT_EQ(PriceCheckBody(op,
                             [] {
                                 OrderTicket bad = Ticket();
                                 bad.code = "SR\r705";
                                 return bad;
                             }())
                  .refusedField(),
              "合约代码");
    // The price as typed: a separator in it would shift the hedge flag along the body.
    for (const char* price : {"3700|1", "3700\r\n", "3700\n"}) {
        SCOPED_TRACE(price);
        OrderTicket bad = Ticket();
        bad.price = price;
        EXPECT_EQ(PriceCheckBody(op, bad).refusedField(), "委托价格");
    }
}

// The drafts of the gestures that fill an entry: the codes each carries.
TEST(EntryDraft, DraftsCarryCodes) {
    ClosePrefill close;
    close.code = "cu0705";
    close.buySell = "2";
    close.openClose = "4";
    // Hands and amount differ on purpose: the draft must take the amount text "1000", not the 1500
    // hands.
    close.hands = 1500;
    close.amount = "1000";
    const EntryDraft holding = EntryDraft::FromHolding(close);
    EXPECT_EQ(holding.from, EntryDraft::From::Holding);
    EXPECT_EQ(holding.ticket.openClose, "4");
    EXPECT_EQ(holding.amount, "1000");
    // A reverse open starts from the same prefill but replaces its open/close code "4" with "5".
    EXPECT_EQ(EntryDraft::FromReverseOpen(close).ticket.openClose, "5");

    // A pick on the sell side fills the whole direction: sell "2" and open "1", with the picked
    // price. A pick of the code alone is marked QuoteCode, so it can be told from one that brings
    // a price.
    const QuotePick sell{QuotePick::Kind::Sell, "SR705", "3701"};
    const EntryDraft quote = EntryDraft::FromQuote(sell);
    EXPECT_EQ(quote.from, EntryDraft::From::QuotePrice);
    EXPECT_EQ(quote.ticket.buySell, "2");
    EXPECT_EQ(quote.ticket.openClose, "1");
    EXPECT_EQ(quote.ticket.price, "3701");
    EXPECT_EQ(EntryDraft::FromQuote({QuotePick::Kind::Code, "SR705", ""}).from,
              EntryDraft::From::QuoteCode);

    ClosingPrefill fill;
    fill.code = "cu0705";
    // The two flags become codes: sell gives "2" and closing today's position gives "4". The draft
    // also comes out marked as shanghai, although no exchange is set here.
    fill.sell = true;
    fill.closeToday = true;
    fill.amount = "2";
    fill.price = "3050";
    const EntryDraft opening = EntryDraft::FromOpeningFill(fill);
    EXPECT_EQ(opening.ticket.buySell, "2");
    EXPECT_EQ(opening.ticket.openClose, "4");
    EXPECT_TRUE(opening.shanghai);
    EXPECT_EQ(opening.amount, "2");
}

}  // namespace
