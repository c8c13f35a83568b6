/*
 * Turns quote data into the texts of a five-level price window, and opens, places and feeds that
 * window. Values come by two paths, a quote list row when the window takes another contract and
 * quote records afterwards; both become a PriceListValues that ShowValues writes to the labels.
 * PriceListPage owns the menu action and holds the window in window_, which is null while none is
 * open, so its methods test it first. Its timer step follows the active entry's code, and the
 * supplier given to addQuoteCodes names the window's contract for the subscription.
 */
#include "trading/price_list_page.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QKeyEvent>

#include "common/new_function.h"
#include "common/quote_frames.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form.h"
#include "mainform/quote_intake.h"
#include "mainform/system_timer.h"
#include "trading/quote_pick_page.h"

namespace {

QString Q(const std::string& gbk) {
    return QStringFromGbk(gbk);
}

}  // namespace

// The best bid and ask sit in fields 4, 5, 7 and 8, apart from the block of the deeper levels, so
// they are copied before the loop.
PriceListValues PriceListValuesOfRecord(const QuoteFields& q) {
    PriceListValues v;
    v.sellPrice[0] = q.f(7);
    v.sellAmount[0] = q.f(8);
    v.buyPrice[0] = q.f(4);
    v.buyAmount[0] = q.f(5);
    for (int level = 1; level < 5; ++level) {
        // Levels 2-5: bids in fields 30-37, asks in 38-45, each a price and its volume.
        v.buyPrice[level] = q.f(30 + 2 * (level - 1));
        // The index is one below the market level: index 1 is the second level and reads its bid
        // from 30 and 31 and its ask from 38 and 39, while index 4 reads 36, 37, 44 and 45, the
        // ends of the two blocks.
        v.buyAmount[level] = q.f(31 + 2 * (level - 1));
        v.sellPrice[level] = q.f(38 + 2 * (level - 1));
        v.sellAmount[level] = q.f(39 + 2 * (level - 1));
    }
    v.lastPrice = q.f(3);
    v.upDown = q.f(13);
    v.previousSettlement = ShowsPreviousSettlement(q);
    // One place in the window serves two figures. The flag is kept with the value, so that
    // ShowValues can pick the caption that belongs to it.
    v.square = v.previousSettlement ? q.f(1) : q.f(12);
    v.businAmount = q.f(14);
    return v;
}

// A row has the single field name SquarePrice whichever figure its list shows there, so the
// caller, who knows the list, has to pass previousSettlement.
PriceListValues PriceListValuesOfRow(const TNewList& list, const std::string& line,
                                     bool previousSettlement) {
    PriceListValues v;
    auto field = [&](const std::string& name) { return list.GetFieldValue(line, name); };
    v.sellPrice[0] = field("SalePrice");
    v.sellAmount[0] = field("SaleAmount");
    v.buyPrice[0] = field("BuyPrice");
    v.buyAmount[0] = field("BuyAmount");
    // Here the counter is the market level itself, unlike in the record version: SalePrice2 goes
    // to index 1 and SalePrice5 to index 4. The first level was read above because its names carry
    // no number.
    for (int level = 2; level <= 5; ++level) {
        const std::string n = std::to_string(level);
        v.sellPrice[level - 1] = field("SalePrice" + n);
        v.sellAmount[level - 1] = field("SaleAmount" + n);
        v.buyPrice[level - 1] = field("BuyPrice" + n);
        v.buyAmount[level - 1] = field("BuyAmount" + n);
    }
    v.lastPrice = field("LastPrice");
    v.upDown = field("Direction");
    v.square = field("SquarePrice");
    v.businAmount = field("BusinAmount");
    v.previousSettlement = previousSettlement;
    return v;
}

// ---- TfrmPriceList ------------------------------------------------------------------------------

