#pragma once
// Clicks on the quote lists carry their contract into the order entry the user works on. What is
// carried depends on the column clicked: the code column the code; with the option "行情关联"
// (CombinePrice) the bid and bid volume columns a sell at the bid, the ask and ask volume columns
// a buy at the ask; any other column nothing. With "双击拾取价格" a row is picked by a double
// click only; otherwise a double click only moves the focus in the entry.
//
// Entry pages take part as entry targets; the first target that shows is filled.
#include <QObject>
#include <string>
#include <string_view>
#include <vector>

#include "mainform/page_services.h"
#include "trading/entry_target.h"

class TNewList;
class TfrmMain;

// The pick of a quote row line (the 33 fields of a quote list) clicked in the column with
// `caption`. `combinePrice`: the bid and ask columns carry a price.
QuotePick QuotePickOf(std::string_view line, const QString& caption, bool combinePrice);

class QuotePickPage : public QObject {
    Q_OBJECT

public:
    QuotePickPage(TfrmMain& form, const PageServices& services);

    // Targets are asked in the order added.
    void AddEntryTarget(EntryTarget* target);
    // The showing target; null when none shows.
    EntryTarget* ActiveTarget() const;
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
    std::vector<EntryTarget*> targets_;
    bool DoubleClickPending = false;
};
