/*
 * Builds the widgets of the general settings tabs and the entry order page, and carries values
 * between them and the client options. The options' changed signal runs loadOptions, which fills
 * the widgets; clicks go the other way. Plain boxes write at once, the quick-entry boxes and the
 * quote linkage take effect for the run and are staged at the close, and the screen lock and field
 * order wait for their save buttons. Members such as shownOrder_ remember what was last put on
 * screen, so a change elsewhere does not wipe input that is still unsaved.
 */
#include "trading/normal_config_page.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/request_body.h"
#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form.h"
#include "platform/look_store.h"
#include "trading/core/entry_field_order.h"
#include "trading/normal_entrust_page.h"
#include "trading/page_steps.h"
#include "trading/program_ini_options.h"
#include "trading/query_support.h"

namespace {

using O = NormalOptions;

// Appends the new box to `boxes`, so the order of the calls is the order in which BoxColumns lays
// them out.
QCheckBox* Box(QWidget* parent, std::vector<QWidget*>& boxes, const char* name,
               const char* caption) {
    auto* box = new QCheckBox(U(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    boxes.push_back(box);
    return box;
}

// The boxes top to bottom in `columns` columns, so that a tab shows them all at the window's
// smallest size.
QGridLayout* BoxColumns(const std::vector<QWidget*>& boxes, int columns) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    // Rounds up, so the last column may be shorter. Seven boxes in 3 columns give (7 + 2) / 3 = 3
    // rows: index 4 lands in row 1, column 1, and index 6 in row 0, column 2. With no boxes the
    // rows are 0, but then the loop that divides by them does not run.
    const int rows = (static_cast<int>(boxes.size()) + columns - 1) / columns;
    for (size_t i = 0; i < boxes.size(); ++i)
        grid->addWidget(boxes[i], static_cast<int>(i) % rows, static_cast<int>(i) / rows);
    // The unused column after the last one takes the spare width, so the boxes stay together at
    // the left.
    grid->setColumnStretch(columns, 1);
    return grid;
}

QToolButton* Arrow(QWidget* parent, const char* name, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setFixedSize(18, 11);
    return button;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(U(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The minutes edit takes digits, Backspace and Enter; the keys that give no character (arrows,
// Home, Delete) still move and delete.
bool LockMinutesKeyAccepted(const QKeyEvent& key) {
    // These keys are named because they can carry a control character as their text, which the
    // digit test below would refuse.
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Return ||
        key.key() == Qt::Key_Enter || key.key() == Qt::Key_Delete)
        return true;
    // A key that gives a character must give exactly one ASCII digit. Text pasted with the mouse
    // sends no key at all, so checkedLockMinutes still has to test the whole text.
    const QString text = key.text();
    if (text.isEmpty()) return true;
    return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

}  // namespace

NormalConfigPage::NormalConfigPage(TfrmMain& form, const PageServices& services,
                                   NormalEntrustPage& entry)
    : QObject(&form), form_(form), s_(services) {
    setObjectName(QStringLiteral("NormalConfigPage"));
    // Both builders come first because the rest of the constructor uses their widgets: the box for
    // the zero price, the fund-flow group and the field order list.
    buildOptionTabs();
    buildEntrustOrderPage();
    new ProgramIniOptions(form, services);

    // The zero-price rule of the entry holds only while its option is offered here.
    const ProgramContext& ctx = s_.ctx;
    const IniFile programIni(ctx.ExeDir + "Kestrion.ini");
    // The box stays hidden when the program's ini file lacks the key, since the default is false.
    // Its grid cell was fixed while building, so hiding it does not move the other boxes.
    chkShdlshijia->setVisible(
        programIni.ReadBool("Param", G("显示上海大连输入0转换涨跌停价格"), false));
    entry.chkShdlshijia = chkShdlshijia;
    // The fund-flow mode exists on "2006" servers only.
    GroupBoxFundJour->setVisible(ctx.Operator.ServerKind == "2006");

    // The row text itself is the key, and Key is kept out of the ordering, as the sequence of the
    // rows is the very setting being edited.
    form.RegisterList(dxTreeListEntrustOrder, {"Key|ftString"});
    dxTreeListEntrustOrder->SetNoOrderFields({"Key"});
    // This copy of the loaded values does not follow later changes. stageOnClose falls back on it
    // for the open/close boxes that are disabled.
    connect(&s_.options, &ClientOptions::loaded, this,
            [this] { startValues_ = s_.options.values(); });
    connect(&s_.options, &ClientOptions::changed, this,
            [this] { loadOptions(s_.options.values()); });
    // Page changes before the first activation are the start-up's own, not the user's.
    form.AddActivateStep([this] { active_ = true; });
    // Pages outside the settings are filtered out here, so PageControlConfigChange sees only pages
    // whose parent is Settings.
    connect(&form, &TfrmMain::pageChanged, this, [this](PageId page) {
        if (ParentPage(page) == PageId::Settings) PageControlConfigChange(page);
    });
}

// ---- Making ---------------------------------------------------------------------------------

// The quick-entry options: a click takes effect at once (the pages follow the options) and the
// close writes them; the two open/close items only while their boxes are enabled.
void NormalConfigPage::buildQuickBoxes(QWidget* tab, std::vector<QWidget*>& layout) {
    // These boxes go into the caller's layout list but not into boxes_, because they are saved in
    // another way than the plain ones.
    CheckBoxSHowHedge = Box(tab, layout, "CheckBoxSHowHedge", "显示套期保值委托");
    ChkBoxDoubleClickWithdrw = Box(tab, layout, "ChkBoxDoubleClickWithdrw", "双击委托撤单提示");
    CheckBoxWithdrwEntrust = Box(tab, layout, "CheckBoxWithdrwEntrust", "撤单后自动填单");
    CheckBoxShowDropOpen = Box(tab, layout, "CheckBoxShowDropOpen", "使用反向开仓功能");
    CheckBoxShowDropTodayDrop = Box(tab, layout, "CheckBoxShowDropTodayDrop", "使用平仓+平今功能");
    CheckBoxAllBatchChangePage =
        Box(tab, layout, "CheckBoxAllBatchChangePage", "批量委托完成前允许换页面");
    quickBoxes_ = {
        {CheckBoxSHowHedge, &O::ShowHedge},
        {ChkBoxDoubleClickWithdrw, &O::DoubleClickWithdrw},
        {CheckBoxWithdrwEntrust, &O::WithdrwEntrust},
        {CheckBoxShowDropOpen, &O::ShowDropOpen},
        {CheckBoxShowDropTodayDrop, &O::ShowDropTodayDrop},
        {CheckBoxAllBatchChangePage, &O::AllBatchChangePage},
    };
    for (const OptionBox& b : quickBoxes_) {
        // The member pointer is copied into the lambda, which outlives the loop variable. clicked
        // reports the user's action and not setChecked, so filling the boxes from the options does
        // not come back here.
        const auto member = b.member;
        connect(b.box, &QCheckBox::clicked, this,
                [this, member](bool on) { s_.options.keep(member, on); });
    }
    // The step is added before buildEntrustOrderPage has made the style buttons and the quote
    // linkage box. That works because stageOnClose reads them only when the close runs it.
    form_.AddCloseStep([this] { stageOnClose(); });
}

// Hands the final state of the controls that have no immediate write to the options: the
// quick-entry boxes, the entry style and the quote linkage.
void NormalConfigPage::stageOnClose() {
    ClientOptions& options = s_.options;
    for (const OptionBox& b : quickBoxes_) {
        const bool openClose = b.box == CheckBoxShowDropOpen || b.box == CheckBoxShowDropTodayDrop;
        // What a disabled open/close box shows is not taken as the user's choice. The value from
        // loading is staged in its place, even if the run has used another one since.
        if (openClose && !b.box->isEnabled()) {
            options.stage(b.member, startValues_.*b.member);  // stays as stored
            continue;
        }
        options.stage(b.member, b.box->isChecked());
    }
    options.stage(&O::EntrustStyle, EntrustStyleHorizontal());
    options.stage(&O::CombinePrice, CheckBoxCombinePrice->isChecked());
}

void NormalConfigPage::buildOptionTabs() {
    TabsCommonConfig = new QWidget;
    TabsCommonConfig->setObjectName(QStringLiteral("TabsCommonConfig"));
    TabsExtraConfig = new QWidget;
    TabsExtraConfig->setObjectName(QStringLiteral("TabsExtraConfig"));
    s_.host.addTab(PageId::GeneralSettings, TabsCommonConfig, U("常用设置"));
    s_.host.addTab(PageId::GeneralSettings, TabsExtraConfig, U("附加设置"));

    QWidget* common = TabsCommonConfig;
    auto* commonLayout = new QVBoxLayout(common);
    commonLayout->setContentsMargins(8, 3, 8, 3);
    commonLayout->setSpacing(2);
    // Collects the boxes of this tab in display order: nine plain ones, then the six from
    // buildQuickBoxes. Fifteen boxes in 3 columns make 5 rows.
    std::vector<QWidget*> c;
    chkEntrustPriceChange = Box(common, c, "chkEntrustPriceChange", "委托下单时价格是否随行情变动");
    chkPriceListCount = Box(common, c, "chkPriceListCount", "限制行情代码显示个数");
    chkFlashPrice = Box(common, c, "chkFlashPrice", "行情闪动");
    chkShowDefauBuySal = Box(common, c, "chkShowDefauBuySal", "下单默认显示买卖方向");
    chkShdlshijia = Box(common, c, "chkShdlshijia", "上海大连输入0转换涨跌停价格");
    chkAutoorderToHold = Box(common, c, "chkAutoorderToHold", "下单时切换到持仓页面");
    chkNotClearlastOrderData = Box(common, c, "chkNotClearlastOrderData", "下单不清空上次委托数据");
    CheckDouClickPickPrice = Box(common, c, "CheckDouClickPickPrice", "双击拾取价格");
    chkEntrustHint = Box(common, c, "chkEntrustHint", "委托确认再次提示");
    buildQuickBoxes(common, c);
    // Radio buttons with the same parent exclude one another, so the group box is what ties these
    // two together.
    GroupBoxFundJour = new QGroupBox(U("资金流水查询"), common);
    GroupBoxFundJour->setObjectName(QStringLiteral("GroupBoxFundJour"));
    auto* modes = new QHBoxLayout(GroupBoxFundJour);
    rbFundJour = new QRadioButton(U("资金流水"), GroupBoxFundJour);
    rbFundJour->setObjectName(QStringLiteral("rbFundJour"));
    rbAllJour = new QRadioButton(U("全部流水"), GroupBoxFundJour);
    rbAllJour->setObjectName(QStringLiteral("rbAllJour"));
    modes->setContentsMargins(6, 2, 6, 2);
    modes->addWidget(rbFundJour);
    modes->addWidget(rbAllJour);
    modes->addStretch(1);
    commonLayout->addLayout(BoxColumns(c, 3));
    commonLayout->addWidget(GroupBoxFundJour);
    commonLayout->addStretch(1);

    QWidget* extra = TabsExtraConfig;
    auto* extraLayout = new QVBoxLayout(extra);
    extraLayout->setContentsMargins(8, 3, 8, 3);
    extraLayout->setSpacing(2);
    std::vector<QWidget*> e;
    chkCombainOrderNotClearLastData =
        Box(extra, e, "chkCombainOrderNotClearLastData", "代理委托不清空上次委托数据");
    chkbatchOrderNotClearLastData =
        Box(extra, e, "chkbatchOrderNotClearLastData", "批量委托不清空上次委托数据");
    chkpnlHintexchange = Box(extra, e, "chkpnlHintexchange", "隐藏委托提示栏");
    chkOpenAutoFitDropParmeter =
        Box(extra, e, "chkOpenAutoFitDropParmeter", "开仓成交后自动填平仓单");
    chkshownewCombinBtn = Box(extra, e, "chkshownewCombinBtn", "显示通用委托按钮");
    chkTray = Box(extra, e, "chkTray", "最小化为托盘图标");
    chkPreEntrstPageTransEntrustPage =
        Box(extra, e, "chkPreEntrstPageTransEntrustPage", "预埋单发送完不切换到委托界面");
    extraLayout->addLayout(BoxColumns(e, 3));
    // The lock group is added through the tab's layout, so extraLayout must exist by now; the
    // stretch after it keeps everything at the top.
    buildLockControls(extra);
    extraLayout->addStretch(1);

    // Ties each plain box of both tabs to its option. loadOptions and the click handler below both
    // work from this table, so a new box needs an entry here to be filled and saved.
    boxes_ = {
        {chkEntrustPriceChange, &O::EntrustPriceChangFlag},
        {chkPriceListCount, &O::ShowPriceLimitFlag},
        {chkFlashPrice, &O::FlashPriceFlag},
        {chkShowDefauBuySal, &O::showDefaultBS},
        {chkShdlshijia, &O::bShdlshijia},
        {chkAutoorderToHold, &O::bAutoOrderToHold},
        {chkNotClearlastOrderData, &O::bNotClearLastOrderData},
        {chkCombainOrderNotClearLastData, &O::bCombineOrderNotClearLastOrderData},
        {chkbatchOrderNotClearLastData, &O::bbatchOrderNotClearLastOrderData},
        {CheckDouClickPickPrice, &O::bcheckDoubleClickPickPrice},
        {chkpnlHintexchange, &O::bchkpnlHintexchange},
        {chkOpenAutoFitDropParmeter, &O::bOpenAutoFitDropParmeter},
        {chkshownewCombinBtn, &O::bShowNewCombineBtn},
        {chkTray, &O::bshowTray},
        {chkEntrustHint, &O::bEntrustHint},
        {chkPreEntrstPageTransEntrustPage, &O::bPreEntrustPageTransEntrstPage},
    };
    for (const OptionBox& b : boxes_) {
        QCheckBox* box = b.box;
        const auto member = b.member;
        connect(box, &QCheckBox::clicked, this,
                [this, member](bool on) { writeOption(member, on); });
    }
    // Both buttons share one handler, which reads the state of rbFundJour and does not care which
    // of them was clicked.
    connect(rbFundJour, &QRadioButton::clicked, this, &NormalConfigPage::rbFundJourClick);
    connect(rbAllJour, &QRadioButton::clicked, this, &NormalConfigPage::rbFundJourClick);

    // One menu for both tabs.
    pmNormalConfig = addDefaultMenu(TabsCommonConfig, "pmNormalConfig", "mnuDefault", mnuDefault);
    // addDefaultMenu wired the menu to the first tab only. The second needs its own policy and
    // connection, and the click position has to be mapped from the tab it was made on.
    TabsExtraConfig->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TabsExtraConfig, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmNormalConfig->popup(TabsExtraConfig->mapToGlobal(at)); });
}

void NormalConfigPage::buildLockControls(QWidget* tab) {
    auto* group = new QGroupBox(U("锁屏"), tab);
    group->setObjectName(QStringLiteral("GroupBoxLockScreen"));
    auto* grid = new QGridLayout(group);
    chkLockScreenFlag = new QCheckBox(U("启用自动锁屏"), group);
    chkLockScreenFlag->setObjectName(QStringLiteral("chkLockScreenFlag"));
    edtLockTime = new QLineEdit(group);
    edtLockTime->setObjectName(QStringLiteral("edtLockTime"));
    // Three characters bound the minutes to 999, which also keeps the conversion to int and the
    // later product with 60 far from overflow.
    edtLockTime->setMaxLength(3);
    edtLockTime->setFixedWidth(48);
    // Sends the edit's key presses through eventFilter, where characters other than digits are
    // dropped.
    edtLockTime->installEventFilter(this);
    ud1Up = Arrow(group, "ud1Up", Qt::UpArrow);
    ud1Down = Arrow(group, "ud1Down", Qt::DownArrow);
    ud1Up->setAccessibleName(U("锁屏时间加一分钟"));
    ud1Down->setAccessibleName(U("锁屏时间减一分钟"));
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(ud1Up);
    arrows->addWidget(ud1Down);
    btnSaveLockScreen = Button(group, "btnSaveLockScreen", "保存");
    btnLockScreen = Button(group, "btnLockScreen", "锁屏");
    grid->addWidget(chkLockScreenFlag, 0, 0, 1, 5);
    grid->addWidget(new QLabel(U("锁屏时间"), group), 1, 0);
    grid->addWidget(edtLockTime, 1, 1);
    grid->addLayout(arrows, 1, 2);
    grid->addWidget(new QLabel(U("分钟"), group), 1, 3);
    grid->addWidget(btnSaveLockScreen, 1, 4);
    grid->addWidget(btnLockScreen, 1, 5);
    grid->setColumnStretch(6, 1);
    tab->layout()->addWidget(group);

    connect(chkLockScreenFlag, &QCheckBox::clicked, this,
            &NormalConfigPage::chkLockScreenFlagClick);
    connect(ud1Up, &QToolButton::clicked, this, [this] { ud1Click(true); });
    connect(ud1Down, &QToolButton::clicked, this, [this] { ud1Click(false); });
    connect(btnSaveLockScreen, &QPushButton::clicked, this,
            &NormalConfigPage::btnSaveLockScreenClick);
    // Locking now goes straight to the main form; it neither reads nor saves the minutes and the
    // box of this group.
    connect(btnLockScreen, &QPushButton::clicked, &form_, &TfrmMain::btnLockScreenClick);
}

// Fills a page that the host already holds, unlike the two option tabs, which are created here and
// then added.
void NormalConfigPage::buildEntrustOrderPage() {
    // Side by side, so that the page shows whole at the window's smallest size: the field order
    // with its buttons and the style, the quote linkage under them; the default amounts (laid
    // in by their page before the last item) take the rest of the width.
    QWidget* page = s_.host.widget(PageId::EntryOrderSettings);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(6, 4, 6, 4);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);

    auto* orderGroup = new QGroupBox(U("委托输入顺序"), page);
    orderGroup->setObjectName(QStringLiteral("GroupBoxEntrustOrder"));
    auto* orderLine = new QHBoxLayout(orderGroup);
    orderLine->setContentsMargins(6, 2, 6, 4);
    dxTreeListEntrustOrder = new TNewList(orderGroup);
    dxTreeListEntrustOrder->setObjectName(QStringLiteral("dxTreeListEntrustOrder"));
    dxTreeListEntrustOrder->setAccessibleName(U("委托输入顺序"));
    query_support::AddColumns(*dxTreeListEntrustOrder, {{"项目", 120}});
    dxTreeListEntrustOrder->setFixedSize(160, 130);
    orderLine->addWidget(dxTreeListEntrustOrder, 0, Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    BtnUp = Button(orderGroup, "BtnUp", "上移");
    BtnDown = Button(orderGroup, "BtnDown", "下移");
    btnSaveEntrustOrder = Button(orderGroup, "btnSaveEntrustOrder", "保存[&O]");
    // There is nothing to save until rows have been moved: moveSelectedRows enables the button and
    // a successful save disables it again.
    btnSaveEntrustOrder->setEnabled(false);
    buttons->addWidget(BtnUp);
    buttons->addWidget(BtnDown);
    buttons->addWidget(btnSaveEntrustOrder);

    RadioGroupShowStyle = new QGroupBox(U("委托界面风格"), orderGroup);
    RadioGroupShowStyle->setObjectName(QStringLiteral("RadioGroupShowStyle"));
    auto* styles = new QVBoxLayout(RadioGroupShowStyle);
    styles->setContentsMargins(6, 2, 6, 2);
    styles->setSpacing(0);
    rbStyleHorizontal = new QRadioButton(U("横向排列"), RadioGroupShowStyle);
    rbStyleHorizontal->setObjectName(QStringLiteral("rbStyleHorizontal"));
    rbStyleVertical = new QRadioButton(U("纵向排列"), RadioGroupShowStyle);
    rbStyleVertical->setObjectName(QStringLiteral("rbStyleVertical"));
    styles->addWidget(rbStyleHorizontal);
    styles->addWidget(rbStyleVertical);
    buttons->addWidget(RadioGroupShowStyle);
    buttons->addStretch(1);
    orderLine->addLayout(buttons);
    left->addWidget(orderGroup);

    CheckBoxCombinePrice =
        new QCheckBox(U("行情关联(点击买价、买量、卖价、卖量是否传递到委托界面)"), page);
    CheckBoxCombinePrice->setObjectName(QStringLiteral("CheckBoxCombinePrice"));
    // The linkage can be switched only when the operator has quotes. The box is still filled by
    // loadOptions and staged at the close while it is disabled.
    CheckBoxCombinePrice->setEnabled(s_.op().QuotesOn);
    left->addWidget(CheckBoxCombinePrice);
    left->addStretch(1);
    outer->addLayout(left);
    // This zero-width item is the last item before which the default amounts are laid in, so it
    // has to stay at the end of the layout.
    outer->addSpacing(0);

    connect(BtnUp, &QPushButton::clicked, this, &NormalConfigPage::BtnUpClick);
    connect(BtnDown, &QPushButton::clicked, this, &NormalConfigPage::BtnDownClick);
    connect(btnSaveEntrustOrder, &QPushButton::clicked, this,
            &NormalConfigPage::btnSaveEntrustOrderClick);
    // The quote linkage acts at once, as the quick-entry boxes do: the next quote click and the
    // default-amount list follow it; the close (or 保存) writes it.
    connect(CheckBoxCombinePrice, &QCheckBox::clicked, this, [this](bool on) {
        // Remembered before keep, so that a reload of the options caused by it finds the value
        // already on screen.
        shownCombinePrice_ = on;
        s_.options.keep(&O::CombinePrice, on);
    });
    pmEntrustOrder =
        addDefaultMenu(page, "pmEntrustOrder", "mnuDefaultEntrustOrder", mnuDefaultEntrustOrder);
}

// Gives the owner a context menu with the single restore item and hands the action back through
// `item`. The menu is a child of the owner and goes with it; the position is mapped because the
// signal reports it in the owner's coordinates.
QMenu* NormalConfigPage::addDefaultMenu(QWidget* owner, const char* menuName, const char* itemName,
                                        QAction*& item) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(menuName));
    item = menu->addAction(U("恢复系统默认值"));
    item->setObjectName(QString::fromLatin1(itemName));
    connect(item, &QAction::triggered, this, &NormalConfigPage::mnuDefaultClick);
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(owner, &QWidget::customContextMenuRequested, menu,
            [owner, menu](const QPoint& at) { menu->popup(owner->mapToGlobal(at)); });
    return menu;
}

// ---- Options --------------------------------------------------------------------------------

void NormalConfigPage::loadOptions(const NormalOptions& o) {
    // Plain and quick-entry boxes pass each click to the options at once, so overwriting them here
    // loses no input. The blockers keep the refill from reaching anything connected to the boxes.
    for (const OptionBox& b : boxes_) {
        const QSignalBlocker block(b.box);
        b.box->setChecked(o.*b.member);
    }
    for (const OptionBox& b : quickBoxes_) {
        const QSignalBlocker block(b.box);
        b.box->setChecked(o.*b.member);
    }
    {
        // Both buttons are blocked because checking one also unchecks the other, which would
        // signal as well. Any mode other than "1" selects 全部流水.
        const QSignalBlocker blockFund(rbFundJour);
        const QSignalBlocker blockAll(rbAllJour);
        (o.sQueryMode == "1" ? rbFundJour : rbAllJour)->setChecked(true);
    }
    // The lock box, the minutes, the rows, the quote linkage and the style are saved by their
    // buttons or at the close: they follow only a change of what is stored.
    if (shownLockFlag_ != int(o.LockScreenFlag)) {
        // If the user has ticked the box without saving, this value still equals the stored one,
        // so a change of some other option leaves the tick alone. The minutes and their arrows are
        // enabled along with the flag.
        shownLockFlag_ = o.LockScreenFlag;
        const QSignalBlocker block(chkLockScreenFlag);
        chkLockScreenFlag->setChecked(o.LockScreenFlag);
        for (QWidget* w : std::initializer_list<QWidget*>{edtLockTime, ud1Up, ud1Down})
            w->setEnabled(o.LockScreenFlag);
    }
    if (shownLockTime_ != o.LockTime) {
        shownLockTime_ = o.LockTime;
        // The option is in seconds and the edit in minutes: 300 shows as 5. A part of a minute is
        // cut, so 90 shows as 1.
        edtLockTime->setText(QString::number(o.LockTime / 60));
    }
    // orderShown_ makes the first call fill the list even when the stored order equals what
    // shownOrder_ started with. Refilling also drops rows moved but not saved, which is why it
    // waits for a real change of the order.
    if (!orderShown_ || shownOrder_ != o.Order) {
        orderShown_ = true;
        shownOrder_ = o.Order;
        dxTreeListEntrustOrder->ClearRows();
        for (const std::string& name : EntryFieldOrder(o.Order))
            dxTreeListEntrustOrder->AddRow(name + '|');
    }
    if (shownCombinePrice_ != int(o.CombinePrice)) {
        shownCombinePrice_ = o.CombinePrice;
        const QSignalBlocker block(CheckBoxCombinePrice);
        CheckBoxCombinePrice->setChecked(o.CombinePrice);
    }
    // Compared like the lock flag, so a style picked but not yet staged survives reloads that
    // leave the stored style as it was.
    if (shownStyle_ != int(o.EntrustStyle)) {
        shownStyle_ = o.EntrustStyle;
        const QSignalBlocker blockH(rbStyleHorizontal);
        const QSignalBlocker blockV(rbStyleVertical);
        (o.EntrustStyle ? rbStyleHorizontal : rbStyleVertical)->setChecked(true);
    }
}

void NormalConfigPage::showWriteError(const std::string& path) {
    SayOptionsNotSaved(s_, path);
}

void NormalConfigPage::writeOption(bool NormalOptions::*member, bool value) {
    SetOptionOrSay(s_, member, value);
}

void NormalConfigPage::rbFundJourClick() {
    // The mode is stored as text, "1" for 资金流水 and "0" for 全部流水, matching the comparison in
    // loadOptions.
    SetOptionOrSay(s_, &O::sQueryMode, std::string(rbFundJour->isChecked() ? "1" : "0"));
}

// ---- Screen lock ----------------------------------------------------------------------------

void NormalConfigPage::chkLockScreenFlagClick() {
    // Only the enabled state follows the click; the flag is stored and takes effect with
    // btnSaveLockScreenClick.
    const bool on = chkLockScreenFlag->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtLockTime, ud1Up, ud1Down})
        w->setEnabled(on);
}

