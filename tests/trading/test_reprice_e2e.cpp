// Cancel-and-reprice in the real main window against brokerage-sim: a resting order withdrawn
// and replaced at the new price once the sim reports it withdrawn; a withdrawal that never
// comes, given up after six seconds of the test clock with no new order; the dialog's checks;
// the rows that cannot be repriced.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/ui/input_registry.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "support/fakes/fake_message_service.h"
#include "support/login_fixture.h"
#include "support/qt_app.h"
#include "trading/modi_price_dialog.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_page_fixture.h"
#include "trading/query_entrust_page.h"
#include "trading/reprice_page.h"

namespace {

long Count(const OrderPageFixture& f, const char* function) {
    return std::count(f.written.begin(), f.written.end(), function);
}

// An order entered on the normal entry (a buy unless `sell`), sent and answered: the number the
// sim gave it.
std::string EnterOrder(OrderPageFixture& f, const QString& code, bool sell, const QString& hands,
                       const QString& price) {
    NormalEntrustPage& p = *f.page;
    const size_t checks = f.bodies("5201").size();
    const size_t orders = f.bodies("5202").size();
    if (!f.enterCode(code)) return {};
    QComboBox& bs = *p.ComboBoxNormalEntrustBs;
    bs.setCurrentIndex(bs.findText(sell ? U8("2 卖出") : U8("1 买入")));
    p.EdtNormalEntrustAmount->clear();
    f.type(p.EdtNormalEntrustAmount, hands);
    f.focus(p.EdtNormalEntrustPrice);
    p.EdtNormalEntrustPrice->clear();
    p.lblMaxAmount->clear();
    f.type(p.EdtNormalEntrustPrice, price);
    f.focus(p.BtnNormalEntrust);
    if (!f.waitFor("5201", checks + 1) ||
        !PumpUntil([&] { return !p.lblMaxAmount->text().isEmpty(); }))
        return {};
    p.BtnNormalEntrust->click();
    if (!f.waitFor("5202", orders + 1)) return {};
    const auto placed = f.h.base.sim.sim().orders().ordersOf(80001);
    if (placed.size() != orders + 1) return {};
    // The entry's own contract check after the order answer.
    if (!f.waitFor("5200", f.bodies("5200").size() + 1)) return {};
    return std::to_string(placed.front()->number);
}

// The exchange confirms the orders of `code` at its next price (the last again) and the order
// list shows `rows` orders, all 已报.
bool ConfirmAndList(OrderPageFixture& f, const char* code, int rows) {
    SimContract* contract = f.h.base.sim.office().contract(code);
    f.h.base.sim.office().setLastPrice(code, contract->last);
    f.list->RefreshEntrustList();
    return PumpUntil([&] {
        if (f.orderList().RowCount() != rows) return false;
        for (int row = 0; row < rows; ++row)
            if (f.listStatus(row) != G("已报")) return false;
        return true;
    });
}

// Two buy orders of `code`, 2 hands at `olderPrice` and then 1 at `newerPrice`, both resting,
// confirmed and listed: their numbers (empty when either is not).
std::pair<std::string, std::string> PlaceTwoRestingOrders(OrderPageFixture& f, const char* code,
                                                          const char* olderPrice,
                                                          const char* newerPrice) {
    const std::string older = EnterOrder(f, code, false, "2", olderPrice);
    const std::string newer = older.empty() ? "" : EnterOrder(f, code, false, "1", newerPrice);
    if (newer.empty() || !ConfirmAndList(f, code, 2)) return {};
    return {older, newer};
}

// A buy order of two hands of SR705 at 3700, below the market, confirmed by the exchange and
// listed under the entry: its number.
std::string PlaceRestingOrder(OrderPageFixture& f) {
    const std::string number = EnterOrder(f, "SR705", false, "2", "3700");
    return !number.empty() && ConfirmAndList(f, "SR705", 1) ? number : std::string();
}

// Selects row `row` of `list` (the order list unless given) and presses '=' there: the dialog
// opens on it.
TfrmModiPrice* OpenDialog(OrderPageFixture& f, TNewList* list = nullptr, int row = 0) {
    if (!list) list = &f.orderList();
    list->SelectRow(row);
    f.focus(list);
    QTest::keyClick(list, Qt::Key_Equal);
    RepricePage* reprice = f.form->findChild<RepricePage*>();
    if (!reprice ||
        !PumpUntil([&] { return reprice->frmModiPrice && reprice->frmModiPrice->isVisible(); }))
        return nullptr;
    return reprice->frmModiPrice;
}

// The sim's margin settings 5309 answered with each record edited by `edit` first.
void EditMarginRecords(MainHarness& h, std::function<void(std::string& record)> edit) {
    HandlerTable& table = h.base.sim.trade().handlers();
    const SimHandler original = *table.find("5309");
    table.add("5309", [edit, original](const SimRequest& r, SimSession& s) {
        SimReply reply = original(r, s);
        std::string body;
        ForEachRecord(reply.body, [&](std::string_view line) {
            std::string record(line);
            edit(record);
            body += record + "\r\n";
        });
        reply.body = body;
        return reply;
    });
}

// The tick until `done` holds (the timer's own ticks may run too).
bool TickUntil(OrderPageFixture& f, const std::function<bool()>& done) {
    return PumpUntil([&] {
        f.form->Timer().tick();
        QApplication::processEvents();
        return done();
    });
}

TEST(RepriceE2e, WithdrawnOrderIsReplacedAtTheNewPrice) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    const std::string number = PlaceRestingOrder(f);
    ASSERT_FALSE(number.empty()) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    ASSERT_TRUE(f.waitFor("5200", 2));  // the entry's check after the order
    ASSERT_TRUE(PumpUntil([&] { return !p.lblUpLimited->text().isEmpty(); }));
    p.lblUpLimited->setText("entry");

