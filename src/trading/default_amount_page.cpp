/*
 * Lists the default-amount rows on the order settings tab and turns its buttons into edits of the
 * shared table. Adding and modifying open a dialog whose finished signal leads to dialogClosed;
 * deleting asks first. All three end in save, which hands an edit function to DefaultAmountList,
 * and the table's changed signal then redraws the list through showRows, so the handlers never
 * touch the rows on screen themselves. As the file is read again before each edit, the edit
 * functions first check that the row index still means the same row.
 */
#include "trading/default_amount_page.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/new_function.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/client_options.h"
#include "mainform/main_form.h"
#include "trading/core/answer_records.h"
#include "trading/core/order_ticket.h"
#include "trading/default_amount_dialog.h"
#include "trading/default_amount_list.h"
#include "trading/query_support.h"

namespace {

// The order is the one in which dialogClosed fills a DefaultAmountRow: code, buy hands, sell
// hands, offset, tick.
const std::vector<std::string>& FieldDefs() {
    static const std::vector<std::string> defs = {"v_report_code|ftString", "amountB|ftInteger",
                                                  "amountS|ftInteger", "BSPrice|ftString",
                                                  "en_price_step|ftString"};
    return defs;
}

std::string Typed(const QLineEdit* e) {
    return TrimStr(QStringToGbk(e->text()));
}

}  // namespace

DefaultAmountPage::DefaultAmountPage(TfrmMain& form, const PageServices& services,
                                     DefaultAmountList& amounts)
    : QObject(&form), form_(form), s_(services), amounts_(amounts) {
    setObjectName(QStringLiteral("DefaultAmountPage"));
    buildUi();
    form.RegisterList(NewListDefaultAmount, FieldDefs());
    connect(&amounts_, &DefaultAmountList::changed, this, &DefaultAmountPage::showRows);
    connect(&s_.options, &ClientOptions::changed, this, &DefaultAmountPage::followOptions);
    // The contract check of the dialog's code.
    s_.dispatcher.addRoute("5200", {[this](const Answer& a) {
                                        return frmDefaultAmount &&
                                               a.origin == PageId::EntryOrderSettings;
                                    },
                                    [this](const Answer& a) { Answer5200(a); }});
    // The signals connected above tell only of later changes, so the first fill and the first
    // enabling are called directly.
    showRows();
    followOptions();
    if (!amounts_.readError().empty())
        s_.status('1', G("读默认手数文件失败：") + amounts_.readError());
}

void DefaultAmountPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::EntryOrderSettings);
    GroupBoxEntrustAmountLimited = new QGroupBox(U("默认手数"), page);
    GroupBoxEntrustAmountLimited->setObjectName(QStringLiteral("GroupBoxEntrustAmountLimited"));
    auto* line = new QHBoxLayout(GroupBoxEntrustAmountLimited);
    NewListDefaultAmount = new TNewList(GroupBoxEntrustAmountLimited);
    NewListDefaultAmount->setObjectName(QStringLiteral("NewListDefaultAmount"));
    NewListDefaultAmount->setAccessibleName(U("默认手数"));
    query_support::AddColumns(*NewListDefaultAmount, {{"合约代码", 80},
                                                      {"买入默认手数", 90},
                                                      {"卖出默认手数", 90},
                                                      {"超买超卖价", 80},
                                                      {"", 60}});
    NewListDefaultAmount->setMinimumHeight(110);
    line->addWidget(NewListDefaultAmount, 1);
    auto* buttons = new QVBoxLayout;
    const auto button = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(U(caption), GroupBoxEntrustAmountLimited);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    btnDefaultAmountAdd = button("btnDefaultAmountAdd", "增加");
    btnDefaultAmountModi = button("btnDefaultAmountModi", "修改");
    btnDefaultAmountDel = button("btnDefaultAmountDel", "删除");
    buttons->addStretch(1);
    line->addLayout(buttons);
    // Under the settings of the tab, above its free space.
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
        box->insertWidget(box->count() > 0 ? box->count() - 1 : 0, GroupBoxEntrustAmountLimited);
    else
        (new QVBoxLayout(page))->addWidget(GroupBoxEntrustAmountLimited);

    connect(btnDefaultAmountAdd, &QPushButton::clicked, this,
            &DefaultAmountPage::btnDefaultAmountAddClick);
    connect(btnDefaultAmountModi, &QPushButton::clicked, this,
            &DefaultAmountPage::btnDefaultAmountModiClick);
    connect(btnDefaultAmountDel, &QPushButton::clicked, this,
            &DefaultAmountPage::btnDefaultAmountDelClick);
    // The index of the double click is dropped; the row modified is the selected one, as with the
    // button.
    connect(NewListDefaultAmount, &QAbstractItemView::doubleClicked, this,
            &DefaultAmountPage::btnDefaultAmountModiClick);
}

