// The status line, the refresh of the page shown with its throttle, the agent data query of the
// first visit to the order page, the idle count of the screen lock and the lock button.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/qt_gbk.h"
#include "main_form_harness.h"
#include "support/qt_app.h"

namespace {

QLabel* Hint(TfrmMain& f) {
    return f.findChild<QLabel*>("pnlHint");
}

// ShowStatusHint takes no arguments: it reads the kind and text from the context, so they have to
// be put there first.
void Show(TfrmMain& f, char kind, const char* utf8) {
    f.Environment().ctx.StatusDisplay = {kind, G(utf8)};
    f.ShowStatusHint();
}

TEST(StatusLine, ThreeKindsInTheirColours) {
    MainHarness h;
    h.pretendLogin();
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    f.show();
    struct Case {
        char kind;
        const char* text;
        QColor color;
    } cases[] = {
        {'0', "正在等待『查委托』应答...", QColor(0, 0, 0)},
        {'1', "『委托确认』失败：资金不足", QColor(255, 0, 0)},
        {'2', "『委托确认』返回成功！", QColor(0, 128, 0)},
    };
    std::vector<QImage> shots;
    for (const Case& c : cases) {
        Show(f, c.kind, c.text);
        EXPECT_EQ(Hint(f)->text(), U8(c.text));
        // The palette tells which colour was set, the grab below which one was painted; a style
        // sheet could make the two differ.
        EXPECT_EQ(Hint(f)->palette().color(QPalette::WindowText), c.color);
        QCoreApplication::processEvents();
        const QImage text = Hint(f)->grab().toImage();
        EXPECT_TRUE(HasPixelsNear(text, c.color, 20, 40)) << c.kind;
        // Red and green are looked for where they don't belong: both for the black text, green for
        // the red one and red for the green one. Black is not looked for in the coloured texts.
        for (const QColor& other : {QColor(255, 0, 0), QColor(0, 128, 0)})
            if (other != c.color) {
                EXPECT_FALSE(HasPixelsNear(text, other, 20, 40)) << c.kind;
            }
        shots.push_back(f.PnlStatus->grab().toImage());
    }
    // The three status bars one under the other.
    QImage sheet(shots[0].width(), shots[0].height() * 3, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels. The three shots, drawn at 0, 1 and 2
    // times the height of the first, cover it as long as they are of equal size.
    QPainter painter(&sheet);
    for (int i = 0; i < 3; ++i) painter.drawImage(0, i * shots[0].height(), shots[i]);
    painter.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString(TestOutputFolder() + "status_line.png")));

    // Any other kind leaves the panel but is the last text.
    Show(f, '3', "内部");
    EXPECT_EQ(Hint(f)->text(), U8("『委托确认』返回成功！"));
    EXPECT_EQ(f.LastHintText, G("内部"));
}

TEST(StatusLine, FailureTextKeptForOneUpdate) {
    MainHarness h;
    h.pretendLogin();
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    Show(f, '1', "『检查合约代码』失败：合约不存在");
    // The flag works for one call: the waiting text right after the failure is swallowed and
    // clears the flag, so the same text sent again gets through.
    f.KeepFailHintOnce = true;
    Show(f, '0', "正在等待『检查合约代码』应答...");
    EXPECT_EQ(Hint(f)->text(), U8("『检查合约代码』失败：合约不存在"));
    EXPECT_FALSE(f.KeepFailHintOnce);
    Show(f, '0', "正在等待『检查合约代码』应答...");
    EXPECT_EQ(Hint(f)->text(), U8("正在等待『检查合约代码』应答..."));
}