    const size_t checks = f.bodies("5200").size();
    TfrmModiPrice* dialog = OpenDialog(f);
    ASSERT_NE(dialog, nullptr) << f.h.shownTexts();
    EXPECT_EQ(dialog->windowTitle(), U8("撤单改价"));
    EXPECT_EQ(dialog->edtCode->text(), "SR705");
    EXPECT_EQ(dialog->edtBs->text(), U8("买入"));
    EXPECT_EQ(dialog->edtHd->text(), U8("开仓"));
    EXPECT_EQ(dialog->edtAmount->text(), "2");
    EXPECT_EQ(dialog->edtPrice->text(), "3700.00");
    EXPECT_FALSE(dialog->edtCode->isEnabled());

    // The contract's limits go to the dialog, not to the entry's captions.
    ASSERT_TRUE(f.waitFor("5200", checks + 1));
    EXPECT_EQ(f.bodies("5200").back(), "0||80001|111111|SR705|");
    SimContract* contract = f.h.base.sim.office().contract("SR705");
    ASSERT_TRUE(PumpUntil([&] { return dialog->UpLimit > 0; }));
    EXPECT_EQ(dialog->UpLimit, contract->limitUp);
    EXPECT_EQ(dialog->DownLimit, contract->limitDown);
    EXPECT_EQ(p.lblUpLimited->text(), "entry");

    dialog->edtPrice->setText("3710");
    dialog->BtnStopEntrust->click();
    ASSERT_TRUE(f.waitFor("5203", 1));
    EXPECT_EQ(f.bodies("5203").back(), "0||80001|111111|" + number + "|");
    RepricePage& reprice = *f.form->findChild<RepricePage*>();
    EXPECT_EQ(reprice.Queue().lines().size(), 1u);

