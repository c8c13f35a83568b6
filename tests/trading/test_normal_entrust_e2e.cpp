// The normal order page through the real main window against brokerage-sim: the validation chain
// driven by focus changes, the order request, its answer, the order list and the withdrawal, the
// refusals of the entry, the split of the entry-only open/close items, and the order log.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "common/gbk.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "order_book.h"
#include "support/qt_app.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_page_fixture.h"

namespace {

std::string DayTime(const std::tm& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string Today(const std::tm& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return text;
}

QString Q(const std::string& gbk) {
    return QStringFromGbk(gbk);
}

int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// The client keeps the amount before the price: the order the tests below walk the inputs in.
void AmountBeforePrice(MainHarness& h) {
    QDir().mkpath(QString::fromStdString(h.base.folder.file("80001")));
    h.base.folder.setIniValue("80001/LumbrookNormal.ini", "EntrustOrder", "Order",
                              G("合约|买卖|开平仓|手数|价格|"));
}

// Code typed, amount, price: the chain's checks go out as the focus moves on.
void EnterOrder(OrderPageFixture& f, const QString& amount, const QString& price) {
    NormalEntrustPage& p = *f.page;
    p.EdtNormalEntrustAmount->clear();
    f.type(p.EdtNormalEntrustAmount, amount);
    f.focus(p.EdtNormalEntrustPrice);
    p.EdtNormalEntrustPrice->clear();
    f.type(p.EdtNormalEntrustPrice, price);
    f.focus(p.BtnNormalEntrust);
}

TEST(NormalEntrustE2e, LimitOrderGoesOutIsListedAndWithdrawn) {
    OrderPageFixture f("80001", "111111", AmountBeforePrice);
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    SimContract* contract = f.h.base.sim.office().contract("SR705");
    ASSERT_NE(contract, nullptr);

    // Code -> 5200 -> the contract's labels.
    ASSERT_TRUE(f.enterCode("SR705"));
    EXPECT_EQ(f.bodies("5200").front(), "0||80001|111111|SR705|");
    EXPECT_EQ(f.h.base.ctx.Operator.ExchType, "1");
    EXPECT_EQ(p.lblAccount->text(), "ZZ800001");
    EXPECT_EQ(p.lblUpLimited->text(), Q(PriceText(contract->limitUp)));
    EXPECT_EQ(p.lblDownLimited->text(), Q(PriceText(contract->limitDown)));
    EXPECT_EQ(p.lblEnableBala->text(), "1,000,000.00");
    EXPECT_EQ(p.StatUpDownLimited->text(),
              Q(PriceText(contract->limitDown) + "~" + PriceText(contract->limitUp)));
    EXPECT_EQ(p.UpDownPriceTag, 100);
    EXPECT_EQ(p.UpDownAmountTag, 1);
    EXPECT_EQ(p.EdtNormalEntrustPrice->toolTip(), U8("价格输入0表示按市价委托"));

    // Amount and price -> 5201 -> the maximum.
    EnterOrder(f, "2", "3700");
    ASSERT_TRUE(f.waitFor("5201", 1));
    EXPECT_EQ(f.bodies("5201").front(), "0||80001|111111|1|SR705|1|1|3700|1|");
    ASSERT_TRUE(PumpUntil([&] { return !p.lblMaxAmount->text().isEmpty(); }));
    EXPECT_EQ(p.lblMaxAmount->text(), p.StatMaxAmount->text());

    // The order.
    p.BtnNormalEntrust->click();
    ASSERT_TRUE(f.waitFor("5202", 1));
    EXPECT_EQ(f.bodies("5202").front(), "0||80001|111111|||SR705|1|1|3700|2|0|1|2|1");
    const auto orders = f.h.base.sim.sim().orders().ordersOf(80001);
    ASSERT_EQ(orders.size(), 1u);
    const std::string number = std::to_string(orders.front()->number);
    // The answer's text is shown until the entry's next contract check answers.
    ASSERT_TRUE(f.waitFor("5200", 2));
    EXPECT_EQ(f.hint(), U8("委托发送成功,委托号：") + Q(number));
    EXPECT_EQ(f.hintKind(), '2');
    EXPECT_TRUE(p.BtnNormalEntrust->isEnabled());
    EXPECT_TRUE(p.EdtNormalEntrustAmount->text().isEmpty());
    EXPECT_TRUE(p.EdtNormalEntrustPrice->text().isEmpty());

    // The list shows it with the sim's state.
    ASSERT_TRUE(PumpUntil([&] { return f.orderList().RowCount() == 1; }));
    const std::string today = Today(f.logTime);
    EXPECT_EQ(f.bodies("5301").front(), "0||80001|111111||" + today + "|" + today +
                                            "|99999999|2|12567ABE|0.00|80001|111111|");
    EXPECT_EQ(f.orderList().FieldByName(0, "EntrustNo").AsString(), number);
    EXPECT_EQ(f.listStatus(0), G("正报"));
    EXPECT_EQ(f.orderList().FieldByName(0, "Price").AsString(), "3,700.00");

    // At the next price the exchange confirms it.
    f.h.base.sim.office().setLastPrice("SR705", contract->last);
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] { return f.listStatus(0) == G("已报"); }));

    // Delete withdraws the chosen row; withdrawn, it leaves the list of open orders.
    f.orderList().SelectRow(0);
    f.focus(&f.orderList());
    QTest::keyClick(&f.orderList(), Qt::Key_Delete);
    ASSERT_TRUE(f.waitFor("5203", 1));
    EXPECT_EQ(f.bodies("5203").front(), "0||80001|111111|" + number + "|");
    ASSERT_TRUE(PumpUntil([&] { return f.orderList().RowCount() == 0; }));
    // "显示可撤" off: every state, the order withdrawn.
    f.list->CheckBoxEntrustEnter->click();
    f.form->grab().save(QString::fromStdString(TestOutputFolder() + "normal_entrust.png"));
    ASSERT_TRUE(PumpUntil([&] {
        return f.orderList().RowCount() == 1 && f.listStatus(0) == G("已撤");
    })) << f.bodies("5301").back()
        << " " << f.orderList().RowCount() << " "
        << (f.orderList().RowCount() ? GbkToUtf8(f.listStatus(0)) : "");
    EXPECT_NE(f.bodies("5301").back().find("|1234567ABCEF|"), std::string::npos);

    // The order log of the day.
    const std::string t = DayTime(f.logTime);
    const std::vector<std::string> expected = {
        "80001#13#10" + t + G("|80001|ZZ800001|郑州|SR705|开仓|买入|投机|3700|2|"),
        t + G("|『委托确认』返回成功！|委托发送成功,委托号：") + number,
        t + G("|80001|ZZ800001|郑州|SR705|撤单(开仓)|买入|投机|3,700.00|2|"),
        t + G("|『委托撤单』返回成功！|"),
    };
    EXPECT_EQ(f.logLines(), expected);
}

