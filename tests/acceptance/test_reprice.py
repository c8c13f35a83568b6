"""A resting order is repriced from the order list: the key '=' opens 撤单改价 on the selected
row, the trader types the new price and confirms; brokerage-sim receives the withdrawal 5203 and,
once the order is withdrawn, the new order 5202 at the new price in the normal order's layout
with exchange and trading code; the order list shows the new order."""

import sys

import harness
from harness import step
from steps import contract_of_day, log_in, open_order_page, order_number, place_order
from reprice_steps import reprice_selected

# A contract of the day of 白糖 (examples/brokerage-sim.ini) starts near 3810: buys at 3700 and
# 3710 rest.
CODE, RESTING, NEW_PRICE = contract_of_day("SR"), "3700", "3710"


def reprice_a_resting_order(world):
    app, main = log_in(world, "80001", "111111")
    open_order_page(world, main)
    orders = world.list_with_columns(main, ["委托号", "状态", "合约", "委托价格", "委手"])

    old = order_number(world, orders, place_order(world, main, CODE, "1", "1", "1", RESTING))
    step("order %s is confirmed by the exchange (已报)" % old)
    world.wait_row("order %s confirmed" % old, orders,
                   lambda r: r["委托号"] == old and r["状态"] == "已报")

    at = reprice_selected(world, app, orders, old, "1", NEW_PRICE)

    step("then the new order 5202 at %s" % NEW_PRICE)
    order = world.wait_request("the new order 5202 at %s" % NEW_PRICE,
                               lambda r: r.channel == "trade" and r.function == "5202",
                               after=at + 1)
    # The journal masks the password.
    expected = ["0", "", "80001", "******", "1", "ZZ800001", CODE, "1", "1", NEW_PRICE, "1",
                "0", "1", "2", "1"]
    if order.fields != expected:
        harness.fail("the new order reads %r, not %r" % ("|".join(order.fields),
                                                         "|".join(expected)))

    step("the order list shows the new order at %s" % NEW_PRICE)
    world.wait_row("the new order in the order list", orders,
                   lambda r: r["委托号"] != old and r["合约"] == CODE
                   and r["委托价格"] == "3,710.00")


if __name__ == "__main__":
    sys.exit(harness.run(reprice_a_resting_order, one_day=True))