    ASSERT_TRUE(TickUntil(f, [&] { return f.bodies("5202").size() == 2; })) << f.h.shownTexts();
    // The normal order's layout with exchange and trading code, after the withdrawal.
    EXPECT_EQ(f.bodies("5202").back(), "0||80001|111111|1|ZZ800001|SR705|1|1|3710|2|0|1|2|1");
    const auto withdrawal = std::find_if(f.requests.begin(), f.requests.end(),
                                         [](const SentRequest& r) { return r.function == "5203"; });
    const auto replacement =
        std::find_if(f.requests.rbegin(), f.requests.rend(),
                     [](const SentRequest& r) { return r.function == "5202"; });
    EXPECT_LT(withdrawal - f.requests.begin(), f.requests.rend() - replacement - 1);
    EXPECT_TRUE(reprice.Queue().empty());

    // The sim holds the old order withdrawn and the new one; the list shows the new one.
    const auto orders = f.h.base.sim.sim().orders().ordersOf(80001);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[1]->state, OrderState::Withdrawn);
    EXPECT_EQ(orders[0]->price, 37100000);
    EXPECT_EQ(orders[0]->hands, 2);
    const std::string newNumber = std::to_string(orders[0]->number);
    ASSERT_TRUE(PumpUntil([&] {
        return f.orderList().RowCount() == 1 &&
               f.orderList().FieldByName(0, "EntrustNo").AsString() == newNumber;
    }));
    EXPECT_EQ(f.orderList().FieldByName(0, "Price").AsString(), "3,710.00");

    // The order log: the withdrawal, then the new order.
    const std::vector<std::string> lines = f.logLines();
    const auto has = [&](const char* text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(G(text)) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("|SR705|撤单(开仓)|买入|投机|3,700.00|2|"));
    EXPECT_TRUE(has("|80001|ZZ800001|1|SR705|开仓|买入|投机|3710|2|"));
}

// A sell order: "2 卖出" goes out as buy/sell code 2 (field 8), the sim holds a sell, the list
// and the order log say 卖出; repriced, its replacement is a sell again, at the price the dialog
// passed.
TEST(RepriceE2e, SellOrderGoesOutAsASellAndIsReplacedByASell) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    const std::string number = EnterOrder(f, "SR705", true, "2", "3900");
    ASSERT_FALSE(number.empty()) << f.h.shownTexts();
    ASSERT_EQ(f.bodies("5202").size(), 1u);
    EXPECT_EQ(GetField(f.bodies("5202").front(), 8), "2");
    EXPECT_EQ(f.bodies("5202").front(), "0||80001|111111|||SR705|1|2|3900|2|0|1|2|1");
    const SimOrder* placed = f.h.base.sim.sim().orders().order(std::stoll(number));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->buySell, '2');
    ASSERT_TRUE(ConfirmAndList(f, "SR705", 1)) << f.h.shownTexts();
    EXPECT_EQ(f.orderList().FieldByName(0, "Bs").AsString(), G("卖出"));

    TfrmModiPrice* dialog = OpenDialog(f);
    ASSERT_NE(dialog, nullptr) << f.h.shownTexts();
    EXPECT_EQ(dialog->edtBs->text(), U8("卖出"));
    dialog->edtPrice->setText("3890.000");
    dialog->BtnStopEntrust->click();
    ASSERT_TRUE(f.waitFor("5203", 1));
    ASSERT_TRUE(TickUntil(f, [&] { return f.bodies("5202").size() == 2; })) << f.h.shownTexts();
    EXPECT_EQ(f.bodies("5202").back(), "0||80001|111111|1|ZZ800001|SR705|1|2|3890|2|0|1|2|1");
    const auto orders = f.h.base.sim.sim().orders().ordersOf(80001);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]->buySell, '2');
    EXPECT_EQ(orders[0]->price, 38900000);

    const std::vector<std::string> lines = f.logLines();
    for (const char* text : {"|80001|ZZ800001|郑州|SR705|开仓|卖出|投机|3900|2|",
                             "|SR705|撤单(开仓)|卖出|投机|3,900.00|2|",
                             "|80001|ZZ800001|1|SR705|开仓|卖出|投机|3890|2|"}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(G(text)) != std::string::npos;
        })) << text;
    }
}