// The order button's refusals: nothing goes out, the button stays enabled.
TEST(NormalEntrustE2e, OrderButtonRefusals) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    ASSERT_TRUE(f.enterCode("SR705"));
    TROperator& op = f.h.base.ctx.Operator;

    struct Case {
        const char* name;
        const char* amount;
        const char* price;
        std::function<void()> prepare;  // after the inputs are set
        const char* text;
        bool box;  // a warning box, else a red status line
    };
    const auto pick = [&](const char* item) {
        return [&p, item] {
            p.ComboBoxNormalEntrustHd->setCurrentIndex(
                p.ComboBoxNormalEntrustHd->findText(U8(item)));
        };
    };
    const Case cases[] = {
        {"no amount", "", "3700", nullptr, "请输入委托手数！", false},
        {"no buy/sell", "1", "3700", [&] { p.ComboBoxNormalEntrustBs->setCurrentIndex(-1); },
         "请选择买卖方向！", false},
        {"amount not whole", "1.5", "3700", nullptr, "委托手数输入非法！", false},
        {"amount zero", "0", "3700", nullptr, "委托手数不能小于等于零！", false},
        {"price not a number", "1", "37a0", nullptr, "价格输入非法", true},
        {"negative price", "1", "-1", nullptr, "委托价格不能小于零！", false},
        {"market order on Dalian, older server", "1", "0",
         [&] {
             op.ExchType = "2";
             op.ServerKind = "older";
         },
         "当前合约不允许市价委托！", false},
        {"open with the last bill unconfirmed", "1", "3700", [&] { op.BillConfirmState = "1"; },
         "您的最后一次帐单没有确认，只能平仓，不能开仓！", true},
        {"no open/close chosen", "1", "3700",
         [&] { p.ComboBoxNormalEntrustHd->setCurrentIndex(-1); }, "请选择开平方向！", false},
        {"reverse open without a holding", "1", "3700", pick("5 反向开仓"), "可用持仓不足！", true},
        {"close more than the holding", "5", "3700",
         [&] {
             pick("6 平仓+平今")();
             f.addHoldingRow("SR705", true, 1, 3, "1");
         },
         "可用持仓不足！", true},
    };
    p.ShowDropOpen = true;
    p.ShowDropTodayDrop = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op.ExchType =
            c.prepare && std::string(c.name).find("close more") != std::string::npos ? "3" : "1";
        op.ServerKind = "2006";
        op.BillConfirmState = "0";
        p.RebuildOpenCloseItems();
        p.ComboBoxNormalEntrustHd->setCurrentIndex(0);
        p.ComboBoxNormalEntrustBs->setCurrentIndex(0);
        p.EdtNormalEntrustAmount->setText(U8(c.amount));
        p.EdtNormalEntrustPrice->setText(U8(c.price));
        if (c.prepare) c.prepare();
        f.h.base.messages.clear();
        f.h.base.ctx.StatusDisplay = {'0', ""};
        const int sent = Count(f.written, "5202");

        p.BtnNormalEntrustClick(p.BtnNormalEntrust);
        if (c.box) {
            ASSERT_EQ(f.h.base.messages.texts(), QStringList{U8(c.text)});
        } else {
            EXPECT_EQ(f.hint(), U8(c.text));
            EXPECT_EQ(f.hintKind(), '1');
            EXPECT_TRUE(f.h.base.messages.shown.empty()) << f.h.shownTexts();
        }
        EXPECT_EQ(Count(f.written, "5202"), sent);
        EXPECT_TRUE(p.BtnNormalEntrust->isEnabled());
    }
}

