#pragma once
// What an entry page is filled with: the parts of an order ticket a typed record gives (a listed
// order, a holding, a quote, a return, a quick code) and the gesture it comes from, which
// decides what else the entry does (the change handling of its inputs, where the focus goes).
// Codes and numbers, never display text: the entry page turns them into its own items.
#include <string>

#include "trading/core/order_record.h"
#include "trading/core/order_ticket.h"
#include "trading/core/query_rules.h"

struct ClosingPrefill;

// What a click on a quote cell carries.
struct QuotePick {
    enum class Kind { None, Code, Sell, Buy };
    Kind kind = Kind::None;
    std::string code;   // GBK
    std::string price;  // NoQuoteToZero of the bid (sell) or the ask (buy)
    // The row's limit prices, which a default amount's offset stays within.
    std::string upperLimit;
    std::string lowerLimit;
};

struct EntryDraft {
    enum class From {
        WithdrawnOrder,  // "撤单后自动填单": the withdrawn order's contract, codes and hands
        Holding,         // a double click on a holding: its closing order
        ReverseOpen,     // "反向开仓" on a holding: the open/close item "5", the other side
        QuoteCode,       // a click on a quote's code
        QuotePrice,      // a click on a quote's bid (a sell) or ask (a buy)
        OpeningFill,     // the closing order of an opening fill (a pushed return)
        QuickCode,       // a quick code expanded in the code input
        RepricedOrder,   // the cancel-and-reprice step's new order: its code alone
    };
    From from = From::QuoteCode;
    // The code always; buy/sell, open/close, price and hands where the record gives them (an
    // empty code or price, and 0 hands, leave the input as the gesture leaves it).
    OrderTicket ticket;
    // The operator record's exchange becomes "3" (a close of today's opens is Shanghai's).
    bool shanghai = false;
    // A quick code: the whole code is selected, else the cursor goes to its end.
    bool selectCode = false;
    // The hands as the entry shows them ("1000" at the most for a holding's close).
    std::string amount;
    // A quote's limit prices.
    std::string upperLimit;
    std::string lowerLimit;

    static EntryDraft FromOrder(const ListedOrder& order);
    static EntryDraft FromHolding(const ClosePrefill& close);
    static EntryDraft FromReverseOpen(const ClosePrefill& close);
    static EntryDraft FromQuote(const QuotePick& pick);
    static EntryDraft FromOpeningFill(const ClosingPrefill& close);
    static EntryDraft FromQuickCode(const std::string& code, bool selectAll);
    static EntryDraft FromRepricedOrder(const std::string& code);
};
