// Quotes and returns driving the real order page against brokerage-sim: the timer subscribes the
// codes on screen and the entry's code, a price move reaches the quote list and the entry's
// labels and price, an order placed on the page is filled, its returns reach the returns list
// with their alerts, the order list follows the fill and the closing order is prefilled.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"
#include "order_book.h"
#include "platform/sound.h"
#include "push_server.h"
#include "quote_server.h"
#include "support/fakes/recording_sound_alerts.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_page_fixture.h"
#include "trading/core/query_rules.h"

namespace {

QString Q(std::string_view gbk) {
    return QStringFromGbk(std::string(gbk));
}

bool Watches(const QuoteServer& server, int client, const std::vector<std::string>& codes) {
    for (const QuoteServer::Subscriber& s : server.subscribers())
        if (s.clientNo == client && s.codes == codes) return true;
    return false;
}

struct KindCase {
    const char* name;
    const char* account;
    const char* password;
    const char* closeItem;  // the prefilled open/close item of the closing order
};

TEST(QuoteReturnPagesE2e, QuotesAndFillsDriveTheOrderPage) {
    const KindCase cases[] = {
        // A structured return names the exchange: close today on Shanghai.
        {"2006 server", "80001", "111111", "4 平今仓"},
        // A text return never closes today.
        {"older server", "80002", "222222", "2 平仓"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrderPageFixture f(c.account, c.password, [&](MainHarness& h) {
            h.base.sim.office().setClock([] { return TenOClock(); });
            h.base.folder.setIniValue("Kestrion.ini", "PriceAddress", "ServerPort1",
                                      std::to_string(h.base.sim.quotePort()));
        });
        RecordingSoundAlerts& sound = f.sounds;
        ASSERT_TRUE(f.ok) << f.h.shownTexts();
        const int client = std::stoi(c.account);
        RunningSim& sim = f.h.base.sim;
        NormalEntrustPage& p = *f.page;
        MainQuoteIntake& quotes = *f.form->Quotes();
        MainReturnIntake& returns = *f.form->Returns();
        const SimContract& cu = *sim.office().contract("cu0705");

        // The rows on screen and the entry's code are subscribed by the timer.
        quotes.SetQuoteRows(QuotePage::Selected, {G("al0705|铝0705|-|-|-|-|-|-|-|-|-|-|-|-|")});
        ASSERT_TRUE(f.enterCode("cu0705"));
        ASSERT_TRUE(PumpUntil([&] {
            return Watches(sim.sim().quote(), client, {"AL0705", "CU0705"});
        })) << f.form->Timer().state().WatchedCodes;
        quotes.SetQuoteRows(QuotePage::Selected, {G("cu0705|铜0705|-|-|-|-|-|-|-|-|-|-|-|-|"),
                                                  G("al0705|铝0705|-|-|-|-|-|-|-|-|-|-|-|-|")});
        ASSERT_TRUE(PumpUntil([&] {
            return Watches(sim.sim().quote(), client, {"CU0705", "AL0705"});
        })) << f.form->Timer().state().WatchedCodes;

        // A price move: the list row, the entry's labels and limits; the empty price takes the
        // last price.
        ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68520 * kPriceUnit));
        ASSERT_TRUE(PumpUntil([&] {
            return GetField(quotes.list(QuotePage::Selected)->DataLines()[0], 2) == "68520";
        }));
        std::string record = QuoteRecord(cu);
        auto q = [&](int n) { return Q(GetField(record, n, ',')); };
        EXPECT_EQ(p.lblNormalBuyPrice->text(), q(4));
        EXPECT_EQ(p.lblNormalBuyAmounmt->text(), q(5));
        EXPECT_EQ(p.lblNormalSalePrice->text(), q(7));
        EXPECT_EQ(p.lblNormalSaleAmount->text(), q(8));
        EXPECT_EQ(p.lblUpLimited->text(),
                  Q(FixedTwo(SafeStrToFloat(GetField(record, 17, ','), 0))));
        EXPECT_EQ(p.StatUpDownLimited->text(), q(18) + "~" + q(17));
        EXPECT_EQ(p.EdtNormalEntrustPrice->text(), q(3));
        EXPECT_TRUE(p.PriceWholeSelected());

        // With the follow-price option the selected price follows the ask of a buy.
        p.EntrustPriceChangFlag = true;
        ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68540 * kPriceUnit));
        record = QuoteRecord(cu);
        ASSERT_TRUE(PumpUntil([&] { return p.EdtNormalEntrustPrice->text() == q(7); }))
            << p.EdtNormalEntrustPrice->text().toStdString();

        // A price the trader typed stays.
        f.focus(p.EdtNormalEntrustPrice);
        p.EdtNormalEntrustPrice->clear();
        f.type(p.EdtNormalEntrustPrice, "68600");
        f.focus(p.EdtNormalEntrustAmount);
        f.type(p.EdtNormalEntrustAmount, "1");
        EXPECT_FALSE(p.PriceWholeSelected());
        ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68560 * kPriceUnit));
        record = QuoteRecord(cu);
        ASSERT_TRUE(PumpUntil([&] { return p.lblNormalSalePrice->text() == q(7); }));
        EXPECT_EQ(p.EdtNormalEntrustPrice->text(), "68600");

        // The order; the next price fills it. Every state is listed ("显示可撤" off), so the
        // filled order stays in the list.
        f.list->CheckBoxEntrustEnter->setChecked(false);
        p.EntrustPriceChangFlag = false;
        returns.bOpenAutoFitDropParmeter = true;
        f.focus(p.BtnNormalEntrust);
        ASSERT_TRUE(f.waitFor("5201", 1));
        p.BtnNormalEntrust->click();
        ASSERT_TRUE(f.waitFor("5202", 1));
        ASSERT_TRUE(PumpUntil([&] { return f.orderList().RowCount() == 1; }));
        const auto orders = sim.sim().orders().ordersOf(client);
        ASSERT_EQ(orders.size(), 1u);
        const SimOrder& order = *orders.front();
        ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68540 * kPriceUnit));
        ASSERT_TRUE(PumpUntil([&] {
            return order.state == OrderState::Filled && f.orderList().RowCount() == 1 &&
                   f.listStatus(0) == G("已成");
        })) << (f.orderList().RowCount() ? GbkToUtf8(f.listStatus(0)) : "no row");
        EXPECT_EQ(f.orderList().FieldByName(0, "BusinAmount").AsString(), "1");

        // The returns list and the alerts: accepted, then filled.
        ASSERT_TRUE(PumpUntil([&] {
            const auto& lines = returns.list()->DataLines();
            return !lines.empty() && ReturnAlertKind(lines.back()) == 4;
        }));
        std::vector<int> played;
        for (int kind : sound.played())
            if (kind != 6) played.push_back(kind);  // 6: failed start-up answers
        ASSERT_GE(played.size(), 2u);
        EXPECT_EQ(played.front(), 0);
        EXPECT_EQ(played.back(), 4);
        if (c.closeItem == std::string("4 平今仓"))
            f.form->grab().save(QString::fromStdString(TestOutputFolder() + "quotes_returns.png"));

        // The opening fill prefilled its closing order.
        EXPECT_EQ(p.ComboBoxNormalEntrustCode->currentText(), "cu0705");
        EXPECT_EQ(p.ComboBoxNormalEntrustBs->currentIndex(), 1);  // sell
        EXPECT_EQ(p.ComboBoxNormalEntrustHd->currentText(), QString::fromUtf8(c.closeItem));
        EXPECT_EQ(p.EdtNormalEntrustAmount->text(), "1");
        EXPECT_FALSE(p.EdtNormalEntrustPrice->text().isEmpty());
        EXPECT_TRUE(p.PriceWholeSelected());

        // Closing the window logs out at the push server and at the quote server.
        int logOuts = 0;
        QObject::connect(&sim.sim().push(), &PushServer::noticeReceived,
                         [&](int clientNo, const QString& word) {
                             if (clientNo == client && word == "LogOut") ++logOuts;
                         });
        f.form->close();
        ASSERT_TRUE(PumpUntil([&] {
            const auto& subscribers = sim.sim().quote().subscribers();
            return logOuts == 1 &&
                   std::none_of(subscribers.begin(), subscribers.end(),
                                [&](const auto& s) { return s.clientNo == client; });
        })) << logOuts;
    }
}

}  // namespace
