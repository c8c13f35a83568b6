// The order list against brokerage-sim: state texts by server kind, paging by key, and the
// withdrawal of chosen rows that cannot all be withdrawn.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "common/gbk.h"
#include "common/steady_clock.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/return_intake.h"
#include "support/qt_app.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_page_fixture.h"
#include "trading/query_entrust_page.h"

namespace {

// One record of the order answer: number, status code and text, hands, and its position string.
std::string Record(int number, const std::string& statusCode, const std::string& statusText,
                   int hands = 2) {
    std::vector<std::string> f(28);
    f[0] = "20070516";
    f[1] = std::to_string(number);
    f[2] = "1";
    f[3] = "ZZ800001";
    f[4] = "SR705";
    f[5] = "1";
    f[6] = "1";
    f[7] = "3700";
    f[8] = std::to_string(hands);
    f[10] = "0";
    f[13] = statusCode;
    f[14] = statusText;
    f[16] = "80001";
    f[20] = "1";
    f[23] = std::to_string(number);
    std::string line;
    for (const std::string& s : f) line += s + "|";
    return line + "\r\n";
}

// A status code without a text shows the text of the code in the table of the server's kind.
TEST(OrderListE2e, StateTextsFollowTheServerKind) {
    struct Case {
        const char* account;
        const char* password;
        bool kind2006;
        const char* stateOf6;
    };
    for (const Case& c :
         {Case{"80001", "111111", true, "已撤"}, Case{"80002", "222222", false, "待报"}}) {
        SCOPED_TRACE(c.account);
        OrderPageFixture f(c.account, c.password);
        ASSERT_TRUE(f.ok) << f.h.shownTexts();
        EXPECT_EQ(f.h.base.ctx.Operator.ServerKind == "2006", c.kind2006);
        f.canned["5301"].push_back(Record(7, "6", "") + Record(8, "A", G("已报")));
        f.list->RefreshEntrustList();
        ASSERT_TRUE(PumpUntil([&] { return f.orderList().RowCount() == 2; }));
        EXPECT_EQ(f.listStatus(0), G(c.stateOf6));
        EXPECT_EQ(f.listStatus(1), G("已报"));  // the server's own text wins
    }
}

TEST(OrderListE2e, NextPageFromTheLastRowWithItsOwnPosition) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    TNewList& list = f.orderList();
    f.canned["5301"].push_back(Record(30, "A", G("已报")) + Record(20, "A", G("已报")));
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 2; }));
    EXPECT_EQ(f.list->LastEntrustPosition, "20");

    // Down on a row that is not the last asks for nothing.
    const size_t asked = f.bodies("5301").size();
    list.SelectRow(0);
    f.list->dxTreeListEntrustKeyDown(Qt::Key_Down);
    EXPECT_EQ(f.bodies("5301").size(), asked);

    // On the last row: the next page from the last position, appended.
    f.canned["5301"].push_back(Record(10, "A", G("已报")));
    list.SelectRow(1);
    f.list->dxTreeListEntrustKeyDown(Qt::Key_Down);
    ASSERT_TRUE(f.waitFor("5301", asked + 1));
    const std::string body = f.bodies("5301").back();
    EXPECT_NE(body.find("|20|2|12567ABE||80001|"), std::string::npos) << body;
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 3; }));
    EXPECT_EQ(list.FieldByName(2, "EntrustNo").AsString(), "10");

    // Again within the query interval: refused.
    list.SelectRow(2);
    f.list->dxTreeListEntrustKeyDown(Qt::Key_PageDown);
    EXPECT_EQ(f.h.base.messages.texts(), QStringList{U8("你查询的频率太快了，请减慢按键速度！")});
    EXPECT_EQ(f.bodies("5301").size(), asked + 1);
}

// Three chosen rows, the second filled: two withdrawals, one warning, two log lines.
TEST(OrderListE2e, WithdrawChosenSkipsRowsThatCannotBeWithdrawn) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    TNewList& list = f.orderList();
    f.canned["5301"].push_back(Record(3, "A", G("已报")) + Record(2, "C", G("已成")) +
                               Record(1, "B", G("部成")));
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 3; }));
    list.selectAll();
    // The sim knows none of these orders: each withdrawal is answered with a failure.
    f.list->WithdrawSelected(list, true);
    EXPECT_EQ(f.h.base.messages.texts(),
              (QStringList{U8("真的要撤消所选的委托单吗？"),
                           U8("您选的一笔委托状态为[已成]时不可撤单！")}));
    // The withdrawals go out back to back.
    EXPECT_EQ(std::count(f.written.begin(), f.written.end(), "5203"), 2);
    ASSERT_TRUE(f.waitFor("5203", 2));
    std::vector<std::string> lines = f.logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find(G("|SR705|撤单(开仓)|买入|投机|3,700.00|2|")), std::string::npos);
    EXPECT_NE(lines[1].find(G("|SR705|撤单(开仓)|买入|投机|3,700.00|2|")), std::string::npos);
}

