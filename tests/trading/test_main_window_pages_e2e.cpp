// Small pages and controls of the real window: the order-log page, the switch of the trade
// server, the first activation's focus and the fund password's funds page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "common/common_fields.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/order_log.h"
#include "common/ui/new_list.h"
#include "platform/process_start.h"
#include "support/fakes/recording_process_starter.h"
#include "support/fakes/recording_sound_alerts.h"
#include "support/qt_app.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_log_page.h"
#include "trading/order_page_fixture.h"
#include "trading/query_busin_page.h"
#include "trading/query_entrust_page.h"

namespace {

TEST(MainWindowPagesE2e, OrderLogShowsTheClientsOwnLogOnly) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    const ProgramContext& ctx = f.h.base.ctx;
    auto* page = f.form->findChild<OrderLogPage*>("OrderLogPage");
    ASSERT_NE(page, nullptr);
    const std::tm now = LocalTimeNow();
    std::string error;
    ASSERT_TRUE(AppendOrderLog(ctx.ExeDir, 80001, G("|80001|买入|"), ctx.Protocol.logMask, now,
                               error))
        << error;
    ASSERT_TRUE(AppendOrderLog(ctx.ExeDir, 80001, G("|『委托确认』返回成功！|"),
                               ctx.Protocol.logMask, now, error));

    // The page's refresh: today's log, decoded, the owner mark gone.
    f.h.base.clock.advance(1000);
    f.form->PageControlLumbrook->setCurrentWidget(f.form->tsSeeOperator);
    const QStringList lines = page->mmoOrder->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << page->mmoOrder->toPlainText().toStdString();
    EXPECT_TRUE(lines[0].endsWith(U8("|80001|买入|")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("#13#10")));
    EXPECT_TRUE(lines[1].contains(U8("返回成功")));

    // A day without a log, and a day before any log could exist.
    f.h.base.messages.clear();
    for (const QDate& day : {QDate(2020, 1, 2), QDate(2008, 4, 30)}) {
        page->DateTimePickerOrderLog->setDate(day);
        page->BitBtnQueryOrderLog->click();
        EXPECT_TRUE(page->mmoOrder->toPlainText().isEmpty());
        ASSERT_FALSE(f.h.base.messages.shown.empty());
        EXPECT_EQ(f.h.base.messages.shown.back().text, U8("无该天的委托日志！"));
    }

    // Another client's log copied into this client's folder is refused.
    const std::tm other = [] {
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 5;
        return t;
    }();
    ASSERT_TRUE(AppendOrderLog(ctx.ExeDir, 80002, G("|80002|"), ctx.Protocol.logMask, other,
                               error));
    QFile::copy(QString::fromStdString(OrderLogPath(ctx.ExeDir, 80002, other)),
                QString::fromStdString(OrderLogPath(ctx.ExeDir, 80001, other)));
    page->DateTimePickerOrderLog->setDate(QDate(2026, 1, 5));
    page->BitBtnQueryOrderLog->click();
    EXPECT_TRUE(page->mmoOrder->toPlainText().isEmpty());
    EXPECT_EQ(f.h.base.messages.shown.back().text, U8("没有权限查看该客户的委托日志!"));
}

TEST(MainWindowPagesE2e, TradeServerSwitchAsksThenStartsTheProgramAgain) {
    RecordingStarter starter;
    OrderPageFixture f("80001", "111111", [&](MainHarness& h) { h.env.processes = &starter; });
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    auto* panel = f.form->findChild<QLabel*>("pnlTradeIp");
    ASSERT_NE(panel, nullptr);

    f.h.base.messages.answers = {MessageButton::No};
    QTest::mouseDClick(panel, Qt::LeftButton);
    EXPECT_EQ(f.h.base.messages.shown.back().text, U8("是否要切换交易服务器地址？"));
    EXPECT_TRUE(f.form->isVisible());
    EXPECT_TRUE(starter.started.empty());

    f.h.base.messages.answers = {MessageButton::Yes};
    QTest::mouseDClick(panel, Qt::LeftButton);
    EXPECT_FALSE(f.form->isVisible());
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0], QCoreApplication::applicationFilePath());
}

