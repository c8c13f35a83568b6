// The batch order page in the real main window against brokerage-sim: a batch of five prices
// sent one per interval of the test clock, the second order held until the first one's answer
// has given the batch number, listed and withdrawn as a whole; a first order that fails, is
// answered without a batch number or never answered stops the batch with the inputs back; the
// page's refusals before the question; leaving the page while a batch runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "common/ui/qt_gbk.h"
#include "support/fakes/fake_message_service.h"
#include "support/qt_app.h"
#include "trading/batch_entrust_page.h"
#include "trading/order_page_fixture.h"
#include "trading/quick_code_page.h"

namespace {

// The order page's fixture with the batch requests the sim reads recorded as well.
struct BatchFixture {
    BatchFixture()
        : f("80001", "111111", [this](MainHarness& h) {
              HandlerTable& table = h.base.sim.trade().handlers();
              for (const char* fn : {"5457", "5458", "5427"}) {
                  const SimHandler original = *table.find(fn);
                  table.add(fn, [this, original](const SimRequest& r, SimSession& s) {
                      read.push_back({r.function, r.body});
                      return original(r, s);
                  });
              }
          }) {
        if (!f.ok) return;
        page = f.form->findChild<BatchEntrustPage*>();
        if (!page) return;
        page->localTime = [this] { return f.logTime; };
        f.form->Pages().show(PageId::BatchEntry);
        QApplication::processEvents();
        ok = f.form->Pages().isShowing(PageId::BatchEntry);
    }

    std::vector<std::string> bodies(const std::string& function) const {
        std::vector<std::string> out;
        for (const SentRequest& r : read)
            if (r.function == function) out.push_back(r.body);
        return out;
    }
    bool waitFor(const std::string& function, size_t count) {
        return PumpUntil([&] { return bodies(function).size() >= count; });
    }
    long written(const char* function) const {
        return std::count(f.written.begin(), f.written.end(), function);
    }

    // Types the inputs as a trader does, the chain checking the contract and the price on the
    // way, and focuses 确认. Buys and opens.
    bool enter(const char* code, const char* hands, const char* price, int count, const char* step,
               int seconds) {
        BatchEntrustPage& p = *page;
        f.focus(p.EdtBatchEntrustCode);
        p.EdtBatchEntrustCode->clear();
        f.type(p.EdtBatchEntrustCode, code);
        f.focus(p.EdtBatchEntrustAmount);
        if (!PumpUntil([&] { return !p.lblUpLimitedBatch->text().isEmpty(); })) return false;
        p.EdtBatchEntrustAmount->clear();
        f.type(p.EdtBatchEntrustAmount, hands);
        f.focus(p.EdtBatchEntrustPrice);
        p.EdtBatchEntrustPrice->clear();
        f.type(p.EdtBatchEntrustPrice, price);
        f.focus(p.SpinEdtBatchCount);
        if (!PumpUntil([&] { return !p.lblBatchMaxAmount->text().isEmpty(); })) return false;
        p.SpinEdtBatchCount->setValue(count);
        f.focus(p.SpinEdtBatchPriceStep);
        p.SpinEdtBatchPriceStep->setText(QString::fromLatin1(step));
        f.focus(p.SpinEdtBatchInternal);
        p.SpinEdtBatchInternal->setValue(seconds);
        f.focus(p.BtnBatchOk);
        return true;
    }

    std::vector<SentRequest> read;  // as the sim read them (declared before the window)
    OrderPageFixture f;
    BatchEntrustPage* page = nullptr;
    bool ok = false;
};

bool InputsEnabled(const BatchEntrustPage& p) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             p.EdtBatchEntrustCode, p.ComboBoxBatchEntrustBs, p.ComboBoxBatchEntrustHd,
             p.EdtBatchEntrustAmount, p.EdtBatchEntrustPrice, p.SpinEdtBatchCount,
             p.SpinEdtBatchPriceStep, p.SpinEdtBatchInternal})
        if (!w->isEnabled()) return false;
    return true;
}

