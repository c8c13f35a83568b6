/*
 * Turns a click on a quote list into a draft for an order entry. The click handler brings an entry
 * page forward, reads the selected row's line, lets QuotePickOf decide from the column caption
 * what to carry, and fills the first showing target. A double click either runs that same handler,
 * let through by DoubleClickPending, or just moves the focus.
 */
#include "quote_pick_page.h"

#include <QAbstractItemView>
#include <QTabWidget>

#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/client_options.h"
#include "mainform/main_form.h"
#include "mainform/quote_intake.h"

namespace {

// Positions of the row fields read here (the quote lists' field definitions).
constexpr int kCodeField = 0;
constexpr int kBuyPriceField = 3;
constexpr int kSalePriceField = 5;
constexpr int kUpperLimitField = 31;
constexpr int kLowerLimitField = 32;

}  // namespace

// The code column is tested first, so it works with combinePrice off. A volume column carries the
// price beside it: a click under 买量 reads field 3 and gives a sell. The limits are read for priced
// picks only.
QuotePick QuotePickOf(std::string_view line, const QString& caption, bool combinePrice) {
    QuotePick pick;
    pick.code = std::string(GetFieldView(line, kCodeField));
    if (caption == U("合约代码")) {
        pick.kind = QuotePick::Kind::Code;
    } else if (!combinePrice) {
        pick.kind = QuotePick::Kind::None;
    } else if (caption == U("买价") || caption == U("买量")) {
        pick.kind = QuotePick::Kind::Sell;
        pick.price = NoQuoteToZero(GetFieldView(line, kBuyPriceField));
    } else if (caption == U("卖价") || caption == U("卖量")) {
        pick.kind = QuotePick::Kind::Buy;
        pick.price = NoQuoteToZero(GetFieldView(line, kSalePriceField));
    }
    if (pick.kind == QuotePick::Kind::Sell || pick.kind == QuotePick::Kind::Buy) {
        pick.upperLimit = GetField(line, kUpperLimitField);
        pick.lowerLimit = GetField(line, kLowerLimitField);
    }
    return pick;
}

QuotePickPage::QuotePickPage(TfrmMain& form, const PageServices& services)
    : QObject(&form), form_(form), s_(services) {
    setObjectName(QStringLiteral("QuotePickPage"));
    MainQuoteIntake* quotes = form.Quotes();
    // Without quotes no list is connected and nothing connects later, so the form's quote intake
    // must exist before this page is built.
    if (!quotes) return;
    for (int p = 0; p < kQuotePageCount; ++p) {
        TNewList* list = quotes->list(static_cast<QuotePage>(p));
        connect(list, &QAbstractItemView::clicked, this, [this, list](const QModelIndex& index) {
            dxTreeListPriceSelectedClick(*list, index.column());
        });
        connect(list, &QAbstractItemView::doubleClicked, this,
                [this, list](const QModelIndex& index) {
                    dxTreeListPriceSelectedDblClick(*list, index.column());
                });
    }
}

// The pointers are kept but never deleted here, so a target must stay alive as long as clicks can
// arrive.
void QuotePickPage::AddEntryTarget(EntryTarget* target) {
    if (target) targets_.push_back(target);
}

EntryTarget* QuotePickPage::ActiveTarget() const {
    for (EntryTarget* target : targets_)
        if (target->EntryShowing()) return target;
    return nullptr;
}

std::string QuotePickPage::GetActiveEntryCode() const {
    const EntryTarget* target = ActiveTarget();
    return target ? target->EntryCode() : std::string();
}

// If the parked page shows without the entry page, it is left in place and no tab is switched. An
// agent or batch entry that is already current stays current.
void QuotePickPage::showEntryPage() {
    PageHost& host = s_.host;
    if (!host.isShowing(PageId::Entry) && !host.isShowing(PageId::Parked)) host.show(PageId::Entry);
    if (!host.isShowing(PageId::Entry)) return;
    if (!host.isCurrent(PageId::NormalEntry) && !host.isCurrent(PageId::AgentEntry) &&
        !host.isCurrent(PageId::BatchEntry))
        host.show(PageId::NormalEntry);
}

void QuotePickPage::dxTreeListPriceSelectedClick(TNewList& list, int column) {
    if (s_.options.values().bcheckDoubleClickPickPrice) {
        if (!DoubleClickPending) return;
        // Cleared before the returns below, so a double click that picks nothing cannot let a
        // later single click through.
        DoubleClickPending = false;
    }
    // Must precede ActiveTarget, which finds only targets that show. It runs even when the row or
    // column then yields no pick.
    showEntryPage();
    const int row = list.SelectedRow();
    if (row < 0 || row >= list.RowCount()) return;
    const QuotePick pick = QuotePickOf(list.DataLines()[row], list.ColumnCaption(column),
                                       s_.options.values().CombinePrice);
    if (pick.kind == QuotePick::Kind::None) return;
    if (EntryTarget* target = ActiveTarget()) target->Fill(EntryDraft::FromQuote(pick));
}

void QuotePickPage::dxTreeListPriceSelectedDblClick(TNewList& list, int column) {
    if (s_.options.values().bcheckDoubleClickPickPrice) {
        DoubleClickPending = true;
        // The column number comes from the clicked list but is looked up in the active one; the
        // clicked list serves when no list is active.
        TNewList* active = form_.Quotes() ? form_.Quotes()->activeList() : nullptr;
        dxTreeListPriceSelectedClick(active ? *active : list, column);
        return;
    }
    if (EntryTarget* target = ActiveTarget()) target->FocusAfterDoubleClick();
}
