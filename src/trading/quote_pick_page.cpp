/*
 * Turns a click on a quote list cell into a pick and hands it to the order entry that shows. The
 * click handler brings an entry page to the front, reads the selected row, lets QuotePickOf decide
 * by the column's caption what is carried, and passes the pick to the first showing target. With
 * double-click picking on, the double-click handler sets a pending flag and calls the click
 * handler, which uses the flag up.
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

}  // namespace

// The code is filled in for every kind, None included, so callers must test kind before using the
// pick. With combinePrice, a click on 买量 gives Sell with the price from field 3, not the volume
// clicked.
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
    return pick;
}

QuotePickPage::QuotePickPage(TfrmMain& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("QuotePickPage"));
    MainQuoteIntake* quotes = form.Quotes();
    // Without quote lists no clicks are connected, but targets can still be added and asked for
    // their code.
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

void QuotePickPage::AddEntryTarget(QuoteEntryTarget* target) {
    // The pointer is borrowed and never removed from the list, so a target must live as long as it
    // can be asked.
    if (target) targets_.push_back(target);
}

QuoteEntryTarget* QuotePickPage::ActiveTarget() const {
    for (QuoteEntryTarget* target : targets_)
        if (target->EntryShowing()) return target;
    return nullptr;
}

std::string QuotePickPage::GetActiveEntryCode() const {
    const QuoteEntryTarget* target = ActiveTarget();
    return target ? target->EntryCode() : std::string();
}

void QuotePickPage::showEntryPage() {
    QWidget* page = form_.PageControlLumbrook->currentWidget();
    if (page != form_.TabsEntrust && page != form_.TabsPreEntrust) {
        form_.PageControlLumbrook->setCurrentWidget(form_.TabsEntrust);
        page = form_.TabsEntrust;
    }
    // TabsPreEntrust counts as an entry page too: it stays in front and the sub-pages of the other
    // are left alone.
    if (page != form_.TabsEntrust) return;
    QWidget* sub = form_.PageControlEntrust->currentWidget();
    if (sub != form_.TabsNormalEntrust && sub != form_.TabsCombineEntrust &&
        sub != form_.TabsBatchEntrust)
        form_.PageControlEntrust->setCurrentWidget(form_.TabsNormalEntrust);
}

void QuotePickPage::dxTreeListPriceSelectedClick(TNewList& list, int column) {
    if (form_.Options().values().bcheckDoubleClickPickPrice) {
        // A plain click stops here before any page is switched. One pick clears the flag, so the
        // next plain click is ignored again.
        if (!DoubleClickPending) return;
        DoubleClickPending = false;
    }
    showEntryPage();
    const int row = list.SelectedRow();
    // Guards the index into DataLines when no valid row is selected.
    if (row < 0 || row >= list.RowCount()) return;
    const QuotePick pick = QuotePickOf(list.DataLines()[row], list.ColumnCaption(column),
                                       form_.Options().values().CombinePrice);
    if (pick.kind == QuotePick::Kind::None) return;
    // The target is looked up only now, because showEntryPage may have changed which one shows.
    if (QuoteEntryTarget* target = ActiveTarget()) target->PickQuote(pick);
}

void QuotePickPage::dxTreeListPriceSelectedDblClick(TNewList& list, int column) {
    if (form_.Options().values().bcheckDoubleClickPickPrice) {
        DoubleClickPending = true;
        TNewList* active = form_.Quotes() ? form_.Quotes()->activeList() : nullptr;
        dxTreeListPriceSelectedClick(active ? *active : list, column);
        return;
    }
    if (QuoteEntryTarget* target = ActiveTarget()) target->FocusAfterDoubleClick();
}