TEST(BatchEntrustE2e, FivePricesGoOnePerIntervalAreListedAndWithdrawn) {
    BatchFixture b;
    ASSERT_TRUE(b.ok) << b.f.h.shownTexts();
    BatchEntrustPage& p = *b.page;
    ASSERT_TRUE(b.enter("SR705", "10", "3700", 5, "1", 2)) << b.f.h.shownTexts();
    EXPECT_EQ(b.f.bodies("5200").back(), "0||80001|111111|SR705|");
    EXPECT_EQ(b.f.bodies("5201").back(), "0||80001|111111|1|SR705|1|1|3700|1|");
    EXPECT_EQ(p.BatchMinOpenLots, 1);
    EXPECT_EQ(p.BatchPriceTick, 10000);

    b.f.h.base.messages.clear();
    p.BtnBatchOk->click();
    EXPECT_EQ(p.BatchNo, -1);  // the first order is out, its answer awaited
    // The question lists the orders.
    ASSERT_EQ(b.f.h.base.messages.texts().size(), 1) << b.f.h.shownTexts();
    EXPECT_EQ(b.f.h.base.messages.texts()[0],
              U8("第『 1』笔委托手数：2，委托价格：3700\r\n第『 2』笔委托手数：2，委托价格：3701\r\n"
                 "第『 3』笔委托手数：2，委托价格：3702\r\n第『 4』笔委托手数：2，委托价格：3703\r\n"
                 "第『 5』笔委托手数：2，委托价格：3704\r\n是否确认此批量委托？"));
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(p.BtnBatchOk->text(), U8("委托中..."));
    EXPECT_FALSE(p.BtnBatchOk->isEnabled());
    EXPECT_EQ(p.BtnBatchCancel->text(), U8("停止"));
    EXPECT_FALSE(p.EdtBatchEntrustCode->isEnabled());

    // The first order at once, under no batch number; nothing more until its answer is in, however
    // long the interval runs.
    b.f.h.base.clock.advance(2000);
    p.TmrBatchTimer();
    EXPECT_EQ(b.written("5457"), 1);
    ASSERT_TRUE(b.waitFor("5457", 1));
    EXPECT_EQ(b.bodies("5457")[0], "0||80001|111111|1||SR705|1|1|3700|2|0|1|2|0|");
    ASSERT_TRUE(PumpUntil([&] { return p.BatchNo > 0; })) << b.f.h.shownTexts();
    const std::string batch = std::to_string(p.BatchNo);
    p.TmrBatchTimer();
    b.f.h.base.clock.advance(1999);
    p.TmrBatchTimer();
    EXPECT_EQ(b.written("5457"), 1);
    EXPECT_EQ(p.lblBatchStatus->text(), U8("发送状态：已经发送1"));

    for (int sent = 2; sent <= 5; ++sent) {
        SCOPED_TRACE(sent);
        b.f.h.base.clock.advance(sent == 2 ? 1 : 2000);
        p.TmrBatchTimer();
        p.TmrBatchTimer();  // the same moment: one order
        EXPECT_EQ(b.written("5457"), sent);
        ASSERT_TRUE(b.waitFor("5457", static_cast<size_t>(sent)));
        EXPECT_EQ(b.bodies("5457").back(), "0||80001|111111|1||SR705|1|1|" +
                                               std::to_string(3699 + sent) + "|2|0|1|2|" + batch +
                                               "|");
    }
    // Done: the inputs are back and cleared for the next batch.
    EXPECT_FALSE(p.Running());
    EXPECT_TRUE(p.BtnBatchOk->isEnabled());
    EXPECT_EQ(p.BtnBatchOk->text(), U8("确认"));
    EXPECT_EQ(p.BtnBatchCancel->text(), U8("取消"));
    EXPECT_TRUE(InputsEnabled(p));
    EXPECT_EQ(p.EdtBatchEntrustCode->text(), "");
    EXPECT_EQ(p.SpinEdtBatchCount->value(), 1);
    EXPECT_EQ(p.SpinEdtBatchPriceStep->text(), "0");
    EXPECT_EQ(p.lblBatchStatus->text(), U8("发送状态：发送完成"));

    // Five orders of the book under one batch, each at its own price.
    const auto orders = b.f.h.base.sim.sim().orders().ordersOf(80001);
    ASSERT_EQ(orders.size(), 5u);
    for (size_t i = 0; i < orders.size(); ++i) {
        EXPECT_EQ(orders[i]->price, (3704 - static_cast<int64_t>(i)) * 10000);
        EXPECT_EQ(orders[i]->hands, 2);
    }

    // The batch listed: its average price as the sim sends it.
    TNewList& list = *p.dxTreeListBatchEntrusts;
    ASSERT_TRUE(PumpUntil([&] {
        return list.RowCount() == 1 &&
               list.FieldByName(0, "i_entrust_amount").AsString() == "10";
    })) << b.f.h.shownTexts();
    EXPECT_EQ(list.FieldByName(0, "i_combine_serial_no").AsString(), batch);
    EXPECT_EQ(list.FieldByName(0, "v_report_code").AsString(), "SR705");
    EXPECT_EQ(list.FieldByName(0, "c_bs").AsString(), G("买入"));
    EXPECT_EQ(list.FieldByName(0, "c_direction").AsString(), G("开仓"));
    EXPECT_EQ(list.FieldByName(0, "e_entrust_price").AsString(), "3702");
    EXPECT_EQ(list.FieldByName(0, "c_hedge").AsString(), G("投机"));
    ASSERT_TRUE(PumpUntil([&] {
        return b.f.hint().startsWith(U8("批量委托成功，批号：") + QString::fromStdString(batch));
    })) << b.f.hint().toStdString();

    // Withdrawn as a whole.
    list.SelectRow(0);
    b.f.h.base.messages.clear();
    p.btnBatchEntrustWitdrw->click();
    EXPECT_EQ(b.f.h.base.messages.texts(), QStringList{U8("是否真的要撤消该委托？")});
    ASSERT_TRUE(b.waitFor("5427", 1));
    EXPECT_EQ(b.bodies("5427")[0], "0||80001|111111|" + batch + "|6|");
    ASSERT_TRUE(PumpUntil([&] {
        return b.f.hint() == U8("批量委托撤单发送成功，批号：") + QString::fromStdString(batch) +
                                 U8("，撤单笔数：5");
    })) << b.f.hint().toStdString();
    for (const SimOrder* o : b.f.h.base.sim.sim().orders().ordersOf(80001))
        EXPECT_EQ(o->state, OrderState::Withdrawn);

    // The order log: the batch, each answer, the withdrawal and its answer.
    const std::vector<std::string> lines = b.f.logLines();
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has(G("|80001|批量委托|郑州|SR705|开仓|买入|投机|3700|10|拆分笔数：5|每笔价差：1")));
    EXPECT_TRUE(has(G("批量委托成功，批号：") + batch));
    EXPECT_TRUE(has(G("|80001|批量委托|郑州|SR705|撤单(开仓)|买入|投机|3702|10|")));
    EXPECT_TRUE(has(G("批量委托撤单发送成功，批号：") + batch));
}

