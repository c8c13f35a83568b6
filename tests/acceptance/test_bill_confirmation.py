"""A client whose last bill is unconfirmed logs in: the bill window comes up with brokerage-sim's
bill of the last trading day, asked page by page; 确认 sends the confirmation 5307, the window
says so and closes, and an opening order is then taken."""

import os
import sys

import harness
from harness import step
from steps import (ORDER_COLUMNS, contract_of_day, log_in, open_order_page, order_number,
                   place_order)

# A contract of the day of 白糖 (examples/brokerage-sim.ini: near 3810, limits 4 %).
CODE, PRICE, HANDS = contract_of_day("SR"), "3800", "1"
BILL_WINDOW = "最近帐单"
CONFIRMED = "帐单确认成功！"


def an_unconfirmed_bill_is_shown_confirmed_and_opening_orders_are_taken(world):
    step("brokerage-sim with the last bill of client 80001 unconfirmed")
    world.stop_sim()
    folder = world.copy_examples("unconfirmed-bill")
    ini = os.path.join(folder, "brokerage-sim.ini")
    with open(ini, "rb") as f:
        data = f.read()
    if b"[Client 80001]\r\n" not in data:
        harness.fail("brokerage-sim.ini has no section [Client 80001]")
    data = data.replace(b"[Client 80001]\r\n", b"[Client 80001]\r\nBillConfirmState=1\r\n", 1)
    with open(ini, "wb") as f:
        f.write(data)
    world.start_sim_again(folder)
    start = world.journal_mark()

    app, main = log_in(world, "80001", "111111")

    step("the bill window comes up with the bill of the last trading day")
    bill = world.window(app, "dialog", contains=BILL_WINDOW)
    if "必须确认才能下单" not in bill.name:
        harness.fail("the bill window is titled %r" % bill.name)
    memo = world.find(bill, "text", name="客户最近交易日帐单")
    text = world.wait_text("the bill in the window", lambda: world.text_of(memo),
                           lambda t: "如有疑问请在下一交易日开市前提出。" in t)
    for wanted in ("客户交易结算日报", "客户号：80001", "资金状况", "成交明细"):
        if wanted not in text:
            harness.fail("the bill window does not show %r: %r" % (wanted, text))
    if "\x1b" in text or "\x0c" in text:
        harness.fail("the bill window shows the printer's control characters: %r" % text)
    pages = [r for r in world.journal()[start:] if r.channel == "trade" and r.function == "5306"]
    if [r.fields[5] for r in pages] != ["0", "2", "3"]:
        harness.fail("the bill was not asked page by page (0, 2, 3): %r" % pages)
    last_trade_date = pages[0].fields[7]

    step("press 确认")
    before = world.journal_mark()
    world.focus_window(bill)
    world.click(world.find(bill, "push button", name="确认"))
    confirm = world.wait_request("the confirmation 5307",
                                 lambda r: r.channel == "trade" and r.function == "5307",
                                 after=before)
    if confirm.fields[2] != "80001" or confirm.fields[4] != last_trade_date \
            or confirm.fields[5] != "False":
        harness.fail("the confirmation names client, day and certificate flag %r, not %r"
                     % (confirm.fields[2:6], ["80001", last_trade_date, "False"]))

    step("the window says %s and closes; Enter on the message" % CONFIRMED)
    box = world.window(app, "alert")
    world.find(box, "label", name=CONFIRMED)
    world.focus_window(box)
    world.key("Return")
    world.wait_text("the bill window closed", lambda: world.windows(app),
                    lambda shown: not any(BILL_WINDOW in title for _, title in shown))

    step("an opening order is taken")
    world.focus_window(main)
    open_order_page(world, main)
    orders = world.list_with_columns(main, ORDER_COLUMNS)
    number = order_number(world, orders, place_order(world, main, CODE, "1", "1", HANDS, PRICE))
    if not number.isdigit():
        harness.fail("the order is listed without an order number: %r" % number)


if __name__ == "__main__":
    sys.exit(harness.run(an_unconfirmed_bill_is_shown_confirmed_and_opening_orders_are_taken))
