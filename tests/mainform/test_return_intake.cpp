// The returns list of the main window: returns by server kind, the list kept to 21 rows with
// highlights that keep their rows and end after 5 s on the steady clock, the alert by keyword,
// the order page's hooks, system notices (never onto a hidden page), datagrams accepted only
// from the push server's host, and what the channels' failures put in the list: one row for a
// failed listen, the socket's error of a read event, and through the proxy the proxy's words.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTcpServer>
#include <QUdpSocket>
#include <optional>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/ui/new_list.h"
#include "main_form_harness.h"
#include "mainform/proxied_udp_channel.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"
#include "support/qt_app.h"
#include "support/scripted_socks_udp.h"
#include "support/udp_peer.h"

namespace {

// One type character, the body's length in five digits, then the body: `Frame('8', "abc")` gives
// "800003abc". The length counts bytes, so a GBK character counts as two. Bodies must stay below
// 100000 bytes, as `len` has room for five digits and the end mark.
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
    // Fields not set here stay empty but keep their place, since the reader goes by position. The
    // exchange order number is derived from the order number ("1" gives "X1"), which lets the
    // tests tell from a row's text which return made it.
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
    // The comma goes before each field but the first, so 21 fields give 20 commas and the text
    // ends with the status.
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "," : "") + f[i];
    return r;
}

TEST(ReturnAlerts, FirstKeywordGivesTheKind) {
    // -1 means no sound. A refused withdrawal gets it because "撤单废单" contains none of the
    // keywords, though it shares characters with "撤单成功" and "下单废单". The last text holds two
    // keywords, and the withdrawal wins over the plain return.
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

// A main window on its order page, with the alerts recorded instead of played. `returns` belongs
// to the form, so it is valid only as long as the harness keeps the window. A fatal failure in
// `SetUp` keeps the test body from running on a null pointer.
class ReturnIntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.pretendLogin();
        ASSERT_NE(h.open(), nullptr) << h.shownTexts();
        returns = h.form->Returns();
        h.form->playAlert = [this](int kind) { alerts.push_back(kind); };
        QObject::connect(returns, &MainReturnIntake::refreshEntrustListAsked,
                         [this] { ++refreshes; });
        // Both levels of tabs are set because highlights expire only while the order page is in
        // view.
        h.form->PageControlLumbrook->setCurrentWidget(h.form->TabsEntrust);
        h.form->PageControlEntrust->setCurrentWidget(h.form->TabsNormalEntrust);
    }
    // Hands a datagram straight to the read handler as if it came from the server's host, so no
    // socket or waiting is involved. Port 0 stands for the sim's push port.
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
    // The clock moves 1 s between rows but not after the last, so r1 is added at 0 and r21 at 20
    // s, which is also the time of the expiry. r16, added at 15 s, is exactly 5 s old and ends;
    // r17 is 4 s old and stays.
    for (int i = 1; i <= 21; ++i) {
        returns->AddReturnRow("r" + std::to_string(i));
        if (i < 21) h.base.clock.advance(1000);
    }
    // r1..r16 are 5 s old or more; r17..r21 newer.
    returns->ExpireMarks(h.base.clock.nowMs());
    EXPECT_EQ(returns->mark(15), nullptr);  // r16
    ASSERT_NE(returns->mark(16), nullptr);  // r17
    // The 22nd row pushes out r1 and moves the others up by one. The highlights must move along:
    // r16, without one, is now row 14, and r17 is row 15. `Row` inside the mark has to follow as
    // well, not just the mark's place.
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
    // 22 rows, one above the limit the returns are held to: an error does not push a return out.
    EXPECT_EQ(returns->list()->RowCount(), 22);
    EXPECT_EQ(returns->mark(21), nullptr);
    EXPECT_EQ(returns->list()->CellStyle(21, 0, false).textColor, QColor(Qt::red));
}

