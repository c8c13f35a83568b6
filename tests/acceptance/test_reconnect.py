"""brokerage-sim stops while the trader is logged in: Kestrion shows the lost connection and counts
down to its reconnect; brokerage-sim starts again on the same ports, Kestrion logs in again by
itself, and its order list then holds what the back office has, each order once."""

import re
import sys

import harness
from harness import step
from steps import (contract_of_day, logged_in_with_a_filled_order, open_page, order_number,
                   place_order)

# A contract of the day of 白糖 (examples/brokerage-sim.ini) starts near 3810; a buy at 3950 fills,
# one at 3700 rests.
CODE = contract_of_day("SR")
COUNTDOWN = re.compile(r"离断线自动重新连接,?还剩：([1-5])秒$")
# Once an order has been sent, the order list is asked for again every 8 s.
LIST_REFRESH = 8


def order_rows(world, orders):
    return [(r["委托号"], r["合约"], r["委手"]) for r in world.rows(orders)]


def a_restarted_back_office_is_logged_in_again_and_listed_as_it_is(world):
    app, main, status, word, orders, filled = logged_in_with_a_filled_order(world, CODE, "3950")
    resting = order_number(world, orders, place_order(world, main, CODE, "1", "1", "1", "3700"))
    world.wait_row("order %s confirmed" % resting, orders,
                   lambda r: r["委托号"] == resting and r["状态"] == "已报")

    step("brokerage-sim stops")
    world.stop_sim()
    step("the connection word turns to 通讯断开 and the status line counts down to the reconnect")
    world.wait_text("the connection word", lambda: world.text_of(word),
                    lambda t: t == "通讯断开")
    first = world.wait_text("the status line after the stop", lambda: world.text_of(status),
                            lambda t: t.startswith("通讯断开") and COUNTDOWN.search(t))
    left = int(COUNTDOWN.search(first).group(1))
    world.wait_text("the countdown going on from %d s" % left, lambda: world.text_of(status),
                    lambda t: bool(COUNTDOWN.search(t))
                    and int(COUNTDOWN.search(t).group(1)) != left)

    step("brokerage-sim starts again on the same ports")
    before = world.journal_mark()
    world.start_sim_again()
    step("Kestrion logs in again by itself (5100)")
    relogin = world.wait_request("a new login 5100 of 80001",
                                 lambda r: r.channel == "trade" and r.function == "5100",
                                 after=before, timeout=15)
    if relogin.fields[2] != "80001":
        harness.fail("the new login 5100 is for %r, not 80001 (body %r)"
                     % (relogin.fields[2], "|".join(relogin.fields)))
    world.wait_text("the connection word after the new login", lambda: world.text_of(word),
                    lambda t: t == "通讯正常")

    step("the order list holds what brokerage-sim has now: no order (its day began afresh)")
    world.wait_text("the order list after the restart", lambda: order_rows(world, orders),
                    lambda rows: rows == [], timeout=LIST_REFRESH + 4)

    # The back office counts its order numbers afresh: the new order may get the number of
    # one listed before the stop.
    again = order_number(world, orders, place_order(world, main, CODE, "1", "1", "3", "3950"))
    step("the order list holds order %s once, and nothing of before the stop" % again)
    world.wait_row("order %s filled" % again, orders,
                   lambda r: r["委托号"] == again and r["状态"] == "已成" and r["成手"] == "3",
                   timeout=LIST_REFRESH + 4)
    rows = order_rows(world, orders)
    if rows != [(again, CODE, "3")]:
        harness.fail("after the restart the order list holds %s; brokerage-sim has only order "
                     "%s (%s, 3 hands)" % (rows, again, CODE))

    open_page(world, main, "F6", "查成交F6")
    fills = world.list_with_columns(main, ["委托号", "合约", "成交手数"])
    step("the fill query lists the fills of order %s only, each once" % again)
    listed = world.wait_text("the fill query after the restart",
                             lambda: [(r["委托号"], r["成交手数"]) for r in world.rows(fills)],
                             lambda rows: rows and sum(int(h) for _, h in rows) >= 3)
    if any(n != again for n, _ in listed) or sum(int(h) for _, h in listed) != 3:
        harness.fail("the fill query lists %s; brokerage-sim has the fills of order %s only "
                     "(3 hands)" % (listed, again))


if __name__ == "__main__":
    sys.exit(harness.run(a_restarted_back_office_is_logged_in_again_and_listed_as_it_is, one_day=True))