// Two resting orders, the older (the list's second row) repriced: the reprice step finds that
// order's own state among the day's orders, however many newer ones there are and though the
// list of open orders no longer shows it once withdrawn.
TEST(RepriceE2e, AnOrderThatIsNotTheNewestIsReplaced) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    const auto [older, newer] = PlaceTwoRestingOrders(f, "SR705", "3700", "3705");
    ASSERT_FALSE(older.empty() || newer.empty()) << f.h.shownTexts();
    ASSERT_EQ(f.orderList().FieldByName(1, "EntrustNo").AsString(), older);

    TfrmModiPrice* dialog = OpenDialog(f, &f.orderList(), 1);
    ASSERT_NE(dialog, nullptr) << f.h.shownTexts();
    EXPECT_EQ(dialog->edtPrice->text(), "3700.00");
    dialog->edtPrice->setText("3710");
    dialog->BtnStopEntrust->click();
    ASSERT_TRUE(f.waitFor("5203", 1));
    EXPECT_EQ(f.bodies("5203").back(), "0||80001|111111|" + older + "|");

    ASSERT_TRUE(TickUntil(f, [&] { return f.bodies("5202").size() == 3; })) << f.h.shownTexts();
    EXPECT_EQ(f.bodies("5202").back(), "0||80001|111111|1|ZZ800001|SR705|1|1|3710|2|0|1|2|1");
    RepricePage& reprice = *f.form->findChild<RepricePage*>();
    EXPECT_TRUE(reprice.Queue().empty());
    const OrderBook& book = f.h.base.sim.sim().orders();
    EXPECT_EQ(book.order(std::stoll(older))->state, OrderState::Withdrawn);
    EXPECT_EQ(book.order(std::stoll(newer))->state, OrderState::Accepted);
    const std::string replacement = std::to_string(book.ordersOf(80001).front()->number);
    ASSERT_TRUE(PumpUntil([&] {
        return f.orderList().RowCount() == 2 &&
               f.orderList().FieldByName(0, "EntrustNo").AsString() == replacement &&
               f.orderList().FieldByName(1, "EntrustNo").AsString() == newer;
    }));
    EXPECT_TRUE(f.h.base.messages.texts().isEmpty()) << f.h.shownTexts();
}

// An order of 3 hands with 1 filled offers the 2 still open; a further fill while the dialog is
// open leaves 1 to withdraw, and the new order carries that 1. The sim's depth at the best ask
// (10 hands at the price step set below) is shared by the orders oldest first: 9 hands of an
// older order at 3700 leave 1 for the order; an older one at 3690 takes 9 of the next 10.
TEST(RepriceE2e, PartlyFilledOrderIsReplacedByTheHandsStillToOrder) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    ASSERT_FALSE(EnterOrder(f, "SR705", false, "9", "3700").empty()) << f.h.shownTexts();
    ASSERT_FALSE(EnterOrder(f, "SR705", false, "9", "3690").empty()) << f.h.shownTexts();
    const std::string number = EnterOrder(f, "SR705", false, "3", "3700");
    ASSERT_FALSE(number.empty()) << f.h.shownTexts();
    ASSERT_TRUE(ConfirmAndList(f, "SR705", 3)) << f.h.shownTexts();
    BackOffice& office = f.h.base.sim.office();
    SimContract* contract = office.contract("SR705");
    const OrderBook& book = f.h.base.sim.sim().orders();
    const SimOrder* order = book.order(std::stoll(number));
    const auto fillAt = [&](Price4 price) {
        contract->moves = 3;  // the next price makes it 4: 10 hands at the best ask
        office.setLastPrice("SR705", price);
    };
    fillAt(37000000);
    ASSERT_EQ(order->filled, 1);
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] {
        return f.orderList().RowCount() == 2 &&
               f.orderList().FieldByName(0, "EntrustNo").AsString() == number &&
               f.listStatus(0) == G("部成");
    }));

    TfrmModiPrice* dialog = OpenDialog(f);
    ASSERT_NE(dialog, nullptr) << f.h.shownTexts();
    EXPECT_EQ(dialog->edtAmount->text(), "2");
    fillAt(36900000);
    ASSERT_EQ(order->filled, 2);
    dialog->edtPrice->setText("3680");
    dialog->BtnStopEntrust->click();
    ASSERT_TRUE(f.waitFor("5203", 1));
    ASSERT_TRUE(TickUntil(f, [&] { return f.bodies("5202").size() == 4; })) << f.h.shownTexts();
    EXPECT_EQ(f.bodies("5202").back(), "0||80001|111111|1|ZZ800001|SR705|1|1|3680|1|0|1|2|1");
    EXPECT_EQ(order->state, OrderState::PartWithdrawn);
    EXPECT_EQ(order->withdrawn, 1);
    const SimOrder* replacement = book.ordersOf(80001).front();
    EXPECT_EQ(replacement->hands, 1);
    EXPECT_EQ(replacement->price, 36800000);
}

