// Quotes and returns over UDP for real against brokerage-sim: the sim moves a price and fills an
// order; the quote list, the entry's quote hook and the returns list follow, the order list is
// refreshed through its hook and the alerts sound on the recording sound layer. A datagram from
// another host than the server's is dropped and told once; one from another port of the server's
// host is taken.
#include <gtest/gtest.h>

#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "main_form_harness.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"
#include "order_book.h"
#include "platform/sound.h"
#include "quote_server.h"
#include "support/fakes/recording_sound_alerts.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "support/udp_peer.h"

namespace {

struct Recorded {
    std::vector<std::string> entryCodes;  // codes the entry's quote hook saw
    std::string entryBid;
    std::string entryAsk;
    int refreshes = 0;                     // order list refreshed
    std::vector<std::string> updatedRows;  // order numbers whose row was rewritten
};

struct KindCase {
    const char* name;
    const char* account;
    const char* password;
    bool structured;  // "2006": the order's row is rewritten; older: the order list refreshes
};

TEST(QuoteReturnE2e, PricesAndFillsReachTheListsAndTheOrderPage) {
    const KindCase cases[] = {
        {"2006 server", "80001", "111111", true},
        {"older server", "80002", "222222", false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainHarness h;
        RunningSim& sim = h.base.sim;
        sim.office().setClock([] { return TenOClock(); });
        h.base.folder.setIniValue("Kestrion.ini", "PriceAddress", "ServerPort1",
                                  std::to_string(sim.quotePort()));
        RecordingSoundAlerts sound;
        Recorded rec;
        h.env.pages.push_back([&](TfrmMain& main) {
            main.playAlert = [&](int kind) { sound.PlaySoundAlert(kind); };
            QObject::connect(main.Quotes(), &MainQuoteIntake::entryQuote, [&](const QuoteFields& q) {
                rec.entryCodes.emplace_back(q.f(0));
                rec.entryBid = std::string(q.f(4));
                rec.entryAsk = std::string(q.f(7));
            });
            QObject::connect(main.Returns(), &MainReturnIntake::refreshEntrustListAsked,
                             [&] { ++rec.refreshes; });
            main.Returns()->hooks.updateEntrustRow = [&](const std::string& no, const std::string&,
                                                         char) {
                rec.updatedRows.push_back(no);
                return true;
            };
        });
        ASSERT_TRUE(h.login(c.account, c.password)) << h.shownTexts();
        const int client = std::stoi(c.account);
        TfrmMain* form = h.open();
        ASSERT_NE(form, nullptr) << h.shownTexts();
        MainQuoteIntake& quotes = *form->Quotes();
        MainReturnIntake& returns = *form->Returns();
        quotes.SetQuoteRows(QuotePage::Selected, {G("cu0705|铜0705|-|-|-|-|-|-|-|-|-|-|-|-|"),
                                                  G("al0705|铝0705|-|-|-|-|-|-|-|-|-|-|-|-|")});
        ASSERT_TRUE(h.showAndActivate());
        ASSERT_TRUE(PumpUntil([&] { return sim.sim().push().endpoint(client).has_value(); }));

        // Subscribe, move the price: the record waits in the queue until the timer drains it.
        ASSERT_TRUE(quotes.SendQuoteLogin(c.account, "cu0705,al0705,"));
        ASSERT_TRUE(PumpUntil([&] { return !sim.sim().quote().subscribers().empty(); }));
        ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68520 * kPriceUnit));
        ASSERT_TRUE(PumpUntil([&] { return quotes.queues().QuoteQueue.size() == 1; }));
        EXPECT_TRUE(quotes.QuoteReceived);
        EXPECT_EQ(quotes.DrainQuotes(51), 1);
        const SimContract& cu = *sim.office().contract("cu0705");
        const std::string sent = QuoteRecord(cu);
        const std::string row = quotes.list(QuotePage::Selected)->DataLines()[0];
        EXPECT_EQ(
            row,
            RebuildQuoteRow(G("cu0705|铜0705|-|-|-|-|-|-|-|-|-|-|-|-|"), QuoteFields(sent)).line);
        EXPECT_EQ(GetField(row, 1), G("铜0705"));
        EXPECT_EQ(GetField(row, 2), "68520");
        ASSERT_EQ(rec.entryCodes, std::vector<std::string>{"cu0705"});
        EXPECT_EQ(rec.entryBid, GetField(sent, 4, ','));
        EXPECT_EQ(rec.entryAsk, GetField(sent, 7, ','));
        EXPECT_EQ(quotes.list(QuotePage::Selected)->DataLines()[1],
                  G("al0705|铝0705|-|-|-|-|-|-|-|-|-|-|-|-|"));

        // An order that the next price confirms and fills.
        const SimClient* simClient = sim.office().client(client);
        ASSERT_NE(simClient, nullptr);
        OrderBook::Ticket ticket;
        ticket.contract = &cu;
        ticket.openClose = '1';
        ticket.buySell = '1';
        ticket.price = 68600 * kPriceUnit;
        ticket.hands = 1;
        OrderBook::Refusal why;
        const SimOrder* order = sim.sim().orders().place(*simClient, ticket, why);
        ASSERT_NE(order, nullptr) << GbkToUtf8(why.text);
        ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68540 * kPriceUnit));
        ASSERT_TRUE(PumpUntil([&] {
            return order->state == OrderState::Filled && returns.list()->RowCount() >= 2;
        })) << returns.list()->RowCount();
        const std::vector<std::string>& lines = returns.list()->DataLines();
        std::string all;
        for (const std::string& l : lines) all += GbkToUtf8(l) + "\n";
        EXPECT_NE(all.find("下单成功"), std::string::npos) << all;
        EXPECT_EQ(ReturnAlertKind(lines.back()), 4) << all;
        ASSERT_NE(returns.mark(returns.list()->RowCount() - 1), nullptr);
        EXPECT_EQ(returns.mark(returns.list()->RowCount() - 1)->Mode, '0');
        // Alerts of returns only: failed answers of the start-up requests play kind 6.
        std::vector<int> played;
        for (int kind : sound.played())
            if (kind != 6) played.push_back(kind);
        ASSERT_GE(played.size(), 2u);
        EXPECT_EQ(played.front(), 0);  // order accepted
        EXPECT_EQ(played.back(), 4);   // fill return
        if (c.structured) {
            EXPECT_FALSE(rec.updatedRows.empty());
            EXPECT_EQ(rec.updatedRows.back(), std::to_string(order->number));
            EXPECT_TRUE(returns.StructuredReturnSeen);
        } else {
            EXPECT_GE(rec.refreshes, 2);
        }

        // An order accepted, as the server would send it, from another host: dropped, and the
        // dropping told; from another port of the server's host: taken.
        const int rows = returns.list()->RowCount();
        // Alerts of returns only: failed answers of the start-up requests may still play kind 6.
        auto returnAlerts = [&] {
            const auto& played = sound.played();
            return std::count_if(played.begin(), played.end(), [](int k) { return k != 6; });
        };
        const auto alerts = returnAlerts();
        std::string body;
        if (c.structured) {
            std::vector<std::string> f(21, "0");
            f[0] = "99";
            f[10] = c.account;
            f[11] = "X99";
            f[20] = "2";
            for (size_t i = 0; i < f.size(); ++i) body += (i ? "," : "") + f[i];
        } else {
            body = G("委托号:99,cu0705,买入,开仓,下单成功") + "|99|" + c.account + "|";
        }
        char length[6];
        std::snprintf(length, sizeof length, "%05zu", body.size());
        const QByteArray frame =
            QByteArray::fromStdString((c.structured ? "3" : "1") + std::string(length) + body);
        const quint16 channelPort = static_cast<quint16>(form->WSocketRealBack()->localPort());
        QUdpSocket stranger;
        ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.2"), 0));
        ASSERT_EQ(stranger.writeDatagram(frame, QHostAddress::LocalHost, channelPort),
                  frame.size());
        ASSERT_TRUE(PumpUntil([&] { return returns.intake().foreignCount() == 1; }));
        ASSERT_EQ(returns.list()->RowCount(), rows + 1);
        EXPECT_EQ(lines.back(), G("警告：收到非服务器地址的数据包，已丢弃！"));
        EXPECT_EQ(returnAlerts(), alerts);
        UdpPeer serverHost;
        ASSERT_TRUE(serverHost.sendTo(channelPort, frame.toStdString()));
        ASSERT_TRUE(PumpUntil([&] { return returns.list()->RowCount() == rows + 2; }));
        EXPECT_EQ(ReturnAlertKind(lines.back()), 0) << GbkToUtf8(lines.back());
        EXPECT_EQ(returnAlerts(), alerts + 1);
    }
}

}  // namespace
