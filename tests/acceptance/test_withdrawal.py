"""A resting order is withdrawn from the order list with the Delete key; a withdrawal that comes
too late, the order having filled in the meantime, is refused by the back office, whose text shows
on the status line."""

import re
import sys

import harness
from harness import step
from steps import (contract_of_day, log_in, open_order_page, open_page, order_number, place_order,
                   status_line, untick_only_withdrawable, withdraw_selected)

# A contract of the day of 白糖 (examples/brokerage-sim.ini) starts near 3810 and moves a tick a
# second: a buy at 3700 rests; a buy at 3950 fills, at most 16 hands a second (the depth at the
# best ask), so 50 hands take four seconds or more.
CODE, RESTING, MARKETABLE, HANDS = contract_of_day("SR"), "3700", "3950", "50"


def filled_hands(world, returns, number):
    """The hands of the fill returns of the order that have reached Kestrion."""
    total = 0.0
    for row in world.rows(returns):
        m = re.match(r"委托号：\[%s\] 回报\[.*数量：([\d.]+)," % re.escape(number), row["回报信息"])
        if m:
            total += float(m.group(1))
    return total


def withdrawals_from_the_order_list_and_a_late_one(world):
    app, main = log_in(world, "80001", "111111")
    open_order_page(world, main)
    status = status_line(world, main)
    orders = world.list_with_columns(main, ["委托号", "状态", "合约", "委手", "成手"])
    returns = world.list_with_columns(main, ["回报信息"])
    untick_only_withdrawable(world, main)

    resting = order_number(world, orders, place_order(world, main, CODE, "1", "1", "1", RESTING))
    step("order %s is confirmed by the exchange (已报)" % resting)
    world.wait_row("order %s confirmed" % resting, orders,
                   lambda r: r["委托号"] == resting and r["状态"] == "已报")

    withdraw_selected(world, app, orders, resting)
    step("the order list shows order %s withdrawn" % resting)
    world.wait_row("order %s withdrawn in the order list" % resting, orders,
                   lambda r: r["委托号"] == resting and r["状态"] == "已撤" and r["成手"] == "0")

    late = order_number(world, orders,
                        place_order(world, main, CODE, "1", "1", HANDS, MARKETABLE))
    step("order %s fills in parts (部成)" % late)
    world.wait_row("order %s partly filled" % late, orders,
                   lambda r: r["委托号"] == late and r["状态"] == "部成")

    open_page(world, main, "F4", "查委托F4")
    queried = world.list_with_columns(main, ["委托号", "状态", "委托手数", "成交手数"])
    step("the order query lists order %s partly filled" % late)
    row = world.wait_row("order %s in the order query" % late, queried,
                         lambda r: r["委托号"] == late)
    if row["状态"] != "部成":
        harness.fail("order %s was %s when the order query listed it, not 部成: it filled before "
                     "the page came up" % (late, row["状态"]))

    # The query page stays as it was asked for (the pushed fills do not refresh it); the returns
    # keep coming in under the order page.
    step("while the trader looks, the rest of order %s fills" % late)
    world.wait_text("the fill returns of order %s" % late,
                    lambda: filled_hands(world, returns, late), lambda n: n == float(HANDS),
                    timeout=15)

    withdraw_selected(world, app, queried, late)
    step("the status line shows the back office's refusal")
    world.wait_text("the status line after the refused withdrawal", lambda: world.text_of(status),
                    lambda t: t.startswith("委托撤单失败：") and "委托已成交，不能撤单" in t)


if __name__ == "__main__":
    sys.exit(harness.run(withdrawals_from_the_order_list_and_a_late_one, one_day=True))