// From 查委托F4: the older of two IF0705 orders (tick 0.2), a contract the margin list does not
// hold. The dialog asks for the contract there too and steps and checks by its tick: 3700.3 is
// refused before anything is withdrawn, 3700.4 replaces the order for its open hands, and the
// query list shows the new order.
TEST(RepriceE2e, FromTheOrderQueryPageTheContractsTickHoldsAndTheOlderOrderIsReplaced) {
    OrderPageFixture f("80001", "111111", [](MainHarness& h) {
        EditMarginRecords(h, [](std::string& record) {
            if (GetField(record, 0) == "IF0705") record = SetField(record, "", 4);
        });
    });
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    const auto [older, newer] = PlaceTwoRestingOrders(f, "IF0705", "3700", "3700.2");
    ASSERT_FALSE(older.empty() || newer.empty()) << f.h.shownTexts();

    QueryEntrustPage& query = *f.form->findChild<QueryEntrustPage*>();
    TNewList& list = *query.dxTreeListQueryEntrust;
    f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsQueryEntrust);
    ASSERT_TRUE(PumpUntil([&] {
        return list.RowCount() == 2 && list.FieldByName(1, "EntrustNo").AsString() == older;
    }));
    const size_t checks = f.bodies("5200").size();
    TfrmModiPrice* dialog = OpenDialog(f, &list, 1);
    ASSERT_NE(dialog, nullptr) << f.h.shownTexts();
    ASSERT_TRUE(f.waitFor("5200", checks + 1));
    EXPECT_EQ(f.bodies("5200").back(), "0||80001|111111|IF0705|");
    ASSERT_TRUE(PumpUntil([&] { return dialog->PriceStep == 2000; }));
    dialog->sbtnUpPrice->click();
    EXPECT_EQ(dialog->edtPrice->text(), "3700.2");

    f.h.base.messages.clear();
    dialog->edtPrice->setText("3700.3");
    dialog->BtnStopEntrust->click();
    EXPECT_EQ(f.h.base.messages.texts(), QStringList{U8("该合约的最小价差为：0.2")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Count(f, "5203"), 0);
    dialog->edtPrice->setText("3700.4");
    dialog->BtnStopEntrust->click();
    ASSERT_TRUE(f.waitFor("5203", 1));
    EXPECT_EQ(f.bodies("5203").back(), "0||80001|111111|" + older + "|");

    ASSERT_TRUE(TickUntil(f, [&] { return f.bodies("5202").size() == 3; })) << f.h.shownTexts();
    const OrderBook& book = f.h.base.sim.sim().orders();
    const SimOrder* old = book.order(std::stoll(older));
    EXPECT_EQ(old->state, OrderState::Withdrawn);
    EXPECT_EQ(f.bodies("5202").back(), "0||80001|111111|4|" + old->account +
                                           "|IF0705|1|1|3700.4|2|0|1|2|1");
    const SimOrder* replacement = book.ordersOf(80001).front();
    EXPECT_EQ(replacement->price, 37004000);
    EXPECT_EQ(replacement->hands, 2);
    const std::string number = std::to_string(replacement->number);
    ASSERT_TRUE(PumpUntil([&] {
        for (int row = 0; row < list.RowCount(); ++row)
            if (list.FieldByName(row, "EntrustNo").AsString() == number) return true;
        return false;
    }));
}

