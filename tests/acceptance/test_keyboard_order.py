"""An order typed with the keyboard only on the order page: it is sent, listed and filled, and
the fill pushed over UDP shows without any refresh."""

import os
import sys

import harness
from harness import step
from steps import (answered, contract_of_day, log_in, open_order_page, open_page, paced,
                   status_line)

# A contract of the day of 白糖 (examples/brokerage-sim.ini: exchange 1, previous settlement near
# 3810, tick 1, limits 4 %). A buy at 3950 is inside the limits and above the moving ask: it fills.
CODE, PRICE, HANDS = contract_of_day("SR"), "3950", "2"


def enter_moves_focus(world, there, name_here, name_there):
    """Enter in the focused input; the focus has to move on to `there`."""
    world.key("Return")
    try:
        world.wait_focus(name_there, there, timeout=3)
    except harness.ScenarioFailure as e:
        harness.fail("Enter in %s does not move the focus to %s: %s" % (name_here, name_there, e))


def retype(world, text):
    """Types over whatever the focused input holds."""
    world.key("ctrl+a")
    world.type_text(text)


def an_order_typed_with_the_keyboard_only_is_sent_listed_and_filled(world):
    # The trader has asked for a second confirmation before each order ("委托确认再次提示") and
    # enters the hands before the price.
    os.makedirs(os.path.join(world.home, "80001"))
    with open(os.path.join(world.home, "80001", "LumbrookNormal.ini"), "wb") as f:
        f.write(b"[configs]\r\nbEntrustHint=1\r\n[EntrustOrder]\r\nOrder="
                + "合约|买卖|开平仓|手数|价格|".encode("gbk") + b"\r\n")

    app, main = log_in(world, "80001", "111111")
    open_order_page(world, main)
    orders = world.list_with_columns(main, ["委托号", "状态", "合约", "委手", "成手"])
    returns = world.list_with_columns(main, ["回报信息"])

    step("list every order of the day, not only those that can still be withdrawn")
    only_open = world.find(main, "check box", name="显示可撤")
    if world.checked(only_open):
        world.click(only_open)
        world.wait_text("the box 显示可撤 after a click", lambda: world.checked(only_open),
                        lambda ticked: not ticked)

    code = world.input_by_label(main, "合约代码", roles=("combo box",))
    side = world.input_by_label(main, "买卖", roles=("combo box",))
    open_close = world.input_by_label(main, "开平", roles=("combo box",))
    amount = world.input_by_label(main, "委托手数", roles=("text",))
    price = world.input_by_label(main, "委托价格", roles=("text",))
    hedge = world.find(main, "check box", name="套保")
    confirm = world.find(main, "push button", name="确认")

    step("click into 合约代码 and type %s" % CODE)
    world.click(code)
    world.wait_focus("合约代码", code)
    world.type_text(CODE)
    world.wait_text("the code typed", lambda: world.text_of(code), lambda t: t == CODE)

    step("Enter, 1 (buy) in 买卖")
    enter_moves_focus(world, side, "合约代码", "买卖")
    world.type_text("1")
    world.wait_text("买卖 after the key 1", lambda: world.text_of(side), lambda t: "买入" in t)

    step("Enter, 1 (open) in 开平")
    enter_moves_focus(world, open_close, "买卖", "开平")
    world.type_text("1")
    world.wait_text("开平 after the key 1", lambda: world.text_of(open_close),
                    lambda t: "开仓" in t)

    step("Enter, %s in 委托手数" % HANDS)
    enter_moves_focus(world, amount, "开平", "委托手数")
    retype(world, HANDS)
    world.wait_text("the amount typed", lambda: world.text_of(amount), lambda t: t == HANDS)

    step("Enter, %s in 委托价格" % PRICE)
    enter_moves_focus(world, price, "委托手数", "委托价格")
    retype(world, PRICE)
    world.wait_text("the price typed", lambda: world.text_of(price), lambda t: t == PRICE)

    step("Enter over 套保 to 确认, Enter on it")
    enter_moves_focus(world, hedge, "委托价格", "套保")
    enter_moves_focus(world, confirm, "套保", "确认")
    before = world.journal_mark()
    world.key("Return")

    step("answer the question 确认下单？ with Enter")
    question = world.window(app, "alert")
    world.find(question, "label", name="确认下单？")
    early = [r for r in world.journal()[before:] if r.function == "5202"]
    if early:
        harness.fail("the order went out before the question was answered: %r" % early[0])
    world.focus_window(question)
    world.key("Return")

    step("brokerage-sim receives the order 5202 with the typed fields")
    order = world.wait_request(
        "order 5202 of 80001", lambda r: r.channel == "trade" and r.function == "5202",
        after=before)
    sent = order.fields[2:3] + order.fields[6:11]
    wanted = ["80001", CODE, "1", "1", PRICE, HANDS]
    if sent != wanted:
        harness.fail("the 5202 carries client, code, open/close, buy/sell, price, hands %s, "
                     "typed were %s (body %r)" % (sent, wanted, "|".join(order.fields)))

    step("the order's row appears in the order list")
    row = world.wait_row("the order list after the order",
                         orders, lambda r: r["合约"] == CODE and r["委手"] == HANDS)
    number = row["委托号"].strip()

    step("the fill pushed over UDP reaches the returns list")
    world.wait_row("a fill return of order %s in the returns list" % number, returns,
                   lambda r: r["回报信息"].startswith("委托号：[%s] 回报[" % number)
                   and "成交价格" in r["回报信息"])

    step("the order's row shows it filled, with no refresh pressed")
    world.wait_row("order %s filled in the order list" % number, orders,
                   lambda r: r["委托号"].strip() == number and r["状态"] == "已成"
                   and r["成手"] == HANDS)

    step("Alt+2: the holdings under the entry hold the filled hands")
    status = status_line(world, main)
    world.focus_window(main)  # the question box had the keyboard; no window manager gives it back
    paced(world)
    before = world.journal_mark()
    world.key("alt+2")
    world.wait_request("the holdings request 5303",
                       lambda r: r.channel == "trade" and r.function == "5303", after=before)
    answered(world, status, "查持仓")
    held = world.list_with_columns(main, ["合约", "买卖", "总持仓"])
    world.wait_row("the holding of the fill", held,
                   lambda r: r["合约"] == CODE and r["买卖"] == "买入" and r["总持仓"] == HANDS)

    step("F7: the funds page asks for the funds after the fill")
    before = world.journal_mark()
    open_page(world, main, "F7", "资金/持仓F7")
    world.wait_request("the funds request 5300",
                       lambda r: r.channel == "trade" and r.function == "5300", after=before)
    answered(world, status, "查资金")


if __name__ == "__main__":
    sys.exit(harness.run(an_order_typed_with_the_keyboard_only_is_sent_listed_and_filled,
                         one_day=True))