// The first activation puts the focus on the entry's first input.
TEST(MainWindowPagesE2e, FirstActivationFocusesTheFirstInput) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.page->ComboBoxNormalEntrustCode));
}

// The fund password: no holdings on the funds page, the funds list fills it.
TEST(MainWindowPagesE2e, FundPasswordShowsFundsWithoutHoldings) {
    MainHarness h;
    RecordingSoundAlerts sounds;
    UseProgramAssembly(h, sounds);
    ASSERT_TRUE(h.login("80001", "222222", true)) << h.shownTexts();
    ASSERT_NE(h.open(), nullptr);
    auto* holds = h.form->findChild<TNewList*>("dxTreeListHoldsInfo");
    ASSERT_NE(holds, nullptr);
    h.form->show();
    h.form->PageControlLumbrook->setCurrentWidget(h.form->TabsHold);
    QApplication::processEvents();
    EXPECT_FALSE(holds->isVisible());
    EXPECT_TRUE(h.form->findChild<TNewList*>("dxTreeListQueryFund")->isVisible());
    EXPECT_FALSE(h.form->mnuEntrust->isEnabled());
}

}  // namespace

namespace {

// The display flags the client left: the quote area and the returns panel stay hidden.
TEST(MainWindowPagesE2e, DisplayFlagsHideTheQuoteAreaAndTheReturns) {
    for (const bool shown : {true, false}) {
        MainHarness h;
        RecordingSoundAlerts sounds;
        UseProgramAssembly(h, sounds);
        ASSERT_TRUE(h.login("80001", "111111")) << h.shownTexts();
        const std::string flag = shown ? "1" : "0";
        QDir().mkpath(QString::fromStdString(h.clientFile("")));
        h.base.folder.write("80001/LumbrookNormal.ini", "[FormSize]\r\n" + G("是否显示行情") +
                                                            "=" + flag + "\r\n" +
                                                            G("是否显示回报") + "=" + flag + "\r\n");
        ASSERT_NE(h.open(), nullptr);
        h.form->show();
        QApplication::processEvents();
        EXPECT_EQ(h.form->pnlPriceList->isVisible(), shown);
        EXPECT_EQ(h.form->pnlEntrustBottom->isVisible(), shown);
    }
}

}  // namespace

namespace {

// The order list's answer asks for the exchange clocks while they are unknown.
TEST(MainWindowPagesE2e, OrderListAsksForTheExchangeClocks) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    auto asked = [&] { return std::count(f.written.begin(), f.written.end(), "5506"); };
    f.h.base.clock.advance(1000);
    f.list->RefreshEntrustList();
    ASSERT_TRUE(PumpUntil([&] { return asked() >= 1; })) << f.hint().toStdString();
    const auto& offsets = f.form->Timer().state().ExchangeTimeOffsets;
    ASSERT_TRUE(PumpUntil([&] {
        return std::any_of(offsets.begin(), offsets.end(), [](int64_t o) { return o != 0; });
    }));
}

}  // namespace

