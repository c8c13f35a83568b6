// The main window's UDP channels through a real SOCKS 5 proxy (danted's UDP relay): the notices
// reach brokerage-sim's servers, quotes and returns come back through the association into the
// quote list and the returns list. A proxy that refuses the association leaves the channels
// closed and never ready, and the returns list says so for each channel in the proxy's words.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "mainform/main_form_harness.h"
#include "mainform/proxied_udp_channel.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"
#include "order_book.h"
#include "platform/sound.h"
#include "support/dante_fixture.h"
#include "support/fakes/recording_sound_alerts.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"

namespace {

// Logs 80001 in through the proxy (SOCKS 5 without a user check) and opens the main window.
TfrmMain* OpenThroughProxy(MainHarness& h, quint16 proxyPort) {
    auto set = [&](const char* key, const std::string& value) {
        h.base.folder.setIniValue("Kestrion.ini", "Address", key, value);
    };
    set("UseProxy", "1");
    set("ProxyType", "1");
    set("ProxyIp", "127.0.0.1");
    set("ProxyPort", std::to_string(proxyPort));
    set("UserCheck", "2");
    // The quote port belongs to another section of the file, so the set helper above does not fit.
    // It is read from the running simulator, not fixed.
    h.base.folder.setIniValue("Kestrion.ini", "PriceAddress", "ServerPort1",
                              std::to_string(h.base.sim.quotePort()));
    // All settings must be in the file before this login. A failure comes back as nullptr, and the
    // callers then print the texts shown.
    if (!h.login("80001", "111111")) return nullptr;
    // Without this check a direct connection could carry the tests while the proxy stood unused.
    EXPECT_TRUE(h.base.ctx.Operator.UseProxy);
    return h.open();
}

// Each stage waits for the one before it to be visible on the server's side: first the push server
// has an endpoint for 80001, then the quote server has a subscriber, and only then do prices
// change. A price set earlier could go out with nobody there to receive it.
TEST(UdpProxyE2e, QuotesAndReturnsArriveThroughTheAssociation) {
    WidgetTestApp();
    DanteServer dante;
    std::string error;
    ASSERT_TRUE(dante.start(DanteServer::Method::None, error)) << error;
    MainHarness h;
    RunningSim& sim = h.base.sim;
    sim.office().setClock([] { return TenOClock(); });
    RecordingSoundAlerts sound;
    // Queued before the window is opened, as there is no form yet on which playAlert could be set.
    h.env.pages.push_back(
        [&](TfrmMain& main) { main.playAlert = [&](int kind) { sound.PlaySoundAlert(kind); }; });
    TfrmMain* form = OpenThroughProxy(h, dante.port());
    ASSERT_NE(form, nullptr) << h.shownTexts();
    // qobject_cast gives nullptr for a channel of another class, so this proves the window chose
    // the proxied kind.
    ASSERT_NE(qobject_cast<ProxiedUdpChannel*>(form->WSocketRealBack()), nullptr);
    ASSERT_NE(qobject_cast<ProxiedUdpChannel*>(form->WSocketPrice()), nullptr);
    MainQuoteIntake& quotes = *form->Quotes();
    MainReturnIntake& returns = *form->Returns();
    // The row starts with "-" in field 2, so the 68520 found there later can only have come from a
    // quote.
    quotes.SetQuoteRows(QuotePage::Selected, {G("cu0705|铜0705|-|-|-|-|-|-|-|-|-|-|-|-|")});

    // Activated before the association stands: "LoginIn" follows as soon as it does.
    ASSERT_TRUE(h.showAndActivate());
    ASSERT_TRUE(PumpUntil([&] { return sim.sim().push().endpoint(80001).has_value(); }, 10000))
        << dante.log();
    ASSERT_TRUE(PumpUntil([&] { return form->WSocketPrice()->isReady(); }, 10000));
    ASSERT_TRUE(quotes.SendQuoteLogin("80001", "cu0705,"));
    ASSERT_TRUE(PumpUntil([&] { return !sim.sim().quote().subscribers().empty(); }, 10000));

    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68520 * kPriceUnit));
    ASSERT_TRUE(PumpUntil([&] { return !quotes.queues().QuoteQueue.empty(); }, 10000));
    // Received quotes stay in the queue until they are drained, so the list is read only after
    // this call. Prices are set in multiples of kPriceUnit, while the list shows the plain 68520.
    quotes.DrainQuotes(51);
    EXPECT_EQ(GetField(quotes.list(QuotePage::Selected)->DataLines()[0], 2), "68520");

    OrderBook::Ticket ticket;
    ticket.contract = sim.office().contract("cu0705");
    ticket.price = 68600 * kPriceUnit;
    ticket.hands = 1;
    OrderBook::Refusal why;
    // The order goes straight into the simulator's book and not through the window, so the rows
    // awaited below do not stem from an order entered there.
    const SimOrder* order = sim.sim().orders().place(*sim.office().client(80001), ticket, why);
    ASSERT_NE(order, nullptr) << GbkToUtf8(why.text);
    ASSERT_TRUE(sim.office().setLastPrice("cu0705", 68540 * kPriceUnit));
    ASSERT_TRUE(PumpUntil([&] { return returns.list()->RowCount() >= 2; }, 10000))
        << returns.list()->RowCount();
    EXPECT_EQ(ReturnAlertKind(returns.list()->DataLines().back()), 4);
    ASSERT_FALSE(sound.played().empty());
    // The sound has to match the kind of the newest row, checked just above.
    EXPECT_EQ(sound.played().back(), 4);
    EXPECT_EQ(returns.intake().foreignCount(), 0);
}