// A first order that is refused, answered without a batch number or never answered: the batch
// stops, the inputs are back, and no later order leaves however long the clock runs. The next
// start begins afresh.
TEST(BatchEntrustE2e, AFirstOrderThatFailsStopsTheBatch) {
    BatchFixture b;
    ASSERT_TRUE(b.ok) << b.f.h.shownTexts();
    BatchEntrustPage& p = *b.page;
    ASSERT_TRUE(b.enter("SR705", "3", "3700", 3, "1", 0)) << b.f.h.shownTexts();
    ServerScript& script = b.f.h.base.sim.script();
    struct Case {
        const char* name;
        std::function<void()> script;
        int64_t wait;          // test-clock time before the batch's tick looks again
        const char* status;    // the red text of the page's own; empty: the server's refusal
    };
    const Case cases[] = {
        {"refused", [&] { script.fail("5457", '1', G("[251005]资金不足")); }, 0, ""},
        {"no batch number", [&] { script.answer("5457", ""); }, 0,
         "批量委托确认没有返回批号，批量委托已停止！"},
        {"never answered", [&] { script.silent("5457"); }, 8000,
         "批量委托首笔委托应答超时，批量委托已停止！"},
    };
    long before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        p.BtnBatchOk->click();
        ASSERT_TRUE(p.Running());
        EXPECT_EQ(p.Queue().size(), 2u);  // a new start clears what the last one left
        EXPECT_EQ(b.written("5457"), before + 1);
        ++before;
        if (c.wait == 0) {
            ASSERT_TRUE(PumpUntil([&] { return !p.Running(); })) << b.f.h.shownTexts();
        } else {
            QApplication::processEvents();
            b.f.h.base.clock.advance(c.wait - 1);
            p.TmrBatchTimer();
            EXPECT_TRUE(p.Running());
            b.f.h.base.clock.advance(1);
            p.TmrBatchTimer();
            EXPECT_FALSE(p.Running());
        }
        if (*c.status) EXPECT_EQ(b.f.hint(), U8(c.status));
        else EXPECT_TRUE(b.f.hint().contains(U8("资金不足"))) << b.f.hint().toStdString();
        EXPECT_TRUE(InputsEnabled(p));
        EXPECT_TRUE(p.BtnBatchOk->isEnabled());
        EXPECT_EQ(p.BtnBatchCancel->text(), U8("取消"));
        // The inputs stay for another try.
        EXPECT_EQ(p.EdtBatchEntrustCode->text(), "SR705");
        for (int i = 0; i < 3; ++i) {
            b.f.h.base.clock.advance(1000);
            p.TmrBatchTimer();
        }
        EXPECT_EQ(b.written("5457"), before);
    }
    EXPECT_TRUE(b.f.h.base.sim.sim().orders().ordersOf(80001).empty());
}