// Returns the minutes, or 0 after telling the user that the text is unusable, so callers just stop
// on 0. No valid entry can collide with that, since 0 itself is refused.
int NormalConfigPage::checkedLockMinutes() {
    const QString text = edtLockTime->text();
    bool whole = !text.isEmpty();
    // Tested digit by digit because toInt would also take a sign or surrounding blanks. "005"
    // passes and gives 5, while "+5" and "000" are refused.
    for (QChar ch : text) whole = whole && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    const int minutes = whole ? text.toInt() : 0;
    if (minutes > 0) return minutes;
    s_.alert(6);
    MsgBoxCentered(s_.messages, U("时间必须是整数并且大于0"), MessageKind::Warning);
    edtLockTime->setFocus();
    return 0;
}

void NormalConfigPage::ud1Click(bool up) {
    int minutes = checkedLockMinutes();
    // The user has already been told, so the step just ends and the text stays for correction.
    if (minutes == 0) return;
    // The edit holds three digits at most.
    if (up && minutes < kMaxLockMinutes) ++minutes;
    // At 1 the down arrow leaves the value alone, so stepping never produces the refused 0. The
    // number is written back in plain form: "007" stepped down shows 6.
    if (!up && minutes > 1) --minutes;
    edtLockTime->setText(QString::number(minutes));
    edtLockTime->setFocus();
}

