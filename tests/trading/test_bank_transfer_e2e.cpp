// The transfer page (转帐F10) in the real main window against brokerage-sim: transfers from the
// bank and back that change the sim's balances and the transfer list, the amount in Chinese
// capitals and the two amounts that must agree, the password check and the lock of an older
// server's page, the USB key checked again before a transfer, and the passwords typed here kept
// out of every file of the program folder.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <string>
#include <vector>

#include "app/kestrion_assembly.h"
#include "bank_handlers.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/soft_keypad.h"
#include "mainform/usb_key_recheck.h"
#include "support/fakes/told_key_recheck.h"
#include "support/qt_app.h"
#include "trading/bank_transfer_page.h"
#include "trading/order_page_fixture.h"

namespace {

// The window of `account` with the program's pages and the key check above; `setUp` runs on the
// harness before the login.
struct TransferFixture {
    explicit TransferFixture(const char* account = "80001", const char* password = "111111",
                             std::function<void(MainHarness&)> setUp = {})
        : f(account, password, [this, setUp](MainHarness& h) {
              h.assemble = [this](MainEnvironment& env) {
                  return MakeKestrionMainWindow(env, f.sounds, key);
              };
              if (setUp) setUp(h);
          }) {
        if (!f.ok) return;
        page = f.form->findChild<BankTransferPage*>();
        if (!page) return;
        f.h.base.sim.sim().priceTimer().stop();
        // The page in front asks for the accounts.
        f.form->Pages().show(PageId::Transfer);
        ok = PumpUntil([&] { return page->ComboBoxBankId->count() > 0; });
    }

    BankDesk& desk() { return f.h.base.sim.sim().bank(); }
    int client() { return f.form->Environment().ctx.Operator.ClientNo; }
    Money4 bank(const char* id = "01") { return desk().account(client(), id)->balance; }
    Money4 funds() {
        return f.h.base.sim.sim().orders().account(client()).balance;
    }
    FakeMessageService& messages() { return f.h.base.messages; }
    // The bodies of the requests `function` that reach the sim from now on.
    std::vector<std::string>& bodiesOf(const std::string& function) {
        std::vector<std::string>& bodies = recorded[function];
        HandlerTable& table = f.h.base.sim.trade().handlers();
        const SimHandler original = *table.find(function);
        table.add(function, [&bodies, original](const SimRequest& r, SimSession& s) {
            bodies.push_back(r.body);
            return original(r, s);
        });
        return bodies;
    }

    // Types the amount twice, the chain validating each, and presses 确认.
    void typeAmounts(const QString& first, const QString& second) {
        f.focus(page->EdtZzBalance);
        page->EdtZzBalance->clear();
        f.type(page->EdtZzBalance, first);
        f.focus(page->EdtZzBalance2);
        page->EdtZzBalance2->clear();
        f.type(page->EdtZzBalance2, second);
        f.focus(page->btnBankReq);
    }
    void send(const QString& amount) {
        typeAmounts(amount, amount);
        page->btnBankReq->click();
    }
    void typeInto(QLineEdit* edit, const QString& text) {
        f.focus(edit);
        edit->clear();
        f.type(edit, text);
    }

    ToldKeyRecheck key;
    // Before the window and the sim, so that they go down first.
    std::map<std::string, std::vector<std::string>> recorded;
    OrderPageFixture f;
    BankTransferPage* page = nullptr;
    bool ok = false;
};

QString Cell(TNewList& list, int row, const char* field) {
    return QStringFromGbk(list.FieldByName(row, field).AsString());
}

TEST(BankTransferE2e, FromTheBankAndBackChangesTheBalancesAndTheList) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    EXPECT_EQ(p.ComboBoxBankId->itemText(0), U8("01 中国工商银行"));
    const Money4 bank = t.bank(), funds = t.funds();