// Refusals before the question: a minimum not known yet, a split that cannot be made, a last
// price beyond the limits, a step off the contract's tick.
TEST(BatchEntrustE2e, BatchesThatCannotBeSentAreRefusedBeforeTheQuestion) {
    BatchFixture b;
    ASSERT_TRUE(b.ok) << b.f.h.shownTexts();
    BatchEntrustPage& p = *b.page;
    FakeMessageService& messages = b.f.h.base.messages;

    // No contract answer yet: no minimum hands.
    p.EdtBatchEntrustAmount->setText("10");
    p.EdtBatchEntrustPrice->setText("3700");
    messages.clear();
    p.BtnBatchOkClick();
    EXPECT_EQ(messages.texts(), QStringList{U8("未取得合约的最小下单手数，请先输入合约代码！")});

    ASSERT_TRUE(b.enter("SR705", "10", "3700", 5, "1", 0)) << b.f.h.shownTexts();
    struct Case {
        int count;
        const char* step;
        QString text;
    };
    const QString upper = p.lblUpLimitedBatch->text();
    const Case cases[] = {
        {11, "1", U8("委托手数不够分配,最小下单手数『1』！")},
        {5, "100", U8("最后一笔委托价『4100』高于涨停价:") + upper},
        {5, "0.5", U8("该合约的最小价差为：1")},
        {5, "x", U8("每笔价差输入不合法！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        p.SpinEdtBatchCount->setValue(c.count);
        p.SpinEdtBatchPriceStep->setText(QString::fromLatin1(c.step));
        messages.clear();
        p.BtnBatchOkClick();
        EXPECT_EQ(messages.texts(), QStringList{c.text});
        EXPECT_FALSE(p.Running());
    }
    EXPECT_EQ(b.written("5457"), 0);
}

// Leaving the batch page while a batch runs: No keeps the page and the batch; Yes stops it and
// clears the inputs. With "批量委托完成前允许换页面" the sub-page is left without the question.
TEST(BatchEntrustE2e, LeavingThePageAsksWhetherToStop) {
    BatchFixture b;
    ASSERT_TRUE(b.ok) << b.f.h.shownTexts();
    BatchEntrustPage& p = *b.page;
    FakeMessageService& messages = b.f.h.base.messages;
    PageHost& pages = b.f.form->Pages();
    ASSERT_TRUE(b.enter("SR705", "10", "3700", 5, "1", 1)) << b.f.h.shownTexts();
    const QString question = U8("正在进行批量委托，是否要停止？");

    p.BtnBatchOk->click();
    ASSERT_TRUE(p.Running());
    messages.clear();
    messages.answers = {MessageButton::No};
    pages.show(PageId::NormalEntry);
    ASSERT_TRUE(PumpUntil([&] { return pages.isShowing(PageId::BatchEntry); }));
    EXPECT_EQ(messages.texts(), QStringList{question});
    EXPECT_TRUE(p.Running());

    // The main page: asked too, whatever the option says.
    ASSERT_TRUE(b.f.form->Options().set(&NormalOptions::AllBatchChangePage, true));
    messages.clear();
    b.f.h.base.clock.advance(1000);  // past the page change's throttle
    pages.show(PageId::OrderQuery);
    ASSERT_TRUE(PumpUntil([&] { return !p.Running(); }));
    EXPECT_EQ(messages.texts(), QStringList{question});
    EXPECT_EQ(p.EdtBatchEntrustCode->text(), "");
    EXPECT_TRUE(p.Queue().empty());

    // With the option the sub-page is left at once, the batch stopped.
    b.f.h.base.clock.advance(1000);
    pages.show(PageId::BatchEntry);
    ASSERT_TRUE(b.enter("SR705", "10", "3700", 5, "1", 1)) << b.f.h.shownTexts();
    p.BtnBatchOk->click();
    ASSERT_TRUE(p.Running());
    messages.clear();
    pages.show(PageId::NormalEntry);
    ASSERT_TRUE(PumpUntil([&] { return !p.Running(); }));
    EXPECT_TRUE(messages.texts().isEmpty()) << b.f.h.shownTexts();
    EXPECT_TRUE(pages.isShowing(PageId::NormalEntry));
}

// A digit typed into the code box expands to its quick contract, as in the normal entry.
TEST(BatchEntrustE2e, AQuickCodeExpandsInTheCodeBox) {
    BatchFixture b;
    ASSERT_TRUE(b.ok) << b.f.h.shownTexts();
    QuickCodePage& quick = *b.f.form->findChild<QuickCodePage*>();
    ASSERT_TRUE(quick.ContractsInForce());
    quick.edtQuickCode[3]->setText("SR705");
    b.f.focus(b.page->EdtBatchEntrustCode);
    b.f.type(b.page->EdtBatchEntrustCode, "3");
    EXPECT_EQ(b.page->EdtBatchEntrustCode->text(), "SR705");
}

}  // namespace
