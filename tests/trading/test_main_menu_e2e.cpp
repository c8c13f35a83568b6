// The main popup menu of the real window: its page keys, the refresh, the help and the throttle.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include "common/ui/message_service.h"
#include "common/ui/new_list.h"
#include "mainform/quote_intake.h"
#include "support/qt_app.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_page_fixture.h"

namespace {

TEST(MainMenuE2e, PageKeysRefreshHelpAndThrottle) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    TfrmMain& form = *f.form;
    QTabWidget& pages = *form.PageControlLumbrook;
    // The offscreen platform can leave no window active after a page change; a trader's
    // window is active while the trader types.
    auto activate = [&] { QApplication::setActiveWindow(&form); };
    auto press = [&](QKeySequence key) {
        f.h.base.clock.advance(1000);  // past the throttle
        activate();
        QTest::keySequence(&form, key);
        QApplication::processEvents();
    };

    // Each key shows its page and refreshes it: 查委托 asks for the orders.
    const size_t ordersBefore = f.bodies("5301").size();
    press(Qt::Key_F4);
    EXPECT_EQ(pages.currentWidget(), form.TabsQueryEntrust);
    EXPECT_TRUE(f.waitFor("5301", ordersBefore + 1));
    press(Qt::Key_F7);
    EXPECT_EQ(pages.currentWidget(), form.TabsHold);
    press(Qt::Key_F3);
    EXPECT_EQ(pages.currentWidget(), form.TabsEntrust);

    // 刷新 (F5, as the hint line says) changes no page and refreshes the one shown: the orders
    // under the entry.
    const size_t before = f.bodies("5301").size();
    press(Qt::Key_F5);
    EXPECT_EQ(pages.currentWidget(), form.TabsEntrust);
    EXPECT_TRUE(f.waitFor("5301", before + 1));

    // Faster than a third of the interval: refused, nothing changes.
    f.h.base.clock.advance(100);
    form.mnuQueryReal->trigger();
    EXPECT_EQ(pages.currentWidget(), form.TabsEntrust);
    ASSERT_FALSE(f.h.base.messages.shown.empty());
    EXPECT_EQ(f.h.base.messages.shown.back().text, U8("你查询的频率太快了，请减慢按键速度！"));

    // Help (F1, as the hint line says) on the order page shows the normal entry's text; on a
    // query page nothing.
    press(Qt::Key_F1);
    auto* help = form.findChild<QDialog*>("TfrmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->findChild<QPlainTextEdit*>("MemoInfo")->toPlainText().startsWith(
        U8("普通委托：")));
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::setActiveWindow(&form);  // no window manager gives it back
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    press(Qt::Key_F6);
    ASSERT_EQ(pages.currentWidget(), form.TabsQueryReal);
    f.h.base.clock.advance(1000);
    form.mnuHelp->trigger();
    EXPECT_EQ(form.findChild<QDialog*>("TfrmHelp"), nullptr);

    // Alt+2 and Alt+1 switch the tabs under the entry, on the order page only.
    press(Qt::Key_F3);
    ASSERT_EQ(pages.currentWidget(), form.TabsEntrust);
    NormalEntrustPage& entry = *f.page;
    ASSERT_TRUE(entry.NormalPageActive());
    activate();
    QTest::keySequence(&form, QKeySequence(Qt::ALT | Qt::Key_2));
    EXPECT_EQ(entry.PageControlEntrustHold->currentWidget(), entry.TabsEntrustHoldHold);
    QTest::keySequence(&form, QKeySequence(Qt::ALT | Qt::Key_1));
    EXPECT_EQ(entry.PageControlEntrustHold->currentWidget(), entry.TabsEntrustHoldEntrust);

    // 基本委托 on the normal entry clears it.
    entry.EdtNormalEntrustAmount->setText(QStringLiteral("3"));
    f.h.base.clock.advance(1000);
    form.mnuNormalEntrust->trigger();
    EXPECT_TRUE(entry.EdtNormalEntrustAmount->text().isEmpty());
}

// 自选行情设置 is offered while a quote list has the focus (the menu opening over the list keeps
// it) and shows the 系统 page with its tab 自选行情.
TEST(MainMenuE2e, OwnQuoteSettingsItemOverTheQuoteListsOpensTheirSettings) {
    OrderPageFixture f;
    ASSERT_TRUE(f.ok) << f.h.shownTexts();
    TfrmMain& form = *f.form;
    auto* item = form.findChild<QAction*>("mnuPriceConfig");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(form.PopupMenuMain->actions().contains(item));
    EXPECT_FALSE(item->isVisible());
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    TNewList& quotes = *form.Quotes()->list(QuotePage::Zhengzhou);
    form.PageControlPrice->setCurrentWidget(form.TabSZzPrice);
    quotes.setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return quotes.hasFocus(); }));
    EXPECT_TRUE(item->isVisible());
    form.PopupMenuMain->popup(quotes.mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(PumpUntil([&] { return form.PopupMenuMain->isVisible(); }));
    EXPECT_TRUE(item->isVisible());
    form.PopupMenuMain->close();

    f.h.base.clock.advance(1000);  // past the throttle of page changes
    item->trigger();
    EXPECT_EQ(form.PageControlLumbrook->currentWidget(), form.TabSConfig);
    EXPECT_EQ(form.PageControlConfig->currentWidget(),
              form.findChild<QWidget*>("TabSSelectPriceCode"));

    // The focus elsewhere: the item goes.
    f.page->ComboBoxNormalEntrustCode->setFocus(Qt::MouseFocusReason);
    f.h.base.clock.advance(1000);
    form.PageControlLumbrook->setCurrentWidget(form.TabsEntrust);
    f.page->ComboBoxNormalEntrustCode->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return !quotes.hasFocus(); }));
    EXPECT_FALSE(item->isVisible());
}

}  // namespace