// Refusals of the chain, raised as the focus moves on.
TEST(NormalEntrustE2e, ChainRefusals) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    InputRegistry& inputs = f.h.inputs;
    const QString group = TfrmMain::ChainGroup(NormalEntrustPage::kChain);

    // An empty code.
    f.focus(p.ComboBoxNormalEntrustCode);
    inputs.MarkInputChanged(group, p.ComboBoxNormalEntrustCode);
    f.focus(p.EdtNormalEntrustAmount);
    EXPECT_EQ(f.h.base.messages.texts(), QStringList{U8("合约代码输入非法不能为空！")});
    EXPECT_TRUE(f.bodies("5200").empty());

    // A price that is no number.
    ASSERT_TRUE(f.enterCode("SR705"));
    f.h.base.messages.clear();
    EnterOrder(f, "1", "3x");
    EXPECT_EQ(f.h.base.messages.texts(), QStringList{U8("委托价输入非法！")});
    EXPECT_TRUE(p.EdtNormalEntrustPrice->hasFocus());

    // A price above the upper limit, tested when the contract check answers for an amount.
    f.h.base.messages.clear();
    p.EdtNormalEntrustPrice->setText("99999");
    p.EdtNormalEntrustAmount->setText("1");
    const size_t checks = f.bodies("5200").size();
    p.RefreshCodeInfo();
    ASSERT_TRUE(f.waitFor("5200", checks + 1));
    ASSERT_TRUE(PumpUntil([&] { return !f.h.base.messages.shown.empty(); }));
    EXPECT_EQ(f.h.base.messages.texts(),
              QStringList{U8("委托价高于涨停价:") + p.lblUpLimited->text()});
    EXPECT_TRUE(p.EdtNormalEntrustPrice->text().isEmpty());
    EXPECT_TRUE(p.EdtNormalEntrustAmount->text().isEmpty());
}

