#pragma once
// Clicks on the quote lists carry their contract into the order entry the user works on. What is
// carried depends on the column clicked: the code column the code; with the option "行情关联"
// (CombinePrice) the bid and bid volume columns a sell at the bid, the ask and ask volume columns
// a buy at the ask; any other column nothing. With "双击拾取价格" a row is picked by a double
// click only; otherwise a double click only moves the focus in the entry.
//
// Entry pages take part as entry targets; the first target that shows is filled. The same
// targets give the contract of the active entry, which the five-level price window follows.
#include <QObject>
#include <string>
#include <string_view>
#include <vector>

#include "mainform/page_services.h"

class TNewList;
class TfrmMain;

// What a click on a quote cell carries.
struct QuotePick {
    enum class Kind { None, Code, Sell, Buy };
    Kind kind = Kind::None;
    std::string code;   // GBK
    std::string price;  // NoQuoteToZero of the bid (sell) or the ask (buy)
};

// The pick of a quote row line (the 33 fields of a quote list) clicked in the column with
// `caption`. `combinePrice`: the bid and ask columns carry a price.
QuotePick QuotePickOf(std::string_view line, const QString& caption, bool combinePrice);

// An entry page that quote clicks fill.
class QuoteEntryTarget {
public:
    // The page is the one the user works on.
    virtual bool EntryShowing() const = 0;
    // The text of the page's code input (GBK).
    virtual std::string EntryCode() const = 0;
    // A pick of the code column, or of a price column (code, direction and price).
    virtual void PickQuote(const QuotePick& pick) = 0;
    // A double click that picks nothing: the focus goes to the input the user needs next.
    virtual void FocusAfterDoubleClick() = 0;

protected:
    ~QuoteEntryTarget() = default;
};

class QuotePickPage : public QObject {
    Q_OBJECT

public:
    QuotePickPage(TfrmMain& form, const PageServices& services);

    // Targets are asked in the order added.
    void AddEntryTarget(QuoteEntryTarget* target);
    // The showing target; null when none shows.
    QuoteEntryTarget* ActiveTarget() const;
    // The code of the showing target's code input; empty when none shows (GetActiveEntryCode).
    std::string GetActiveEntryCode() const;

    // A click on a cell of `list` in `column` (logical); the selected row is the one picked.
    void dxTreeListPriceSelectedClick(TNewList& list, int column);
    // A double click on `list`: with "双击拾取价格" the click of the active quote tab's list runs
    // as a pick, otherwise only the focus moves.
    void dxTreeListPriceSelectedDblClick(TNewList& list, int column);

private:
    void showEntryPage();

    TfrmMain& form_;
    const PageServices s_;
    std::vector<QuoteEntryTarget*> targets_;
    bool DoubleClickPending = false;
};