    // From the bank: the bank password of this bank, the amount twice.
    p.ComboBoxBusinFlag->setCurrentIndex(0);
    t.typeInto(p.edtClientBankPass, "123456");
    t.send("10000");
    ASSERT_TRUE(PumpUntil([&] { return t.desk().transfers().size() == 1; })) << t.f.h.shownTexts();
    EXPECT_EQ(t.bank(), bank - 10000'0000);
    EXPECT_EQ(t.funds(), funds + 10000'0000);
    TNewList& list = *p.dxTreeListBankCurrents;
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 1; }));
    EXPECT_EQ(Cell(list, 0, "vc_trans_type"), U8("银转期"));
    EXPECT_EQ(Cell(list, 0, "en_occur_balance"), "10,000.00");
    EXPECT_EQ(t.f.sounds.played().back(), 5);
    EXPECT_TRUE(p.EdtZzBalance->text().isEmpty());
    // The limits of the bank come after the transfer.
    ASSERT_TRUE(PumpUntil([&] { return p.StxtTotalDrawLimit->text() == "10000.00"; }));

    // Back to the bank: the fund password.
    p.ComboBoxBusinFlag->setCurrentIndex(1);
    EXPECT_FALSE(p.edtClientBankPass->isEnabled());
    t.typeInto(p.EdtClientMovePass, "222222");
    t.send("4000.5");
    ASSERT_TRUE(PumpUntil([&] { return t.desk().transfers().size() == 2; })) << t.f.h.shownTexts();
    EXPECT_EQ(t.bank(), bank - 5999'5000);
    EXPECT_EQ(t.funds(), funds + 5999'5000);
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == 2; }));
    EXPECT_EQ(Cell(list, 0, "vc_trans_type"), U8("期转银"));
    EXPECT_EQ(Cell(list, 0, "en_occur_balance"), "4,000.50");
    EXPECT_EQ(Cell(list, 1, "vc_trans_type"), U8("银转期"));

    // The passwords typed here are in no file of the program folder (but the sim's own
    // settings, which the tests share the folder with).
    QDirIterator files(QString::fromStdString(t.f.h.base.folder.path()), QDir::Files,
                       QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.fileName().endsWith(QStringLiteral("brokerage-sim.ini"))) continue;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray content = file.readAll();
        ++read;
        for (const char* secret : {"123456", "222222"})
            EXPECT_FALSE(content.contains(secret)) << file.fileName().toStdString() << secret;
    }
    EXPECT_GT(read, 0);
}

TEST(BankTransferE2e, TheAmountIsShownInCapitalsAndMustBeTypedTwiceAlike) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    struct Capital {
        const char* amount;
        const char* capitals;
    };
    for (const Capital& c : {Capital{"10500", "壹万零伍佰元整"},
                             Capital{"100000000.5", "壹亿元零伍角整"},
                             Capital{"100500000", "壹亿零伍拾万元整"},
                             Capital{"10000000", "壹仟万元整"},
                             Capital{"0.07", "柒分"},
                             Capital{"abc", "零"}}) {
        t.messages().clear();
        t.typeAmounts(c.amount, c.amount);
        EXPECT_EQ(p.EdtTotalLimitedChN->text(), U8(c.capitals)) << c.amount;
        EXPECT_TRUE(t.messages().texts().isEmpty()) << c.amount;
    }

    // Within a thousandth the two agree; a cent apart they do not, and nothing leaves.
    t.typeAmounts("1000.00", "1000.0009");
    EXPECT_TRUE(t.messages().texts().isEmpty()) << t.f.h.shownTexts();
    t.f.sounds.clear();
    t.typeAmounts("1000.00", "1000.01");
    EXPECT_EQ(t.messages().texts(), QStringList{U8("两次输入金额不一致！")});
    EXPECT_EQ(t.f.sounds.played(), std::vector<int>{6});
    EXPECT_TRUE(t.desk().transfers().empty());
}

