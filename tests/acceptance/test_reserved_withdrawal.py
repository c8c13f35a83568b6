"""A reserved withdrawal registered on the page 特色服务 / 预约取款: the page shows the back
office's banks with the client's account, the amount and remark typed are sent as 5501 to
brokerage-sim (its journal and its state keep it), and the list shows the reservation as not yet
confirmed."""

import datetime
import sys

import harness
from harness import step
from steps import acknowledge, log_in, paced, type_over, wait_for_start_page

AMOUNT, REMARK = "1234.56", "acc"


def a_reservation_from_the_page_reaches_the_back_office(world):
    app, main = log_in(world, "80001", "111111")
    wait_for_start_page(world, main)

    step("click the page 特色服务: the list and the banks are asked")
    paced(world)
    world.click(world.find(main, "page tab", name="特色服务"))
    world.wait_text("the page 特色服务 in front",
                    lambda: [t.name for t in world.find_all(main, "page tab list")],
                    lambda names: "特色服务" in names)
    bank = world.input_by_label(main, "银行名称", roles=("combo box",))
    world.wait_text("the first bank of the back office", lambda: world.text_of(bank),
                    lambda t: t == "01  中国工商银行")
    world.wait_text("its account", lambda: world.text_of(
        world.input_by_label(main, "银行帐号", roles=("text",))),
        lambda t: t == "6222021001000012345")

    step("type %s in 预约金额 and %s in 备注" % (AMOUNT, REMARK))
    type_over(world, world.input_by_label(main, "预约金额", roles=("text",)), "预约金额", AMOUNT)
    type_over(world, world.input_by_label(main, "备注", roles=("text",)), "备注", REMARK)

    step("press 确认: brokerage-sim receives 5501")
    paced(world)  # the answer asks the list again, past the page change's query
    before = world.journal_mark()
    world.click(world.find(main, "push button", name="确认"))
    reserved = world.wait_request("the reservation 5501",
                                  lambda r: r.channel == "trade" and r.function == "5501",
                                  after=before)
    today = datetime.date.today().strftime("%Y%m%d")
    wanted = ["80001", "111111", "", "0", "01", "0", today, AMOUNT, "29991231", REMARK]
    if reserved.fields[2:12] != wanted[:1] + ["******"] + wanted[2:]:
        harness.fail("5501 carries client, bank, kind, day, amount, valid date and remark %s, "
                     "not %s" % (reserved.fields[2:12], wanted))

    step("the program says 预约登记成功,请等待确认！")
    acknowledge(world, app, name="预约登记成功,请等待确认！")

    step("the list shows the reservation, not yet confirmed")
    reservations = world.list_with_columns(main, ["发生日期", "预约金额", "处理状态"])
    world.wait_row("the reservation of %s" % AMOUNT, reservations,
                   lambda r: r["预约金额"] == AMOUNT and r["处理状态"] == "未确认"
                   and r["备注"] == REMARK and r["发生日期"] == today)
    step("brokerage-sim's state keeps it")
    world.wait_text("the reservation in brokerage-sim's state file",
                    lambda: [r[5:9] for r in world.sim_state() if r[0] == "reservation"],
                    lambda kept: ["01", today, "29991231", "12345600"] in kept)

if __name__ == "__main__":
    sys.exit(harness.run(a_reservation_from_the_page_reaches_the_back_office, sim_state=True,
                         one_day=True))
