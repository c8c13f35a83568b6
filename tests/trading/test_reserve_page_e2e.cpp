// Reserved withdrawals in the real main window against brokerage-sim: a reservation registered
// from the page (its amount truncated to cents on its text), listed unconfirmed and then
// confirmed, drawn through the fund-password dialog (the funds and the fund flow change) and a
// second one cancelled; the draw's refusals before anything is sent; the bank box of either kind;
// the hide boxes; a failure of any code showing the server's text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "mainform/client_options.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "trading/enter_fund_pass_dialog.h"
#include "trading/order_page_fixture.h"
#include "trading/reserve_page.h"

namespace {

constexpr std::time_t kNow = 1179280800;  // 2007-05-16 10:00 local time, the sim's day
const QDate kToday(2007, 5, 16);

// The window on the special-services page with the requests of the reservations recorded as the
// sim read them.
class ReserveWindow {
public:
    ReserveWindow()
        : f("80001", "111111", [this](MainHarness& h) {
              h.base.sim.office().setClock([] { return kNow; });
              HandlerTable& table = h.base.sim.trade().handlers();
              for (const char* fn : {"5401", "5501", "5502", "5503", "5504", "5505"}) {
                  const SimHandler* found = table.find(fn);
                  const SimHandler original = found ? *found : SimHandler();
                  table.add(fn, [this, fn, original](const SimRequest& r, SimSession& s) {
                      asked[fn].push_back(r.body);
                      auto it = canned.find(fn);
                      if (it != canned.end() && !it->second.empty()) {
                          SimReply reply = std::move(it->second.front());
                          it->second.pop_front();
                          return reply;
                      }
                      return original ? original(r, s) : SimReply::Ok({});
                  });
              }
          }) {
        if (!f.ok) return;
        page = f.form->findChild<ReservePage*>();
        if (!page) return;
        page->today = [] { return kToday; };
        page->DateTimeQueryBaspeakFundStart->setDate(kToday);
        page->DateTimeQueryBaspeakFundEnd->setDate(kToday);
        page->DtpBaspeakFundPreDate->setDate(kToday);
        show();
    }

    // The page in front: its refresh asks the list and the bank numbers.
    void show() {
        f.h.base.clock.advance(1000);  // past the page change's query interval
        f.form->Pages().show(PageId::Services);
        QApplication::processEvents();
    }
    // Waits for `count` requests of `function` in all and their answer.
    bool waitFor(const char* function, size_t count) {
        return PumpUntil([&] { return asked[function].size() >= count && f.h.base.ctx.Operator.MaySend; });
    }
    // Past the reservation query's throttle.
    void later() { f.h.base.clock.advance(1000); }
    TNewList& list() const { return *page->dxTreeListBaspeakFund; }
    std::string field(int row, const char* name) const { return list().FieldByName(row, name).AsString(); }
    std::string shown() const { return f.h.shownTexts(); }

    bool reserve(const QString& amount, const QDate& day, const QString& remark) {
        page->EdtBaspeakFundBalance->setText(amount);
        page->DtpBaspeakFundPreDate->setDate(day);
        page->EdtBaspeakFundRemark->setText(remark);
        const size_t before = asked["5502"].size();
        later();
        page->BtnBaspeakFundOk->click();
        return waitFor("5502", before + 1);
    }
    // The selected row drawn: the dialog opens with the amount proposed; `fill` types into it.
    bool openDraw(int row) {
        list().SelectRow(row);
        page->BtnBaspeakFund->click();
        return page->frmEnterFundPass != nullptr;
    }

