"""A client without system information starts on the order page: the first tick, with no key
pressed, asks for the day's orders and lists them under the order entry; the order answer asks
for the exchange clocks."""

import sys

import harness
from harness import step
from steps import (answered, contract_of_day, log_in, open_page, order_number, place_order,
                   status_line)

# 80003 (examples/brokerage-sim.ini) trades in Shanghai only. A contract of the day of 铜 starts
# near 68500 (tick 10, limits 5 %): a buy at 70000 fills, one at 67000 rests.
CLIENT, PASSWORD, CODE = "80003", "333333", contract_of_day("cu")
COLUMNS = ["委托号", "状态", "合约", "委手", "成手"]


def orders_after_login(world, main, since):
    step("with no key pressed, the first tick asks for the day's orders (5301)")
    world.wait_request("a 5301 after the login",
                       lambda r: r.channel == "trade" and r.function == "5301", after=since)
    answered(world, status_line(world, main), "查委托")
    step("the exchange clocks are still unknown: the order answer asks for them (5506)")
    world.wait_request("a 5506 after the first tick's 5301",
                       lambda r: r.channel == "trade" and r.function == "5506", after=since)
    step("the order list under the entry shows the answer")
    return world.list_with_columns(main, COLUMNS)


def the_first_tick_lists_the_days_orders_under_the_entry(world):
    before = world.journal_mark()
    app, main = log_in(world, CLIENT, PASSWORD)
    orders = orders_after_login(world, main, before)
    if world.rows(orders):
        harness.fail("the order list holds %s before any order of the day" % world.rows(orders))

    # 显示可撤 stays ticked: the list shows the orders that can still be withdrawn.
    open_page(world, main, "F3", "委托F3")
    returns = world.list_with_columns(main, ["回报信息"])
    place_order(world, main, CODE, "1", "1", "1", "70000")
    step("the order at 70000 fills")
    fill = world.wait_row("a fill return", returns,
                          lambda r: r["回报信息"].startswith("委托号：[") and "成交价格" in r["回报信息"])
    filled = fill["回报信息"].split("[", 1)[1].split("]", 1)[0]
    resting = order_number(world, orders, place_order(world, main, CODE, "1", "1", "2", "67000"))
    world.wait_row("order %s confirmed" % resting, orders,
                   lambda r: r["委托号"] == resting and r["状态"] == "已报")

    step("close the main window: Kestrion ends")
    world.close_window(main)
    if world.kestrion_exit() != 0:
        harness.fail("Kestrion ended with status %d" % world.kestrion.returncode)

    step("Kestrion starts again and %s logs in; nothing is pressed after the login" % CLIENT)
    before = world.journal_mark()
    app, main = log_in(world, CLIENT, PASSWORD)
    orders = orders_after_login(world, main, before)
    rows = [(r["委托号"], r["合约"], r["委手"], r["状态"]) for r in world.rows(orders)]
    if rows != [(resting, CODE, "2", "已报")]:
        harness.fail("the first order list holds %s; brokerage-sim has order %s (%s, 2 hands, "
                     "已报) to withdraw, and the filled order %s, not to be withdrawn"
                     % (rows, resting, CODE, filled))


if __name__ == "__main__":
    sys.exit(harness.run(the_first_tick_lists_the_days_orders_under_the_entry, one_day=True))
