// The fund-password dialog of a reserved withdrawal: Enter moves from the password to the amount
// and on to 确定, the amount drops every printable key but digits, '.' and blanks, and the caller
// reads both texts trimmed; 取消 closes it as rejected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/login_fixture.h"
#include "trading/enter_fund_pass_dialog.h"

namespace {

TEST(EnterFundPassDialog, TheCallerGetsTheTwoTrimmedTexts) {
    WidgetTestApp();
    TfrmEnterFundPass d;
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("请输入资金密码："));
    EXPECT_EQ(d.edt1->echoMode(), QLineEdit::Password);
    d.edt2->setText("5000.29");  // the amount the caller proposes
    d.show();
    QApplication::setActiveWindow(&d);
    d.edt1->setFocus();
    QTest::keyClicks(d.edt1, " 2222 22 ");
    QTest::keyClick(d.edt1, Qt::Key_Return);
    EXPECT_TRUE(d.edt2->hasFocus());
    d.edt2->selectAll();
    QTest::keyClicks(d.edt2, " 12a,b.5-x ");
    EXPECT_EQ(d.edt2->text(), " 12.5 ");
    QTest::keyClick(d.edt2, Qt::Key_Backspace);
    QTest::keyClick(d.edt2, Qt::Key_Backspace);
    QTest::keyClicks(d.edt2, "3");
    EXPECT_EQ(d.edt2->text(), " 12.3");
    QTest::keyClick(d.edt2, Qt::Key_Return);
    EXPECT_TRUE(d.btn1->hasFocus());
    EXPECT_TRUE(d.isVisible()) << "Enter only moves the focus";
    d.btn1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.FundPassword(), "2222 22");
    EXPECT_EQ(d.Amount(), "12.3");

    TfrmEnterFundPass cancelled;
    cancelled.show();
    cancelled.btn2->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

}  // namespace