TEST(PageChange, ThrottleRefreshAndTheAgentDataQuery) {
    MainHarness h;
    std::vector<std::string> agentQueries;
    h.base.sim.trade().handlers().add("5420", [&](const SimRequest& r, SimSession&) {
        agentQueries.push_back(r.body);
        return SimReply::Ok("");
    });
    ASSERT_TRUE(h.login("80001", "111111")) << h.shownTexts();  // rights "156" after the login
    std::map<std::string, int> refreshed;
    h.env.pages.push_back([&](TfrmMain& main) {
        for (QWidget* page : {main.TabsQueryEntrust, main.TabsNormalEntrust, main.TabsHold})
            main.SetPageRefresh(
                page, [&refreshed, page] { ++refreshed[page->objectName().toStdString()]; });
    });
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    ASSERT_TRUE(h.showAndActivate());
    QTabWidget* pages = f.PageControlLumbrook;

    struct Step {
        int afterMs;
        QWidget* page;
        bool refused;
    } steps[] = {
        {0, f.TabsQueryEntrust, false},
        {200, f.TabsHold, true},      // a quarter second has not passed
        {100, f.TabsEntrust, false},  // 0.3 s after the last change that went through
        {250, f.TabsHold, false},
    };
    for (const Step& s : steps) {
        h.base.messages.clear();
        h.base.clock.advance(s.afterMs);
        pages->setCurrentWidget(s.page);
        EXPECT_EQ(h.base.messages.shown.size(), s.refused ? 1u : 0u)
            << s.page->objectName().toStdString();
        if (s.refused) {
            EXPECT_EQ(h.base.messages.texts().value(0), U8("你查询的频率太快了，请减慢按键速度！"));
        }
    }
    EXPECT_EQ(refreshed, (std::map<std::string, int>{
                             {"TabsQueryEntrust", 1}, {"TabsNormalEntrust", 1}, {"TabsHold", 1}}));
    // The first visit to the order page asked for the agent data once (rights hold "1").
    EXPECT_FALSE(f.Timer().state().AgentDataPending);
    h.base.clock.advance(1000);
    pages->setCurrentWidget(f.TabsEntrust);
    ASSERT_TRUE(PumpUntil([&] { return h.base.ctx.Operator.MaySend; }));
    EXPECT_EQ(agentQueries, std::vector<std::string>{"0||80001|111111|"});
}

TEST(ScreenLock, IdleCountResetByKeysAndClicksOnly) {
    // A key press counts when it carries text or Alt; a bare arrow press does not, though its
    // release does.
    struct Case {
        const char* name;
        // A factory, since each event is needed afresh in both rounds. sendEvent leaves ownership
        // with the caller, so the unique_ptr below deletes it.
        std::function<QEvent*()> make;
        bool resets;
    } cases[] = {
        {"key release", [] { return new QKeyEvent(QEvent::KeyRelease, Qt::Key_Left, {}); }, true},
        {"character", [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, "a"); }, true},
        {"Alt key", [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier); },
         true},
        {"arrow key down", [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, {}); }, false},
        {"mouse press",
         [] {
             return new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                                    Qt::LeftButton, Qt::LeftButton, {});
         },
         true},
        {"mouse move",
         [] {
             return new QMouseEvent(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton,
                                    Qt::NoButton, {});
         },
         false},
    };
    MainHarness h;
    h.pretendLogin();
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    f.show();
    // With the lock off even a resetting event leaves the count alone, while ResetsIdleCount gives
    // the same answer in both rounds.
    for (const bool lockOn : {true, false}) {
        f.LockScreenFlag = lockOn;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<QEvent> event(c.make());
            EXPECT_EQ(ResetsIdleCount(*event), c.resets);
            // 7 is just a count other than 0, so a reset shows. The event goes to the label and
            // not to the form, so the form has to notice input to its child.
            f.IdleTicks = 7;
            QCoreApplication::sendEvent(f.pnlHint, event.get());
            EXPECT_EQ(f.IdleTicks, lockOn && c.resets ? 0 : 7) << lockOn;
        }
    }
}