// Disabling the group box disables the list and the buttons inside it, so none of them is switched
// on its own.
void DefaultAmountPage::followOptions() {
    const bool on = s_.op().QuotesOn && s_.options.values().CombinePrice;
    GroupBoxEntrustAmountLimited->setEnabled(on);
}

// Rebuilds the whole list and selects again by position. If row 2 of five is deleted, the row that
// moved up to 2 is selected; if row 4 was the last and is deleted, 4 is outside the four that
// remain and no row is selected again.
void DefaultAmountPage::showRows() {
    std::vector<std::string> lines;
    std::vector<uint32_t> keys;
    for (const DefaultAmountRow& r : amounts_.rows()) {
        lines.push_back(r.Line());
        // The key is the row's index in amounts_.rows(): the size is taken before the push, so the
        // keys run 0, 1, 2.
        keys.push_back(static_cast<uint32_t>(keys.size()));
    }
    const int selected = query_support::SelectedRowOf(*NewListDefaultAmount);
    NewListDefaultAmount->ClearRows();
    NewListDefaultAmount->AddRows(std::move(lines), std::move(keys));
    if (selected >= 0 && selected < NewListDefaultAmount->RowCount())
        NewListDefaultAmount->SelectRow(selected);
}

int DefaultAmountPage::chosenRow() {
    if (NewListDefaultAmount->RowCount() == 0) {
        MsgBoxCentered(s_.messages, U("没有记录！"), MessageKind::Information);
        return -1;
    }
    const int row = query_support::SelectedRowOf(*NewListDefaultAmount);
    if (row < 0) {
        MsgBoxCentered(s_.messages, U("没有选择记录！"), MessageKind::Information);
        return -1;
    }
    // Callers index amounts_.rows() with the result, so it must be the key and not the row's place
    // on screen.
    return static_cast<int>(NewListDefaultAmount->RowKey(row));
}

void DefaultAmountPage::btnDefaultAmountAddClick() {
    openDialog(-1);
}

void DefaultAmountPage::btnDefaultAmountModiClick() {
    const int row = chosenRow();
    if (row >= 0) openDialog(row);
}

void DefaultAmountPage::btnDefaultAmountDelClick() {
    const int row = chosenRow();
    if (row < 0) return;
    if (MsgBoxCentered(s_.messages, U("是否真的删除此记录？"), MessageKind::Information,
                       MessageButtons::YesNo) != MessageButton::Yes)
        return;
    // Copied, since change() loads the rows anew before the edit function compares against this
    // one.
    const DefaultAmountRow shown = amounts_.rows()[static_cast<size_t>(row)];
    save([row, shown](std::vector<DefaultAmountRow>& rows) {
        // The row as the list showed it, where the file still holds it there.
        if (static_cast<size_t>(row) >= rows.size() || rows[row].Line() != shown.Line())
            return false;
        rows.erase(rows.begin() + row);
        return true;
    });
}

