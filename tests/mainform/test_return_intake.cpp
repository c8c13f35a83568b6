// The returns list of the main window: returns by server kind, the list kept to 21 rows with
// highlights that keep their rows and end after 5 s on the steady clock, the alert by keyword,
// the order page's hooks, system notices, and datagrams accepted only from the push server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHostAddress>
#include <QTabWidget>
#include <optional>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/ui/new_list.h"
#include "main_form_harness.h"
#include "mainform/return_intake.h"

namespace {

std::string Frame(char type, const std::string& body) {
    char len[6];
    std::snprintf(len, sizeof len, "%05zu", body.size());
    return std::string(1, type) + len + body;
}

// A structured return: order number, exchange, code, buy/sell, open/close, price, hands,
// client, exchange order number, withdrawn hands, status.
std::string Structured(const std::string& no, const char* exchange, const char* bs, const char* oc,
                       const std::string& price, const std::string& hands, char status,
                       const std::string& client = "80001") {
    std::vector<std::string> f(21);
    f[0] = no;
    f[2] = G(exchange);
    f[3] = "7";
    f[4] = "cu0705";
    f[5] = G(bs);
    f[6] = G(oc);
    f[7] = price;
    f[8] = hands;
    f[9] = "SH800001";
    f[10] = client;
    f[11] = "X" + no;
    f[15] = "0";
    f[20] = std::string(1, status);
    std::string r;
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "," : "") + f[i];
    return r;
}

TEST(ReturnAlerts, FirstKeywordGivesTheKind) {
    const std::pair<const char*, int> cases[] = {
        {"委托号：[1] 撤单成功：[撤单数量：1]", 2},
        {"撤单失败", 3},
        {"委托号：[1] 下单成功：[主场单号：X1]", 0},
        {"下单废单", 1},
        {"委托号：[1] 回报[ 资金帐号：80001]", 4},
        {"委托号：[1] 撤单废单：[主场单号：X]", -1},
        {"撤单成功 回报", 2},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(ReturnAlertKind(G(text)), kind) << text;
}

class ReturnIntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.pretendLogin();
        ASSERT_NE(h.open(), nullptr) << h.shownTexts();
        returns = h.form->Returns();
        h.form->playAlert = [this](int kind) { alerts.push_back(kind); };
        returns->hooks.refreshEntrustList = [this] { ++refreshes; };
        h.form->PageControlLumbrook->setCurrentWidget(h.form->TabsEntrust);
        h.form->PageControlEntrust->setCurrentWidget(h.form->TabsNormalEntrust);
    }
    void feed(const std::string& datagram, quint16 port = 0) {
        returns->WSocketRealBackDataAvailable(QByteArray::fromStdString(datagram),
                                              QHostAddress("127.0.0.1"),
                                              port ? port : h.base.sim.pushPort());
    }
    std::vector<std::string> rows() const { return returns->list()->DataLines(); }

    MainHarness h;
    MainReturnIntake* returns = nullptr;
    std::vector<int> alerts;
    int refreshes = 0;
};

TEST_F(ReturnIntakeTest, ListKeepsTwentyOneRowsAndHighlightsKeepTheirRows) {
    for (int i = 1; i <= 21; ++i) {
        returns->AddReturnRow("r" + std::to_string(i));
        if (i < 21) h.base.clock.advance(1000);
    }
    // r1..r16 are 5 s old or more; r17..r21 newer.
    returns->ExpireMarks(h.base.clock.nowMs());
    EXPECT_EQ(returns->mark(15), nullptr);  // r16
    ASSERT_NE(returns->mark(16), nullptr);  // r17
    returns->AddReturnRow("r22");
    ASSERT_EQ(returns->list()->RowCount(), 21);
    EXPECT_EQ(rows().front(), "r2");
    EXPECT_EQ(rows().back(), "r22");
    // r17 moved up one row with its highlight.
    EXPECT_EQ(returns->mark(14), nullptr);
    ASSERT_NE(returns->mark(15), nullptr);
    EXPECT_EQ(returns->mark(15)->Row, 15);
    EXPECT_EQ(returns->mark(20)->Mode, '0');
    EXPECT_EQ(returns->mark(20)->FlashColor, QColor(0, 128, 0));

    // Error rows trim nothing and carry no highlight.
    returns->AddErrorRow(G("错误：接收行情侦听失败，不能接收到行情！"));
    EXPECT_EQ(returns->list()->RowCount(), 22);
    EXPECT_EQ(returns->mark(21), nullptr);
    EXPECT_EQ(returns->list()->CellStyle(21, 0, false).textColor, QColor(Qt::red));
}