TfrmPriceList::TfrmPriceList(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmPriceList"));
    setWindowTitle(U("行情"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto value = [&](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(60);
        return l;
    };
    lblCode = label("lblCode", QString());
    grid->addWidget(lblCode, 0, 0, 1, 3, Qt::AlignHCenter);

    static const char* const kSell[5] = {"卖①", "卖②", "卖③", "卖④", "卖⑤"};
    static const char* const kBuy[5] = {"买①", "买②", "买③", "买④", "买⑤"};
    int row = 1;
    // Sells run from level 5 down to 1 and buys below from 1 to 5, so the best ask and best bid
    // meet at the dividing line. Only the grid row is reversed; the arrays stay indexed by level
    // minus one.
    for (int level = 5; level >= 1; --level, ++row) {
        const QString n = QString::number(level);
        grid->addWidget(new QLabel(U(kSell[level - 1]), this), row, 0);
        SellPrice[level - 1] = value("SellPrice" + n);
        SellAmount[level - 1] = value("SellAmount" + n);
        grid->addWidget(SellPrice[level - 1], row, 1);
        grid->addWidget(SellAmount[level - 1], row, 2);
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, row++, 0, 1, 3);
    for (int level = 1; level <= 5; ++level, ++row) {
        const QString n = QString::number(level);
        grid->addWidget(new QLabel(U(kBuy[level - 1]), this), row, 0);
        BuyPrice[level - 1] = value("BuyPrice" + n);
        BuyAmount[level - 1] = value("BuyAmount" + n);
        grid->addWidget(BuyPrice[level - 1], row, 1);
        grid->addWidget(BuyAmount[level - 1], row, 2);
    }
    auto* line2 = new QFrame(this);
    line2->setFrameShape(QFrame::HLine);
    grid->addWidget(line2, row++, 0, 1, 3);
    // Takes the member pointer by reference and fills it, and moves the shared row counter on, so
    // the order of the calls is the order on screen.
    auto pair = [&](QLabel* caption, QLabel*& field, const char* name) {
        field = value(QString::fromLatin1(name));
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    pair(new QLabel(U("最新"), this), LastPrice, "LastPrice");
    pair(new QLabel(U("涨跌"), this), UpDown, "UpDown");
    Label13 = label("Label13", U("结算"));
    pair(Label13, Square, "Square");
    pair(new QLabel(U("总手"), this), BusinAmount, "BusinAmount");

}

void TfrmPriceList::keyPressEvent(QKeyEvent* event) {
    // F2 ("切换") closes the window as Esc does. A key, not a shortcut: the main window's F2
    // would make a shortcut ambiguous.
    if (event->key() == Qt::Key_F2) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPriceList::reject() {
    close();
}

void TfrmPriceList::closeEvent(QCloseEvent* event) {
    Q_EMIT closed();
    QDialog::closeEvent(event);
}

// Changes the code and title only. The price labels keep their old texts, so a caller that
// switches contracts must follow with ShowValues.
void TfrmPriceList::setContract(const std::string& code, const std::string& name) {
    // The bare code is kept apart from the title, since quote records and the active entry are
    // compared with it, never with the text that includes the name.
    code_ = code;
    lblCode->setText(name.empty() ? Q(code) : Q(code + "(" + name + ")"));
}

void TfrmPriceList::ShowValues(const PriceListValues& v) {
    for (int i = 0; i < 5; ++i) {
        SellPrice[i]->setText(Q(v.sellPrice[i]));
        SellAmount[i]->setText(Q(v.sellAmount[i]));
        BuyPrice[i]->setText(Q(v.buyPrice[i]));
        BuyAmount[i]->setText(Q(v.buyAmount[i]));
    }
    LastPrice->setText(Q(v.lastPrice));
    UpDown->setText(Q(v.upDown));
    // The caption is set with each set of values, because the same label may have served a
    // contract of the other kind before.
    Label13->setText(v.previousSettlement ? U("前结算") : U("均价"));
    Square->setText(Q(v.square));
    BusinAmount->setText(Q(v.businAmount));
}

// ---- PriceListPage ------------------------------------------------------------------------------

PriceListPage::PriceListPage(TfrmMain& form, const PageServices& services, QuotePickPage& entries)
    : QObject(&form), form_(form), s_(services), entries_(entries) {
    setObjectName(QStringLiteral("PriceListPage"));
    mnuPriceList = new QAction(U("行情盘口"), &form);
    mnuPriceList->setObjectName(QStringLiteral("mnuPriceList"));
    mnuPriceList->setShortcut(QKeySequence(Qt::Key_F2));
    mnuPriceList->setShortcutContext(Qt::WindowShortcut);
    // A window shortcut works through the widget that holds the action, so the form gets it
    // directly; F2 then does not depend on the popup menu, which may be null.
    form.addAction(mnuPriceList);
    if (form.PopupMenuMain) form.PopupMenuMain->insertAction(form.mnuHelp, mnuPriceList);
    connect(mnuPriceList, &QAction::triggered, this, &PriceListPage::mnuPriceListClick);

    if (MainQuoteIntake* quotes = form.Quotes())
        connect(quotes, &MainQuoteIntake::entryQuote, this, &PriceListPage::ApplyQuote);
    // Each tick with quotes on, the window follows the active entry's contract; a code it takes
    // that is not watched yet makes the subscription due. Its contract is watched.
    SystemTimer& timer = s_.timer;
    timer.addStep(TickStage::PriceWindow, [this](int64_t) {
        if (!s_.op().QuotesOn || !window_) return true;
        // A code comes back only when the window has just changed contract, so the subscription is
        // marked at most once per change and not on every tick. The code is trimmed before it is
        // looked up among the watched ones.
        const std::string took = TrimStr(UpdatePriceListForm(entries_.GetActiveEntryCode()));
        if (!took.empty() && !s_.timer.watches(took)) s_.timer.state().QuoteSubscribeDirty = true;
        return true;
    });
    timer.addQuoteCodes([this] {
        std::vector<std::string> codes;
        // A window that has not taken a contract yet still holds its start code, which must not be
        // asked for as a quote.
        if (window_ && window_->hasContract()) codes.push_back(window_->code());
        return codes;
    });
}

void PriceListPage::mnuPriceListClick() {
    if (!s_.op().QuotesOn) return;
    if (window_) {
        window_->close();
        return;
    }
    window_ = new TfrmPriceList(&form_);
    // Closed, it is forgotten at once (it frees itself later) and the subscription is due.
    connect(window_, &TfrmPriceList::closed, this, [this] {
        window_ = nullptr;
        s_.timer.state().QuoteSubscribeDirty = true;
    });
    window_->adjustSize();
    // Beside the main window, at the height of the trade area.
    const QRect screen = form_.screen() ? form_.screen()->availableGeometry() : QRect();
    const QRect main = form_.frameGeometry();
    const int width = window_->frameGeometry().width();
    // QRect::right() is the last pixel inside, hence the + 1. With a last pixel of 1919, a price
    // window 200 wide and a main window at 900 that is 900 wide, 1720 is less than 1800, so the
    // main window moves to 1720 - 900 - 2 = 818.
    if (screen.isValid() && screen.right() + 1 - width < main.left() + main.width())
        form_.move(screen.right() + 1 - width - main.width() - 2, form_.y());
    // Read again because the main window may just have moved. In the example above the price
    // window lands at 818 + 900 + 1 = 1719 and ends within the screen.
    const QRect placed = form_.frameGeometry();
    const int tradeTop = form_.pnlTrade ? form_.pnlTrade->mapTo(&form_, QPoint(0, 0)).y() : 0;
    window_->move(placed.left() + placed.width() + 1, form_.y() + tradeTop + 20);
    window_->show();
}

std::string PriceListPage::UpdatePriceListForm(const std::string& code) {
    // Stopping on an unchanged code keeps the timer from searching the lists on every tick, and
    // from writing row values over those ApplyQuote has shown since.
    if (code.empty() || !s_.op().QuotesOn || !window_ || window_->code() == code) return {};
    if (MainQuoteIntake* quotes = form_.Quotes()) {
        for (int p = 0; p < kQuotePageCount; ++p) {
            const QuotePage page = static_cast<QuotePage>(p);
            const TNewList& list = *quotes->list(page);
            for (const std::string& line : list.DataLines()) {
                // The code must match exactly, and the first match ends the search, so the order
                // of the pages decides when several lists hold the contract.
                if (GetFieldView(line, 0) != code) continue;
                window_->setContract(code, list.GetFieldValue(line, "Name"));
                // The 中金 list shows the previous settlement in its 均价 place.
                window_->ShowValues(PriceListValuesOfRow(list, line, page == QuotePage::Financial));
                return code;
            }
        }
    }
    // Empty values clear the labels, so that the previous contract's prices do not stand under the
    // new title until a record arrives.
    window_->setContract(code, {});
    window_->ShowValues(PriceListValues{});
    return code;
}

void PriceListPage::ApplyQuote(const QuoteFields& q) {
    if (window_ && window_->code() == q.f(0)) window_->ShowValues(PriceListValuesOfRecord(q));
}