// "撤单后自动填单": a withdrawn row of 1,000 hands, of either order list, refills the entry with
// the order's own codes and hands, and the order made from it goes out.
TEST(OrderListE2e, TheRefillAfterAWithdrawalTakesTheOrdersHandsAndOrdersAgain) {
    for (const bool fromQuery : {false, true}) {
        SCOPED_TRACE(fromQuery ? "order query list" : "order list");
        OrderPageFixture f;
        ASSERT_TRUE(f.ok) << f.h.shownTexts();
        f.list->WithdrwEntrust = true;
        f.list->DoubleClickWithdrw = false;
        f.canned["5301"].push_back(Record(9, "A", G("已报"), 1000));
        QueryEntrustPage& query = *f.form->findChild<QueryEntrustPage*>();
        TNewList* list = &f.orderList();
        if (fromQuery) {
            f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsQueryEntrust);
            list = query.dxTreeListQueryEntrust;
        } else {
            f.list->RefreshEntrustList();
        }
        ASSERT_TRUE(PumpUntil([&] { return list->RowCount() == 1; }));
        EXPECT_EQ(list->FieldByName(0, "EntrustAmount").AsString(), "1,000");
        list->SelectRow(0);
        if (fromQuery)
            query.dxTreeListQueryEntrustDblClick();
        else
            f.list->dxTreeListEntrustDblClick();
        ASSERT_TRUE(f.waitFor("5203", 1));

        NormalEntrustPage& p = *f.page;
        EXPECT_EQ(p.ComboBoxNormalEntrustCode->currentText(), "SR705");
        EXPECT_EQ(p.ComboBoxNormalEntrustBs->currentText(), U8("1 买入"));
        EXPECT_EQ(p.ComboBoxNormalEntrustHd->currentText(), U8("1 开仓"));
        EXPECT_EQ(p.EdtNormalEntrustAmount->text(), "1000");

        f.form->PageControlLumbrook->setCurrentWidget(f.form->TabsEntrust);
        p.EdtNormalEntrustPrice->setText("3700");
        p.BtnNormalEntrustClick(p.BtnNormalEntrust);
        ASSERT_TRUE(f.waitFor("5202", 1)) << GbkToUtf8(f.h.base.ctx.StatusDisplay.Text);
        EXPECT_EQ(f.bodies("5202").front(), "0||80001|111111|||SR705|1|1|3700|1000|0|1|2|1");
    }
}

}  // namespace

// A pushed return rewrites its order's row: the status text of the server's kind and the filled
// hands, never more than the order's; a return whose row is not listed yet is applied once the
// list shows the order.
TEST(OrderListE2e, PushedReturnsRewriteTheOrdersRow) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    TNewList& list = f.orderList();
    f.canned["5301"].push_back(Record(7, "2", G("已报")) + Record(8, "2", G("已报")));
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 2; }));

    struct Case {
        const char* orderNo;
        const char* hands;
        char status;
        bool found;
        const char* statusText;  // of row 0 afterwards
        const char* filled;
    };
    const Case cases[] = {
        {"7", "1", '7', true, "部成", "1"},
        {"7", "0", '7', true, "部成", "1"},  // "0": the filled hands stay
        {"7", "5", '8', true, "已成", "2"},  // never more than the order's 2
        {"9", "1", '8', false, "已成", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.orderNo) + " " + c.hands);
        EXPECT_EQ(f.list->UpdateEntrustRow(c.orderNo, c.hands, c.status), c.found);
        EXPECT_EQ(f.listStatus(0), G(c.statusText));
        EXPECT_EQ(list.FieldByName(0, "BusinAmount").AsString(), c.filled);
        EXPECT_EQ(list.FieldByName(0, "Code").AsString(), "SR705");
        EXPECT_EQ(list.FieldByName(0, "position_str").AsString(), "7");
    }
    EXPECT_EQ(f.listStatus(1), G("已报"));

    // A return held back while the order was not listed: the next list of the sent order
    // applies it.
    MainReturnIntake& returns = *f.form->Returns();
    returns.PushedRowMissing = true;
    returns.LastPushedEntrustNo = "11";
    returns.LastPushedLots = "2.0";
    returns.LastPushedStatus = '8';
    f.page->OrderSentRefresh = true;
    f.canned["5301"].push_back(Record(11, "1", G("正报")));
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 1 && f.listStatus(0) == G("已成"); }))
        << GbkToUtf8(f.listStatus(0));
    EXPECT_EQ(list.FieldByName(0, "BusinAmount").AsString(), "2");
    EXPECT_FALSE(returns.PushedRowMissing);
}
