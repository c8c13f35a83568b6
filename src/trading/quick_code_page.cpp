/*
 * Builds two settings tabs of ten code edits, one for contracts and one for varieties, and turns a
 * typed digit into the text of the matching edit. Each change of mode, from a check box, a menu
 * item or the loaded options, goes through setMode, which brings the four controls into line and
 * rebuilds the entry's list. The edits must be loaded before the mode is set, because that rebuild
 * reads them.
 */
#include "quick_code_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form.h"
#include "normal_entrust_page.h"
#include "trading/core/quick_codes.h"

namespace {

// The index is the digit: the text of the edit for 7 lands in texts[7], converted to GBK.
QuickCodeTexts TextsOf(const std::array<QLineEdit*, 10>& edits) {
    QuickCodeTexts texts;
    for (size_t n = 0; n < edits.size(); ++n) texts[n] = QStringToGbk(edits[n]->text());
    return texts;
}

}  // namespace

QuickCodePage::QuickCodePage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry)
    : QObject(&form), s_(services), entry_(entry) {
    setObjectName(QStringLiteral("QuickCodePage"));
    TabSQuickCode =
        buildTab("TabSQuickCode", "快捷合约 ", edtQuickCode, "edtQuickCode", btnQucikCodeSave,
                 "btnQucikCodeSave", CheckBoxQiuckCode, "CheckBoxQiuckCode", "使用快捷合约");
    TabSQuickCodeType = buildTab("TabSQuickCodeType", "快捷品种", edtQuickCodeType,
                                 "edtQuickCodeType", btnQucikCodeTypeSave, "btnQucikCodeTypeSave",
                                 CheckBoxQiuckCodeType, "CheckBoxQiuckCodeType", "使用快捷品种");
    connect(btnQucikCodeSave, &QPushButton::clicked, this, &QuickCodePage::btnQucikCodeSaveClick);
    connect(btnQucikCodeTypeSave, &QPushButton::clicked, this,
            &QuickCodePage::btnQucikCodeTypeSaveClick);
    // clicked and triggered come from user actions, not from setChecked, so setMode can move these
    // controls without running the handlers again.
    connect(CheckBoxQiuckCode, &QCheckBox::clicked, this, &QuickCodePage::CheckBoxQiuckCodeClick);
    connect(CheckBoxQiuckCodeType, &QCheckBox::clicked, this,
            &QuickCodePage::CheckBoxQiuckCodeTypeClick);

    // The two modes in the code field's context menu, after the edit's own items.
    mnuQuickCode = new QAction(U("快捷合约"), this);
    mnuQuickCode->setObjectName(QStringLiteral("mnuQuickCode"));
    mnuQuickCode->setCheckable(true);
    mnuQuickCodeType = new QAction(U("快捷品种"), this);
    mnuQuickCodeType->setObjectName(QStringLiteral("mnuQuickCodeType"));
    mnuQuickCodeType->setCheckable(true);
    connect(mnuQuickCode, &QAction::triggered, this, &QuickCodePage::mnuQuickCodeClick);
    connect(mnuQuickCodeType, &QAction::triggered, this, &QuickCodePage::mnuQuickCodeTypeClick);
    QLineEdit* codeEdit = entry.ComboBoxNormalEntrustCode->lineEdit();
    codeEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // A new standard menu is made for each request and deletes itself on closing. The two mode
    // items belong to this page, and addAction takes no ownership, so they outlive the menu and
    // keep their ticks.
    connect(codeEdit, &QWidget::customContextMenuRequested, this, [this, codeEdit](QPoint at) {
        QMenu* menu = codeEdit->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        menu->addAction(mnuQuickCode);
        menu->addAction(mnuQuickCodeType);
        menu->popup(codeEdit->mapToGlobal(at));
    });

    connect(&entry, &NormalEntrustPage::codeEdited, this, [this] { ExpandQuickCode(entry_); });
    // Start-up: the edits from the file, the mode from [Quick], then the entry's list.
    connect(&s_.options, &ClientOptions::loaded, this, [this] {
        loadEdits();
        // The two stored flags may disagree, yet one mode must result: both set or both clear
        // gives contracts, and only QuickCodeType set alone gives varieties.
        setMode(s_.options.values().QuickCode || !s_.options.values().QuickCodeType);
    });
    // The mode is staged at the close, not at each switch, so the options' own flags can lag
    // behind the menu items until then.
    form.AddCloseStep([this] {
        s_.options.stage(&NormalOptions::QuickCode, mnuQuickCode->isChecked());
        s_.options.stage(&NormalOptions::QuickCodeType, mnuQuickCodeType->isChecked());
    });
    // The same steps run at once with the values held now, so one mode is in force even before
    // loaded is emitted.
    loadEdits();
    setMode(s_.options.values().QuickCode || !s_.options.values().QuickCodeType);
}