// An older server's client with a bank account: the page is locked until the password check.
void OlderClientWithABank(MainHarness& h) {
    h.base.sim.office().client(80002)->config.login.bankOn = true;
    h.base.sim.office().client(80002)->config.fundPassword = "333444";
    SimBankAccount a;
    a.client = 80002;
    a.bankId = "02";
    a.bankName = G("中国银行");
    a.account = "4563510100000012345";
    a.personalId = "110101198001011234";
    a.bankPassword = "777888";
    a.balance = 50000'0000;
    h.base.sim.sim().bank().add(a);
}

TEST(BankTransferE2e, AnOlderServersPageOpensWithThePasswordAndCancelLocksItAgain) {
    TransferFixture t("80002", "222222", OlderClientWithABank);
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    TROperator& op = t.f.form->Environment().ctx.Operator;
    EXPECT_FALSE(p.ComboBoxBankId->isEnabled());
    EXPECT_FALSE(p.btnBankReq->isEnabled());

    // A wrong password keeps it locked; the right one opens it.
    t.typeInto(p.EdtClientMovePass, "111");
    QTest::keyClick(p.EdtClientMovePass, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return !t.messages().texts().isEmpty(); }));
    EXPECT_EQ(t.messages().texts().front(), U8("客户转帐密码校验失败：资金密码错误"));
    EXPECT_FALSE(p.ComboBoxBankId->isEnabled());
    t.messages().clear();
    t.typeInto(p.EdtClientMovePass, "333444");
    QTest::keyClick(p.EdtClientMovePass, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return p.ComboBoxBankId->isEnabled(); })) << t.f.h.shownTexts();
    EXPECT_EQ(op.TransferPassword, "333444");
    EXPECT_TRUE(p.btnQueryBankCurrents->isEnabled());

    // A transfer from the bank: this bank asks for no bank password.
    t.send("300");
    EXPECT_FALSE(p.edtClientBankPass->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return t.desk().transfers().size() == 1; })) << t.f.h.shownTexts();
    EXPECT_EQ(t.bank("02"), 49700'0000);

    // 取消 with an amount typed clears the amounts; with none it locks the page, and the
    // password accepted goes with it.
    t.f.focus(p.EdtZzBalance);
    t.f.type(p.EdtZzBalance, "5");
    p.btnBankCancel->click();
    EXPECT_TRUE(p.EdtZzBalance->text().isEmpty());
    EXPECT_TRUE(p.ComboBoxBankId->isEnabled());
    p.btnBankCancel->click();
    EXPECT_FALSE(p.ComboBoxBankId->isEnabled());
    EXPECT_FALSE(p.btnBankReq->isEnabled());
    EXPECT_TRUE(p.EdtClientMovePass->text().isEmpty());
    EXPECT_TRUE(op.TransferPassword.empty());
    EXPECT_EQ(p.dxTreeListBankCurrents->RowCount(), 0);
}

TEST(BankTransferE2e, TheKeyIsCheckedAgainBeforeATransfer) {
    struct Case {
        KeyRecheck result;
        bool sent;
        const char* message;  // empty: none
    };
    const Case cases[] = {{KeyRecheck::Failed, false, ""},
                          {KeyRecheck::OtherCertificate, false, "证书错误,请退出重新登录！"},
                          {KeyRecheck::Passed, true, ""}};
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    std::vector<std::string>& sent = t.bodiesOf("5402");
    for (const Case& c : cases) {
        const size_t before = sent.size();
        t.key.result = c.result;
        t.key.calls = 0;
        t.typeInto(p.edtClientBankPass, "123456");
        t.typeAmounts("100", "100");
        t.messages().clear();
        p.btnBankReq->click();
        EXPECT_EQ(t.key.calls, 1);
        if (c.sent) {
            ASSERT_TRUE(PumpUntil([&] { return sent.size() == before + 1; }));
            EXPECT_EQ(GetField(sent.back(), 11), "True");
            EXPECT_EQ(GetField(sent.back(), 7), "100");
        } else {
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            EXPECT_EQ(sent.size(), before);
            EXPECT_EQ(p.EdtZzBalance2->text(), "100");  // the amounts stay for another try
        }
        if (*c.message) {
            EXPECT_EQ(t.messages().texts(), QStringList{U8(c.message)});
        } else if (!c.sent) {
            EXPECT_TRUE(t.messages().texts().isEmpty());
        }
    }
}