    std::map<std::string, std::vector<std::string>> asked;
    std::map<std::string, std::deque<SimReply>> canned;
    OrderPageFixture f;
    ReservePage* page = nullptr;
};

TEST(ReservePageE2e, RegisteredListedDrawnAndCancelled) {
    ReserveWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.shown();
    ReservePage& p = *w.page;
    // The page's refresh: the list and the bank numbers of the back office.
    ASSERT_TRUE(w.waitFor("5504", 1));
    EXPECT_EQ(w.asked["5504"][0], "0||80001|111111||0|");
    EXPECT_EQ(w.asked["5502"][0], "0||80001|111111|0||20070516|20070516||||");
    ASSERT_EQ(p.cbbFundPreBankList->count(), 2);
    EXPECT_EQ(p.cbbFundPreBankList->currentText(), QString::fromUtf8("01  中国工商银行"));
    EXPECT_EQ(p.edtFund_account->text(), "6222021001000012345");
    p.cbbFundPreBankList->setCurrentIndex(1);
    p.cbbFundPreBankListChange();
    EXPECT_EQ(p.edtFund_account->text(), "6228480010000012345");
    p.cbbFundPreBankList->setCurrentIndex(0);
    p.cbbFundPreBankListChange();

    w.f.h.base.messages.clear();
    ASSERT_TRUE(w.reserve("5000.29", kToday.addDays(2), QString::fromUtf8("月底")));
    EXPECT_EQ(w.shown(), "预约登记成功,请等待确认！");
    ASSERT_EQ(w.asked["5501"].size(), 1u);
    EXPECT_EQ(w.asked["5501"][0],
              "0||80001|111111||0|01|0|20070518|5000.29|29991231|" + G("月底") + "|0|");
    // The inputs are reset.
    EXPECT_TRUE(p.EdtBaspeakFundBalance->text().isEmpty());
    EXPECT_TRUE(p.EdtBaspeakFundRemark->text().isEmpty());
    EXPECT_EQ(p.DtpBaspeakFundPreDate->date(), kToday);
    ASSERT_EQ(w.list().RowCount(), 1);
    EXPECT_EQ(w.field(0, "max_balance"), "5000.29");
    EXPECT_EQ(w.field(0, "precont_date"), "20070518");
    EXPECT_EQ(w.field(0, "treat_status_name"), G("未确认"));
    EXPECT_EQ(w.field(0, "remark"), G("月底"));
    // Not yet confirmed: nothing to draw.
    w.f.h.base.messages.clear();
    EXPECT_FALSE(w.openDraw(0));
    EXPECT_EQ(w.shown(), "此条记录不能进行预约取款操作！");

    ASSERT_TRUE(w.reserve("100", kToday, ""));
    w.later();
    p.BtnQueryBaspeakFund->click();
    ASSERT_TRUE(w.waitFor("5502", 4));
    ASSERT_EQ(w.list().RowCount(), 2);
    EXPECT_EQ(w.field(0, "treat_status_name"), G("已确认"));
    // The total under the first column follows the option.
    EXPECT_TRUE(w.list().ShowFooter());
    EXPECT_EQ(w.list().FooterText(0), QString::fromUtf8("累计[2]"));
    ASSERT_TRUE(w.f.form->Options().set(&NormalOptions::ShowTotal, false));
    EXPECT_FALSE(w.list().ShowFooter());

    // Drawn in part through the dialog, which proposes the whole amount.
    const int64_t before = w.f.h.base.sim.sim().orders().account(80001).balance;
    w.later();
    ASSERT_TRUE(w.openDraw(0));
    TfrmEnterFundPass& d = *p.frmEnterFundPass;
    EXPECT_EQ(d.edt2->text(), "5000.29");
    d.edt1->setText(" 222222 ");
    d.edt2->setText("4000.5");
    d.btn1->click();
    ASSERT_TRUE(w.waitFor("5502", 5));
    ASSERT_EQ(w.asked["5503"].size(), 1u);
    const std::string serial = GetField(w.asked["5503"][0], 10);
    EXPECT_EQ(w.asked["5503"][0], "0||80001|111111|222222|0|01|-4000.5|" +
                                      G("周边预约取款：中国工商银行,6222021001000012345") +
                                      "|20070518|" + serial + "|0|||2|0|");
    EXPECT_EQ(w.f.h.base.sim.sim().orders().account(80001).balance, before - 40005000);
    const std::vector<const SimFlow*> flows = w.f.h.base.sim.sim().orders().flowsOf(80001);
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows[0]->amount, -40005000);
    EXPECT_EQ(w.field(0, "treat_status_name"), G("成功"));
    EXPECT_EQ(w.field(0, "execute_date"), "20070516");

    // The second one cancelled after the question.
    w.f.h.base.messages.clear();
    w.later();
    w.list().SelectRow(1);
    p.btnBaspeakfundDrop->click();
    ASSERT_TRUE(w.waitFor("5502", 6));
    ASSERT_EQ(w.asked["5505"].size(), 1u);
    EXPECT_EQ(w.asked["5505"][0], "0||80001|111111|0|20070516|" + w.field(1, "serial_no") + "|100|");
    EXPECT_EQ(w.shown(), "确实要废除本条预约记录吗，是否继续? | 预约登记取消成功！");
    EXPECT_EQ(w.field(1, "treat_status_name"), G("取消"));
    // Neither may be cancelled now.
    w.f.h.base.messages.clear();
    for (int row : {0, 1}) {
        w.list().SelectRow(row);
        p.btnBaspeakfundDrop->click();
    }
    EXPECT_EQ(w.shown(), "此条记录不能进行预约取消操作！ | 此条记录不能进行预约取消操作！");

