// The password page in the real main window against brokerage-sim: a new trading password is
// the one the next login needs (the old one is refused) and every later request of the window
// carries it, even when the box changed before the answer came; the system timer says so once.
// A new fund password is 1 to 8 digits and becomes the transfer password. The page's refusals
// send nothing, and no password typed here reaches a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "mainform/system_timer.h"
#include "support/qt_app.h"
#include "support/trade_client.h"
#include "trading/bank_transfer_page.h"
#include "trading/modi_pass_page.h"
#include "trading/order_page_fixture.h"

namespace {

// The window on the password page with 5101 and 5103 recorded as the sim read them.
class PasswordWindow {
public:
    PasswordWindow()
        : f("80001", "111111", [this](MainHarness& h) {
              HandlerTable& table = h.base.sim.trade().handlers();
              for (const char* fn : {"5100", "5101", "5103"}) {
                  const SimHandler original = *table.find(fn);
                  table.add(fn, [this, fn, original](const SimRequest& r, SimSession& s) {
                      asked[fn].push_back(r.body);
                      SimReply reply = original(r, s);
                      answeredCodes[fn].push_back(reply.returnCode);
                      return reply;
                  });
              }
          }) {
        if (!f.ok) return;
        page = f.form->findChild<ModiPassPage*>();
        if (!page) return;
        f.h.base.clock.advance(1000);
        f.form->Pages().show(PageId::Password);
        QApplication::processEvents();
    }

    void fill(const char* old, const char* fresh, const char* repeated) {
        for (QLineEdit* e : {page->EdtOldPass, page->EdtNewPass, page->EdtNewPass2}) e->clear();
        QTest::keyClicks(page->EdtOldPass, QString::fromUtf8(old));
        QTest::keyClicks(page->EdtNewPass, QString::fromUtf8(fresh));
        QTest::keyClicks(page->EdtNewPass2, QString::fromUtf8(repeated));
    }
    bool answered(const char* function, size_t count) {
        return PumpUntil(
            [&] { return asked[function].size() >= count && f.h.base.ctx.Operator.MaySend; });
    }
    // A login check of client 80001 on a connection of its own; true when it passes.
    bool logsIn(const char* password, const char* kind = "1") {
        TestTradeClient c(f.h.base.sim.protocol(), ReaderPolicy::Dispatcher());
        if (!c.connectTo(f.h.base.sim.tradePort())) return false;
        const auto a = c.request("5100", LoginRequestBody("80001", password, "1.0.0.0001", kind));
        return a && a->header.ReturnCode() == '0';
    }
    bool boxesEmpty() const {
        return page->EdtOldPass->text().isEmpty() && page->EdtNewPass->text().isEmpty() &&
               page->EdtNewPass2->text().isEmpty();
    }

    std::map<std::string, std::vector<std::string>> asked;
    std::map<std::string, std::vector<char>> answeredCodes;  // the sim's return codes
    OrderPageFixture f;
    ModiPassPage* page = nullptr;
};

// The files under `folder` that hold `text`.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
    std::vector<std::string> out;
    QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.c_str()))
            out.push_back(file.fileName().toStdString());
    }
    return out;
}

TEST(ModiPassPageE2e, ANewTradingPasswordIsTheOneTheNextLoginNeeds) {
    PasswordWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    ModiPassPage& p = *w.page;
    EXPECT_TRUE(p.RbePassword->isChecked());
    w.fill("111111", "k3x9q2", "k3x9q2");
    p.btnOk->click();
    // The box changes before the answer comes: what was sent is what the server took.
    p.EdtNewPass->setText("zzzzzz");
    ASSERT_TRUE(w.answered("5101", 1));
    EXPECT_EQ(w.asked["5101"][0], "0||80001|0|111111|k3x9q2|0|");
    const TROperator& op = w.f.h.base.ctx.Operator;
    EXPECT_EQ(op.Password, "k3x9q2");
    EXPECT_EQ(w.f.form->ClientAccounts.front(), "80001|" + op.ClientName + "|k3x9q2");
    EXPECT_TRUE(w.boxesEmpty());
    EXPECT_TRUE(w.f.h.base.messages.texts().isEmpty()) << w.f.h.shownTexts();
    // The next tick says so, once.
    ASSERT_TRUE(PumpUntil([&] {
        w.f.form->Timer().tick();
        return !w.f.h.base.messages.texts().isEmpty();
    }));
    for (int i = 0; i < 3; ++i) {
        w.f.form->Timer().tick();
        QApplication::processEvents();
    }
    EXPECT_EQ(w.f.h.shownTexts(), "密码修改成功，请牢记！");

    EXPECT_FALSE(w.logsIn("111111"));
    EXPECT_TRUE(w.logsIn("k3x9q2"));
    // A lost connection logs in again with the new password.
    const size_t logins = w.asked["5100"].size();
    w.f.h.base.sim.trade().dropAll();
    ASSERT_TRUE(PumpUntil([&] { return w.f.form->TimrReconnect->isActive(); }));
    for (int i = 0; i < TfrmMain::kReconnectSeconds; ++i) w.f.form->TimrReconnectTimer();
    ASSERT_TRUE(PumpUntil([&] { return w.answeredCodes["5100"].size() > logins; }));
    EXPECT_EQ(GetField(w.asked["5100"].back(), 5), "k3x9q2");
    EXPECT_EQ(w.answeredCodes["5100"].back(), '0');
    ASSERT_TRUE(PumpUntil([&] { return w.f.h.base.ctx.Operator.MaySend; }));
    // The window's later requests carry the new password.
    w.fill("k3x9q2", "555555", "555555");
    p.btnOk->click();
    ASSERT_TRUE(w.answered("5101", 2));
    EXPECT_EQ(w.asked["5101"][1], "0||80001|0|k3x9q2|555555|0|");
    EXPECT_TRUE(w.logsIn("555555"));

    // Nothing typed here reached a file, the window's own files written at its close included.
    w.f.h.form->close();
    QApplication::processEvents();
    EXPECT_EQ(FilesHolding(w.f.h.base.folder.path(), "k3x9q2"), std::vector<std::string>{});
}