TEST(BankTransferE2e, ABalanceQueryWaitsUntilTheListShowsTheBanksAnswer) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    // The bank answers a balance query later: the list shows it in state "1" until then.
    bool bankAnswered = false;
    std::vector<std::string> queries;
    HandlerTable& table = t.f.h.base.sim.trade().handlers();
    const SimHandler original = *table.find("5403");
    table.add("5403", [&](const SimRequest& r, SimSession& s) {
        queries.push_back(r.body);
        SimReply reply = original(r, s);
        if (!bankAnswered) {
            std::string body;
            ForEachRecord(reply.body,
                          [&](std::string_view l) { body += SetField(std::string(l), "1", 10) + "\r\n"; });
            reply.body = body;
        }
        return reply;
    });

    p.ComboBoxBusinFlag->setCurrentIndex(2);
    EXPECT_FALSE(p.EdtZzBalance->isEnabled());
    t.typeInto(p.edtClientBankPass, "123456");
    t.f.focus(p.btnBankReq);
    p.btnBankReq->click();
    ASSERT_TRUE(PumpUntil([&] { return t.desk().transfers().size() == 1; })) << t.f.h.shownTexts();
    EXPECT_EQ(t.desk().transfers()[0].amount, 0);
    ASSERT_TRUE(PumpUntil([&] { return queries.size() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return p.dxTreeListBankCurrents->RowCount() == 1; }));
    const std::string serial = std::to_string(t.desk().transfers()[0].serial);
    EXPECT_EQ(p.PendingBalanceQueries(), std::vector<std::string>{serial});

    // While it waits the timer asks the list again, every 50 ticks.
    for (int i = 0; i < BankTransferPage::kPendingQueryTicks - 1; ++i) t.f.form->Timer().tick();
    QApplication::processEvents();
    EXPECT_EQ(queries.size(), 1u);
    t.f.form->Timer().tick();
    ASSERT_TRUE(PumpUntil([&] { return queries.size() == 2; }));
    EXPECT_EQ(p.PendingBalanceQueries().size(), 1u);
    bankAnswered = true;
    for (int i = 0; i < BankTransferPage::kPendingQueryTicks; ++i) t.f.form->Timer().tick();
    ASSERT_TRUE(PumpUntil([&] { return queries.size() == 3; }));
    ASSERT_TRUE(PumpUntil([&] { return p.PendingBalanceQueries().empty(); }));
    for (int i = 0; i < 2 * BankTransferPage::kPendingQueryTicks; ++i) t.f.form->Timer().tick();
    QApplication::processEvents();
    EXPECT_EQ(queries.size(), 3u);
}

TEST(BankTransferE2e, DownOnTheLastTransferAsksTheNextPageOnce) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    std::vector<std::string>& queries = t.bodiesOf("5403");
    const int today = t.f.h.base.sim.office().today();
    for (int i = 0; i < BankDesk::kPageSize + 5; ++i) {
        SimTransfer x;
        x.client = 80001;
        x.date = today;
        x.time = 93000 + i;
        x.bankId = "01";
        x.kind = "01";
        x.amount = (i + 1) * 10000;
        t.desk().log(x);
    }
    // The password check opens the serial query.
    p.ComboBoxBusinFlag->setCurrentIndex(1);
    t.typeInto(p.EdtClientMovePass, "222222");
    QTest::keyClick(p.EdtClientMovePass, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return p.btnQueryBankCurrents->isEnabled(); })) << t.f.h.shownTexts();
    t.f.h.base.clock.advance(1000);
    p.btnQueryBankCurrents->click();
    TNewList& list = *p.dxTreeListBankCurrents;
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == BankDesk::kPageSize; }));
    EXPECT_EQ(GetField(queries.back(), 8), "999999999");
    EXPECT_EQ(list.FieldByName(0, "l_detail_serial").AsString(), "25");

    list.SelectRow(list.RowCount() - 1);
    t.f.h.base.clock.advance(1000);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.Tag(), 10);
    // While the page is under way more presses ask nothing.
    t.f.h.base.clock.advance(1000);
    QTest::keyClick(&list, Qt::Key_PageDown);
    ASSERT_TRUE(PumpUntil([&] { return list.RowCount() == BankDesk::kPageSize + 5; }));
    ASSERT_EQ(queries.size(), 2u);
    // From the last row's serial and date on, with the start date of the picker.
    EXPECT_EQ(GetField(queries[1], 8), "6");
    EXPECT_EQ(GetField(queries[1], 7), std::to_string(today));
    EXPECT_EQ(list.FieldByName(list.RowCount() - 1, "l_detail_serial").AsString(), "1");
    EXPECT_EQ(list.Tag(), 0);
}