TEST(NormalEntrustE2e, MaximumOfThePriceCheckRefusesALargerAmount) {
    OrderPageFixture f("80001", "111111", AmountBeforePrice);
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    ASSERT_TRUE(f.enterCode("SR705"));
    EnterOrder(f, "5000", "3700");
    ASSERT_TRUE(f.waitFor("5201", 1));
    ASSERT_TRUE(PumpUntil([&] { return !p.lblMaxAmount->text().isEmpty(); }));
    const int most = p.lblMaxAmount->text().toInt();
    EXPECT_GT(most, 0);
    EXPECT_LT(most, 5000);
    EXPECT_EQ(f.hint(), U8("超出最大可委托量[") + p.lblMaxAmount->text() + U8("手]"));
    EXPECT_EQ(f.hintKind(), '1');
    EXPECT_TRUE(p.EdtNormalEntrustAmount->hasFocus());
    EXPECT_TRUE(f.bodies("5202").empty());
}

// "6 平仓+平今" buying 10 against a short holding of 10, 6 of them opened today, on Shanghai.
TEST(NormalEntrustE2e, SplitCloseSendsCloseTodayThenClose) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    SimContract* cu = f.h.base.sim.office().contract("cu0705");
    ASSERT_NE(cu, nullptr);
    OrderBook& book = f.h.base.sim.sim().orders();
    book.addHolding(80001, "cu0705", '2', 4, false, cu->last);
    book.addHolding(80001, "cu0705", '2', 6, true, cu->last);
    f.addHoldingRow("cu0705", true, 6, 10, "3");
    p.ShowDropTodayDrop = true;

    ASSERT_TRUE(f.enterCode("cu0705"));
    EXPECT_EQ(f.h.base.ctx.Operator.ExchType, "3");
    const std::string price = PriceText(cu->last);
    EnterOrder(f, "10", Q(price));
    p.ComboBoxNormalEntrustHd->setCurrentIndex(
        p.ComboBoxNormalEntrustHd->findText(U8("6 平仓+平今")));
    ASSERT_GE(p.ComboBoxNormalEntrustHd->currentIndex(), 0);
    p.BtnNormalEntrust->click();
    ASSERT_TRUE(f.waitFor("5202", 2));
    const std::vector<std::string> expected = {
        "0||80001|111111|||cu0705|4|1|" + price + "|6|0|1|2|1",
        "0||80001|111111|||cu0705|2|1|" + price + "|4|0|1|2|1",
    };
    EXPECT_EQ(f.bodies("5202"), expected);
    ASSERT_TRUE(PumpUntil([&] { return f.logLines().size() >= 4; }));
    const std::vector<std::string> lines = f.logLines();
    EXPECT_EQ(WithoutTime(lines[0].substr(lines[0].find("#13#10") + 6)),
              G("80001|SH800001|上海|cu0705|4|买入|投机|") + price + "|6|");
    EXPECT_EQ(WithoutTime(lines[1]), G("80001|SH800001|上海|cu0705|2|买入|投机|") + price + "|4|");
}

// "5 反向开仓": the close is refused on its way out, so the open never goes.
TEST(NormalEntrustE2e, RefusedCloseStopsTheReverseOpen) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    f.addHoldingRow("SR705", true, 0, 5, "1");
    p.ShowDropOpen = true;
    ASSERT_TRUE(f.enterCode("SR705"));
    EnterOrder(f, "2", "3700");
    p.ComboBoxNormalEntrustHd->setCurrentIndex(
        p.ComboBoxNormalEntrustHd->findText(U8("5 反向开仓")));
    ASSERT_GE(p.ComboBoxNormalEntrustHd->currentIndex(), 0);
    f.refuseWrite = [](const std::string& function) { return function == "5202"; };

    p.BtnNormalEntrustClick(p.BtnNormalEntrust);
    EXPECT_EQ(Count(f.written, "5202"), 1);
    EXPECT_TRUE(p.BtnNormalEntrust->isEnabled());
    EXPECT_TRUE(f.logLines().empty());
    EXPECT_TRUE(f.h.base.messages.texts().contains(U8("发送失败，请检查通讯线路！")))
        << f.h.shownTexts();
}

}  // namespace

