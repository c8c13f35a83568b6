/*
 * Asks for the client's funds (5300) and holdings (5303) and shows them on the funds page and in
 * the holdings tab of the entry page. A funds answer shown on the funds page leads to a holdings
 * query; a holdings answer fills the lists of the page that is showing, ordinary or combined. Each
 * holdings row carries as its key the index of its record in the vector beside the list, so rows
 * and records must be cleared and extended together. A double click goes through that key to the
 * record, which becomes a closing draft for the entry page. bshowCombinehold governs both the
 * visible list and the form of the request.
 */
#include "hold_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "common/common_fields.h"
#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/ui/qt_gbk.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "normal_entrust_page.h"
#include "query_support.h"
#include "trading/core/answer_records.h"

using namespace query_support;

namespace {

// The text up to the first blank, which is the client number in the client box: "1001 abc" gives
// "1001", and a text without a blank is returned whole.
std::string FirstWord(const QString& text) {
    const QString t = text.trimmed();
    const int blank = t.indexOf(' ');
    return QStringToGbk(blank < 0 ? t : t.left(blank));
}

// Column tags count from 1 and the fields of a line from 0, so tag 8 reads field 7. A row outside
// the list or a tag below 1 gives an empty text, which lets the style handlers call this without
// checks of their own.
std::string Cell(const TNewList& list, int row, int tag) {
    if (row < 0 || row >= list.RowCount() || tag < 1) return {};
    return GetField(list.DataLines()[static_cast<size_t>(row)], tag - 1, list.MaskChar());
}

}  // namespace

HoldPage::HoldPage(TfrmMain& form, const PageServices& services, NormalEntrustPage& entry)
    : QObject(&form), form_(form), s_(services), entry_(entry) {
    setObjectName(QStringLiteral("HoldPage"));
    buildUi();
    form.FillClientBox(*CboQueryHoldClientId);
    // Puts two lists into the holdings tab of the entry page, so that tab must exist by now; the
    // lines below hand one of the lists to the entry page and register both.
    buildEntryLists();
    entry.HoldingsList = NewListHoldInfo;
    connect(&entry, &NormalEntrustPage::holdingsAsked, this, &HoldPage::QueryHolds);
    form.RegisterList(dxTreeListQueryFund);
    // The entry page's lists are children of its tab and not of the funds page, so their pointers
    // are tested for null here, in showCombined and in Answer5303.
    for (TNewList* list : {dxTreeListHoldsInfo, NewListHoldInfo.data()})
        if (list) form.RegisterList(list, HoldFieldDefs());
    for (TNewList* list : {lstCombinehold, lstCombineNewListHoldInfo.data()})
        if (list) form.RegisterList(list, CombineHoldFieldDefs());
    connect(&s_.options, &ClientOptions::changed, this,
            [this] { loadOptions(s_.options.values()); });
    form.SetPageRefresh(s_.host.widget(PageId::Funds), [this] {
        if (bshowCombinehold) {
            btnDropOpen->hide();
            s_.options.keep(&NormalOptions::ShowDropOpen, false);
        }
        // The funds query is enough for a refresh: Answer5300 goes on to ask for the holdings.
        QueryFund();
    });
    s_.dispatcher.registerHandler("5300", [this](const Answer& a) { Answer5300(a); });
    s_.dispatcher.registerHandler("5303", [this](const Answer& a) { Answer5303(a); });
}

void HoldPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::Funds);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    // The funds panel: the static texts the answer fills (the fund list shows the same values).
    auto* funds = new QFrame(page);
    funds->setObjectName(QStringLiteral("pnlFunds"));
    auto* grid = new QGridLayout(funds);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    int slot = 0;
    // Lays out four caption and value pairs to a grid row. Slot 5, the sixth call, gives row 5 / 4
    // = 1 and column (5 % 4) * 2 = 2, with the value in column 3. The order of the calls below is
    // thus the order on the panel.
    const auto text = [&](QLabel*& label, const char* name, const char* caption) {
        const int row = slot / 4, column = (slot % 4) * 2;
        ++slot;
        grid->addWidget(new QLabel(U(caption), funds), row, column);
        label = new QLabel(funds);
        label->setObjectName(QString::fromLatin1(name));
        grid->addWidget(label, row, column + 1);
    };
    text(StxtFundRatio, "StxtFundRatio", "资金风险率：");
    text(StxtCurrBala, "StxtCurrBala", "期初权益：");
    text(StxtTotalBala, "StxtTotalBala", "当前权益：");
    text(StxtEnableBala, "StxtEnableBala", "可用资金：");
    text(StxtFetchBala, "StxtFetchBala", "可取资金：");
    text(StxtPreBail, "StxtPreBail", "持仓保证金：");
    text(StxtTodayBailFrozen, "StxtTodayBailFrozen", "挂单冻结：");
    text(StxtHoldProfit, "StxtHoldProfit", "持仓盈亏(盯/浮)：");
    text(StxtDropProfit, "StxtDropProfit", "平仓盈亏(盯/浮)：");
    text(StxtDropProfit_T, "StxtDropProfit_T", "总盈亏：");
    text(StxtInterest, "StxtInterest", "利息罚息：");
    text(StxtTodayFare, "StxtTodayFare", "手续费：");
    text(txtexchrisk, "txtexchrisk", "交易所风险率：");
    text(StaticText2, "StaticText2", "质押金额：");
    // The panel's values live on in the fund list; the panel itself stays out of sight.
    funds->hide();
    outer->addWidget(funds);

    auto* bar = new QFrame(page);
    bar->setObjectName(QStringLiteral("pnlHoldBar"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(2, 0, 2, 0);
    CboQueryHoldClientId = new QComboBox(bar);
    CboQueryHoldClientId->setObjectName(QStringLiteral("CboQueryHoldClientId"));
    CboQueryHoldClientId->setMinimumWidth(120);
    CboQueryHoldClientId->setAccessibleName(U("资产帐号"));
    chkCombinehold = new QCheckBox(U("持仓合并"), bar);
    chkCombinehold->setObjectName(QStringLiteral("chkCombinehold"));
    btnDropOpen = new QPushButton(U("反向开仓"), bar);
    btnDropOpen->setObjectName(QStringLiteral("btnDropOpen"));
    btnDropOpen->hide();
    auto* hint =
        new QLabel(U("四交易所均可双击『今开可用』或『历史开仓可用』进行平仓，郑州、大连还可"
                     "双击『总可用』平仓。"),
                   bar);
    hint->setObjectName(QStringLiteral("lblHoldHint"));
    line->addWidget(CboQueryHoldClientId);
    line->addWidget(chkCombinehold);
    line->addWidget(btnDropOpen);
    line->addWidget(hint, 1);

    dxTreeListQueryFund = new TNewList(page);
    dxTreeListQueryFund->setObjectName(QStringLiteral("dxTreeListQueryFund"));
    dxTreeListQueryFund->setAccessibleName(QString::fromUtf8("资金"));
    AddColumns(*dxTreeListQueryFund,
               {{"1", 110}, {"2", 110}, {"3", 90}, {"4", 110}, {"5", 130}, {"6", 150}});
    dxTreeListQueryFund->SetShowHeader(false);
    dxTreeListQueryFund->setFixedHeight(110);
    // A selected row keeps the colours of the selection. An invalid colour from ColourOf means
    // that the cell has none of its own, and the default stays.
    dxTreeListQueryFund->SetCellStyleHandler([this](int row, int column, TNewListCellStyle& s) {
        if (s.selected) return;
        const int tag = dxTreeListQueryFund->ColumnTag(column);
        const QColor c = ColourOf(FundCellColour(tag, Cell(*dxTreeListQueryFund, row, tag)));
        if (c.isValid()) s.textColor = c;
    });
    outer->addWidget(dxTreeListQueryFund);
    outer->addWidget(bar);

    auto* holder = new QWidget(page);
    auto* stack = new QStackedLayout(holder);
    // In this mode QStackedLayout does not hide the widgets that are not current, so the visible
    // list is chosen by setVisible in showCombined and not by the current index.
    stack->setStackingMode(QStackedLayout::StackAll);
    dxTreeListHoldsInfo = new TNewList(holder);
    dxTreeListHoldsInfo->setObjectName(QStringLiteral("dxTreeListHoldsInfo"));
    dxTreeListHoldsInfo->setAccessibleName(QString::fromUtf8("持仓明细"));
    setUpList(*dxTreeListHoldsInfo, false);
    lstCombinehold = new TNewList(holder);
    lstCombinehold->setObjectName(QStringLiteral("lstCombinehold"));
    lstCombinehold->setAccessibleName(QString::fromUtf8("组合持仓"));
    setUpList(*lstCombinehold, true);
    stack->addWidget(dxTreeListHoldsInfo);
    stack->addWidget(lstCombinehold);
    lstCombinehold->hide();
    outer->addWidget(holder, 1);
    // The fund password shows funds only: the funds list fills the page.
    if (s_.op().PasswordKind == 3) {
        holder->hide();
        bar->hide();
        // setFixedHeight above set both the minimum and the maximum to 110; the maximum has to be
        // lifted before the stretch factor can take effect.
        dxTreeListQueryFund->setMaximumHeight(QWIDGETSIZE_MAX);
        dxTreeListQueryFund->setMinimumHeight(110);
        outer->setStretchFactor(dxTreeListQueryFund, 1);
    }

    // activated comes only from a choice of the user, so filling the box from code sends no query.
    connect(CboQueryHoldClientId, qOverload<int>(&QComboBox::activated), this,
            [this] { CboQueryHoldClientIdChange(); });
    // clicked, unlike toggled, is not emitted by setChecked, so loadOptions can set the box
    // without starting a query or storing the option again.
    connect(chkCombinehold, &QCheckBox::clicked, this, [this] { chkCombineholdClick(); });
    connect(btnDropOpen, &QPushButton::clicked, this, [this] { btnDropOpenClick(); });
    // Keys pressed in the funds list reach the same paging handler as those of the holdings lists.
    dxTreeListQueryFund->installEventFilter(this);
}

void HoldPage::buildEntryLists() {
    QWidget* tab = entry_.TabsEntrustHoldHold;
    auto* layout = new QStackedLayout(tab);
    layout->setStackingMode(QStackedLayout::StackAll);
    NewListHoldInfo = new TNewList(tab);
    NewListHoldInfo->setObjectName(QStringLiteral("NewListHoldInfo"));
    NewListHoldInfo->setAccessibleName(QString::fromUtf8("持仓"));
    setUpList(*NewListHoldInfo, false);
    // The entry page has no trading-code column.
    NewListHoldInfo->SetColumnVisible(10, false);
    lstCombineNewListHoldInfo = new TNewList(tab);
    lstCombineNewListHoldInfo->setObjectName(QStringLiteral("lstCombineNewListHoldInfo"));
    lstCombineNewListHoldInfo->setAccessibleName(QString::fromUtf8("合并持仓"));
    setUpList(*lstCombineNewListHoldInfo, true);
    layout->addWidget(NewListHoldInfo);
    layout->addWidget(lstCombineNewListHoldInfo);
    lstCombineNewListHoldInfo->hide();
}

// The order of the columns is tied to the tags tested elsewhere, which count from 1. In the
// ordinary list 3 and 4 are the quantities opened today and earlier, and 9 and 10 the two profits;
// in the combined list 2 to 5 are the quantities and 8 the profit. Moving a column means changing
// the cell colours and both double-click handlers with it.
void HoldPage::setUpList(TNewList& list, bool combined) {
    if (combined) {
        AddColumns(list, {{"合约", 70},
                          {"今买持量", 70},
                          {"今卖持量", 70},
                          {"总买持量", 70},
                          {"总卖持量", 70},
                          {"买均价", 80},
                          {"卖均价", 80},
                          {"盯市盈亏", 90},
                          {"", 40}});
    } else {
        AddColumns(list, {{"合约", 70},
                          {"买卖", 40},
                          {"今开可用", 64},
                          {"历史开可用", 70},
                          {"总可用", 60},
                          {"总持仓", 60},
                          {"开仓均价", 80},
                          {"履约保证金", 90},
                          {"盯市盈亏", 90},
                          {"浮动盈亏", 90},
                          {"交易编码", 80},
                          {"", 40}});
    }
    TNewList* self = &list;
    list.SetCellStyleHandler([self, combined](int row, int column, TNewListCellStyle& s) {
        const int tag = self->ColumnTag(column);
        const std::string value = Cell(*self, row, tag);
        // The combined list colours its profit on a selected row too; the ordinary list leaves
        // selected rows alone.
        if (combined) {
            if (tag == 8) s.textColor = ColourOf(ProfitColour(value));
            return;
        }
        if (s.selected) return;
        const std::string trimmed = TrimStr(value);
        if (trimmed == G("买入")) s.textColor = ColourOf(TextColour::Green);
        if (trimmed == G("卖出")) s.textColor = ColourOf(TextColour::Blue);
        if (tag == 9 || tag == 10) s.textColor = ColourOf(ProfitColour(value));
    });
    connectList(list, combined);
}

// Gives a list its double click and its paging key. The clicked column is passed on as a tag, and
// the row is left to the handler, which takes the selected one.
void HoldPage::connectList(TNewList& list, bool combined) {
    TNewList* self = &list;
    connect(&list, &QAbstractItemView::doubleClicked, this,
            [this, self, combined](const QModelIndex& index) {
                const int tag = self->ColumnTag(index.column());
                if (combined)
                    lstCombineholdDblClick(*self, tag);
                else
                    dxTreeListHoldsInfoDblClick(*self, tag);
            });
    list.installEventFilter(this);
}

void HoldPage::loadOptions(const NormalOptions& options) {
    // On "2006" the stored choice is only left unused here, not overwritten.
    bshowCombinehold = s_.op().ServerKind != "2006" && options.bshowCombinehold;
    chkCombinehold->setChecked(bshowCombinehold);
    // Merged holdings exist on the older servers only; on "2006" the box is not shown.
    chkCombinehold->setVisible(s_.op().ServerKind != "2006");
    showCombined();
    // The reverse-open option ("使用反向开仓功能") offers the button; combined holdings hide it.
    btnDropOpen->setVisible(options.ShowDropOpen && !bshowCombinehold);
}

// Exactly one list of each pair shows. The pages share the one flag, so both pairs change
// together.
void HoldPage::showCombined() {
    lstCombinehold->setVisible(bshowCombinehold);
    dxTreeListHoldsInfo->setVisible(!bshowCombinehold);
    if (lstCombineNewListHoldInfo) lstCombineNewListHoldInfo->setVisible(bshowCombinehold);
    if (NewListHoldInfo) NewListHoldInfo->setVisible(!bshowCombinehold);
}

// Where the agent entry is not offered, the client is the one logged in; otherwise it is the one
// chosen in the box.
std::string HoldPage::QueryClient() const {
    if (!s_.host.isOffered(PageId::AgentEntry)) return std::to_string(s_.op().ClientNo);
    return FirstWord(CboQueryHoldClientId->currentText());
}

// Must stay in step with QueryClient, as the two are sent side by side. Field 0 of an account line
// is compared with the client and field 2 is sent as its password; a client found in no line is
// sent with an empty one.
std::string HoldPage::QueryPassword() const {
    if (!s_.host.isOffered(PageId::AgentEntry)) return s_.op().Password;
    const std::string client = QueryClient();
    for (const std::string& line : form_.ClientAccounts)
        if (GetField(line, 0) == client) return GetField(line, 2);
    return {};
}

// Tests the server again because chkCombineholdClick takes the flag straight from the box, without
// the check that loadOptions makes.
bool HoldPage::combinedDue() const {
    return s_.op().ServerKind != "2006" && bshowCombinehold;
}

// The common start of the 5303 requests; the fields go by position, so callers may only append.
// QueryHolds adds nothing or, for combined holdings, an empty position and "1". Answer5300 always
// adds the empty position, and the paging key adds the position where the last page ended.
RequestBody HoldPage::holdsBody() const {
    RequestBody body(s_.op());
    body.empty(5).field("1").field(QueryClient()).field(QueryPassword());
    return body;
}

void HoldPage::QueryFund() {
    s_.send("5300", RequestBody(s_.op()).field(QueryClient()).field(QueryPassword()),
            Origin::Unrouted());
}

void HoldPage::QueryHolds() {
    RequestBody body = holdsBody();
    // The empty field holds the place of the position, so that "1" lands in the field after it.
    if (combinedDue()) body.empty().field("1");
    s_.send("5303", body, Origin::Unrouted());
}

void HoldPage::CboQueryHoldClientIdChange() {
    QueryFund();
}

void HoldPage::chkCombineholdClick() {
    // Set before the query, which reads the flag through combinedDue to choose the form of the
    // request.
    bshowCombinehold = chkCombinehold->isChecked();
    QueryHolds();
    s_.options.set(&NormalOptions::bshowCombinehold, bshowCombinehold);
    showCombined();
    // Combined holdings offer no reverse open: the option goes off, and with it the item.
    if (bshowCombinehold) {
        btnDropOpen->hide();
        s_.options.keep(&NormalOptions::ShowDropOpen, false);
    }
}

// Asks for the following page when the user moves down from the last row of the funds page's
// ordinary list, on "2006" only. True means that the key is used up; false lets the list handle it
// as usual.
bool HoldPage::dxTreeListHoldsInfoKeyDown(TNewList&, int key) {
    if (s_.op().ServerKind != "2006") return false;
    // Asked before the key is looked at, so while the throttle refuses, any key is swallowed and
    // not just the paging ones.
    if (!form_.PassQueryThrottle()) return true;
    if (key != Qt::Key_Down && key != Qt::Key_PageDown) return false;
    TNewList& list = *dxTreeListHoldsInfo;
    const int selected = SelectedRowOf(list);
    // With 20 rows only selected row 19 goes on. Tag 10 marks a page that has been asked for: it
    // keeps a second request from being sent and tells Answer5303 to append instead of starting
    // afresh. Answer5303 sets it back to 0 once the rows are listed.
    if (selected < 0 || selected != list.RowCount() - 1 || list.Tag() != 0) return false;
    // This request waits its turn: it is refused while an answer is outstanding.
    if (s_.send("5303", holdsBody().field(HoldsPositionStr), Origin::Unrouted(), {.force = false}))
        list.SetTag(10);
    // The key is used up even when the request was refused.
    return true;
}

// Finds the record behind a row through the row's key, from the vector that belongs to the list;
// any list other than the funds page's own counts as the entry page's. A key beyond the records
// gives null. The pointer goes into the vector, so it must not be kept past the next holdings
// answer, which may clear or reallocate it.
const HoldRecord* HoldPage::holdingAt(const TNewList& list, int row) const {
    const std::vector<HoldRecord>& records =
        &list == dxTreeListHoldsInfo ? pageHoldings_ : entryHoldings_;
    const uint32_t key = list.RowKey(row);
    return key < records.size() ? &records[key] : nullptr;
}

// The same lookup for the combined lists, with the same limit on how long the pointer holds.
const CombinedHoldRecord* HoldPage::combinedAt(const TNewList& list, int row) const {
    const std::vector<CombinedHoldRecord>& records =
        &list == lstCombinehold ? pageCombined_ : entryCombined_;
    const uint32_t key = list.RowKey(row);
    return key < records.size() ? &records[key] : nullptr;
}

void HoldPage::dxTreeListHoldsInfoDblClick(TNewList& list, int tag) {
    const int row = SelectedRowOf(list);
    // Only password kind 1 may go on to a closing order; for other kinds the double click does
    // nothing.
    if (row < 0 || s_.op().PasswordKind != 1) return;
    const HoldRecord* holding = holdingAt(list, row);
    if (!holding) return;
    // Each column but 3 and 4 stands for the total, so a double click on the contract code (tag 1)
    // closes as one on 总可用 does.
    const HoldColumn hit = tag == 3   ? HoldColumn::Today
                           : tag == 4 ? HoldColumn::History
                                      : HoldColumn::Total;
    const ClosePrefill p = HoldClosePrefill(*holding, hit);
    if (p.exchType3) s_.op().ExchType = "3";
    if (p.hands == 0) {
        MsgBoxCentered(s_.messages, U("没有可平仓量！"), MessageKind::Information);
        return;
    }
    entry_.Fill(EntryDraft::FromHolding(p));
}

// Differs from the ordinary list in that the column also decides the side: tag 2 is today's buy
// holding and tag 3 today's sell holding.
void HoldPage::lstCombineholdDblClick(TNewList& list, int tag) {
    const int row = SelectedRowOf(list);
    if (row < 0 || s_.op().PasswordKind != 1) return;
    const CombinedHoldRecord* holding = combinedAt(list, row);
    if (!holding) return;
    const CombineColumn hit = tag == 2   ? CombineColumn::TodayBuy
                              : tag == 3 ? CombineColumn::TodaySell
                              : tag == 4 ? CombineColumn::TotalBuy
                              : tag == 5 ? CombineColumn::TotalSell
                                         : CombineColumn::Other;
    const auto p = CombineClosePrefill(*holding, hit);
    // No prefill means that the click asks for no order, so it ends without a message; a prefill
    // of 0 hands is told to the user below.
    if (!p) return;
    if (p->exchType3) s_.op().ExchType = "3";
    if (p->hands == 0) {
        MsgBoxCentered(s_.messages, U("没有可平仓量！"), MessageKind::Information);
        return;
    }
    entry_.Fill(EntryDraft::FromHolding(*p));
}

void HoldPage::btnDropOpenClick() {
    // Works on the ordinary list of the funds page, the one in view when the button is offered,
    // since combined holdings hide the button.
    TNewList& list = *dxTreeListHoldsInfo;
    MessageService& messages = s_.messages;
    if (list.RowCount() == 0) {
        MsgBoxCentered(messages, U("没有持仓记录！"), MessageKind::Information);
        return;
    }
    const int row = SelectedRowOf(list);
    if (row < 0) {
        MsgBoxCentered(messages, U("请选择一条持仓记录！"), MessageKind::Information);
        return;
    }
    const HoldRecord* holding = holdingAt(list, row);
    if (!holding) return;
    const ClosePrefill p = HoldReverseOpen(*holding);
    // A holding that leaves nothing to open in reverse ends here without a message, unlike the two
    // cases above.
    if (p.hands <= 0) return;
    entry_.Fill(EntryDraft::FromReverseOpen(p));
    QueryHolds();
}

void HoldPage::Answer5300(const Answer& a) {
    if (!a.ok()) return;
    std::string record;
    // Only the first record that is not empty is kept; later ones are passed over.
    ForEachRecord(a.text, [&](std::string_view r) {
        if (record.empty()) record = std::string(r);
    });
    // Emitted before the page is checked, so listeners get the drawable amount even while the
    // funds page is not showing. A missing or unreadable balance is reported as 0.
    Q_EMIT drawableFundsRead(
        FormatMoney(FundsRecord(record).number(FundsField::FetchBalance).value_or(0), false));
    // What follows belongs to the funds page, including the holdings query at the end; without
    // this return a funds query made for another page would set off that query too.
    if (!s_.host.isShowing(PageId::Funds)) return;

    const FundsView v = MakeFundsView(record, s_.op());
    const auto set = [](QLabel* label, const std::string& text) {
        label->setText(QStringFromGbk(text));
    };
    set(StxtFundRatio, v.fundRatio);
    set(txtexchrisk, v.exchRisk);
    SetLabelColour(StxtFundRatio, v.fundRatioColour);
    SetLabelColour(txtexchrisk, v.exchRiskColour);
    set(StxtCurrBala, v.currBala);
    set(StxtTotalBala, v.totalBala);
    set(StxtEnableBala, v.enableBala);
    set(StxtFetchBala, v.fetchBala);
    set(StxtPreBail, v.preBail);
    set(StxtHoldProfit, v.holdProfit);
    set(StxtDropProfit, v.dropProfit);
    set(StxtDropProfit_T, v.dropProfitT);
    set(StxtTodayBailFrozen, v.frozen);
    set(StxtInterest, v.interest);
    set(StxtTodayFare, v.fare);
    set(StaticText2, v.pledged);
    SetLabelColour(StxtHoldProfit, v.holdProfitColour);
    SetLabelColour(StxtDropProfit, v.dropProfitColour);
    SetLabelColour(StxtDropProfit_T, v.dropProfitTColour);
    dxTreeListQueryFund->ClearRows();
    dxTreeListQueryFund->AddRows(v.rows);

    // The holdings of the same client, with the explicit empty position.
    RequestBody body = holdsBody();
    body.empty();
    if (combinedDue()) body.field("1");
    // Not forced, so like the paging request it is refused while an answer is outstanding.
    s_.send("5303", body, Origin::Unrouted(), {.force = false});
}

// Lists a holdings answer on the page now showing, the entry page before the funds page, whichever
// of them asked. If neither shows, the answer is dropped and the lists stay as they are.
// HoldsReplyState is 0 from the start and becomes 102 only when the ordinary list ends up with
// rows.
void HoldPage::Answer5303(const Answer& a) {
    HoldsReplyState = 0;
    if (!a.ok()) {
        HoldsReplyCount = 0;
        HoldsReplyText.clear();
        return;
    }
    const bool entryPage = s_.host.isShowing(PageId::Entry);
    if (!entryPage && !s_.host.isShowing(PageId::Funds)) return;
    TNewList* ordinary = entryPage ? NewListHoldInfo.data() : dxTreeListHoldsInfo;
    TNewList* combined = entryPage ? lstCombineNewListHoldInfo.data() : lstCombinehold;
    if (!ordinary || !combined) return;
    // Selection and scroll position are read before the rows are cleared, so that a refresh does
    // not throw the user back to the top. No selection (-1) becomes row 0.
    const int remembered = std::max(0, SelectedRowOf(*ordinary));
    const int top = ordinary->verticalScrollBar()->value();
    const bool merged = combinedDue();
    // A first page starts the reply text afresh; a following page adds to it.
    const bool firstPage = entryPage || ordinary->Tag() == 0;
    if (firstPage) {
        HoldsReplyText.clear();
        HoldsReplyCount = 0;
    }

    std::vector<std::string> lines;
    std::vector<uint32_t> keys;
    if (merged) {
        std::vector<CombinedHoldRecord>& records = entryPage ? entryCombined_ : pageCombined_;
        if (combined->Tag() == 0) {
            combined->ClearRows();
            records.clear();
        }
        ForEachRecord(a.text, [&](std::string_view r) {
            // The index the record is about to get, so the key has to be taken before the record
            // is stored; combinedAt relies on this match.
            keys.push_back(static_cast<uint32_t>(records.size()));
            records.emplace_back(r);
            lines.push_back(CombineHoldRow(r));
        });
        combined->AddRows(std::move(lines), std::move(keys));
        if (combined->RowCount() > 0) {
            // A remembered row that no longer exists falls back to the first: 7 remembered with 5
            // rows left selects row 0.
            combined->SelectRow(remembered < combined->RowCount() ? remembered : 0);
            combined->setFocus();
            combined->verticalScrollBar()->setValue(top);
        }
        combined->SetTag(0);
        return;
    }

    std::vector<HoldRecord>& records = entryPage ? entryHoldings_ : pageHoldings_;
    // The entry page is refilled with every answer, as paging is done on the funds page only.
    // There a tag of 10 keeps rows and records, and the new ones follow: after 20 records the next
    // key is 20.
    if (entryPage || ordinary->Tag() == 0) {
        ordinary->ClearRows();
        records.clear();
    }
    ForEachRecord(a.text, [&](std::string_view r) {
        const HoldRecord hold(r);
        keys.push_back(static_cast<uint32_t>(records.size()));
        records.push_back(hold);
        lines.push_back(HoldRow(r));
        // Overwritten by each record, so after the loop it holds the position of the last one,
        // from which the paging key asks for the next page.
        if (!entryPage) HoldsPositionStr = hold.text(HoldField::PositionStr);
        HoldsReplyText += HoldReplyLine(r);
        ++HoldsReplyCount;
    });
    ordinary->AddRows(std::move(lines), std::move(keys));
    // Told before the return for an empty list, so the entry page also learns that there are no
    // holdings.
    if (entryPage) entry_.HoldingsListed(entryHoldings_);
    if (ordinary->RowCount() == 0) return;
    HoldsReplyState = 102;
    ordinary->SelectRow(remembered < ordinary->RowCount() ? remembered : 0);
    ordinary->setFocus();
    // Restored after the row is selected, so that the selection does not have the last word on the
    // scroll position.
    ordinary->verticalScrollBar()->setValue(top);
    // Ends the wait for a following page: the paging key may ask again, and the next answer starts
    // afresh unless it does.
    if (!entryPage) ordinary->SetTag(0);
}

// Passes on what the key handler returns: true stops the key here, false lets it reach the list.
// Other events, and objects that are not a TNewList, take the default way.
bool HoldPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* list = qobject_cast<TNewList*>(watched);
        if (list) return dxTreeListHoldsInfoKeyDown(*list, static_cast<QKeyEvent*>(event)->key());
    }
    return QObject::eventFilter(watched, event);
}