    // The hide boxes ask again and leave out what they hide.
    w.later();
    p.chkBaspeakFundHideOK->click();
    ASSERT_TRUE(w.waitFor("5502", 7));
    ASSERT_EQ(w.list().RowCount(), 1);
    EXPECT_EQ(w.field(0, "treat_status"), "3");
    w.later();
    p.chkBaspeakFundHideCancel->click();
    ASSERT_TRUE(w.waitFor("5502", 8));
    EXPECT_EQ(w.list().RowCount(), 0);
}

// A confirmed reservation of 5000 valid until `valid`, on bank `bank`, as the list answers it.
std::string Row(const char* serial, const char* status, const char* valid, const char* bank = "01",
                const char* amount = "5000.00") {
    return std::string(serial) + "|80001||20070516||0|" + G("手工转帐") + "|" + bank + "|20070518||" +
           valid + "|" + amount + "|" + status + "|" + G("已确认") + "||\r\n";
}

TEST(ReservePageE2e, TheDrawsRefusalsSendNothing) {
    ReserveWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.shown();
    ASSERT_TRUE(w.waitFor("5504", 1));
    w.canned["5502"].push_back(SimReply::Ok(Row("1", "1", "29991231") + Row("2", "1", "20070515") +
                                            Row("3", "1", "29991231", "09") +
                                            Row("4", "1", "29991231", "01", "0.29")));
    w.later();
    w.page->BtnQueryBaspeakFund->click();
    ASSERT_TRUE(w.waitFor("5502", 2));
    ASSERT_EQ(w.list().RowCount(), 4);
    EXPECT_EQ(w.field(3, "max_balance"), "0.29");

    struct Case {
        const char* name;
        int row;
        bool cancel;  // 取消 in the dialog
        const char* password;
        const char* amount;
        const char* refusal;
    };
    const Case cases[] = {
        {"a day past its valid date", 1, false, "", "", "此条预约记录已不在有效期内！"},
        {"a bank not in the bank list", 2, false, "", "", "银行帐号不存在！"},
        {"the dialog cancelled", 0, true, "222222", "10", "请输入资金密码！"},
        {"no password", 0, false, "  ", "10", "请输入资金密码！"},
        {"no amount", 0, false, "222222", "", "请正确输入取款金额！"},
        {"a cent more", 0, false, "222222", "5000.01", "取款金额不能大于预约金额！"},
        {"nothing", 0, false, "222222", "0", "取款金额必须大于零！"},
        {"a cent more than 0.29", 3, false, "222222", "0.3", "取款金额不能大于预约金额！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.f.h.base.messages.clear();
        const bool opened = w.openDraw(c.row);
        if (opened) {
            TfrmEnterFundPass& d = *w.page->frmEnterFundPass;
            d.edt1->setText(QString::fromUtf8(c.password));
            d.edt2->setText(QString::fromUtf8(c.amount));
            (c.cancel ? d.btn2 : d.btn1)->click();
            ASSERT_TRUE(PumpUntil([&] { return !w.page->frmEnterFundPass; }));
        }
        EXPECT_EQ(w.shown(), c.refusal);
    }
    EXPECT_TRUE(w.asked["5503"].empty());

    // A failure of any code shows the server's text, and the list is asked again.
    w.canned["5503"].push_back(SimReply::Fail('2', G("银行系统维护中")));
    w.f.h.base.messages.clear();
    w.later();
    ASSERT_TRUE(w.openDraw(3));
    w.page->frmEnterFundPass->edt1->setText("222222");
    w.page->frmEnterFundPass->btn1->click();
    ASSERT_TRUE(w.waitFor("5502", 3));
    EXPECT_EQ(GetField(w.asked["5503"].back(), 7), "-0.29");
    EXPECT_EQ(w.shown(), "银行系统维护中");
}

TEST(ReservePageE2e, TheKindChoosesTheBanks) {
    ReserveWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.shown();
    ReservePage& p = *w.page;
    ASSERT_TRUE(w.waitFor("5504", 1));
    // The transfer accounts of 5401: number, account, id, name.
    const std::string accounts = "05|6217000000000000001|110101|" + G("中国建设银行") + "|\r\n";
    w.canned["5401"].push_back(SimReply::Ok(accounts));
    p.cbbFundPretype->setCurrentIndex(1);
    p.cbbFundPretypeChange();
    ASSERT_TRUE(w.waitFor("5401", 1));
    EXPECT_EQ(w.asked["5401"][0], "0||80001|111111|");
    ASSERT_EQ(p.cbbFundPreBankList->count(), 1);
    EXPECT_EQ(p.cbbFundPreBankList->currentText(), QString::fromUtf8("05  中国建设银行"));
    EXPECT_EQ(p.edtFund_account->text(), "6217000000000000001");
    // Registered as a bank-futures transfer.
    p.EdtBaspeakFundBalance->setText("12.3");
    w.later();
    p.BtnBaspeakFundOk->click();
    ASSERT_TRUE(w.waitFor("5501", 1));
    EXPECT_EQ(GetField(w.asked["5501"][0], 6), "05");
    EXPECT_EQ(GetField(w.asked["5501"][0], 7), "3");
    EXPECT_EQ(GetField(w.asked["5501"][0], 9), "12.3");

    // Back to the manual kind: the back office's banks again, which a later 5401 (the transfer
    // page's) leaves alone.
    p.cbbFundPretype->setCurrentIndex(0);
    p.cbbFundPretypeChange();
    ASSERT_TRUE(w.waitFor("5504", 2));
    EXPECT_EQ(p.cbbFundPreBankList->count(), 2);
    w.canned["5401"].push_back(SimReply::Ok(accounts));
    w.f.h.base.ctx.Operator.MaySend = true;
    w.f.form->Send("5401", RequestBody(w.f.h.base.ctx.Operator), Origin::Nobody());
    ASSERT_TRUE(w.waitFor("5401", 2));
    EXPECT_EQ(p.cbbFundPreBankList->count(), 2);
    EXPECT_EQ(p.edtFund_account->text(), "6222021001000012345");

    // No amount, or nothing: refused before anything leaves.
    w.f.h.base.messages.clear();
    for (const char* amount : {"", "0", "0.001"}) {
        p.EdtBaspeakFundBalance->setText(QString::fromUtf8(amount));
        p.BtnBaspeakFundOk->click();
    }
    EXPECT_EQ(w.shown(),
              "预约金额不能为空并且要大于零！ | 预约金额不能为空并且要大于零！ | 预约金额不能为空并且要大于零！");
    EXPECT_EQ(w.asked["5501"].size(), 1u);
}

TEST(ReservePageE2e, TheListQueryChecksItsDatesAndItsPace) {
    ReserveWindow w;
    ASSERT_TRUE(w.f.ok && w.page) << w.shown();
    ReservePage& p = *w.page;
    ASSERT_TRUE(w.waitFor("5504", 1));
    ASSERT_TRUE(w.reserve("10", kToday, ""));
    ASSERT_EQ(w.list().RowCount(), 1);
    const size_t asked = w.asked["5502"].size();
    struct Case {
        const char* name;
        QDate start, end;
        const char* refusal;
    };
    const Case cases[] = {
        {"a start after today", kToday.addDays(1), kToday.addDays(1), "查询起始日期不能大于当前日期！"},
        {"an end before the start", kToday, kToday.addDays(-1), "查询结束日期不能小于起始日期！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.f.h.base.messages.clear();
        w.later();
        p.DateTimeQueryBaspeakFundStart->setDate(c.start);
        p.DateTimeQueryBaspeakFundEnd->setDate(c.end);
        p.BtnQueryBaspeakFund->click();
        EXPECT_EQ(w.shown(), c.refusal);
        EXPECT_EQ(w.list().RowCount(), 1) << "the list stays as it was";
    }
    // Too soon after the last query: the list is emptied and nothing is asked.
    p.DateTimeQueryBaspeakFundStart->setDate(kToday.addDays(-3));
    p.DateTimeQueryBaspeakFundEnd->setDate(kToday);
    w.f.h.base.messages.clear();
    w.later();
    p.BtnQueryBaspeakFund->click();
    ASSERT_TRUE(w.waitFor("5502", asked + 1));
    EXPECT_EQ(w.asked["5502"].back(), "0||80001|111111|0||20070513|20070516||||");
    p.BtnQueryBaspeakFund->click();
    EXPECT_EQ(w.shown(), "你查询的频率太快了，请减慢按键速度！");
    EXPECT_EQ(w.list().RowCount(), 0);
    EXPECT_EQ(w.asked["5502"].size(), asked + 1);
}

}  // namespace
