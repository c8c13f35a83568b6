#pragma once
// The option settings of the settings page "系统": the tabs "常用设置" and "附加设置" of
// "一般设置" with the option check boxes (each click writes its one key of LumbrookNormal.ini),
// the fund-flow mode and the screen-lock controls; the sub-page "委托设置" with the entry's field
// order, the quote linkage box and the entry style; the command that restores the defaults; and
// the settings page change (highlight, the agent data query once).
//
// The boxes follow the options: loading sets them without running their handlers (the shell
// blocks every button while options load), so only the user's clicks write.
#include <QObject>
#include <string>
#include <vector>

#include "mainform/client_options.h"
#include "mainform/page_services.h"

struct NormalOptions;
class QAction;
class QCheckBox;
class QVBoxLayout;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class NormalEntrustPage;
class TNewList;
class TfrmMain;

class NormalConfigPage : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxLockMinutes = 999;

    // `entry` learns which box decides its zero-price rule.
    NormalConfigPage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry);

    // ---- Option boxes ----
    // "资金流水"/"全部流水": sQueryMode "1" or "0" (the fund-flow page asks again).
    void rbFundJourClick();

    // ---- Screen lock ("附加设置") ----
    void chkLockScreenFlagClick();
    // The up-down buttons of the minutes edit.
    void ud1Click(bool up);
    // "保存": the flag, and the minutes (as seconds) when the flag is on.
    void btnSaveLockScreenClick();

    // ---- Entry field order ("委托设置") ----
    void BtnUpClick();
    void BtnDownClick();
    // "保存[&O]": the rows as the stored order, and the quote linkage.
    void btnSaveEntrustOrderClick();
    // The style chosen in "委托界面风格": true for "横向排列" (EntrustStyle 1). The close stores
    // it.
    bool EntrustStyleHorizontal() const;
    // The rows of dxTreeListEntrustOrder (GBK names), top to bottom.
    std::vector<std::string> EntryFieldRows() const;

    // ---- "恢复系统默认值" ----
    void mnuDefaultClick();

    // ---- Settings page change ----
    void PageControlConfigChange(PageId page);

    // Controls of "常用设置" and "附加设置".
    QWidget* TabsCommonConfig = nullptr;
    QWidget* TabsExtraConfig = nullptr;
    QCheckBox* chkEntrustPriceChange = nullptr;
    QCheckBox* chkPriceListCount = nullptr;
    QCheckBox* chkFlashPrice = nullptr;
    QCheckBox* chkShowDefauBuySal = nullptr;
    QCheckBox* chkShdlshijia = nullptr;
    QCheckBox* chkAutoorderToHold = nullptr;
    QCheckBox* chkNotClearlastOrderData = nullptr;
    QCheckBox* chkCombainOrderNotClearLastData = nullptr;
    QCheckBox* chkbatchOrderNotClearLastData = nullptr;
    QCheckBox* CheckDouClickPickPrice = nullptr;
    QCheckBox* chkpnlHintexchange = nullptr;
    QCheckBox* chkOpenAutoFitDropParmeter = nullptr;
    QCheckBox* chkshownewCombinBtn = nullptr;
    QCheckBox* chkTray = nullptr;
    QCheckBox* chkEntrustHint = nullptr;
    QCheckBox* chkPreEntrstPageTransEntrustPage = nullptr;
    // Quick-entry options, kept at once and written at the close.
    QCheckBox* CheckBoxSHowHedge = nullptr;            // "显示套期保值委托"
    QCheckBox* ChkBoxDoubleClickWithdrw = nullptr;     // "双击委托撤单提示"
    QCheckBox* CheckBoxWithdrwEntrust = nullptr;       // "撤单后自动填单"
    QCheckBox* CheckBoxShowDropOpen = nullptr;         // "使用反向开仓功能"
    QCheckBox* CheckBoxShowDropTodayDrop = nullptr;    // "使用平仓+平今功能"
    QCheckBox* CheckBoxAllBatchChangePage = nullptr;   // "批量委托完成前允许换页面"
    QGroupBox* GroupBoxFundJour = nullptr;
    QRadioButton* rbFundJour = nullptr;  // "资金流水"
    QRadioButton* rbAllJour = nullptr;   // "全部流水"
    QCheckBox* chkLockScreenFlag = nullptr;
    QLineEdit* edtLockTime = nullptr;  // minutes
    QToolButton* ud1Up = nullptr;
    QToolButton* ud1Down = nullptr;
    QPushButton* btnSaveLockScreen = nullptr;
    QPushButton* btnLockScreen = nullptr;
    // Controls of "委托设置".
    TNewList* dxTreeListEntrustOrder = nullptr;
    QPushButton* BtnUp = nullptr;
    QPushButton* BtnDown = nullptr;
    QPushButton* btnSaveEntrustOrder = nullptr;
    QCheckBox* CheckBoxCombinePrice = nullptr;
    QGroupBox* RadioGroupShowStyle = nullptr;
    QRadioButton* rbStyleHorizontal = nullptr;  // "横向排列"
    QRadioButton* rbStyleVertical = nullptr;    // "纵向排列"
    // The popup menus with "恢复系统默认值": of the two tabs and of "委托设置".
    QMenu* pmNormalConfig = nullptr;
    QMenu* pmEntrustOrder = nullptr;
    QAction* mnuDefault = nullptr;
    QAction* mnuDefaultEntrustOrder = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct OptionBox {
        QCheckBox* box;
        bool NormalOptions::*member;
    };

    void buildOptionTabs();
    void buildQuickBoxes(QWidget* tab, std::vector<QWidget*>& boxes);
    void stageOnClose();
    void buildLockControls(QWidget* tab);
    void buildEntrustOrderPage();
    QMenu* addDefaultMenu(QWidget* owner, const char* menuName, const char* itemName,
                          QAction*& item);
    void loadOptions(const NormalOptions& options);
    void writeOption(bool NormalOptions::*member, bool value);
    // The option file at `path` could not be written.
    void showWriteError(const std::string& path);
    // The minutes of the edit, or 0 after the refusal (alert, warning, focus) when they are not
    // a whole number above 0.
    int checkedLockMinutes();
    void moveSelectedRows(int step);

    TfrmMain& form_;
    const PageServices s_;
    std::vector<OptionBox> boxes_;
    std::vector<OptionBox> quickBoxes_;  // written at the close
    NormalOptions startValues_;          // as read at start
    // The stored lock values last shown: the edit and the lock box follow only their changes,
    // so a minute count typed but not saved survives other options' writes.
    int shownLockTime_ = -1;
    int shownLockFlag_ = -1;
    int shownCombinePrice_ = -1;
    int shownStyle_ = -1;
    std::string shownOrder_;
    bool orderShown_ = false;
    bool active_ = false;  // the window's first activation has run
};