void DefaultAmountPage::openDialog(int row) {
    // One dialog at a time, because the answer route and dialogClosed both find it through this
    // single pointer.
    if (frmDefaultAmount) return;
    auto* dialog = new TfrmDefaultAmount(
        s_.messages, s_.inputs,
        [this](const std::string& code) {
            return s_.send("5200", ContractCheckBody(s_.op(), code),
                           Origin::Page(PageId::EntryOrderSettings));
        },
        s_.alert, &form_);
    // Set before the dialog opens, so that the answer to its first contract check already finds
    // it.
    frmDefaultAmount = dialog;
    if (row >= 0) {
        const DefaultAmountRow& r = amounts_.rows()[static_cast<size_t>(row)];
        dialog->edtCode->setText(QStringFromGbk(r.code));
        // The code is what identifies a row when it is written back, so a modification may not
        // change it.
        dialog->edtCode->setEnabled(false);
        dialog->edtAmountBuy->setText(QStringFromGbk(r.amountB));
        dialog->edtAmountSell->setText(QStringFromGbk(r.amountS));
        dialog->edtBSPrice->setText(QStringFromGbk(r.bsPrice));
        // The dialog tests the offset against this tick, so a modified row brings its stored one
        // along.
        dialog->PriceTickText->setText(QStringFromGbk(r.tick));
    }
    connect(dialog, &QDialog::finished, this,
            [this, row](int result) { dialogClosed(result == QDialog::Accepted, row); });
    // Modal without a nested event loop: the outcome comes with finished().
    dialog->open();
}

void DefaultAmountPage::dialogClosed(bool accepted, int row) {
    TfrmDefaultAmount* dialog = frmDefaultAmount;
    // Cleared before anything else: from here on late 5200 answers are no longer routed to the
    // dialog, and a new one can be opened.
    frmDefaultAmount = nullptr;
    if (!dialog) return;
    // The dialog is still emitting finished() and its inputs are read below, so it may only be
    // deleted once control is back in the event loop.
    dialog->deleteLater();
    if (!accepted) return;
    const DefaultAmountRow made{Typed(dialog->edtCode), Typed(dialog->edtAmountBuy),
                                Typed(dialog->edtAmountSell), Typed(dialog->edtBSPrice),
                                TrimStr(QStringToGbk(dialog->PriceTickText->text()))};
    if (row >= 0) {
        const std::string code = amounts_.rows()[static_cast<size_t>(row)].code;
        // The match is by code alone, unlike the deletion, which compares the whole line. When the
        // file no longer holds this code at the index, the edit declines and nothing is written.
        save([row, code, made](std::vector<DefaultAmountRow>& rows) {
            if (static_cast<size_t>(row) >= rows.size() || rows[row].code != code) return false;
            rows[row] = made;
            rows[row].code = code;
            return true;
        });
        return;
    }
    bool exists = false;
    // `exists` can be captured by reference because change() runs the edit before it returns. It
    // is needed because change() returns true for a refused duplicate as well as for a written
    // row; only this flag tells them apart. The test runs on the rows just read, so a code added
    // to the file meanwhile is found too.
    save([&exists, made](std::vector<DefaultAmountRow>& rows) {
        exists = HoldsDefaultCode(rows, made.code);
        if (exists) return false;
        rows.push_back(made);
        return true;
    });
    if (exists) MsgBoxCentered(s_.messages, U("该代码配置已经存在！"), MessageKind::Information);
}

// Speaks up only when reading or writing fails. An edit that declines passes silently, so a caller
// that wants to explain the refusal does so itself, as the adding of a row does.
void DefaultAmountPage::save(const std::function<bool(std::vector<DefaultAmountRow>&)>& edit) {
    std::string error;
    if (!amounts_.change(edit, error))
        MsgBoxCentered(s_.messages, U("保存默认手数失败：") + QStringFromGbk(error),
                       MessageKind::Warning);
}

void DefaultAmountPage::Answer5200(const Answer& a) {
    frmDefaultAmount->ContractAnswered(a.ok(),
                                       ContractRecord(a.text).trimmed(ContractField::PriceTick));
}