// Sets edits, save and check through reference parameters; the constructor's connects need those
// members filled first.
QWidget* QuickCodePage::buildTab(const char* name, const char* caption,
                                 std::array<QLineEdit*, 10>& edits, const char* editPrefix,
                                 QPushButton*& save, const char* saveName, QCheckBox*& check,
                                 const char* checkName, const char* checkCaption) {
    auto* tab = new QWidget(s_.host.widget(PageId::GeneralSettings));
    tab->setObjectName(QString::fromLatin1(name));
    s_.host.addTab(PageId::GeneralSettings, tab, U(caption));
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(8, 3, 8, 3);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    for (int n = 0; n < 10; ++n) {
        auto* label = new QLabel(QString::number(n) + U("："), tab);
        auto* edit = new QLineEdit(tab);
        edit->setObjectName(QString::fromLatin1(editPrefix) + QString::number(n));
        label->setBuddy(edit);
        edit->setAccessibleName(U(caption).trimmed() + QString::number(n));
        // Two columns of five.
        grid->addWidget(label, n % 5, (n / 5) * 2);
        // Digit 7 gives row 7 % 5 = 2 and pair 7 / 5 = 1, so its label sits in grid column 2 and
        // its edit in column 3.
        grid->addWidget(edit, n % 5, (n / 5) * 2 + 1);
        edits[static_cast<size_t>(n)] = edit;
        s_.inputs.WatchKeys(edit);
    }
    outer->addLayout(grid);
    auto* line = new QHBoxLayout;
    check = new QCheckBox(U(checkCaption), tab);
    check->setObjectName(QString::fromLatin1(checkName));
    save = new QPushButton(U("保存[&O]"), tab);
    save->setObjectName(QString::fromLatin1(saveName));
    save->setEnabled(false);
    line->addWidget(check);
    line->addStretch(1);
    line->addWidget(save);
    outer->addLayout(line);
    outer->addStretch(1);
    // textChanged also fires for setText, so filling an edit from code enables the button too;
    // loadEdits has to disable it after its last setText.
    QPushButton* button = save;
    for (QLineEdit* edit : edits)
        connect(edit, &QLineEdit::textChanged, button, [button] { button->setEnabled(true); });
    return tab;
}

void QuickCodePage::loadEdits() {
    const NormalOptions& o = s_.options.values();
    for (size_t n = 0; n < 10; ++n) {
        edtQuickCode[n]->setText(QStringFromGbk(o.QuickCodes[n]));
        edtQuickCodeType[n]->setText(QStringFromGbk(o.QuickCodeTypes[n]));
    }
    // Texts read from the file are no change to save.
    btnQucikCodeSave->setEnabled(false);
    btnQucikCodeTypeSave->setEnabled(false);
}

bool QuickCodePage::ContractsInForce() const {
    return mnuQuickCode->isChecked();
}

