"""An order parked on the page 预埋单F9 is kept in the client's store: Kestrion is closed and
started again, the order is still listed, is chosen and sent, and reaches brokerage-sim as an order
5202 with its parked number; the order page then lists it."""

import os
import sys

import harness
from harness import step
from steps import (contract_of_day, enter_fields, log_in, open_page, type_over,
                   wait_for_start_page)

# A contract of the day of 白糖 (examples/brokerage-sim.ini) starts near 3810: a buy at 3700 rests.
CODE, PRICE, HANDS = contract_of_day("SR"), "3700", "2"
PARKED_COLUMNS = ["是否选中", "预委托号", "合约", "状态"]
ORDER_COLUMNS = ["委托号", "状态", "合约", "委手"]


def open_parked_page(world, main):
    wait_for_start_page(world, main)
    open_page(world, main, "F9", "预埋单F9")
    return world.list_with_columns(main, PARKED_COLUMNS)


def park(world, main):
    """Types the order into the parked entry and adds it with the keyboard."""
    step("park %s: buy, open, %s hands at %s" % (CODE, HANDS, PRICE))
    type_over(world, world.input_by_label(main, "合约", roles=("text",)), "合约", CODE)
    # The default field order: price before hands.
    enter_fields(world, main, [("买卖", ("combo box",), "1"), ("开平仓", ("combo box",), "1"),
                               ("价格", ("text",), PRICE), ("手数", ("text",), HANDS)])
    world.key("Return")


def a_parked_order_outlives_a_restart_and_goes_out_with_its_number(world):
    app, main = log_in(world, "80001", "111111")
    parked = open_parked_page(world, main)
    park(world, main)
    world.wait_row("the parked order in the list", parked,
                   lambda r: r["合约"] == CODE and r["预委托号"] == "1" and r["状态"] == "未发送")
    store = os.path.join(world.home, "80001", "FerrowinPreEntrust.ini")
    if not os.path.exists(store):
        harness.fail("no parked-order store %s after parking" % store)

    step("close Kestrion and start it again")
    world.close_window(main)
    if world.kestrion_exit() != 0:
        harness.fail("Kestrion ended with status %d" % world.kestrion.returncode)
    app, main = log_in(world, "80001", "111111")
    parked = open_parked_page(world, main)
    world.wait_row("the parked order listed after the restart", parked,
                   lambda r: r["合约"] == CODE and r["预委托号"] == "1" and r["状态"] == "未发送")

    step("choose the parked order (a click on its ☆) and press 发送")
    world.click(world.find(parked, "table cell", name="☆"))
    world.wait_row("the parked order chosen", parked,
                   lambda r: r["预委托号"] == "1" and r["是否选中"] == "★")
    before = world.journal_mark()
    world.click(world.find(main, "push button", name="发送"))
    order = world.wait_request("the parked order's 5202",
                               lambda r: r.channel == "trade" and r.function == "5202",
                               after=before)
    # client, password, exchange, trading code, code, open/close, buy/sell, price, hands, "0",
    # hedge, "2", "1", parked number
    if (order.fields[2], order.fields[4], order.fields[6:11], order.fields[15]) != \
            ("80001", "1", [CODE, "1", "1", PRICE, HANDS], "1"):
        harness.fail("the 5202 is not the parked order number 1: %s" % "|".join(order.fields))
    if not order.fields[5]:
        harness.fail("the 5202 names no trading code: %s" % "|".join(order.fields))

    step("the answer brings the order page with the order in its list")
    orders = world.list_with_columns(main, ORDER_COLUMNS)
    world.wait_row("the sent order in the order list", orders,
                   lambda r: r["合约"] == CODE and r["委手"] == HANDS)


if __name__ == "__main__":
    # A turn of the day between the two starts empties the store, as it should.
    sys.exit(harness.run(a_parked_order_outlives_a_restart_and_goes_out_with_its_number,
                         one_day=True))