// Only the UDP association is refused; the login through the same proxy still has to succeed, or
// there would be no form to examine.
TEST(UdpProxyE2e, RefusedAssociationLeavesTheChannelsClosed) {
    WidgetTestApp();
    DanteServer dante;
    std::string error;
    ASSERT_TRUE(dante.start(DanteServer::Method::None, error, /*udpAssociate=*/false)) << error;
    MainHarness h;
    TfrmMain* form = OpenThroughProxy(h, dante.port());
    ASSERT_NE(form, nullptr) << h.shownTexts();
    MainReturnIntake& returns = *form->Returns();
    int loginIns = 0;
    // Connected before the window is activated, so that no notice is missed; the comparison adds 1
    // for "LoginIn" and 0 for another word.
    QObject::connect(&h.base.sim.sim().push(), &PushServer::noticeReceived,
                     [&](int, const QString& word) { loginIns += word == "LoginIn"; });
    ASSERT_TRUE(h.showAndActivate());
    // One row a channel, each with the proxy's refusal.
    const std::string returnsFailed =
        G("错误：接收成交回报侦听失败，不能接收到成交回报！[代理服务器不支持UDP!错误码是");
    const std::string quotesFailed =
        G("错误：接收行情侦听失败，不能接收到行情！[代理服务器不支持UDP!错误码是");
    // A reference to the live list, so the wait below sees rows as they are added.
    const std::vector<std::string>& rows = returns.list()->DataLines();
    ASSERT_TRUE(PumpUntil([&] { return rows.size() >= 2; }, 10000)) << dante.log();
    // The condition is never true, so this pumps events for the full 200 ms and gives a surplus
    // third row time to appear before the exact count.
    PumpUntil([] { return false; }, 200);
    ASSERT_EQ(rows.size(), 2u) << GbkToUtf8(rows.back());
    // rfind with position 0 tests only the start of the row, which makes it a prefix check.
    EXPECT_EQ(rows[0].rfind(returnsFailed, 0), 0u) << GbkToUtf8(rows[0]);
    EXPECT_EQ(rows[1].rfind(quotesFailed, 0), 0u) << GbkToUtf8(rows[1]);
    // What follows the two prefixes, from the error code on, must be identical, since both
    // channels met the same refusal.
    EXPECT_EQ(rows[0].substr(returnsFailed.size()), rows[1].substr(quotesFailed.size()));
    auto* channel = qobject_cast<ProxiedUdpChannel*>(form->WSocketRealBack());
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(channel->isReady());
    EXPECT_EQ(channel->socket().state(), TvqUDPSocket::State::Closed);
    EXPECT_FALSE(returns.SendKeepConnect("80001"));
    // Counted at the server, so it shows that no notice got out by a way around the proxy either.
    EXPECT_EQ(loginIns, 0);
}

}  // namespace