// Each pair gets a value and its negation, so neither can end up both ticked or both clear. The
// rebuild comes last because LoadQuickCodeList reads the mode from CheckBoxQiuckCode.
void QuickCodePage::setMode(bool contracts) {
    mnuQuickCode->setChecked(contracts);
    mnuQuickCodeType->setChecked(!contracts);
    const QSignalBlocker blockContracts(CheckBoxQiuckCode);
    const QSignalBlocker blockVarieties(CheckBoxQiuckCodeType);
    CheckBoxQiuckCode->setChecked(contracts);
    CheckBoxQiuckCodeType->setChecked(!contracts);
    LoadQuickCodeList();
}

void QuickCodePage::mnuQuickCodeClick() {
    // The item has toggled itself already.
    setMode(mnuQuickCode->isChecked());
}

// A tick here means varieties, hence the negation. Unticking the ticked item still leaves a mode:
// isChecked is false, setMode gets true and contracts come into force.
void QuickCodePage::mnuQuickCodeTypeClick() {
    setMode(!mnuQuickCodeType->isChecked());
}

void QuickCodePage::CheckBoxQiuckCodeClick() {
    setMode(CheckBoxQiuckCode->isChecked());
}

void QuickCodePage::CheckBoxQiuckCodeTypeClick() {
    setMode(!CheckBoxQiuckCodeType->isChecked());
}

// Reads the edits rather than the options, so a changed text takes effect before it is saved.
std::optional<QuickCodeExpansion> QuickCodePage::expansionOf(const std::string& typed) const {
    const bool contracts = ContractsInForce();
    return ExpandQuickCodeText(typed, contracts ? QuickCodeMode::Contracts : QuickCodeMode::Varieties,
                               TextsOf(contracts ? edtQuickCode : edtQuickCodeType));
}

void QuickCodePage::ExpandQuickCode(EntryTarget& entry) {
    const std::optional<QuickCodeExpansion> expanded = expansionOf(entry.EntryCode());
    if (expanded) entry.Fill(EntryDraft::FromQuickCode(expanded->text, expanded->selectAll));
}

// The caret is set after setText, which drops any selection. With all selected the next key
// replaces the contract; end(false) lets typing go on behind the prefix.
void QuickCodePage::ExpandQuickCode(QLineEdit& edit) {
    const std::optional<QuickCodeExpansion> expanded = expansionOf(QStringToGbk(edit.text()));
    if (!expanded) return;
    edit.setText(QStringFromGbk(expanded->text));
    if (expanded->selectAll)
        edit.selectAll();
    else
        edit.end(false);
}

// Hands over both the current edit texts and the saved values, which differ while a change is
// unsaved.
void QuickCodePage::LoadQuickCodeList() {
    const bool contracts = CheckBoxQiuckCode->isChecked();
    const NormalOptions& o = s_.options.values();
    const QuickCodeList list =
        BuildQuickCodeList(contracts ? QuickCodeMode::Contracts : QuickCodeMode::Varieties,
                           TextsOf(contracts ? edtQuickCode : edtQuickCodeType),
                           contracts ? o.QuickCodes : o.QuickCodeTypes);
    entry_.SetCodeList(list.items, list.hint);
}

// On failure the button stays enabled and the list is left alone, so the user can try again.
void QuickCodePage::save(bool varieties) {
    const std::array<QLineEdit*, 10>& edits = varieties ? edtQuickCodeType : edtQuickCode;
    std::string error;
    if (!s_.options.setQuickCodes(varieties, TextsOf(edits), &error)) {
        MsgBoxCentered(s_.messages, U("保存快捷代码失败：") + QStringFromGbk(error),
                       MessageKind::Warning);
        return;
    }
    (varieties ? btnQucikCodeTypeSave : btnQucikCodeSave)->setEnabled(false);
    // The rebuild follows the mode in force, not the tab saved: saving varieties while contracts
    // are in force builds the contract list again.
    LoadQuickCodeList();
}

void QuickCodePage::btnQucikCodeSaveClick() {
    save(false);
}

void QuickCodePage::btnQucikCodeTypeSaveClick() {
    save(true);
}