namespace {

// The keyboard alone: Enter moves from input to input in the page's order (a combo box keeps its
// item on the arrows) and presses 确认 at the end.
TEST(NormalEntrustE2e, EnterWalksTheInputsAndPressesTheOrderButton) {
    OrderPageFixture f("80001", "111111", AmountBeforePrice);
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    f.h.base.clock.advance(1000);
    f.focus(p.ComboBoxNormalEntrustCode);
    QWidget* const order[] = {p.ComboBoxNormalEntrustCode, p.ComboBoxNormalEntrustBs,
                              p.ComboBoxNormalEntrustHd,   p.EdtNormalEntrustAmount,
                              p.EdtNormalEntrustPrice,     p.chkEntrustHedge,
                              p.BtnNormalEntrust};
    auto typeThenEnter = [&](int step, const char* text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_EQ(w, order[step]) << "step " << step << " focus on "
                                  << (w ? w->objectName().toStdString() : "nothing");
        if (*text) QTest::keyClicks(w, U8(text));
        QTest::keyClick(w, Qt::Key_Return);
        QApplication::processEvents();
    };
    typeThenEnter(0, "SR705");
    ASSERT_TRUE(f.waitFor("5200", 1));
    EXPECT_EQ(p.ComboBoxNormalEntrustCode->currentText(), "SR705");
    typeThenEnter(1, "1");
    EXPECT_EQ(p.ComboBoxNormalEntrustBs->currentIndex(), 0);
    // Up goes back without changing the buy/sell choice; Down comes forward again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), p.ComboBoxNormalEntrustBs);
    EXPECT_EQ(p.ComboBoxNormalEntrustBs->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    typeThenEnter(2, "");
    typeThenEnter(3, "2");
    typeThenEnter(4, "3700");
    typeThenEnter(5, "");  // reaching 确认 checks the price and the maximum
    ASSERT_TRUE(f.waitFor("5201", 1));
    ASSERT_TRUE(PumpUntil([&] { return !p.lblMaxAmount->text().isEmpty(); }));
    typeThenEnter(6, "");
    ASSERT_TRUE(f.waitFor("5202", 1)) << f.h.shownTexts() << " " << f.hint().toStdString();
    EXPECT_EQ(f.bodies("5202").front(), "0||80001|111111|||SR705|1|1|3700|2|0|1|2|1");
}

}  // namespace

namespace {

// A server that stops answering: the order button stays blocked while the order is unanswered,
// however often the page's own refresh sends again, and the time-out comes 8 s after the order.
TEST(NormalEntrustE2e, SilentServerTimesOutTheOrderWhileTheButtonStaysBlocked) {
    OrderPageFixture f("80001", "111111", AmountBeforePrice);
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    ASSERT_TRUE(f.enterCode("SR705"));
    EnterOrder(f, "2", "3700");
    ASSERT_TRUE(f.waitFor("5201", 1));
    ASSERT_TRUE(PumpUntil([&] { return !p.lblMaxAmount->text().isEmpty(); }));

    f.h.base.sim.script().silent("5202");
    for (int i = 0; i < 20; ++i) f.h.base.sim.script().silent("5301");
    auto orders = [&] { return std::count(f.written.begin(), f.written.end(), "5202"); };
    p.BtnNormalEntrust->click();
    ASSERT_EQ(orders(), 1);
    for (int second = 1; second <= 7; ++second) {
        f.h.base.clock.advance(1000);
        f.list->RefreshEntrustList();  // the page's refresh goes out again and again
        QApplication::processEvents();
        f.form->Timer().tick();
        EXPECT_FALSE(p.BtnNormalEntrust->isEnabled()) << "second " << second;
        EXPECT_EQ(f.hint().indexOf(U8("超时")), -1) << "second " << second;
    }
    f.h.base.clock.advance(1000);
    f.form->Timer().tick();
    EXPECT_TRUE(f.hint().contains(U8("请求等待应答超时！！！"))) << f.hint().toStdString();
    EXPECT_EQ(f.hintKind(), '1');
    EXPECT_TRUE(p.BtnNormalEntrust->isEnabled());
    EXPECT_EQ(orders(), 1);
}

}  // namespace

namespace {

// A mouse click on 确认 with no amount: the price check that the focus sent on its way answers
// after the refusal, and the refusal stays on the status line.
TEST(NormalEntrustE2e, ClickRefusalOutlastsTheCheckTheFocusSent) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    ASSERT_TRUE(f.enterCode("SR705"));
    EnterOrder(f, "", "3700");
    const size_t checks = f.bodies("5201").size();
    QTest::mouseClick(p.BtnNormalEntrust, Qt::LeftButton);
    ASSERT_TRUE(f.waitFor("5201", checks + 1));
    ASSERT_TRUE(PumpUntil([&] { return f.h.base.ctx.Operator.MaySend; }));
    QApplication::processEvents();
    EXPECT_EQ(f.hint(), U8("请输入委托手数！"));
    EXPECT_EQ(f.hintKind(), '1');
}

// Entering an input rebuilds the open/close items: an entry with nothing chosen keeps nothing
// chosen, so no order silently becomes an open.
TEST(NormalEntrustE2e, OpenCloseRebuildKeepsNothingChosen) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    ASSERT_TRUE(f.enterCode("SR705"));
    p.ComboBoxNormalEntrustHd->setCurrentIndex(-1);
    f.focus(p.EdtNormalEntrustPrice);
    EXPECT_EQ(p.ComboBoxNormalEntrustHd->currentIndex(), -1);
    p.ComboBoxNormalEntrustHd->setCurrentIndex(1);
    f.focus(p.EdtNormalEntrustAmount);
    EXPECT_EQ(p.ComboBoxNormalEntrustHd->currentText(), U8("2 平仓"));
}

}  // namespace