TEST(ScreenLock, LockButtonAsksForThePasswordAndCancelCloses) {
    for (const int kind : {1, 3}) {
        MainHarness h;
        h.pretendLogin();
        h.base.ctx.Operator.PasswordKind = kind;
        ASSERT_NE(h.open(), nullptr);
        TfrmMain& f = *h.form;
        f.show();
        QString prompt;
        std::string scrambled;
        std::function<void(bool)> done;
        // Keeps the callback instead of opening a dialog, so the click returns at once and the
        // test gives the answer itself.
        f.showLockDialog = [&](const QString& p, const std::string& s,
                               std::function<void(bool)> d) {
            prompt = p;
            scrambled = s;
            done = std::move(d);
        };
        f.btnLockScreenClick();
        EXPECT_EQ(prompt, kind == 1 ? U8("交易密码：") : U8("资金密码："));
        // Six characters and three more for each one of the password: a password of 6 gives 24.
        EXPECT_EQ(scrambled.size(), 6 + 3 * h.base.ctx.Operator.Password.size());
        EXPECT_NE(scrambled.find_first_not_of("0123456789"), 0u);
        ASSERT_TRUE(done);
        done(true);
        EXPECT_TRUE(f.isVisible());
        // Each click hands over its own callback, so a second click gives a fresh one to answer
        // with false.
        f.btnLockScreenClick();
        done(false);
        EXPECT_FALSE(f.isVisible());
    }
}

// The idle lock: LockTime seconds (five ticks a second) without input ask for the lock dialog
// after the tick, once per idle period; input starts the count again.
TEST(ScreenLock, IdleLockAtLockTimeTimesFiveIdleTicks) {
    MainHarness h;
    h.pretendLogin();
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    f.LockScreenFlag = true;
    f.LockTime = 600;
    f.IdleTicks = 0;
    SystemTimer& timer = f.Timer();
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) timer.tick();
    };
    ticks(2999);
    EXPECT_EQ(timer.deferredCount(), 0u);
    f.IdleTicks = 0;  // input: the count starts again
    ticks(2999);
    EXPECT_EQ(timer.deferredCount(), 0u);
    ticks(1);
    EXPECT_EQ(f.IdleTicks, 3000);
    EXPECT_EQ(timer.deferredCount(), 1u);
    ticks(10);
    EXPECT_EQ(timer.deferredCount(), 1u);  // once per idle period
}

// The dialog of the idle lock opens after the tick with the password's prompt; cancelled, the
// window closes and the timer never starts again.
TEST(ScreenLock, CancelledIdleLockClosesTheWindowForGood) {
    MainHarness h;
    h.pretendLogin();
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    f.show();
    QString prompt;
    f.showLockDialog = [&](const QString& p, const std::string&, std::function<void(bool)> done) {
        prompt = p;
        done(false);
    };
    f.LockScreenFlag = true;
    f.LockTime = 1;
    f.IdleTicks = 4;
    f.Timer().TmrSystemTimer();
    ASSERT_TRUE(PumpUntil([&] { return !f.Timer().inTick(); }));
    EXPECT_EQ(prompt, U8("交易密码："));
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.Timer().isShutDown());
    EXPECT_FALSE(f.TmrSystem->isActive());
}

// The first tick fills the login information page's labels.
TEST(MainFormStatus, LoginInformationLabelsOnTheFirstTick) {
    MainHarness h;
    h.pretendLogin();
    TROperator& op = h.base.ctx.Operator;
    op.LastTradeDate = "20261218";
    op.CurrentTradeDate = "20261221";
    op.LastLoginDate = "x";
    op.LastLoginTime = "93005";
    op.LastLoginIp = "10.0.0.7";
    ASSERT_NE(h.open(), nullptr);
    TfrmMain& f = *h.form;
    f.Timer().state().FirstTickDone = false;
    f.Timer().tick();
    EXPECT_EQ(f.StxtLastTradeDate->text(), U8("2026年12月18日"));
    EXPECT_EQ(f.StxtCurrentTradeDate->text(), U8("2026年12月21日"));
    EXPECT_EQ(f.StxtLastLoginDate->text(), QStringFromGbk(IntDateToChineseText(0)));
    EXPECT_EQ(f.StxtLastLoginTime->text(), "09:30:05");
    EXPECT_EQ(f.StxtLastLoginIp->text(), "10.0.0.7");
}

}  // namespace
