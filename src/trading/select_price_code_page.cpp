/*
 * Keeps two lists of contract codes, the available ones and the chosen ones, and moves code rows
 * between them as whole "code|name" lines. The constructor builds the widgets, hooks the 5308
 * answer and then loads the stored choice, so the chosen list is filled before an answer is
 * compared with it. An answer fills the available list and the exchange quote lists. Moving and
 * ordering change just the two lists on the page. The own quote list follows when the stored file
 * is loaded or a save succeeds, and a successful save also marks the quote subscription dirty.
 */
#include "select_price_code_page.h"

#include <QAction>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/stored_file.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "trading/core/contract_codes.h"
#include "mainform/main_form.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"

namespace {

// The field order must match the code row, code first and name second, since rows are passed
// around as "|"-separated text.
const std::vector<std::string>& CodeFieldDefs() {
    static const std::vector<std::string> defs = {"Code|ftString", "Name|ftString"};
    return defs;
}

// The dashes stand in for the quote columns that have no value yet, so "A|B" becomes "A|B|-|-|..."
// with the code and name still in front.
std::string QuoteRowOf(const std::string& codeRow) {
    return codeRow + "|-|-|-|-|-|-|-|-|-|-|-|-|";
}

// The old selection is cleared once, then each row is added to it, so several rows end up selected
// and the last one given is the current row. Rows must be valid positions in the list as it is
// now.
void SelectRows(TNewList& list, const std::vector<int>& rows) {
    QItemSelectionModel* selection = list.selectionModel();
    selection->clearSelection();
    for (int r : rows) {
        const QModelIndex index = list.model()->index(r, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Gives the ascending, duplicate-free positions that moveRows and the two ordering methods rely
// on. A position listed twice would make moveRows take a second row, the one that slid into the
// freed place.
std::vector<int> SortedSelection(const TNewList& list) {
    std::vector<int> rows = list.SelectedRows();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

// The order matters: both lists must exist before they are registered, and loadSelected comes last
// because it fills the chosen list and passes it on to the quote list.
SelectPriceCodePage::SelectPriceCodePage(TfrmMain& form, const PageServices& services)
    : QObject(&form), form_(form), s_(services) {
    setObjectName(QStringLiteral("SelectPriceCodePage"));
    localTime = &LocalTimeNow;
    buildUi();
    buildMenuItem();
    form.RegisterList(dxTreeListUnSelectPriceCode, CodeFieldDefs());
    form.RegisterList(dxTreeListSelectPriceCode, CodeFieldDefs());
    s_.dispatcher.registerHandler("5308", [this](const Answer& a) { Answer5308(a); });
    loadSelected();
}

void SelectPriceCodePage::buildUi() {
    QWidget* page = s_.host.widget(PageId::OwnQuoteSettings);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(4, 4, 4, 4);

    // Makes one captioned list with its code and name columns. The caption and list come back in a
    // box that is placed in the outer layout later, so the button column can stand between the two
    // lists.
    auto makeList = [page](const char* name, const char* caption) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(U(caption), page));
        auto* list = new TNewList(page);
        list->setObjectName(QString::fromLatin1(name));
        list->setAccessibleName(U(caption));
        list->AddColumn(U("合约代码"), 80, QString::fromLatin1(name) + "Code");
        list->AddColumn(U("合约名称"), 100, QString::fromLatin1(name) + "Name");
        list->NumberColumns();
        box->addWidget(list, 1);
        return std::pair{box, list};
    };
    auto [left, unselected] = makeList("dxTreeListUnSelectPriceCode", "可选行情代码");
    auto [right, selected] = makeList("dxTreeListSelectPriceCode", "已选行情代码");
    dxTreeListUnSelectPriceCode = unselected;
    dxTreeListSelectPriceCode = selected;

    auto* buttons = new QVBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(U(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    buttons->addStretch(1);
    button(btnPriceRight, "btnPriceRight", "右移     >");
    button(btnPriceRightAll, "btnPriceRightAll", "全部右移 >>");
    button(btnPriceLeft, "btnPriceLeft", "左移     <");
    button(btnPriceLeftAll, "btnPriceLeftAll", "全部左移 <<");
    buttons->addStretch(1);

    auto* order = new QVBoxLayout;
    auto orderButton = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(U(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        order->addWidget(b);
    };
    order->addStretch(1);
    orderButton(btnPriceUp, "btnPriceUp", "上移");
    orderButton(btnPriceDown, "btnPriceDown", "下移");
    order->addStretch(1);
    orderButton(btnPriceSave, "btnPriceSave", "保存[&O]");
    // There is nothing to save until a row is moved or reordered; those methods enable the button
    // and a successful save disables it again.
    btnPriceSave->setEnabled(false);

    outer->addLayout(left, 1);
    outer->addLayout(buttons);
    outer->addLayout(right, 1);
    outer->addLayout(order);

    // The connections come after every button is made, because the member pointers are null until
    // then.
    connect(btnPriceRight, &QPushButton::clicked, this, &SelectPriceCodePage::btnPriceRightClick);
    connect(btnPriceRightAll, &QPushButton::clicked, this,
            &SelectPriceCodePage::btnPriceRightAllClick);
    connect(btnPriceLeft, &QPushButton::clicked, this, &SelectPriceCodePage::btnPriceLeftClick);
    connect(btnPriceLeftAll, &QPushButton::clicked, this,
            &SelectPriceCodePage::btnPriceLeftAllClick);
    connect(btnPriceUp, &QPushButton::clicked, this, &SelectPriceCodePage::btnPriceUpClick);
    connect(btnPriceDown, &QPushButton::clicked, this, &SelectPriceCodePage::btnPriceDownClick);
    connect(btnPriceSave, &QPushButton::clicked, this, &SelectPriceCodePage::btnPriceSaveClick);
    connect(dxTreeListUnSelectPriceCode, &QAbstractItemView::doubleClicked, this,
            &SelectPriceCodePage::dxTreeListUnSelectPriceCodeDblClick);
    connect(dxTreeListSelectPriceCode, &QAbstractItemView::doubleClicked, this,
            &SelectPriceCodePage::dxTreeListSelectPriceCodeDblClick);
}

// The item starts hidden, and only the focus filter installed on the quote lists shows it. The
// form's quote lists must therefore exist when the page is made, or the item stays hidden.
void SelectPriceCodePage::buildMenuItem() {
    mnuPriceConfig = new QAction(U("自选行情设置"), &form_);
    mnuPriceConfig->setObjectName(QStringLiteral("mnuPriceConfig"));
    mnuPriceConfig->setVisible(false);
    if (form_.PopupMenuMain) form_.PopupMenuMain->insertAction(form_.mnuHelp, mnuPriceConfig);
    connect(mnuPriceConfig, &QAction::triggered, this, &SelectPriceCodePage::mnuPriceConfigClick);
    if (MainQuoteIntake* quotes = form_.Quotes())
        for (int p = 0; p < kQuotePageCount; ++p)
            quotes->list(static_cast<QuotePage>(p))->installEventFilter(this);
}

bool SelectPriceCodePage::eventFilter(QObject* watched, QEvent* event) {
    // The item shows while a quote list has the focus; the popup menu opening over the list
    // takes the focus without hiding it.
    if (event->type() == QEvent::FocusIn) {
        mnuPriceConfig->setVisible(true);
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        mnuPriceConfig->setVisible(false);
    }
    // The base class lets the event through, so the quote list still handles its own focus change.
    return QObject::eventFilter(watched, event);
}

void SelectPriceCodePage::mnuPriceConfigClick() {
    if (s_.host.isOffered(PageId::OwnQuoteSettings)) s_.host.show(PageId::OwnQuoteSettings);
}

// The folder and the name are joined as they are, so clientFolder must end with a separator.
std::string SelectPriceCodePage::FilePath() const {
    return s_.clientFolder() + kFileName;
}

// A file that can't be read leaves the chosen list and the own quote list untouched. Rejected
// lines never enter the list, and since a save writes only the list's rows, the next save drops
// them from the file.
void SelectPriceCodePage::loadSelected() {
    std::string content;
    if (!ReadStoredFile(FilePath(), content)) return;
    const std::vector<std::string> read = StoredLines(content);
    std::vector<std::string> lines;
    // The index counts blank lines too, so the number in the warning is the line's place among
    // those read: with a code, a blank and a bad line, the bad one is reported as 3.
    for (size_t n = 0; n < read.size(); ++n) {
        const std::string& line = read[n];
        if (line.empty()) continue;
        // A line that is no contract's code row would go to the quote server with the rows on
        // screen: it is left out, and said in the returns list.
        if (!IsContractCodeRow(line)) {
            if (MainReturnIntake* returns = form_.Returns())
                returns->AddErrorRow(G("警告：自选行情文件") + kFileName + G("第") +
                                     std::to_string(n + 1) + G("行不是合约代码，已忽略！"));
            continue;
        }
        lines.push_back(line);
    }
    dxTreeListSelectPriceCode->AddRows(lines);
    showOwnQuotes();
}

// Rebuilds the own quote list from the chosen list in its present order. The new rows carry dashes
// in the quote columns, whatever values the old rows showed.
void SelectPriceCodePage::showOwnQuotes() {
    std::vector<std::string> rows;
    for (const std::string& line : dxTreeListSelectPriceCode->DataLines())
        rows.push_back(QuoteRowOf(line));
    if (MainQuoteIntake* quotes = form_.Quotes()) quotes->SetQuoteRows(QuotePage::Selected, rows);
}

// Splits the answer's contracts two ways: those not yet chosen go to the available list, and those
// with an exchange also get a row in that exchange's quote list, whether chosen or not.
void SelectPriceCodePage::Answer5308(const Answer& answer) {
    if (!answer.ok()) return;
    // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is passed on
    // as 2024 and 1.
    const std::tm now = localTime ? localTime() : LocalTimeNow();
    const std::vector<ContractCode> codes =
        ContractCodesOfAnswer(answer.text, now.tm_year + 1900, now.tm_mon + 1);

    // The chosen rows are put in upper case and sorted once, so each contract needs only a binary
    // search. Both sides must be folded the same way, or the search would miss rows that differ
    // only in case.
    std::vector<std::string> chosen;
    for (const std::string& line : dxTreeListSelectPriceCode->DataLines())
        chosen.push_back(UpperCaseAscii(line));
    std::sort(chosen.begin(), chosen.end());

    std::vector<std::string> selectable;
    std::array<std::vector<std::string>, kQuotePageCount> quoteRows;
    for (const ContractCode& c : codes) {
        const std::string row = c.codeRow();
        // The whole row is compared, code and name together; a chosen row with the same code but
        // another name doesn't keep the contract out of the available list.
        if (!std::binary_search(chosen.begin(), chosen.end(), UpperCaseAscii(row)))
            selectable.push_back(row);
        // This is only a starting value: each case either replaces it or skips the contract, so
        // the own quote list's slot in quoteRows stays empty.
        QuotePage page = QuotePage::Selected;
        switch (c.exchange) {
            case ContractExchange::Zhengzhou:
                page = QuotePage::Zhengzhou;
                break;
            case ContractExchange::Dalian:
                page = QuotePage::Dalian;
                break;
            case ContractExchange::Shanghai:
                page = QuotePage::Shanghai;
                break;
            case ContractExchange::Financial:
                page = QuotePage::Financial;
                break;
            case ContractExchange::None:
                // Continues the loop over the contracts, not just the switch. The contract may
                // already have been added to the available list, but it gets no quote row.
                continue;
        }
        quoteRows[static_cast<size_t>(page)].push_back(c.quoteRow());
    }
    dxTreeListUnSelectPriceCode->AddRows(std::move(selectable));
    if (MainQuoteIntake* quotes = form_.Quotes())
        for (QuotePage page :
             {QuotePage::Shanghai, QuotePage::Dalian, QuotePage::Zhengzhou, QuotePage::Financial})
            quotes->AddQuoteRows(page, std::move(quoteRows[static_cast<size_t>(page)]));
}

// Returns true when the caller must stop, after telling the user why. The empty list is tested
// first, so its message wins over the one about a missing selection. The move-all buttons pass
// false because they need no selection.
bool SelectPriceCodePage::refuseEmpty(const TNewList& list, bool needSelection) {
    MessageService& messages = s_.messages;
    if (list.RowCount() == 0) {
        MsgBoxCentered(messages, U("没有记录！"), MessageKind::Information);
        return true;
    }
    if (needSelection && list.SelectedRows().empty()) {
        MsgBoxCentered(messages, U("没有选择记录！"), MessageKind::Information);
        return true;
    }
    return false;
}

void SelectPriceCodePage::moveRows(TNewList& from, TNewList& to, std::vector<int> rows) {
    // The end of the target is fixed before the first insert. Working backwards and inserting at
    // this same place keeps the order: moving rows 1 and 3 of A B C D inserts D, then B in front
    // of it. Deleting row 3 first also leaves row 1 where it was.
    const int at = to.RowCount();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        to.InsertRow(at, from.DataLines()[static_cast<size_t>(*it)]);
        from.DeleteRow(*it);
    }
    btnPriceSave->setEnabled(true);
}

void SelectPriceCodePage::btnPriceRightClick() {
    if (refuseEmpty(*dxTreeListUnSelectPriceCode, true)) return;
    moveRows(*dxTreeListUnSelectPriceCode, *dxTreeListSelectPriceCode,
             SortedSelection(*dxTreeListUnSelectPriceCode));
}

// Moves every row by passing the positions 0 to RowCount - 1, already in the ascending order
// moveRows needs.
void SelectPriceCodePage::btnPriceRightAllClick() {
    if (refuseEmpty(*dxTreeListUnSelectPriceCode, false)) return;
    std::vector<int> all(static_cast<size_t>(dxTreeListUnSelectPriceCode->RowCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    moveRows(*dxTreeListUnSelectPriceCode, *dxTreeListSelectPriceCode, std::move(all));
}

void SelectPriceCodePage::btnPriceLeftClick() {
    if (refuseEmpty(*dxTreeListSelectPriceCode, true)) return;
    moveRows(*dxTreeListSelectPriceCode, *dxTreeListUnSelectPriceCode,
             SortedSelection(*dxTreeListSelectPriceCode));
}

void SelectPriceCodePage::btnPriceLeftAllClick() {
    if (refuseEmpty(*dxTreeListSelectPriceCode, false)) return;
    std::vector<int> all(static_cast<size_t>(dxTreeListSelectPriceCode->RowCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    moveRows(*dxTreeListSelectPriceCode, *dxTreeListUnSelectPriceCode, std::move(all));
}

// An empty list is passed over silently here, where the button would show a message.
void SelectPriceCodePage::dxTreeListUnSelectPriceCodeDblClick() {
    if (dxTreeListUnSelectPriceCode->RowCount() > 0) btnPriceRightClick();
}

void SelectPriceCodePage::dxTreeListSelectPriceCodeDblClick() {
    if (dxTreeListSelectPriceCode->RowCount() > 0) btnPriceLeftClick();
}

// With B and C selected in A B C D, B goes first and gives B A C D, then C gives B C A D. Starting
// at the top keeps the later positions valid, since each step only swaps two neighbours.
void SelectPriceCodePage::btnPriceUpClick() {
    TNewList& list = *dxTreeListSelectPriceCode;
    std::vector<int> rows = SortedSelection(list);
    if (rows.empty()) return;
    // From the top down, each selected row but the first row changes place with the row above.
    for (int& r : rows) {
        if (r == 0) continue;
        // The text is copied out before the row is deleted, because it is inserted again
        // afterwards.
        const std::string line = list.DataLines()[static_cast<size_t>(r)];
        list.DeleteRow(r);
        list.InsertRow(r - 1, line);
        // The reference changes the stored position, so SelectRows marks the rows where they now
        // stand and a repeated click moves the same ones on.
        --r;
    }
    SelectRows(list, rows);
    btnPriceSave->setEnabled(true);
}

// The mirror of moving up: with B and C selected in A B C D, C goes first and gives A B D C, then
// B gives A D B C, and the selection becomes rows 2 and 3.
void SelectPriceCodePage::btnPriceDownClick() {
    TNewList& list = *dxTreeListSelectPriceCode;
    std::vector<int> rows = SortedSelection(list);
    if (rows.empty()) return;
    // From the bottom up, each selected row but the last row changes place with the row below.
    const int last = list.RowCount() - 1;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        int& r = *it;
        if (r >= last) continue;
        const std::string line = list.DataLines()[static_cast<size_t>(r)];
        list.DeleteRow(r);
        list.InsertRow(r + 1, line);
        ++r;
    }
    SelectRows(list, rows);
    btnPriceSave->setEnabled(true);
}

// Writes the chosen rows in list order, each ended by CR LF; an empty list writes an empty file,
// which clears the stored choice.
void SelectPriceCodePage::btnPriceSaveClick() {
    std::string content;
    for (const std::string& line : dxTreeListSelectPriceCode->DataLines()) content += line + "\r\n";
    std::string error;
    // A failed save returns with the button still enabled and the own quote list unchanged, so the
    // user can try again.
    if (!SaveStoredFile(FilePath(), content, &error)) {
        MsgBoxCentered(s_.messages, U("保存自选行情失败：") + QStringFromGbk(error),
                       MessageKind::Warning);
        return;
    }
    btnPriceSave->setEnabled(false);
    showOwnQuotes();
    // Raised only after the quote list has its new rows, so whoever acts on the flag finds the
    // saved codes there.
    s_.timer.state().QuoteSubscribeDirty = true;
}
