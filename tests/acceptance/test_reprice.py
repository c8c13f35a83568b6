"""A resting order is repriced from the order list: the key '=' opens 撤单改价 on the selected
row, the trader types the new price and confirms; brokerage-sim receives the withdrawal 5203 and,
once the order is withdrawn, the new order 5202 at the new price in the normal order's layout
with exchange and trading code; the order list shows the new order."""

import sys

import harness
from harness import step
from steps import contract_of_day, log_in, open_order_page, order_number, place_order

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

    step("select order %s and press '='" % old)
    world.click(world.find(orders, "table cell", name=old))
    before = world.journal_mark()
    world.key("equal")
    dialog = world.window(app, "dialog", name="撤单改价")
    amount = world.input_by_label(dialog, "手数", roles=("text",))
    price = world.input_by_label(dialog, "价格", roles=("text",))
    world.wait_text("the hands the dialog offers", lambda: world.text_of(amount),
                    lambda t: t == "1")
    world.wait_focus("手数", amount)

    step("type the new price %s and confirm" % NEW_PRICE)
    world.key("Return")
    world.wait_focus("价格", price)
    world.key("ctrl+a")
    world.type_text(NEW_PRICE)
    world.wait_text("the price typed", lambda: world.text_of(price), lambda t: t == NEW_PRICE)
    world.key("Return")
    world.wait_focus("确认", world.find(dialog, "push button", name="确认"))
    world.key("Return")

    step("brokerage-sim receives the withdrawal 5203 of order %s" % old)
    world.wait_request("withdrawal 5203 of order %s" % old,
                                    lambda r: r.channel == "trade" and r.function == "5203"
                                    and r.fields[4:5] == [old], after=before)
    journal = world.journal()
    at = next(i for i in range(before, len(journal))
              if journal[i].function == "5203" and journal[i].fields[4:5] == [old])
    early = [r for r in journal[before:at] if r.function == "5202"]
    if early:
        harness.fail("a new order went out before the withdrawal: %r" % early[0])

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
