#pragma once
// Quick codes (系统 / 一般设置, tabs 快捷合约 and 快捷品种): ten edits per tab give the contract or
// the variety prefix of the digits 0-9, saved to [QuickCode] and [QuickCodeType] of
// LumbrookNormal.ini. Exactly one mode is in force, switched by the check boxes of the tabs or
// the items 快捷合约 / 快捷品种 of the code field's context menu, and kept in [Quick] at the close.
// A single digit typed into the normal entry's code expands from the edits (unsaved texts too);
// the entry's drop-down lists the values last saved for the mode.
#include <QObject>
#include <array>
#include <optional>
#include <string>

#include "mainform/page_services.h"
#include "trading/core/quick_codes.h"

class EntryTarget;
class NormalEntrustPage;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TfrmMain;

class QuickCodePage : public QObject {
    Q_OBJECT

public:
    QuickCodePage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry);

    // Expands a single digit typed into the code of `entry`.
    void ExpandQuickCode(EntryTarget& entry);
    // The same for a code filter (the order and fill queries): a contract is selected, a
    // variety prefix leaves the caret at its end.
    void ExpandQuickCode(QLineEdit& edit);
    // The entry's drop-down items and hint from the saved values of the mode in force.
    void LoadQuickCodeList();

    void btnQucikCodeSaveClick();
    void btnQucikCodeTypeSaveClick();
    void mnuQuickCodeClick();
    void mnuQuickCodeTypeClick();
    void CheckBoxQiuckCodeClick();
    void CheckBoxQiuckCodeTypeClick();

    // Quick contracts are in force (else quick varieties).
    bool ContractsInForce() const;

    QWidget* TabSQuickCode = nullptr;      // 快捷合约
    QWidget* TabSQuickCodeType = nullptr;  // 快捷品种
    std::array<QLineEdit*, 10> edtQuickCode{};
    std::array<QLineEdit*, 10> edtQuickCodeType{};
    QPushButton* btnQucikCodeSave = nullptr;
    QPushButton* btnQucikCodeTypeSave = nullptr;
    QCheckBox* CheckBoxQiuckCode = nullptr;
    QCheckBox* CheckBoxQiuckCodeType = nullptr;
    QAction* mnuQuickCode = nullptr;
    QAction* mnuQuickCodeType = nullptr;

private:
    QWidget* buildTab(const char* name, const char* caption, std::array<QLineEdit*, 10>& edits,
                      const char* editPrefix, QPushButton*& save, const char* saveName,
                      QCheckBox*& check, const char* checkName, const char* checkCaption);
    // Puts the two menu items and the two check boxes on one mode, then rebuilds the list.
    void setMode(bool contracts);
    void loadEdits();
    void save(bool varieties);
    // The expansion of a typed code text in the mode in force; none when it stays as typed.
    std::optional<QuickCodeExpansion> expansionOf(const std::string& typed) const;

    const PageServices s_;
    NormalEntrustPage& entry_;
};