TEST(BankTransferE2e, TheKeypadButtonsTypeIntoThePasswordBoxes) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    p.spbtnZzBankpass->click();
    Tfrmmousekey* keypad = p.Keypad()->keypad();
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->windowTitle(), U8("软键盘"));
    const QRect main = t.f.form->frameGeometry();
    EXPECT_EQ(keypad->pos(), QPoint(main.left() + main.width(), main.top() + main.height() / 3));
    // The bank password takes at most 12 characters.
    for (int i = 0; i < 14; ++i) keypad->key(7)->click();
    EXPECT_EQ(p.edtClientBankPass->text(), QString(12, '7'));

    // The fund password's button serves the fund password box, at most 8 characters.
    p.ComboBoxBusinFlag->setCurrentIndex(1);
    p.spbtnZzZjpass->click();
    ASSERT_EQ(p.Keypad()->keypad(), keypad);
    for (int i = 0; i < 10; ++i) keypad->key(2)->click();
    EXPECT_EQ(p.EdtClientMovePass->text(), QString(8, '2'));
    // The box that takes the focus is the one the open keypad types into.
    p.ComboBoxBusinFlag->setCurrentIndex(0);
    t.f.focus(p.edtClientBankPass);
    keypad->key(3)->click();
    EXPECT_EQ(p.edtClientBankPass->text(), "3");
    keypad->btnQuit->click();
    QApplication::processEvents();
    EXPECT_EQ(p.Keypad()->keypad(), nullptr);
}

TEST(BankTransferE2e, APasswordWithASeparatorIsRefusedBeforeItLeaves) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    t.typeInto(p.edtClientBankPass, "12|456");
    t.messages().clear();
    t.send("100");
    EXPECT_EQ(t.messages().texts(), QStringList{U8("银行密码不能含有“|”或换行符！")});
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(t.desk().transfers().empty());
}

TEST(BankTransferE2e, ANewerServersFundPasswordChecksOnEnterAndCancelLeavesThePageOpen) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    TROperator& op = t.f.form->Environment().ctx.Operator;
    p.ComboBoxBusinFlag->setCurrentIndex(1);
    t.typeInto(p.EdtClientMovePass, "222222");
    QTest::keyClick(p.EdtClientMovePass, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return p.btnQueryBankCurrents->isEnabled(); })) << t.f.h.shownTexts();
    EXPECT_EQ(op.TransferPassword, "222222");
    // Enter does not move on; the answer takes the focus to the bank, and leaving the box after
    // Enter goes on to the amount.
    ASSERT_TRUE(PumpUntil([&] { return p.EdtZzBalance->hasFocus(); }));
    // Up and Down in the box go to the kind and the amount.
    t.f.focus(p.EdtClientMovePass);
    QTest::keyClick(p.EdtClientMovePass, Qt::Key_Up);
    EXPECT_TRUE(p.ComboBoxBusinFlag->hasFocus());
    t.f.focus(p.EdtClientMovePass);
    QTest::keyClick(p.EdtClientMovePass, Qt::Key_Down);
    EXPECT_TRUE(p.EdtZzBalance->hasFocus());

    // 取消 clears the amounts; with none it changes nothing here.
    t.f.type(p.EdtZzBalance, "5");
    p.btnBankCancel->click();
    EXPECT_TRUE(p.EdtZzBalance->text().isEmpty());
    p.btnBankCancel->click();
    EXPECT_TRUE(p.ComboBoxBankId->isEnabled());
    EXPECT_TRUE(p.btnBankReq->isEnabled());
    EXPECT_EQ(op.TransferPassword, "222222");
}

