"""The popup menu's 刷新 asks the page in front for its records again and leaves the page as it
is; the holdings tab under the order entry, by its key Alt+2 or by a click, asks for the holdings
and lists them."""

import sys

import harness
from harness import step
from steps import (answered, contract_of_day, log_in, open_order_page, open_page, order_number,
                   paced, place_order, status_line, untick_only_withdrawable)

# A buy of a contract of the day of 白糖 at 3950 fills at once (examples/brokerage-sim.ini: it
# starts near 3810).
CODE, PRICE, HANDS = contract_of_day("SR"), "3950", "2"
FILL_PAGE = "查成交F6"


def pages_in_front(world, main):
    # A tab list on the bus is named after its current tab.
    return [t.name for t in world.find_all(main, "page tab list")]


def fills_of(world, fills, number):
    return sum(int(r["成交手数"]) for r in world.rows(fills) if r["委托号"] == number)


def holdings(world, main, status, since):
    """Waits for the holdings request 5303 and its answer; returns the holdings listed under the
    order entry as (code, buy/sell, hands)."""
    world.wait_request("the holdings request 5303",
                       lambda r: r.channel == "trade" and r.function == "5303", after=since)
    answered(world, status, "查持仓")
    held = world.list_with_columns(main, ["合约", "买卖", "总持仓", "今开可用"])
    return [(r["合约"], r["买卖"], r["总持仓"]) for r in world.rows(held)]


def refresh_from_the_menu_and_the_holdings_tab(world):
    app, main = log_in(world, "80001", "111111")
    open_order_page(world, main)
    status = status_line(world, main)
    orders = world.list_with_columns(main, ["委托号", "状态", "合约", "委手", "成手"])
    untick_only_withdrawable(world, main)
    number = order_number(world, orders, place_order(world, main, CODE, "1", "1", HANDS, PRICE))
    world.wait_row("order %s filled" % number, orders,
                   lambda r: r["委托号"] == number and r["状态"] == "已成")

    open_page(world, main, "F6", FILL_PAGE)
    fills = world.list_with_columns(main, ["委托号", "合约", "成交手数"])
    world.wait_text("the fill query's hands of order %s" % number,
                    lambda: fills_of(world, fills, number), lambda n: n == int(HANDS))

    step("right click on the fill list; Up, Enter picks the menu's last item 刷新")
    paced(world)
    before = world.journal_mark()
    world.click(fills, button=3)
    world.key("Up", "Return")
    world.wait_request("the fill query 5302 of 刷新",
                       lambda r: r.channel == "trade" and r.function == "5302", after=before)
    answered(world, status, "查成交")
    step("the page stays %s and lists the fill again" % FILL_PAGE)
    if FILL_PAGE not in pages_in_front(world, main):
        harness.fail("after 刷新 the pages in front are %s, not %s"
                     % (pages_in_front(world, main), FILL_PAGE))
    hands = fills_of(world, fills, number)
    if hands != int(HANDS):
        harness.fail("after 刷新 the fill query lists %d hands of order %s, not %s"
                     % (hands, number, HANDS))
    other = [r for r in world.journal()[before:] if r.channel == "trade" and r.function in
             ("5300", "5301", "5303", "5304")]
    if other:
        harness.fail("刷新 on %s asked for the records of another page: %r" % (FILL_PAGE, other[0]))

    step("F5, as the hint line says, is 刷新 too: the fill query is asked again")
    paced(world)
    before = world.journal_mark()
    world.key("F5")
    world.wait_request("the fill query 5302 of F5",
                       lambda r: r.channel == "trade" and r.function == "5302", after=before)
    answered(world, status, "查成交")
    if FILL_PAGE not in pages_in_front(world, main):
        harness.fail("after F5 the pages in front are %s, not %s"
                     % (pages_in_front(world, main), FILL_PAGE))

    open_page(world, main, "F3", "委托F3")
    wanted = [(CODE, "买入", HANDS)]
    step("Alt+2: the holdings tab 持仓[2] under the entry lists the holding")
    paced(world)
    before = world.journal_mark()
    world.key("alt+2")
    held = holdings(world, main, status, before)
    if held != wanted:
        harness.fail("after Alt+2 the holdings list shows %s; brokerage-sim holds %s"
                     % (held, wanted))

    step("Alt+1 back to 委托[1], then a click on 持仓[2] asks for the holdings again")
    paced(world)
    world.key("alt+1")
    world.wait_text("the tabs under the entry after Alt+1", lambda: pages_in_front(world, main),
                    lambda names: "委托[1]" in names)
    paced(world)
    before = world.journal_mark()
    world.click(world.find(main, "page tab", name="持仓[2]"))
    held = holdings(world, main, status, before)
    if held != wanted:
        harness.fail("after a click on 持仓[2] the holdings list shows %s; brokerage-sim holds %s"
                     % (held, wanted))


if __name__ == "__main__":
    sys.exit(harness.run(refresh_from_the_menu_and_the_holdings_tab, one_day=True))
