// The login dialog's soft keypad against brokerage-sim: the keys type the account and the
// password by clicks, into the edit entered last, and the login that follows goes through.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <set>
#include <vector>

#include "common/ui/soft_keypad.h"
#include "login/login_form.h"
#include "support/login_fixture.h"
#include "support/qt_app.h"

namespace {

// Always draws 0: key 0 stays on entry 0, key i (i > 0) lands on entry 36 - i.
class FirstFreeOrder : public KeyOrderSource {
public:
    int Below(int) override { return 0; }
};

class LoginKeypad : public ::testing::Test {
protected:
    void SetUp() override {
        h.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.form));
        account = h.form->findChild<QLineEdit*>("EdtClientId");
        password = h.form->findChild<QLineEdit*>("EdtClientPass");
        site = h.form->findChild<QComboBox*>("CboServerIp");
        accountKeys = h.form->findChild<QPushButton*>("SpeedButton1");
        passwordKeys = h.form->findChild<QPushButton*>("SpeedButton2");
        ASSERT_TRUE(account && password && site && accountKeys && passwordKeys);
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == account; }));
    }
    // Clicks the keypad keys that type `text` (digits and lower-case letters).
    void type(const char* text) {
        Tfrmmousekey* pad = h.form->SoftKeypad();
        ASSERT_NE(pad, nullptr);
        for (const char* c = text; *c; ++c) {
            const int i = *c <= '9' ? *c - '0' : 10 + (*c - 'a');
            QTest::mouseClick(pad->key(i), Qt::LeftButton);
        }
    }
    // As a click into the input does: the dialog becomes the active window again.
    void focus(QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return w->isActiveWindow(); }));
        w->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == w; }));
    }

    LoginHarness h;
    QLineEdit* account = nullptr;
    QLineEdit* password = nullptr;
    QComboBox* site = nullptr;
    QPushButton* accountKeys = nullptr;
    QPushButton* passwordKeys = nullptr;
};

TEST_F(LoginKeypad, ClicksTypeTheAccountAndThePasswordAndTheLoginGoesThrough) {
    EXPECT_TRUE(accountKeys->isEnabled());
    EXPECT_TRUE(passwordKeys->isEnabled());
    QTest::mouseClick(accountKeys, Qt::LeftButton);
    Tfrmmousekey* pad = h.form->SoftKeypad();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_FALSE(pad->isModal());
    EXPECT_EQ(pad->windowTitle(), U8("软键盘"));
    // Beside the dialog's right edge, level with its bottom.
    EXPECT_EQ(pad->frameGeometry().left(), h.form->frameGeometry().right() + 1);
    EXPECT_EQ(pad->frameGeometry().bottom(), h.form->frameGeometry().bottom());
    type("80001");
    EXPECT_EQ(account->text(), "80001");

    QTest::mouseClick(passwordKeys, Qt::LeftButton);
    EXPECT_EQ(h.form->SoftKeypad(), pad);  // the same keypad, now for the password
    type("111111");
    EXPECT_EQ(password->text(), "111111");
    EXPECT_EQ(account->text(), "80001");

    QTest::mouseClick(pad->btnQuit, Qt::LeftButton);
    EXPECT_EQ(h.form->SoftKeypad(), nullptr);
    // Closed on the password with an account typed: the account edit has the focus.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == account; }));
    EXPECT_EQ(password->cursorPosition(), 6);

    QTest::mouseClick(h.form->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
    ASSERT_TRUE(h.waitForOutcome());
    EXPECT_TRUE(h.result.value_or(false)) << h.messages.texts().join('|').toStdString();
    EXPECT_EQ(h.ctx.Operator.ClientNo, 80001);
    EXPECT_EQ(h.ctx.Operator.Password, "111111");
}

// The keys follow the input entered last: the account edit, else the password edit (the site
// list and the password edit both give the password).
TEST_F(LoginKeypad, TheKeysTypeIntoTheInputEnteredLast) {
    QTest::mouseClick(passwordKeys, Qt::LeftButton);
    type("1");
    focus(site);
    type("3");
    focus(account);
    type("2");
    focus(password);
    type("4");
    focus(account);
    type("5");
    // Back to the dialog by its window alone: the account edit gets the focus again but is not
    // entered anew.
    QTest::mouseClick(passwordKeys, Qt::LeftButton);
    h.form->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return h.form->isActiveWindow(); }));
    type("6");
    EXPECT_EQ(account->text(), "25");
    EXPECT_EQ(password->text(), "1346");
}