TEST(ModiPassPageE2e, TheRefusalsSendNothing) {
    PasswordWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    ModiPassPage& p = *w.page;
    struct Case {
        const char* name;
        bool fund;
        const char* old;
        const char* fresh;
        const char* repeated;
        const char* refusal;
        QLineEdit* ModiPassPage::*focus;
    };
    const Case cases[] = {
        {"a wrong old password", false, "111112", "123456", "123456", "旧密码输入错误！",
         &ModiPassPage::EdtOldPass},
        {"typed twice unlike", false, "111111", "123456", "123457", "两次输入密码不一致！",
         &ModiPassPage::EdtNewPass},
        {"the old one again", false, "111111", "111111", "111111", "新密码和旧密码相同！",
         &ModiPassPage::EdtNewPass},
        {"a fund password with a letter", true, "222222", "12a4", "12a4",
         "新密码里含有非法字符，请使用8位以内的数字", &ModiPassPage::EdtNewPass},
        {"a fund password with a sign", true, "222222", "-123", "-123",
         "新密码里含有非法字符，请使用8位以内的数字", &ModiPassPage::EdtNewPass},
        {"a fund password typed twice unlike", true, "222222", "1234", "1243",
         "两次输入密码不一致！", &ModiPassPage::EdtNewPass},
    };
    QApplication::setActiveWindow(w.f.form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (c.fund ? p.RbfPassword : p.RbePassword)->click();
        w.fill(c.old, c.fresh, c.repeated);
        w.f.h.base.messages.clear();
        p.btnOk->click();
        EXPECT_EQ(w.f.h.shownTexts(), c.refusal);
        EXPECT_TRUE((p.*c.focus)->hasFocus());
    }
    EXPECT_TRUE(w.asked["5101"].empty());
    EXPECT_TRUE(w.asked["5103"].empty());
    // The other kind chosen clears what was typed.
    w.fill("1", "2", "3");
    p.RbePassword->click();
    EXPECT_TRUE(w.boxesEmpty());
}

TEST(ModiPassPageE2e, ANewFundPasswordIsTheTransferPassword) {
    PasswordWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.f.h.shownTexts();
    ModiPassPage& p = *w.page;
    p.RbfPassword->click();
    // A wrong old fund password: the server's text in an error box, nothing kept.
    w.fill("999999", "87654321", "87654321");
    p.btnOk->click();
    ASSERT_TRUE(w.answered("5103", 1));
    ASSERT_EQ(w.f.h.base.messages.shown.size(), 1u);
    EXPECT_EQ(w.f.h.base.messages.shown[0].kind, MessageKind::Error);
    EXPECT_NE(w.f.h.shownTexts().find("旧资金密码错误"), std::string::npos) << w.f.h.shownTexts();
    EXPECT_TRUE(w.f.h.base.ctx.Operator.TransferPassword.empty());

    w.f.h.base.messages.clear();
    w.fill("222222", "87654321", "87654321");
    p.btnOk->click();
    p.EdtNewPass->setText("11");
    ASSERT_TRUE(w.answered("5103", 2));
    EXPECT_EQ(w.asked["5103"][1], "0||80001|111111|222222|87654321|");
    EXPECT_EQ(w.f.h.shownTexts(), "资金密码修改成功！");
    EXPECT_EQ(w.f.h.base.ctx.Operator.TransferPassword, "87654321");
    EXPECT_EQ(w.f.form->findChild<BankTransferPage*>()->EdtClientMovePass->text(), "87654321");
    EXPECT_TRUE(w.boxesEmpty());
    // The trading password stays; the fund password logs in as the new one.
    EXPECT_EQ(w.f.h.base.ctx.Operator.Password, "111111");
    EXPECT_FALSE(w.logsIn("222222", "3"));
    EXPECT_TRUE(w.logsIn("87654321", "3"));
}

}  // namespace