void NormalConfigPage::btnSaveLockScreenClick() {
    // The minutes must be valid even when the lock is being switched off, although they are stored
    // only when it is on.
    const int minutes = checkedLockMinutes();
    if (minutes == 0) return;
    const bool on = chkLockScreenFlag->isChecked();
    std::string error;
    ClientOptions& options = s_.options;
    // With the lock off the second set is skipped, so the stored minutes stay for the next time it
    // is switched on. Minutes are turned into seconds here: 5 is stored as 300.
    if (!options.set(&O::LockScreenFlag, on, &error) ||
        (on && !options.set(&O::LockTime, minutes * 60, &error))) {
        showWriteError(error);
        return;
    }
    // The shell's idle lock counts from now on.
    const bool wasOn = form_.LockScreenFlag;
    // The running form gets the lock only when it has a lock dialog to show. The stored option
    // keeps the user's choice either way.
    form_.LockScreenFlag = on && static_cast<bool>(form_.showLockDialog);
    if (on) form_.LockTime = minutes * 60;
    // The idle count restarts only when the lock goes from off to on, so time idled before that
    // does not count towards it. Saving again while it is on leaves the count running.
    if (form_.LockScreenFlag && !wasOn) form_.IdleTicks = 0;
    MsgBoxCentered(s_.messages, U("保存成功！"), MessageKind::Information);
}