// The withdrawal is taken but never happens: the order stays 已报. On this "2006" server the
// fresh line must not read as withdrawn; after six seconds of the test clock the line is given
// up with a warning, and no new order leaves.
TEST(RepriceE2e, WithdrawalThatNeverComesIsGivenUpAfterSixSeconds) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    ASSERT_EQ(f.h.base.ctx.Operator.ServerKind, "2006");
    const std::string number = PlaceRestingOrder(f);
    ASSERT_FALSE(number.empty()) << f.h.shownTexts();
    TfrmModiPrice* dialog = OpenDialog(f);
    ASSERT_NE(dialog, nullptr);
    f.canned["5203"].push_back(number + "|\r\n");  // answered, not withdrawn
    dialog->edtPrice->setText("3710");
    dialog->BtnStopEntrust->click();
    ASSERT_TRUE(f.waitFor("5203", 1));
    RepricePage& reprice = *f.form->findChild<RepricePage*>();
    ASSERT_EQ(reprice.Queue().lines().size(), 1u);

    // The first tick, before any order answer: the status is asked for, nothing is ordered.
    const long asked = Count(f, "5301");
    f.form->Timer().tick();
    EXPECT_EQ(Count(f, "5301"), asked + 1);
    EXPECT_EQ(Count(f, "5202"), 1);
    ASSERT_TRUE(PumpUntil([&] { return reprice.Queue().lines()[0].status == "2"; }));

    for (int second = 1; second <= 6; ++second) {
        f.h.base.clock.advance(1000);
        f.form->Timer().tick();
        QApplication::processEvents();
        EXPECT_EQ(reprice.Queue().lines().size(), 1u) << "second " << second;
    }
    EXPECT_TRUE(f.h.base.messages.texts().isEmpty()) << f.h.shownTexts();
    f.h.base.clock.advance(1);
    f.form->Timer().TmrSystemTimer();
    ASSERT_TRUE(PumpUntil([&] { return !f.h.base.messages.texts().isEmpty(); }));
    EXPECT_EQ(f.h.base.messages.texts(),
              QStringList{U8(
                  "[撤单改价]"
                  "等待原委托撤单状态超时，发送新委托取消，请手工查询委托进行相应的委托操作！")});
    EXPECT_TRUE(reprice.Queue().empty());
    for (int i = 0; i < 5; ++i) {
        f.form->Timer().tick();
        QApplication::processEvents();
    }
    EXPECT_EQ(Count(f, "5202"), 1);
    EXPECT_EQ(f.h.base.sim.sim().orders().ordersOf(80001).size(), 1u);
}

// Rows that cannot be repriced: no dialog, the box says why.
TEST(RepriceE2e, RowsThatCannotBeRepriced) {
    const std::string filled =
        G("20070516|7|1|ZZ800001|SR705|1|1|3700|2|093000|2|0|0|8|已成|"
          "|80001||0|10|1|0||7|0|0||0|\r\n");
    const std::string combined =
        G("20070516|8|1|ZZ800001|SR705|1|1|3700|2|093000|0|0|0|2|已报|"
          "|80001||0|10|1|0||8|0|0|SR705&SR709|0|\r\n");
    const struct {
        std::string records;  // the order answer
        const char* listed;   // the order listed ("" none)
        bool select;
        const char* message;
    } cases[] = {
        {"", "", false, "没有委托纪录"},
        {filled, "7", false, "没有选择委托纪录"},
        {filled, "7", true, "委托状态为[已成]时不可撤单！"},
        {combined, "8", true, "不支持对套利组合合约的撤单改价!"},
    };
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    RepricePage& reprice = *f.form->findChild<RepricePage*>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        f.h.base.messages.clear();
        f.canned["5301"].push_back(c.records);
        const size_t before = f.bodies("5301").size();
        f.list->RefreshEntrustList();
        ASSERT_TRUE(f.waitFor("5301", before + 1));
        ASSERT_TRUE(PumpUntil([&] {
            return *c.listed ? f.orderList().RowCount() == 1 &&
                                   f.orderList().FieldByName(0, "EntrustNo").AsString() == c.listed
                             : f.orderList().RowCount() == 0;
        }));
        f.orderList().clearSelection();
        if (c.select) f.orderList().SelectRow(0);
        reprice.mnuEntrustModiPrice->trigger();
        EXPECT_EQ(f.h.base.messages.texts(), QStringList{U8(c.message)});
        EXPECT_FALSE(reprice.frmModiPrice);
    }
    EXPECT_EQ(Count(f, "5203"), 0);
}