TEST(BankTransferE2e, TheTransferListAsksOnlyForARangeOfAMonthUpToToday) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    const QDate today(2007, 5, 16);
    p.today = [today] { return today; };
    p.ComboBoxBusinFlag->setCurrentIndex(1);
    t.typeInto(p.EdtClientMovePass, "222222");
    QTest::keyClick(p.EdtClientMovePass, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return p.btnQueryBankCurrents->isEnabled(); }));
    std::vector<std::string>& queries = t.bodiesOf("5403");
    struct Case {
        QDate start, end;
        const char* refusal;  // empty: asked
    };
    const Case cases[] = {
        {today.addDays(1), today.addDays(1), "历史查询起始日期不能大于当前日期！"},
        {today, today.addDays(-1), "历史查询结束日期不能小于起始日期！"},
        {today.addDays(-31), today, "查询时间不能超过30天"},
        {today.addDays(-30), today, ""},
    };
    for (const Case& c : cases) {
        p.DateTimeQueryBankSerialStart->setDate(c.start);
        p.DateTimeQueryBankSerialEnd->setDate(c.end);
        t.messages().clear();
        t.f.h.base.clock.advance(1000);
        const size_t before = queries.size();
        p.btnQueryBankCurrents->click();
        if (*c.refusal) {
            EXPECT_EQ(t.messages().texts(), QStringList{U8(c.refusal)});
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            EXPECT_EQ(queries.size(), before);
        } else {
            ASSERT_TRUE(PumpUntil([&] { return queries.size() == before + 1; }));
            EXPECT_EQ(GetField(queries.back(), 6), "20070416");
            EXPECT_EQ(GetField(queries.back(), 7), "20070516");
        }
    }
    // A second press within the query interval is refused.
    t.messages().clear();
    p.btnQueryBankCurrents->click();
    EXPECT_EQ(t.messages().texts(), QStringList{U8("你查询的频率太快了，请减慢按键速度！")});
}

TEST(BankTransferE2e, AfterATransferTheListIsAskedAgainEveryEightSecondsWhileThePageShows) {
    TransferFixture t;
    ASSERT_TRUE(t.ok) << t.f.h.shownTexts();
    BankTransferPage& p = *t.page;
    std::vector<std::string>& queries = t.bodiesOf("5403");
    const auto after = [&](int64_t ms) {
        t.f.h.base.clock.advance(ms);
        t.f.form->Timer().tick();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        return queries.size();
    };
    // No transfer yet: nothing is asked.
    EXPECT_EQ(after(BankTransferPage::kListRefreshMs), 0u);

    t.typeInto(p.edtClientBankPass, "123456");
    t.send("100");
    ASSERT_TRUE(PumpUntil([&] { return p.dxTreeListBankCurrents->RowCount() == 1; }));
    const size_t asked = queries.size();
    // The refresh runs on its own 8 s from the page's refresh on.
    size_t now = asked;
    for (int i = 0; i < 3 && now == asked; ++i) now = after(BankTransferPage::kListRefreshMs);
    ASSERT_EQ(now, asked + 1);
    EXPECT_EQ(after(BankTransferPage::kListRefreshMs - 1), asked + 1);
    EXPECT_EQ(after(1), asked + 2);
    ASSERT_TRUE(PumpUntil([&] { return queries.size() == asked + 2; }));

    // Another page in front: nothing is asked.
    t.f.form->Pages().show(PageId::Entry);
    const size_t away = after(100);
    EXPECT_EQ(after(2 * BankTransferPage::kListRefreshMs), away);
}

}  // namespace