bool NormalConfigPage::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key before the edit sees it. The event type is tested before the
    // cast, as only a key event may be read as QKeyEvent.
    if (watched == edtLockTime && event->type() == QEvent::KeyPress &&
        !LockMinutesKeyAccepted(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

// ---- Entry field order ----------------------------------------------------------------------

std::vector<std::string> NormalConfigPage::EntryFieldRows() const {
    // Takes the first field of each row, undoing the '|' that loadOptions put behind the name.
    std::vector<std::string> rows;
    for (const std::string& line : dxTreeListEntrustOrder->DataLines())
        rows.push_back(GetField(line, 0));
    return rows;
}

// Each selected row that is not at the end it moves to swaps with its neighbour, rows handled
// from that end; the moved rows stay selected.
void NormalConfigPage::moveSelectedRows(int step) {
    TNewList& list = *dxTreeListEntrustOrder;
    std::vector<int> selected = list.SelectedRows();
    if (selected.empty()) return;
    // Each row must move out before its selected neighbour takes the place. Moving rows 1 and 2 of
    // A B C D down starts with row 2, giving A B D C, then row 1, giving A D B C. This relies on
    // SelectedRows listing the rows from top to bottom.
    if (step > 0) std::reverse(selected.begin(), selected.end());
    std::vector<std::string> lines = list.DataLines();
    // The texts are noted before the swaps because the row numbers no longer fit afterwards. The
    // selection is rebuilt by looking these texts up, so it counts on the field names being
    // distinct.
    std::vector<std::string> chosen;
    for (int row : selected) chosen.push_back(lines[row]);
    for (int row : selected) {
        const int to = row + step;
        // A row already at the edge has no neighbour to swap with and is skipped; the other
        // selected rows are still handled.
        if (to < 0 || to >= static_cast<int>(lines.size())) continue;
        std::swap(lines[row], lines[to]);
    }
    for (size_t i = 0; i < lines.size(); ++i) list.UpdateRow(static_cast<int>(i), lines[i]);
    QItemSelectionModel* selection = list.selectionModel();
    selection->clearSelection();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (std::find(chosen.begin(), chosen.end(), lines[i]) == chosen.end()) continue;
        selection->select(list.model()->index(static_cast<int>(i), 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reached whenever something was selected, even if no row could move; with nothing selected
    // the method has returned above.
    btnSaveEntrustOrder->setEnabled(true);
}

void NormalConfigPage::BtnUpClick() {
    moveSelectedRows(-1);
}

void NormalConfigPage::BtnDownClick() {
    moveSelectedRows(1);
}

void NormalConfigPage::btnSaveEntrustOrderClick() {
    const std::string order = EntryFieldOrderText(EntryFieldRows());
    const bool combinePrice = CheckBoxCombinePrice->isChecked();
    std::string error;
    ClientOptions& options = s_.options;
    // The rows and the box are what the options now hold: they are not set again.
    shownOrder_ = order;
    shownCombinePrice_ = combinePrice;
    // The second set runs only if the first succeeded. On failure both values are still kept for
    // the run, whichever of the two failed.
    if (!options.set(&O::Order, order, &error) ||
        !options.set(&O::CombinePrice, combinePrice, &error)) {
        // The entry takes the order shown for this run all the same.
        options.keep(&O::Order, order);
        options.keep(&O::CombinePrice, combinePrice);
        showWriteError(options.path());
        return;
    }
    // Skipped on failure, so the button stays enabled and the user can try again.
    btnSaveEntrustOrder->setEnabled(false);
}

bool NormalConfigPage::EntrustStyleHorizontal() const {
    return rbStyleHorizontal->isChecked();
}

// ---- Restore defaults -----------------------------------------------------------------------

void NormalConfigPage::mnuDefaultClick() {
    // Nothing is touched before the user agrees, as the restore ends in closing the program.
    // Anything but Yes, including a closed box, leaves all as it is.
    if (MsgBoxCentered(s_.messages, U("恢复系统默认设置程序必须重新登录，是否继续？"),
                       MessageKind::Question, MessageButtons::YesNo) != MessageButton::Yes)
        return;
    std::string error;
    // A failure here is reported but does not stop the restore: the field order is still reset and
    // the program still starts again.
    if (!s_.looks.DeleteTree(LookRoot(), &error))
        MsgBoxCentered(s_.messages, U("列表外观未能删除：") + QString::fromLocal8Bit(error.c_str()),
                       MessageKind::Error);
    // Of the options, only the field order is reset here; the boxes on the tabs keep their stored
    // values.
    if (!s_.options.set(&O::Order, std::string(), &error)) showWriteError(s_.options.path());
    // The closing window keeps the looks deleted.
    form_.SaveListLooks = false;
    form_.CloseAndStartAgain();
}

// ---- Settings page change -------------------------------------------------------------------

void NormalConfigPage::PageControlConfigChange(PageId page) {
    // Changes before the first activation neither highlight a page nor use up the pending flag, so
    // the request below still waits for the user's first visit.
    if (!active_) return;
    s_.host.highlight(page);
    // A reference into the timer's shared state, so clearing it below clears it for the other
    // users of that state too.
    bool& agentDataPending = s_.timer.state().AgentDataPending;
    if (!agentDataPending) return;
    // Cleared before the rights are looked at, so one pending mark leads to at most one request,
    // and an operator without the right does not run through this again on the next page change.
    agentDataPending = false;
    const TROperator& op = s_.op();
    if (op.Rights.find('1') != std::string::npos)
        s_.send("5420", RequestBody(op), Origin::Unrouted());
}