TEST_F(ReturnIntakeTest, HighlightsEndOnlyWhileTheOrderPageShows) {
    returns->AddReturnRow("r");
    h.form->PageControlLumbrook->setCurrentWidget(h.form->TabsHold);
    h.base.clock.advance(6000);
    returns->ExpireMarks(h.base.clock.nowMs());
    ASSERT_NE(returns->mark(0), nullptr);
    EXPECT_TRUE(returns->list()->CellStyle(0, 0, false).font.bold());
    h.form->PageControlLumbrook->setCurrentWidget(h.form->TabsEntrust);
    returns->ExpireMarks(h.base.clock.nowMs());
    EXPECT_EQ(returns->mark(0), nullptr);
    EXPECT_FALSE(returns->list()->CellStyle(0, 0, false).font.bold());
}

TEST_F(ReturnIntakeTest, StructuredReturnsByStatusWithPrefillAndRowUpdate) {
    std::optional<ClosingPrefill> prefill;
    std::vector<std::string> updated;
    returns->bOpenAutoFitDropParmeter = true;
    returns->hooks.prefillClosingOrder = [&](const ClosingPrefill& p) { prefill = p; };
    returns->hooks.updateEntrustRow = [&](const std::string& no, const std::string& hands,
                                          char status) {
        updated.push_back(no + "/" + hands + "/" + status);
        return no != "9";
    };
    const std::string fill =
        Frame('3', Structured("1", "上海交易所", "买入", "开仓", "3050", "2.00", '8'));
    feed(fill);
    feed(fill);  // sent again: shown once
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_NE(GbkToUtf8(rows()[0]).find("成交价格：3050.00"), std::string::npos)
        << GbkToUtf8(rows()[0]);
    EXPECT_EQ(alerts, std::vector<int>{4});
    ASSERT_TRUE(prefill.has_value());
    EXPECT_TRUE(prefill->sell);
    EXPECT_TRUE(prefill->closeToday);
    EXPECT_EQ(prefill->amount, "2");
    EXPECT_EQ(prefill->price, "3050");
    EXPECT_EQ(updated, std::vector<std::string>{"1/2/8"});
    EXPECT_FALSE(returns->PushedRowMissing);

    // Withdrawal refused: its text, no sound; an order without a row is remembered.
    feed(Frame('3', Structured("9", "大连交易所", "卖出", "平仓", "100", "1", 'D')));
    EXPECT_EQ(rows().back(), G("委托号：[9] 撤单废单：[主场单号：X9]"));
    EXPECT_EQ(alerts, std::vector<int>{4});
    EXPECT_TRUE(returns->PushedRowMissing);
    EXPECT_EQ(returns->LastPushedStatus, 'D');

    // A text return on a "2006" server ends the datagram.
    feed(Frame('1', G("下单成功|1|80001|")) +
         Frame('3', Structured("3", "上海交易所", "买入", "开仓", "1", "1", '2')));
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ReturnIntakeTest, TextReturnsOfOtherClientsRefreshButAddNothing) {
    h.base.ctx.Operator.ServerKind = "older";
    feed(Frame('1', G("委托号:5,cu0705,买入,开仓,下单成功|5|80009|")));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(refreshes, 1);
    feed(Frame('1', G("委托号:6,cu0705,买入,开仓,下单成功|6|80001|")));
    EXPECT_EQ(rows(), std::vector<std::string>{G("委托号:6,cu0705,买入,开仓,下单成功")});
    EXPECT_EQ(alerts, std::vector<int>{0});
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ReturnIntakeTest, NoticeShowsTheSystemPage) {
    std::string shown;
    returns->hooks.showSystemNotice = [&](const std::string& text) { shown = text; };
    feed(Frame('8', G("今日休市|x|")));
    EXPECT_EQ(shown, G("今日休市"));
    EXPECT_EQ(h.form->PageControlLumbrook->currentWidget(), h.form->TabSConfig);
    EXPECT_EQ(h.form->PageControlConfig->currentWidget(), h.form->TabSLogin);
}

TEST_F(ReturnIntakeTest, DatagramsFromAnotherPortAreDropped) {
    feed(Frame('3', Structured("1", "上海交易所", "买入", "开仓", "3050", "1", '2')),
         static_cast<quint16>(h.base.sim.pushPort() + 1));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(returns->intake().foreignCount(), 1);
}

}  // namespace