namespace {

// A '|' or a line break typed into a field that goes into a request would shift every later
// field: each such input refuses it with a message naming the field, and nothing is sent.
TEST(MainWindowPagesE2e, TypedSeparatorsAreRefusedBeforeAnythingIsSent) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    auto* orders = f.form->findChild<QueryEntrustPage*>("QueryEntrustPage");
    auto* fills = f.form->findChild<QueryBusinPage*>("QueryBusinPage");
    ASSERT_TRUE(orders && fills);
    struct Case {
        const char* name;
        QWidget* input;
        std::function<void(const QString&)> enter;  // puts the text in and asks
        const char* function;
    };
    NormalEntrustPage& p = *f.page;
    const Case cases[] = {
        {"order code", p.ComboBoxNormalEntrustCode,
         [&](const QString& t) {
             f.focus(p.ComboBoxNormalEntrustCode);
             p.ComboBoxNormalEntrustCode->setEditText(t);
             f.page->ComboBoxNormalEntrustCodeChange(p.ComboBoxNormalEntrustCode);
             f.focus(p.EdtNormalEntrustAmount);
         },
         "5200"},
        {"order query code", orders->EdtQueryEntrustCode,
         [&](const QString& t) {
             orders->EdtQueryEntrustCode->setText(t);
             orders->QueryEntrusts();
         },
         "5301"},
        {"fill query code", fills->EdtQueryBusinCode,
         [&](const QString& t) {
             fills->EdtQueryBusinCode->setText(t);
             fills->QueryBusins();
         },
         "5302"},
    };
    for (const Case& c : cases) {
        for (const char* text : {"SR|705", "SR705\r", "SR\n705"}) {
            SCOPED_TRACE(std::string(c.name) + " " + text);
            f.h.base.messages.clear();
            const auto before = std::count(f.written.begin(), f.written.end(), c.function);
            c.enter(QString::fromLatin1(text));
            QApplication::processEvents();
            EXPECT_EQ(std::count(f.written.begin(), f.written.end(), c.function), before);
            ASSERT_FALSE(f.h.base.messages.shown.empty());
            EXPECT_EQ(f.h.base.messages.shown.front().text,
                      U8("合约代码不能含有“|”或换行符！"));
        }
    }
}

}  // namespace

namespace {

// Two pages ask for contract data (5200): each gets the answer to its own request, a tap sees
// every answer, a request that names no way back leaves it where the last one set it, and an
// answer no route claims leaves the packet's outcome on the status line.
TEST(MainWindowPagesE2e, AnswerRoutesGiveEachPageItsOwnAnswer) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    TfrmMain& form = *f.form;
    const PageId otherPage = PageId::Parked;  // a page with no route of its own yet
    std::vector<std::string> tapped;
    std::vector<std::string> other;
    form.Dispatcher().addTap("5200", [&](const Answer& a) { tapped.push_back(a.text); });
    form.Dispatcher().addRoute("5200", {[&](const Answer& a) { return a.origin == otherPage; },
                                        [&](const Answer& a) { other.push_back(a.text); }});
    const TROperator& op = f.h.base.ctx.Operator;
    auto ask = [&](const std::string& code, Origin from) {
        return form.Send("5200", RequestBody(op).typed(code, "合约代码"), from);
    };

    ASSERT_TRUE(f.enterCode("SR705"));  // the normal entry's own check
    const QString limit = f.page->lblUpLimited->text();
    ASSERT_FALSE(limit.isEmpty());
    EXPECT_EQ(tapped.size(), 1u);
    EXPECT_TRUE(other.empty());

    ASSERT_TRUE(ask("cu0705", Origin::Page(otherPage)));
    ASSERT_TRUE(PumpUntil([&] { return other.size() == 1; }));
    EXPECT_EQ(tapped.size(), 2u);
    EXPECT_EQ(f.page->lblUpLimited->text(), limit) << "the entry kept its own contract";

    // The entry's own refresh of its contract names no way back: the answer still goes to the
    // page that asked last.
    f.page->RefreshCodeInfo();
    ASSERT_TRUE(PumpUntil([&] { return other.size() == 2; }));
    EXPECT_EQ(f.page->lblUpLimited->text(), limit);

    // Nobody's: no route claims it.
    for (Origin from : {Origin::Page(PageId::Transfer), Origin::Nobody()}) {
        const size_t seen = tapped.size();
        ASSERT_TRUE(ask("cu0705", from));
        ASSERT_TRUE(PumpUntil([&] { return tapped.size() == seen + 1; }));
        EXPECT_EQ(other.size(), 2u);
        EXPECT_EQ(f.page->lblUpLimited->text(), limit);
        EXPECT_EQ(f.hint(), U8("『检查合约代码』返回成功！"));
    }
}

}  // namespace