TEST_F(ReturnIntakeTest, HighlightsEndOnlyWhileTheOrderPageShows) {
    returns->AddReturnRow("r");
    h.form->PageControlLumbrook->setCurrentWidget(h.form->TabsHold);
    // 6 s is past the 5 s limit, yet the mark stays while another page is in front, so the user
    // does not miss it. The second expiry runs at the same clock time; only the page has changed.
    // The bold font is checked along with the mark because it has to go with it.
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
    // Must be on before the fill is fed, as the prefill is expected from that datagram.
    returns->bOpenAutoFitDropParmeter = true;
    QObject::connect(returns, &MainReturnIntake::closingOrderPrefill,
                     [&](const ClosingPrefill& p) { prefill = p; });
    // The answer tells whether the order has a row in the order list. Refusing "9" alone plays the
    // order that has none, which the intake must remember in `PushedRowMissing`.
    returns->hooks.updateEntrustRow = [&](const std::string& no, const std::string& hands,
                                          char status) {
        updated.push_back(no + "/" + hands + "/" + status);
        return no != "9";
    };
    // A filled opening purchase of 2 hands at 3050. It must offer the opposite order, a sale
    // closing today's position, and "2.00" hands must reach both the prefill and the row update as
    // "2".
    const std::string fill =
        Frame('3', Structured("1", "上海交易所", "买入", "开仓", "3050", "2.00", '8'));
    feed(fill);
    feed(fill);  // sent again: shown once
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_NE(GbkToUtf8(rows()[0]).find("成交价格：3050.00"), std::string::npos)
        << GbkToUtf8(rows()[0]);
    // One alert, like the one row and the one update, for two identical datagrams: the repeat has
    // to be stopped before any of these effects.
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
    // "撤单废单" has alert kind -1, so `alerts` below still holds only the 4 of the fill.
    EXPECT_EQ(rows().back(), G("委托号：[9] 撤单废单：[主场单号：X9]"));
    EXPECT_EQ(alerts, std::vector<int>{4});
    EXPECT_TRUE(returns->PushedRowMissing);
    EXPECT_EQ(returns->LastPushedStatus, 'D');

    // A text return on a "2006" server ends the datagram.
    feed(Frame('1', G("下单成功|1|80001|")) +
         Frame('3', Structured("3", "上海交易所", "买入", "开仓", "1", "1", '2')));
    // Still the two rows from before: neither the text return nor order 3 behind it in the same
    // datagram adds one.
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ReturnIntakeTest, TextReturnsOfOtherClientsRefreshButAddNothing) {
    // On this server kind text returns are read. Their body is the text, the order number and the
    // client, with a bar after each.
    h.base.ctx.Operator.ServerKind = "older";
    feed(Frame('1', G("委托号:5,cu0705,买入,开仓,下单成功|5|80009|")));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(alerts.empty());
    // The order list is asked to refresh even though the client is not the one logged in; the
    // client number only decides about the row and the sound. The second return, for 80001, gets
    // all three, and its row is just the text before the first bar.
    EXPECT_EQ(refreshes, 1);
    feed(Frame('1', G("委托号:6,cu0705,买入,开仓,下单成功|6|80001|")));
    EXPECT_EQ(rows(), std::vector<std::string>{G("委托号:6,cu0705,买入,开仓,下单成功")});
    EXPECT_EQ(alerts, std::vector<int>{0});
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ReturnIntakeTest, NoticeShowsTheSystemPage) {
    std::string shown;
    // Replaces the display of the text so it can be caught; the change of page is made apart from
    // it and is still checked on the form. Only the part before the first bar is shown.
    returns->hooks.showSystemNotice = [&](const std::string& text) { shown = text; };
    feed(Frame('8', G("今日休市|x|")));
    EXPECT_EQ(shown, G("今日休市"));
    EXPECT_EQ(h.form->PageControlLumbrook->currentWidget(), h.form->TabSConfig);
    EXPECT_EQ(h.form->PageControlConfig->currentWidget(), h.form->TabSLogin);
}

