// The screen lock of the main window with its own lock dialog: the idle count of the system
// timer and the lock button open it, the login password opens the window again, a wrong one
// leaves it locked, and the confirmed exit closes the window for good.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/ui/lock_time_dialog.h"
#include "common/ui/qt_gbk.h"
#include "main_form_harness.h"
#include "support/qt_app.h"

namespace {

TfrmLockTime* Lock(TfrmMain& f) {
    return qobject_cast<TfrmLockTime*>(f.LockDialog());
}

// Types `password` into the lock dialog and presses 确定; the messages shown by it.
QStringList Unlock(MainHarness& h, TfrmLockTime& lock, const char* password) {
    h.base.messages.clear();
    lock.edt1->setText(QString::fromUtf8(password));
    QTest::mouseClick(lock.btnOK, Qt::LeftButton);
    return h.base.messages.texts();
}

class ScreenLockE2e : public ::testing::Test {
protected:
    void SetUp() override {
        h.pretendLogin();
        h.base.ctx.Operator.Password = "pw1234";
        ASSERT_NE(h.open(), nullptr);
        h.form->show();
        TfrmMain& f = *h.form;
        f.LockScreenFlag = true;
        f.LockTime = 2;  // seconds: ten ticks
        f.IdleTicks = 0;
    }
    // Runs system timer ticks as TmrSystem does, until the lock opens or `n` ticks have run.
    int ticksUntilLocked(int n) {
        for (int i = 1; i <= n; ++i) {
            h.form->Timer().TmrSystemTimer();
            QCoreApplication::processEvents();
            if (Lock(*h.form)) return i;
        }
        return 0;
    }

    MainHarness h;
};

TEST_F(ScreenLockE2e, IdleTimeLocksAndOnlyTheLoginPasswordOpens) {
    TfrmMain& f = *h.form;
    // Input on the window starts the count again: no lock after the first nine ticks.
    EXPECT_EQ(ticksUntilLocked(9), 0);
    QTest::mouseClick(f.pnlHint, Qt::LeftButton);
    EXPECT_EQ(f.IdleTicks, 0);
    ASSERT_EQ(ticksUntilLocked(20), 10);
    TfrmLockTime* lock = Lock(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lock));
    EXPECT_TRUE(lock->isModal());
    EXPECT_EQ(lock->lbl1->text(), QString::fromUtf8("为了您的交易安全请重新输入交易密码："));
    // The timer stands still while the screen is locked.
    EXPECT_TRUE(f.Timer().inTick());
    EXPECT_FALSE(f.TmrSystem->isActive());

    EXPECT_EQ(Unlock(h, *lock, "pw12345"), QStringList{QString::fromUtf8("密码错误！")});
    EXPECT_EQ(Unlock(h, *lock, "111111"), QStringList{QString::fromUtf8("密码错误！")});
    EXPECT_EQ(Lock(f), lock);
    EXPECT_TRUE(lock->isVisible());

    QPointer<TfrmLockTime> gone(lock);
    EXPECT_TRUE(Unlock(h, *lock, " pw1234 ").isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(f.LockDialog(), nullptr);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.Timer().inTick());
    EXPECT_TRUE(f.TmrSystem->isActive());
}

TEST_F(ScreenLockE2e, CancelAsksAndEndsTheProgramOnlyOnYes) {
    TfrmMain& f = *h.form;
    ASSERT_EQ(ticksUntilLocked(10), 10);
    TfrmLockTime* lock = Lock(f);
    ASSERT_NE(lock, nullptr);

    h.base.messages.clear();
    h.base.messages.answers = {MessageButton::No};
    QTest::mouseClick(lock->btnCancel, Qt::LeftButton);
    EXPECT_EQ(h.base.messages.texts(), QStringList{QString::fromUtf8("即将退出本系统，是否继续?")});
    EXPECT_EQ(Lock(f), lock);
    EXPECT_TRUE(f.isVisible());

    // Esc asks the same question.
    h.base.messages.clear();
    h.base.messages.answers = {MessageButton::Yes};
    QTest::keyClick(lock->edt1, Qt::Key_Escape);
    EXPECT_EQ(h.base.messages.texts(), QStringList{QString::fromUtf8("即将退出本系统，是否继续?")});
    ASSERT_TRUE(PumpUntil([&] { return !f.isVisible(); }));
    EXPECT_TRUE(f.Timer().isShutDown());
    EXPECT_FALSE(f.TmrSystem->isActive());
}

// The lock button opens the same dialog with the prompt of the password the login used; a
// second press while it shows opens no second one, nor does the idle count.
TEST_F(ScreenLockE2e, LockButtonLocksWithTheFundPasswordPrompt) {
    TfrmMain& f = *h.form;
    h.base.ctx.Operator.PasswordKind = 3;
    f.btnLockScreenClick();
    TfrmLockTime* lock = Lock(f);
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lock));
    EXPECT_EQ(lock->lbl1->text(), QString::fromUtf8("为了您的交易安全请重新输入资金密码："));
    f.btnLockScreenClick();
    f.IdleTicks = f.LockTime * 5 - 1;
    f.Timer().TmrSystemTimer();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.findChildren<TfrmLockTime*>().size(), 1);
    EXPECT_EQ(Lock(f), lock);

    EXPECT_EQ(Unlock(h, *lock, ""), QStringList{QString::fromUtf8("请输入密码！")});
    EXPECT_TRUE(Unlock(h, *lock, "pw1234").isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return f.findChildren<TfrmLockTime*>().isEmpty(); }));
    EXPECT_TRUE(f.isVisible());

    // Cancelled and confirmed, the window closes.
    f.btnLockScreenClick();
    lock = Lock(f);
    ASSERT_NE(lock, nullptr);
    h.base.messages.answers = {MessageButton::Yes};
    QTest::mouseClick(lock->btnCancel, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return !f.isVisible(); }));
}

}  // namespace