// The dialog steps by the margin settings of the contract when the list holds it (here SR705
// with a tick of 2 and 3 hands at the least, against the contract answer's 1 and 1), else by
// the contract answer.
TEST(RepriceE2e, StepsComeFromTheMarginListElseFromTheContractCheck) {
    struct Case {
        const char* name;
        bool listed;
        PriceUnits priceStep;
        long long amountStep;
        const char* amount;  // after one click up from 2
        const char* price;   // after one click up from 3700
    };
    for (const Case& c : {Case{"listed", true, 20000, 3, "5", "3702"},
                          Case{"not listed", false, 10000, 1, "3", "3701"}}) {
        SCOPED_TRACE(c.name);
        OrderPageFixture f("80001", "111111", [&c](MainHarness& h) {
            EditMarginRecords(h, [&c](std::string& record) {
                if (GetField(record, 0) != "SR705") return;
                if (!c.listed) record = SetField(record, "", 4);  // not a contract row
                record = SetField(SetField(record, "2", 8), "3", 11);
            });
        });
        ASSERT_TRUE(f.ok) << f.h.shownTexts();
        ASSERT_FALSE(PlaceRestingOrder(f).empty()) << f.h.shownTexts();
        TfrmModiPrice* dialog = OpenDialog(f);
        ASSERT_NE(dialog, nullptr) << f.h.shownTexts();
        // The contract answer's limits come; the steps stay the list's.
        ASSERT_TRUE(PumpUntil([&] { return dialog->UpLimit > 0; }));
        EXPECT_EQ(dialog->PriceStep, c.priceStep);
        EXPECT_EQ(dialog->AmountStep, c.amountStep);
        dialog->sbtnUpAmount->click();
        dialog->sbtnUpPrice->click();
        EXPECT_EQ(dialog->edtAmount->text(), c.amount);
        EXPECT_EQ(dialog->edtPrice->text(), c.price);
        dialog->reject();
    }
}

}  // namespace

