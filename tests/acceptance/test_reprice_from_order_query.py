"""Two resting orders, the older one repriced from the order query 查委托F4: the key '=' on its
row opens 撤单改价, the trader types the new price and confirms; brokerage-sim receives the
withdrawal 5203 of that order and, once it is withdrawn, a new order 5202 at the new price for
the hands still open, though the order is not the newest of the day and the order query hides
withdrawn orders; the order query and the order list show the new order."""

import sys
import time

import harness
from harness import step
from steps import (contract_of_day, log_in, open_order_page, open_page, order_number, paced,
                   place_order)
from reprice_steps import reprice_selected

# A contract of the day of 白糖 (examples/brokerage-sim.ini) starts near 3810: buys at 3700, 3705
# and 3710 rest.
CODE, OLDER, NEWER, NEW_PRICE = contract_of_day("SR"), "3700", "3705", "3710"
OLDER_HANDS, NEWER_HANDS = "2", "1"


def reprice_the_older_order_from_the_order_query(world):
    app, main = log_in(world, "80001", "111111")
    open_order_page(world, main)
    orders = world.list_with_columns(main, ["委托号", "状态", "合约", "委托价格", "委手"])

    older = order_number(world, orders,
                         place_order(world, main, CODE, "1", "1", OLDER_HANDS, OLDER))
    newer = order_number(world, orders,
                         place_order(world, main, CODE, "1", "1", NEWER_HANDS, NEWER))
    step("orders %s and %s are confirmed by the exchange (已报)" % (older, newer))
    for number in (older, newer):
        world.wait_row("order %s confirmed" % number, orders,
                       lambda r, n=number: r["委托号"] == n and r["状态"] == "已报")

    open_page(world, main, "F4", "查委托F4")
    queried = world.list_with_columns(main, ["委托号", "状态", "合约", "委托价格", "委托手数"])
    # The order query's own query after the withdrawal then no longer lists the withdrawn order:
    # only the reprice step's own questions can tell that it is withdrawn.
    step("tick 隐藏撤消: the order query hides withdrawn orders")
    hide = world.find(main, "check box", name="隐藏撤消")
    paced(world)
    world.click(hide)
    world.wait_text("the box 隐藏撤消 after a click", lambda: world.checked(hide),
                    lambda ticked: ticked)
    step("the order query lists both orders")
    for number in (older, newer):
        world.wait_row("order %s in the order query" % number, queried,
                       lambda r, n=number: r["委托号"] == n)

    before = world.journal_mark()
    at = reprice_selected(world, app, queried, older, OLDER_HANDS, NEW_PRICE)

    step("then the new order 5202 at %s for the %s hands still open" % (NEW_PRICE, OLDER_HANDS))
    order = world.wait_request("the new order 5202 at %s" % NEW_PRICE,
                               lambda r: r.channel == "trade" and r.function == "5202",
                               after=at + 1)
    # The journal masks the password.
    expected = ["0", "", "80001", "******", "1", "ZZ800001", CODE, "1", "1", NEW_PRICE,
                OLDER_HANDS, "0", "1", "2", "1"]
    if order.fields != expected:
        harness.fail("the new order reads %r, not %r" % ("|".join(order.fields),
                                                         "|".join(expected)))
    others = [r for r in world.journal()[before:]
              if r.function == "5203" and r.fields[4:5] != [older]]
    if others:
        harness.fail("another order was withdrawn: %r" % others[0])

    step("the order query shows the new order at %s" % NEW_PRICE)
    fresh = world.wait_row("the new order in the order query", queried,
                           lambda r: r["委托号"] not in (older, newer) and r["合约"] == CODE
                           and r["委托价格"] == "3,710.00" and r["委托手数"] == OLDER_HANDS)
    new = fresh["委托号"]

    # The dialog's window is gone, and there is no window manager to give the main window the
    # keyboard back. Kestrion has just asked the order query again itself: a page change waits
    # its interval.
    world.focus_window(main)
    world.last_query = time.monotonic()
    open_page(world, main, "F3", "委托F3")
    step("the order list shows the new order %s and the newer order %s, not order %s"
         % (new, newer, older))
    world.wait_row("the new order in the order list", orders,
                   lambda r: r["委托号"] == new and r["委托价格"] == "3,710.00")
    world.wait_row("the newer order still in the order list", orders,
                   lambda r: r["委托号"] == newer and r["状态"] == "已报")
    world.wait_text("order %s gone from the list of open orders" % older,
                    lambda: [r["委托号"] for r in world.rows(orders)],
                    lambda numbers: older not in numbers)


if __name__ == "__main__":
    sys.exit(harness.run(reprice_the_older_order_from_the_order_query, one_day=True))