TEST_F(ReturnIntakeTest, DatagramsAreTakenFromAnyPortOfTheServersHostOnly) {
    const quint16 server = h.base.sim.pushPort();
    struct Sender {
        const char* address;
        quint16 port;
        bool taken;
    };
    const Sender senders[] = {
        {"127.0.0.2", server, false},  // the server's port on another host
        {"127.0.0.1", static_cast<quint16>(server + 1), true},
        {"192.168.7.7", 4000, false},
        {"::ffff:127.0.0.1", 5000, true},  // the server's host, as IPv6 gives it
        {"::1", server, false},
    };
    const std::string warning = G("警告：收到非服务器地址的数据包，已丢弃！");
    std::vector<std::string> expected;
    int order = 0;
    for (const Sender& s : senders) {
        SCOPED_TRACE(s.address);
        // A new number for each sender: a repeated return is shown once only, so with one number
        // for all a taken datagram could be mistaken for a dropped one.
        const std::string no = std::to_string(++order);
        returns->WSocketRealBackDataAvailable(
            QByteArray::fromStdString(
                Frame('3', Structured(no, "上海交易所", "买入", "开仓", "3050", "1", '2'))),
            QHostAddress(QString::fromLatin1(s.address)), s.port);
        if (s.taken)
            expected.push_back(G("委托号：[" + no + "] 下单成功：[主场单号：X" + no + "]"));
        else if (order == 1)
            expected.push_back(warning);  // told once, at the first
        // Compared after each sender, so a row in the wrong place shows up under the sender that
        // caused it. In the end there is the warning, then orders 2 and 4.
        EXPECT_EQ(rows(), expected);
    }
    // Senders 1, 3 and 5. The count goes on after the warning has been given, so the later ones
    // are dropped without a row but not without a trace.
    EXPECT_EQ(returns->intake().foreignCount(), 3);
    EXPECT_EQ(alerts, (std::vector<int>{0, 0}));
    // The warning is an error row: red, without a highlight, and without an alert, since the two
    // zeros above belong to the two orders taken.
    EXPECT_EQ(returns->list()->CellStyle(0, 0, false).textColor, QColor(Qt::red));
    EXPECT_EQ(returns->mark(0), nullptr);
}

