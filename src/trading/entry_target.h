#pragma once
// An entry page as the other pages fill it: the quote clicks, the order lists' refill, the
// holdings' closing orders, the returns' closing orders and the quick codes hand it a draft,
// and the page puts the draft into its own inputs. The quote lists fill the first target that
// shows; the five-level price window follows the code of that target.
#include <string>

#include "trading/core/entry_draft.h"

class EntryTarget {
public:
    // The page is the one the user works on.
    virtual bool EntryShowing() const = 0;
    // The text of the page's code input (GBK).
    virtual std::string EntryCode() const = 0;
    // Fills the page from the draft as its gesture asks.
    virtual void Fill(const EntryDraft& draft) = 0;
    // A double click that picks nothing: the focus goes to the input the user needs next.
    virtual void FocusAfterDoubleClick() = 0;

protected:
    ~EntryTarget() = default;
};