TEST_F(LoginKeypad, ThePasswordTakesEightTheAccountMore) {
    QTest::mouseClick(passwordKeys, Qt::LeftButton);
    type("abcdefghij");
    EXPECT_EQ(password->text(), "abcdefgh");
    QTest::mouseClick(accountKeys, Qt::LeftButton);
    type("1234567890");
    EXPECT_EQ(account->text(), "1234567890");
}

TEST_F(LoginKeypad, ClosingPutsTheCaretAndTheFocusBack) {
    struct Case {
        const char* name;
        bool onAccount;
        const char* accountText;
        bool closeBox;
        bool accountFocused;  // else the focus stays on the site list
    };
    const std::vector<Case> cases = {
        {"account, 确定", true, "", false, true},
        {"account, close box", true, "8", true, true},
        {"password, account typed", false, "8", false, true},
        {"password, account empty", false, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account->clear();
        password->clear();
        focus(site);
        QTest::mouseClick(c.onAccount ? accountKeys : passwordKeys, Qt::LeftButton);
        Tfrmmousekey* pad = h.form->SoftKeypad();
        ASSERT_NE(pad, nullptr);
        account->setText(U8(c.accountText));
        type("12");
        QLineEdit* served = c.onAccount ? account : password;
        served->setCursorPosition(0);
        if (c.closeBox)
            pad->close();
        else
            QTest::mouseClick(pad->btnQuit, Qt::LeftButton);
        EXPECT_EQ(h.form->SoftKeypad(), nullptr);
        EXPECT_EQ(served->cursorPosition(), served->text().size());
        QCoreApplication::processEvents();
        EXPECT_EQ(h.form->focusWidget(), c.accountFocused ? static_cast<QWidget*>(account) : site);
    }
}

TEST_F(LoginKeypad, EachNewKeypadHasANewOrderAndTheLoginsEndFreesIt) {
    QTest::mouseClick(accountKeys, Qt::LeftButton);
    std::vector<QPoint> first;
    for (int i = 0; i < Tfrmmousekey::kKeyCount; ++i)
        first.push_back(h.form->SoftKeypad()->key(i)->pos());
    QTest::mouseClick(h.form->SoftKeypad()->btnQuit, Qt::LeftButton);
    QTest::mouseClick(accountKeys, Qt::LeftButton);
    QPointer<Tfrmmousekey> pad = h.form->SoftKeypad();
    std::vector<QPoint> second;
    for (int i = 0; i < Tfrmmousekey::kKeyCount; ++i) second.push_back(pad->key(i)->pos());
    EXPECT_NE(first, second);

    h.login(U8("80001"), U8("111111"));
    ASSERT_TRUE(h.waitForOutcome());
    ASSERT_TRUE(h.result.value_or(false));
    EXPECT_TRUE(pad.isNull());
}

// The program's environment decides the key order.
TEST(LoginKeypadOrder, TheEnvironmentsSourceOrdersTheKeys) {
    LoginHarness h;
    FirstFreeOrder order;
    h.env.keyOrder = &order;
    h.open();
    h.form->findChild<QPushButton*>("SpeedButton1")->click();
    Tfrmmousekey* pad = h.form->SoftKeypad();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->key(0)->pos(), Tfrmmousekey::TablePosition(0));
    EXPECT_EQ(pad->key(1)->pos(), Tfrmmousekey::TablePosition(35));
    EXPECT_EQ(pad->key(35)->pos(), Tfrmmousekey::TablePosition(1));
}

}  // namespace
