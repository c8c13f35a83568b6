"""The entry refilled after a withdrawal ("撤单后自动填单"): a double click on an order of 1,000
hands in the order list withdraws it and puts its contract, direction, open/close and 1000 hands
into the entry (the list shows "1,000"); the order made from the refilled entry reaches
brokerage-sim with 1000 hands."""

import os
import sys

import harness
from harness import step
from steps import (ORDER_COLUMNS, WITHDRAW_QUESTION, contract_of_day, log_in, open_order_page,
                   open_page, open_settings, order_number, place_order, type_over)

CLIENT, PASSWORD = "80001", "111111"
# A contract of the day of 白糖 (examples/brokerage-sim.ini) starts near 3810: a buy at 3700
# rests. Its funds open far fewer than 1,000 hands, so the order of 1,000 hands is made in the
# back office's state file while brokerage-sim is stopped.
CODE, RESTING, HANDS = contract_of_day("SR"), "3700", 1000
# The columns of the state file (sim/back_office_state.h): "order NUMBER CLIENT ... PRICE HANDS
# FILLED WITHDRAWN HEDGE STATE FROZENPERHAND ..." and "account CLIENT BALANCE FEES MARGIN FROZEN".
ORDER_NUMBER, ORDER_HANDS, FROZEN_PER_HAND = 1, 12, 17
ACCOUNT_CLIENT, ACCOUNT_FROZEN = 1, 5


def tick_refill_option(world, main):
    open_settings(world, main, "常用设置")
    step("tick 撤单后自动填单")
    box = world.find(main, "check box", name="撤单后自动填单")
    if world.checked(box):
        harness.fail("撤单后自动填单 is ticked on a client that never ticked it")
    world.click(box)
    world.wait_text("the box 撤单后自动填单 after a click", lambda: world.checked(box),
                    lambda ticked: ticked)


def make_the_order_big(world, number):
    """The stopped back office's order `number` gets HANDS hands, its account the margin they
    hold; the snapshot is the whole back office then (its log of later changes goes)."""
    with open(world.state_path, "rb") as f:
        lines = f.read().split(b"\n")
    per_hand = None
    for i, line in enumerate(lines):
        cols = line.split(b"\t")
        if cols[0] == b"order" and cols[ORDER_NUMBER] == number.encode():
            cols[ORDER_HANDS] = str(HANDS).encode()
            per_hand = int(cols[FROZEN_PER_HAND])
            lines[i] = b"\t".join(cols)
    if per_hand is None:
        harness.fail("the state file holds no order %s" % number)
    for i, line in enumerate(lines):
        cols = line.split(b"\t")
        if cols[0] == b"account" and cols[ACCOUNT_CLIENT] == CLIENT.encode():
            cols[ACCOUNT_FROZEN] = str(int(cols[ACCOUNT_FROZEN]) + (HANDS - 1) * per_hand).encode()
            lines[i] = b"\t".join(cols)
    with open(world.state_path, "wb") as f:
        f.write(b"\n".join(lines))
    log = world.state_path + ".log"
    if os.path.exists(log):
        os.remove(log)


def double_click(world, node):
    """Two clicks in a row on the same place: a double click."""
    world.click(node)
    world.click(node)


def an_order_of_a_thousand_hands_refills_the_entry_and_orders_again(world):
    app, main = log_in(world, CLIENT, PASSWORD)
    open_order_page(world, main)
    tick_refill_option(world, main)
    open_page(world, main, "F3", "委托F3")
    orders = world.list_with_columns(main, ORDER_COLUMNS)
    number = order_number(world, orders, place_order(world, main, CODE, "1", "1", "1", RESTING))
    world.wait_row("order %s confirmed" % number, orders,
                   lambda r: r["委托号"] == number and r["状态"] == "已报")
    step("the back office's state file holds order %s" % number)
    world.wait_text("order %s in the state file" % number,
                    lambda: [rec for rec in world.sim_state()
                             if rec[0] == "order" and rec[ORDER_NUMBER] == number],
                    lambda recs: bool(recs))

    step("close Kestrion (the option is written), stop brokerage-sim")
    world.close_window(main)
    if world.kestrion_exit() != 0:
        harness.fail("Kestrion ended with status %d" % world.kestrion.returncode)
    world.stop_sim()
    step("order %s becomes one of %d hands in the stopped back office" % (number, HANDS))
    make_the_order_big(world, number)
    world.start_sim_again()

    app, main = log_in(world, CLIENT, PASSWORD)
    open_order_page(world, main)
    orders = world.list_with_columns(main, ORDER_COLUMNS)
    world.wait_row("order %s of 1,000 hands in the order list" % number, orders,
                   lambda r: r["委托号"] == number and r["委手"] == "1,000"
                   and r["状态"] == "已报")

    step("double-click order %s: withdraw it, and answer %s with Enter (yes)"
         % (number, WITHDRAW_QUESTION))
    before = world.journal_mark()
    double_click(world, world.find(orders, "table cell", name=number))
    question = world.window(app, "alert")
    world.find(question, "label", name=WITHDRAW_QUESTION)
    world.focus_window(question)
    world.key("Return")
    world.wait_request("withdrawal 5203 of order %s" % number,
                       lambda r: r.channel == "trade" and r.function == "5203"
                       and r.fields[4:5] == [number], after=before)

    step("the entry holds the withdrawn order: %s, buy, open, 1000 hands" % CODE)
    code = world.input_by_label(main, "合约代码", roles=("combo box",))
    hands = world.input_by_label(main, "委托手数", roles=("text",))
    world.wait_text("the amount of the refilled entry", lambda: world.text_of(hands),
                    lambda t: t == str(HANDS))
    for label, box, shown in (("合约代码", code, CODE),
                              ("买卖", world.input_by_label(main, "买卖", roles=("combo box",)),
                               "1 买入"),
                              ("开平", world.input_by_label(main, "开平", roles=("combo box",)),
                               "1 开仓")):
        if world.text_of(box) != shown:
            harness.fail("%s of the refilled entry reads %r, not %r"
                         % (label, world.text_of(box), shown))

    step("type the price %s and press 确认" % RESTING)
    type_over(world, world.input_by_label(main, "委托价格", roles=("text",)), "委托价格", RESTING)
    before = world.journal_mark()
    world.click(world.find(main, "push button", name="确认"))
    step("brokerage-sim receives the order 5202 of %s with 1000 hands" % CODE)
    order = world.wait_request("order 5202 for %s" % CODE,
                               lambda r: r.channel == "trade" and r.function == "5202"
                               and r.fields[6:7] == [CODE], after=before)
    if order.fields[10] != str(HANDS) or order.fields[7:9] != ["1", "1"]:
        harness.fail("the 5202 carries open/close %r, buy/sell %r and %r hands, not 1, 1 and %d"
                     " (body %r)" % (order.fields[7], order.fields[8], order.fields[10], HANDS,
                                     "|".join(order.fields)))


if __name__ == "__main__":
    sys.exit(harness.run(an_order_of_a_thousand_hands_refills_the_entry_and_orders_again,
                         sim_state=True, one_day=True))