namespace {

// The minus key in the order list withdraws every open order, with the menu closed.
TEST(NormalEntrustE2e, MinusKeyInTheOrderListWithdrawsAll) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    RunningSim& sim = f.h.base.sim;
    for (Price4 price : {3700 * kPriceUnit, 3701 * kPriceUnit}) {
        OrderBook::Ticket t{sim.office().contract("SR705"), '1', '1', price, 1, '1'};
        OrderBook::Refusal why;
        ASSERT_NE(sim.sim().orders().place(*sim.office().client(80001), t, why), nullptr);
    }
    sim.office().setLastPrice("SR705", 3810 * kPriceUnit);  // the exchange takes them
    f.h.base.clock.advance(1000);
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] {
        return f.orderList().RowCount() == 2 && f.listStatus(0) == G("已报") &&
               f.listStatus(1) == G("已报");
    }));
    f.focus(&f.orderList());
    QApplication::setActiveWindow(f.form);
    QTest::keyClick(&f.orderList(), Qt::Key_Minus);
    EXPECT_TRUE(f.waitFor("5203", 2)) << f.h.shownTexts();
}

}  // namespace

namespace {

// The contract answer asks the price check again for the amount already typed, without the price
// edit's own number test: a separator in the price must not reach the 5201 body, where it would
// shift the hedge flag.
TEST(NormalEntrustE2e, PriceCheckAfterTheContractAnswerRefusesASeparatorInThePrice) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    NormalEntrustPage& p = *f.page;
    ASSERT_TRUE(f.enterCode("SR705")) << f.h.shownTexts();
    p.EdtNormalEntrustAmount->setText("2");
    p.EdtNormalEntrustPrice->setText("3700|1");
    const size_t checks = f.bodies("5200").size();
    const size_t priceChecks = f.bodies("5201").size();
    f.h.base.messages.clear();
    p.RefreshCodeInfo();
    ASSERT_TRUE(f.waitFor("5200", checks + 1));
    ASSERT_TRUE(PumpUntil([&] { return !f.h.base.messages.texts().isEmpty(); }));
    EXPECT_TRUE(f.h.base.messages.texts().front().startsWith(U8("委托价格")))
        << f.h.shownTexts();
    // A request of the sim's own after it: every 5201 before it has been read.
    const size_t lists = f.bodies("5301").size();
    f.list->RefreshEntrustList();
    ASSERT_TRUE(f.waitFor("5301", lists + 1));
    EXPECT_EQ(f.bodies("5201").size(), priceChecks) << f.bodies("5201").back();
}

}  // namespace