TEST(ReturnNotices, ANoticeNeverShowsAHiddenSystemPage) {
    struct Case {
        const char* name;
        int passwordKind;
        bool systemPageShown;
    };
    const Case cases[] = {{"trade password", 1, true}, {"fund password", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainHarness h;
        h.pretendLogin();
        // Set before the window opens, because whether the system page is shown is settled by
        // then. With kind 3 it is hidden.
        h.base.ctx.Operator.PasswordKind = c.passwordKind;
        ASSERT_NE(h.open(), nullptr) << h.shownTexts();
        TfrmMain& form = *h.form;
        ASSERT_EQ(form.PageShown(form.TabSConfig), c.systemPageShown);
        QWidget* before = form.PageControlLumbrook->currentWidget();
        // The window must start on some other page; otherwise the switch in the first case would
        // prove nothing.
        ASSERT_NE(before, form.TabSConfig);
        form.Returns()->WSocketRealBackDataAvailable(
            QByteArray::fromStdString(Frame('8', G("今日休市|x|"))), QHostAddress("127.0.0.1"),
            h.base.sim.pushPort());
        // The text is kept in both cases, so a notice is not lost when its page is hidden; only
        // the change of page is left out.
        EXPECT_EQ(form.MemoSystemInfo->toPlainText(), QString::fromUtf8("今日休市"));
        if (c.systemPageShown) {
            EXPECT_EQ(form.PageControlLumbrook->currentWidget(), form.TabSConfig);
            EXPECT_EQ(form.PageControlConfig->currentWidget(), form.TabSLogin);
        } else {
            EXPECT_EQ(form.PageControlLumbrook->currentWidget(), before);
        }
    }
}

// ---- What the channels' failures show --------------------------------------------------------

// A UDP port on 127.0.0.1 where nothing listens.
quint16 ClosedUdpPort() {
    // Port 0 lets the system choose a free one. The socket closes when `probe` goes out of scope,
    // so the number returned is one that has just been released.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

quint16 ClosedTcpPort() {
    // The TCP counterpart, used as the port of a proxy that cannot be reached.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The whole row when a direct listen fails; through a proxy the reason follows in square brackets.
const char* const kReturnsListenFailed = "错误：接收成交回报侦听失败，不能接收到成交回报！";
const char* const kQuotesListenFailed = "错误：接收行情侦听失败，不能接收到行情！";

std::vector<std::string> RowsOf(TfrmMain& form) {
    return form.Returns()->list()->DataLines();
}

// Events a little longer: nothing more is to come.
void Settle() {
    // The condition is never true, so this always pumps for the full time and its result means
    // nothing. It follows a wait that has already succeeded, to give a surplus row the chance to
    // appear before the rows are compared.
    PumpUntil([] { return false; }, 200);
}

TEST(ReturnChannelErrors, AFailedListenIsOneRowAndAPortMovedUpIsNone) {
    struct Case {
        const char* name;
        bool lastPort;  // the port held is 65535: there is no port further up
        std::vector<const char*> rows;
    };
    const Case cases[] = {
        {"port held, the channels move up", false, {}},
        {"last port held", true, {kReturnsListenFailed, kQuotesListenFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QUdpSocket held;
        // Held before the window opens, so the channels find the port taken on their first try.
        // Port 0 picks some free port with room above it, as a rule; 65535 leaves nowhere to go.
        held.bind(QHostAddress::AnyIPv4, c.lastPort ? 65535 : 0);
        const int port = c.lastPort ? 65535 : held.localPort();
        MainHarness h;
        h.pretendLogin();
        h.base.ctx.Operator.LocalPushPort = port;
        h.base.ctx.Operator.LocalQuotePort = port;
        ASSERT_NE(h.open(), nullptr) << h.shownTexts();
        Settle();
        std::vector<std::string> expected;
        // An empty list in the first case: moving to another port is not worth a row. With the
        // last port held, both channels fail and each gives its own row, the returns first.
        for (const char* row : c.rows) expected.push_back(G(row));
        EXPECT_EQ(RowsOf(*h.form), expected);
        EXPECT_EQ(h.form->WSocketRealBack()->isReady(), !c.lastPort);
        if (!c.lastPort) {
            // The channel must have searched upwards from the port it was given, so whoever needs
            // its port has to ask it, not the settings.
            EXPECT_GT(h.form->WSocketRealBack()->localPort(), port);
        }
    }
}

TEST(ReturnChannelErrors, AnUnreachablePortComesBackInTheNextReadEventAndReadingGoesOn) {
    MainHarness h;
    h.pretendLogin();
    TROperator& op = h.base.ctx.Operator;
    op.QuoteHost = "127.0.0.1";
    op.QuotePort = h.base.sim.quotePort();
    ASSERT_NE(h.open(), nullptr) << h.shownTexts();
    TfrmMain& form = *h.form;
    UdpChannel& returns = *form.WSocketRealBack();
    UdpChannel& quotes = *form.WSocketPrice();

    // Notices to a port where nothing listens: the system's answer makes the next read event
    // one with an error. The return channel says so; the quote channel lets it pass.
    const quint16 closed = ClosedUdpPort();
    ASSERT_TRUE(returns.sendText("127.0.0.1", closed, "x"));
    ASSERT_TRUE(quotes.sendText("127.0.0.1", closed, "x"));
    const std::string error = G("错误：接收成交回报出错[连接请求被拒绝，错误号:10061]");
    // Waiting for the first row is enough here; a second one, from the quote channel, would show
    // in the comparisons that follow.
    ASSERT_TRUE(PumpUntil([&] { return !RowsOf(form).empty(); }));
    EXPECT_EQ(RowsOf(form), std::vector<std::string>{error});

    // Both channels still read what their servers send.
    UdpPeer server;
    ASSERT_TRUE(server.sendTo(returns.localPort(), Frame('3', Structured("1", "上海交易所", "买入",
                                                                         "开仓", "1", "1", '2'))));
    ASSERT_TRUE(server.sendTo(quotes.localPort(), Frame('0', "cu0705,68500,68400,68520")));
    // Both channels are waited for together, since their datagrams may be read in either order.
    // Exactly two rows also means the socket error was not reported again.
    ASSERT_TRUE(PumpUntil([&] {
        return RowsOf(form).size() == 2 && form.Quotes()->queues().QuoteQueue.size() == 1;
    })) << RowsOf(form).size();
    EXPECT_EQ(RowsOf(form),
              (std::vector<std::string>{error, G("委托号：[1] 下单成功：[主场单号：X1]")}));
}

// The main window of 80001 with its channels through the proxy at 127.0.0.1:`port`.
TfrmMain* OpenThroughProxy(MainHarness& h, const std::string& port, const std::string& user = {},
                           const std::string& password = {}) {
    // The channels are made while the window opens, so the proxy settings have to be complete
    // before `open()`. A password only has an effect with a user name: without one, `ProxyAuth` is
    // off.
    h.pretendLogin();
    TROperator& op = h.base.ctx.Operator;
    op.QuoteHost = "127.0.0.1";
    op.QuotePort = h.base.sim.quotePort();
    op.UseProxy = true;
    op.ProxyHost = "127.0.0.1";
    op.ProxyPort = port;
    op.ProxyAuth = !user.empty();
    op.ProxyUser = user;
    op.ProxyPassword = password;
    return h.open();
}

// Null when the channel is not a proxied one, or when there is none, so callers assert on the
// result first.
ProxiedUdpChannel* Proxied(UdpChannel* channel) {
    return qobject_cast<ProxiedUdpChannel*>(channel);
}

TEST(ReturnChannelErrors, AProxyThatFailsTheChannelsIsHeardInItsOwnWords) {
    using Script = ScriptedSocksUdpServer::Script;
    struct Case {
        const char* name;
        Script script;
        // The proxy's port is the scripted proxy's; else a port nobody listens on, taken while
        // the scripted proxy holds its own (so that it cannot be given the same one).
        bool listening;
        std::string user;
        std::string password;
        const char* text;
    };
    // The words differ by the stage that fails: the association refused with the proxy's reply
    // code, the password rejected, no connection at all, and a name that cannot be sent. SOCKS
    // gives the length of the user name in one byte, so 255 is the longest and 256 characters are
    // one too many.
    const Case cases[] = {
        {"no UDP", {.reply = 0x07}, true, "", "", "代理服务器不支持UDP!错误码是7"},
        {"password refused",
         {.method = 0x02, .user = "u", .password = "right"},
         true,
         "u",
         "wrong",
         "代理服务器身份验证失败!错误码是12006"},
        {"proxy unreachable",
         {},
         false,
         "",
         "",
         "无法连接到代理服务器，错误码是10061"},
        // Refused before a connection is tried.
        {"user name too long",
         {.method = 0x02},
         true,
         std::string(256, 'u'),
         "p",
         "代理服务器身份验证失败!错误码是12007"},
    };
    WidgetTestApp();  // before the proxy: its sockets need the event loop
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSocksUdpServer proxy(c.script);
        MainHarness h;
        TfrmMain* form =
            OpenThroughProxy(h, std::to_string(c.listening ? proxy.port() : ClosedTcpPort()),
                             c.user, c.password);
        ASSERT_NE(form, nullptr) << h.shownTexts();
        // "At least 2" rather than "exactly 2", so a surplus row fails in the comparison below,
        // where its text can be seen, and not as a timeout here.
        ASSERT_TRUE(PumpUntil([&] { return RowsOf(*form).size() >= 2; })) << RowsOf(*form).size();
        Settle();
        // One row a channel: the failed listen, and what the proxy said.
        const std::string own = "[" + G(c.text) + "]";
        EXPECT_EQ(RowsOf(*form), (std::vector<std::string>{G(kReturnsListenFailed) + own,
                                                           G(kQuotesListenFailed) + own}));
        // Both channels are still the proxied kind and not ready: a failing proxy must not make
        // them fall back to a direct socket.
        for (UdpChannel* channel : {form->WSocketRealBack(), form->WSocketPrice()}) {
            ASSERT_NE(Proxied(channel), nullptr);
            EXPECT_FALSE(channel->isReady());
        }
    }
}

TEST(ReturnChannelErrors, TheEndOfTheAssociationIsOneRowOfItsChannel) {
    struct Case {
        const char* name;
        UdpChannel::Kind proxied;  // the one channel made
        const char* row;
    };
    const Case cases[] = {
        {"returns", UdpChannel::Kind::Returns,
         "错误：接收回报侦听失败，请检查代理网络是否正常！！"},
        {"quotes", UdpChannel::Kind::Quotes, "错误：接收行情侦听失败，请检查代理网络是否正常！！"},
    };
    WidgetTestApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSocksUdpServer proxy(ScriptedSocksUdpServer::Script{});
        MainHarness h;
        // A null result means that channel is not made. With only one channel there, any row in
        // the list must come from it.
        h.env.udpChannels = [&c](UdpChannel::Kind kind,
                                 const TROperator& op) -> std::unique_ptr<UdpChannel> {
            if (kind != c.proxied) return nullptr;
            return std::make_unique<ProxiedUdpChannel>(op);
        };
        TfrmMain* form = OpenThroughProxy(h, std::to_string(proxy.port()));
        ASSERT_NE(form, nullptr) << h.shownTexts();
        UdpChannel* channel =
            c.proxied == UdpChannel::Kind::Returns ? form->WSocketRealBack() : form->WSocketPrice();
        // The association has to stand before it is ended; a failure earlier than this would be a
        // failed listen, which has another text.
        ASSERT_TRUE(PumpUntil([&] { return channel->isReady(); }));
        // A SOCKS UDP association lives only as long as the TCP connection that asked for it, so
        // closing that one ends the channel although its UDP socket is untouched.
        proxy.closeControl();
        ASSERT_TRUE(PumpUntil([&] { return !RowsOf(*form).empty(); }));
        Settle();
        EXPECT_EQ(RowsOf(*form), std::vector<std::string>{G(c.row)});
        EXPECT_FALSE(channel->isReady());
    }
}

// The SOCKS header of a datagram from address:port.
std::string FromHeader(uint32_t address, quint16 port) {
    // The length is given because the text begins with zero bytes and would otherwise be read as
    // empty. The four bytes are two reserved ones, fragment 0 and address type 1 for IPv4.
    std::string h("\0\0\0\x01", 4);
    // High byte first: 0x7F000001 becomes 7F 00 00 01, and port 4000 (0x0FA0) becomes 0F A0. With
    // the four bytes before them the header is 10 bytes long.
    for (int shift : {24, 16, 8, 0}) h += static_cast<char>((address >> shift) & 0xFF);
    h += static_cast<char>(port >> 8);
    h += static_cast<char>(port & 0xFF);
    return h;
}

TEST(ReturnChannelErrors, ThroughTheProxyOnlyTheServersHostGetsInAndTheRestIsToldOnce) {
    WidgetTestApp();
    ScriptedSocksUdpServer proxy(ScriptedSocksUdpServer::Script{});
    MainHarness h;
    // Only the returns channel is made, so the quote channel cannot add rows of its own.
    h.env.udpChannels = [](UdpChannel::Kind kind,
                           const TROperator& op) -> std::unique_ptr<UdpChannel> {
        if (kind != UdpChannel::Kind::Returns) return nullptr;
        return std::make_unique<ProxiedUdpChannel>(op);
    };
    TfrmMain* form = OpenThroughProxy(h, std::to_string(proxy.port()));
    ASSERT_NE(form, nullptr) << h.shownTexts();
    ProxiedUdpChannel* channel = Proxied(form->WSocketRealBack());
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return channel->isReady(); }));
    const std::string warning = G("警告：收到非服务器地址的数据包，已丢弃！");
    auto frame = [](const char* no) {
        return Frame('3', Structured(no, "上海交易所", "买入", "开仓", "1", "1", '2'));
    };

    // Relayed from another host: dropped and told.
    ASSERT_TRUE(proxy.relaySend(FromHeader(0x7F000002, h.base.sim.pushPort()) + frame("1")));
    ASSERT_TRUE(PumpUntil([&] { return !RowsOf(*form).empty(); }));
    // Past the relay, with a header naming the server: dropped, not told again.
    UdpPeer stranger;
    // Goes directly to the channel's port and not through the proxy. The header is written by the
    // sender and proves nothing; what counts is where the datagram itself came from.
    ASSERT_TRUE(stranger.sendTo(channel->localPort(),
                                FromHeader(0x7F000001, h.base.sim.pushPort()) + frame("2")));
    // No row is expected from this one, so the socket's own counter is the only sign that it has
    // arrived and been dropped.
    ASSERT_TRUE(PumpUntil([&] { return channel->socket().droppedForeign() == 1; }));
    // Relayed from the server's host, another port: taken.
    ASSERT_TRUE(proxy.relaySend(FromHeader(0x7F000001, 4000) + frame("3")));
    ASSERT_TRUE(PumpUntil([&] { return RowsOf(*form).size() == 2; }));
    EXPECT_EQ(RowsOf(*form),
              (std::vector<std::string>{warning, G("委托号：[3] 下单成功：[主场单号：X3]")}));
    // One, not two: the datagram that came past the relay was stopped in the socket and never
    // reached the intake, which counts only the one relayed from 127.0.0.2.
    EXPECT_EQ(form->Returns()->intake().foreignCount(), 1);
}

}  // namespace
