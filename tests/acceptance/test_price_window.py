"""A click on a quote cell of an exchange list fills the entry; the five-level price window 行情
follows the entry's contract and brokerage-sim's moving prices."""

import re
import sys
import time

import harness
from harness import step
from steps import contract_of_day, log_in, open_order_page, show_quote_tab

CODE = contract_of_day("SR")  # a contract of the day; brokerage-sim moves it every second
PRICE = re.compile(r"^\d+(\.\d+)?$")


def scroll_into_view(world, table, code):
    """Turns the mouse wheel over the list until the row of `code` shows in it whole, as a trader
    scrolls to a contract; the rows on screen are the ones quoted."""
    import pyatspi

    def span(node):
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.y, e.y + e.height
    for _ in range(30):
        index = [r["合约代码"] for r in world.rows(table)].index(code)
        top, bottom = span(table)
        row_top, row_bottom = span(table.queryTable().getAccessibleAt(index, 0))
        if row_top >= top and row_bottom <= bottom:
            return
        world.click(table, button=5 if row_bottom > bottom else 4)
        time.sleep(0.2)
    harness.fail("the row of %s does not come into view in the list %r" % (code, table.name))


def click_the_ask_of_the_row(world, main):
    """On the quote tab 郑州, a click on the 卖价 cell of CODE's row carries the contract into the
    empty entry: 合约代码 becomes CODE, 买卖 a buy and 委托价格 the ask clicked."""
    code = world.input_by_label(main, "合约代码", roles=("combo box",))
    side = world.input_by_label(main, "买卖", roles=("combo box",))
    price = world.input_by_label(main, "委托价格", roles=("text",))
    step("the entry holds no contract yet")
    world.wait_text("合约代码 before the click", lambda: world.text_of(code).strip(),
                    lambda t: t == "")

    quotes = show_quote_tab(world, main, "郑州")
    step("scroll the quote row of %s into view" % CODE)
    world.wait_row("the quote row of %s" % CODE, quotes, lambda r: r.get("合约代码") == CODE)
    scroll_into_view(world, quotes, CODE)
    step("click the 卖价 cell of the quote row of %s" % CODE)
    row = world.wait_row("the quote row of %s with an ask" % CODE, quotes,
                         lambda r: r.get("合约代码") == CODE and PRICE.match(r.get("卖价", "")))
    index = world.rows(quotes).index(row)
    column = list(row.keys()).index("卖价")
    cell = quotes.queryTable().getAccessibleAt(index, column)
    before = cell.name
    world.click(cell)
    after = cell.name

    step("合约代码 is %s, 买卖 a buy, 委托价格 the ask clicked (%s)" % (CODE, before))
    world.wait_text("合约代码 after the click", lambda: world.text_of(code).strip(),
                    lambda t: t == CODE)
    world.wait_text("买卖 after the click", lambda: world.text_of(side), lambda t: "买入" in t)
    # brokerage-sim moves the ask every second: the cell may have moved right after the click.
    world.wait_text("委托价格 after the click", lambda: world.text_of(price).strip(),
                    lambda t: t in (before, after))
    return code


def the_price_window_follows_the_entry(world):
    app, main = log_in(world, "80001", "111111")  # 80001 has quotes on
    open_order_page(world, main)

    click_the_ask_of_the_row(world, main)
    world.wait_request("quote Login watching %s" % CODE,
                       lambda r: r.channel == "quote" and r.function == "Login"
                       and CODE in r.fields[0].split(","))

    step("press F2 (行情盘口): the price window 行情 opens")
    world.focus_window(main)
    world.key("F2")
    window = world.window(app, "dialog", name="行情")
    step("its title is the entry's contract %s" % CODE)
    world.find(window, "label", contains=CODE)

    sell = world.label_right_of(window, "卖①")
    buy = world.label_right_of(window, "买①")
    last = world.label_right_of(window, "最新")
    bid = world.label_right_of(main, "买价")
    ask = world.label_right_of(main, "卖价")

    def levels():
        return tuple(world.text_of(n).strip() for n in (buy, sell, last))

    step("卖①, 买① and 最新 show prices, the same best prices as the entry shows")
    first = world.wait_text(
        "买①/卖①/最新 of %s beside the entry's 买价/卖价" % CODE,
        lambda: levels() + (world.text_of(bid).strip(), world.text_of(ask).strip()),
        lambda v: all(PRICE.match(x) for x in v) and v[0] == v[3] and v[1] == v[4])[:3]
    step("a few seconds later they have moved (first %s / %s / %s)" % first)
    world.wait_text("the levels of %s moving from %s" % (CODE, "/".join(first)), levels,
                    lambda v: all(PRICE.match(x) for x in v) and v != first, timeout=15)

    step("the deeper levels 卖⑤ and 买⑤ show prices too")
    deep = (world.label_right_of(window, "卖⑤"), world.label_right_of(window, "买⑤"))
    world.wait_text("卖⑤ and 买⑤", lambda: [world.text_of(n).strip() for n in deep],
                    lambda v: all(PRICE.match(x) for x in v))

    step("close the price window")
    world.close_window(window)
    deadline = time.monotonic() + harness.DEFAULT_TIMEOUT
    while ("dialog", "行情") in world.windows(app):
        if time.monotonic() > deadline:
            harness.fail("the price window is still open: %s" % world.windows(app))
        time.sleep(0.1)

if __name__ == "__main__":
    sys.exit(harness.run(the_price_window_follows_the_entry))