// The dialog's checks on 确认 with the limits and tick of a contract answer (IF0705: tick 0.2):
// each refusal keeps the dialog open with its box and the field to correct focused.
TEST(ModiPriceDialog, ConfirmChecksHandsPriceLimitsAndTick) {
    WidgetTestApp();
    FakeMessageService messages;
    InputRegistry inputs(messages);
    std::vector<int> alerts;
    struct Case {
        const char* hands;
        const char* price;
        const char* message;  // "" : accepted
        bool onPrice;
        bool limits = true;       // the contract answer's limits apply
        const char* sent = "";    // the price the new order carries, when accepted
    };
    const Case cases[] = {
        {"", "3801.2", "手数输入非法！", false},
        {"0", "3801.2", "手数输入非法！", false},
        {"1.5", "3801.2", "手数输入非法！", false},
        // More than the order's hands field carries, and more than the contract allows.
        {"2147483648", "3801.2", "手数输入非法！", false},
        {"1001", "3801.2", "委托手数超过最大下单手数：1000", false},
        {"2", "38o1", "价格输入非法！", true},
        {"2", "4181.4", "价格大于涨停板！", true},
        {"2", "3421.0", "价格小于跌停板！", true},
        {"2", "3801.3", "该合约的最小价差为：0.2", true},
        // A fifth decimal that rounding would hide.
        {"2", "3801.20001", "该合约的最小价差为：0.2", true},
        // Without limits a price of 0 or below would still pass them: 0 is a market order.
        {"2", "0", "价格输入非法！", true, false},
        {"2", "-3801.2", "价格输入非法！", true, false},
        {"2", "3801.2", "", false, true, "3801.2"},
        {"2", " 3801.20000", "", false, true, "3801.2"},
        {"1000", "4181.2", "", false, true, "4181.2"},  // at the limit
        {"2", "3421.2", "", false, true, "3421.2"},
    };
    // A 5200 record: tick at 5, minimum open hands at 6, limits at 24 and 25.
    std::vector<std::string> f(27);
    f[5] = "0.2";
    f[6] = "1";
    f[24] = "4181.2";
    f[25] = "3421.2";
    std::string record;
    for (const std::string& s : f) record += s + "|";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hands) + " " + c.price);
        messages.clear();
        TfrmModiPrice dialog(messages, inputs, [&](int kind) { alerts.push_back(kind); });
        EXPECT_EQ(dialog.UpLimit, -10000);
        // The margin list's most hands of an order; its tick and least hands unknown.
        dialog.SetSteps({std::nullopt, std::nullopt, 1000});
        if (c.limits) {
            dialog.SetContract(ContractRecord(record));
            EXPECT_EQ(dialog.UpLimit, 41812000);
            EXPECT_EQ(dialog.DownLimit, 34212000);
        } else {
            dialog.PriceStep = 2000;
        }
        EXPECT_EQ(dialog.PriceStep, 2000);
        dialog.show();
        dialog.edtAmount->setText(c.hands);
        dialog.edtPrice->setText(c.price);
        dialog.BtnStopEntrust->click();
        if (*c.message) {
            EXPECT_EQ(messages.texts(), QStringList{U8(c.message)});
            EXPECT_EQ(dialog.result(), 0);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.focusWidget(), c.onPrice ? dialog.edtPrice : dialog.edtAmount);
        } else {
            EXPECT_TRUE(messages.texts().isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.AcceptedPrice(), c.sent);
            EXPECT_EQ(dialog.AcceptedHands(), std::stoll(c.hands));
        }
    }
    EXPECT_TRUE(alerts.empty());
}

// Without a contract answer no limit applies and the steps are one hand and 0.01; the step
// buttons refuse what is no number with the alert.
TEST(ModiPriceDialog, StepButtonsAndNoLimitsBeforeTheContractAnswer) {
    WidgetTestApp();
    FakeMessageService messages;
    InputRegistry inputs(messages);
    std::vector<int> alerts;
    TfrmModiPrice dialog(messages, inputs, [&](int kind) { alerts.push_back(kind); });
    dialog.show();
    dialog.edtAmount->setText("2");
    dialog.edtPrice->setText("99999.99");
    dialog.sbtnUpAmount->click();
    EXPECT_EQ(dialog.edtAmount->text(), "3");
    dialog.sbtnDownPrice->click();
    EXPECT_EQ(dialog.edtPrice->text(), "99999.98");
    dialog.sbtnUpPrice->click();
    dialog.sbtnUpPrice->click();
    EXPECT_EQ(dialog.edtPrice->text(), "100000");
    dialog.BtnStopEntrust->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.texts().isEmpty());

    dialog.edtAmount->setText("x");
    dialog.sbtnDownAmount->click();
    dialog.edtPrice->setText("y");
    dialog.sbtnUpPrice->click();
    EXPECT_EQ(messages.texts(), (QStringList{U8("委托手数非法！"), U8("委托价输入非法！")}));
    EXPECT_EQ(alerts, (std::vector<int>{6, 6}));
}
