"""brokerage-sim keeps its back office in a state file and is restarted while the trader is logged
in: Kestrion logs in again by itself and says so on the status line, its order list holds the
same orders under the same numbers, and one of them is withdrawn from the list by its number."""

import sys

import harness
from harness import step
from steps import (answered, contract_of_day, logged_in_with_a_filled_order, open_page,
                   order_number, place_order, withdraw_selected)

# A contract of the day of 白糖 (examples/brokerage-sim.ini) starts near 3810 and moves a tick a
# second; a buy at 3950 fills, buys at 3700 and 3690 rest.
CODE = contract_of_day("SR")
RELOGIN_DONE = "『客户校验』返回成功！"
# The order's columns in the state file: "order NUMBER CLIENT ... HANDS FILLED WITHDRAWN HEDGE
# STATE ..." (sim/back_office_state.h); state 5 is withdrawn.
NUMBER, HANDS, WITHDRAWN, STATE = 1, 12, 14, 16
WITHDRAWN_STATE = "5"


def order_rows(world, orders):
    return sorted((r["委托号"], r["合约"], r["委手"], r["成手"], r["状态"])
                  for r in world.rows(orders))


def kept_orders(world):
    """The back office's orders as its state file holds them: number -> (hands, withdrawn,
    state)."""
    return {rec[NUMBER]: (rec[HANDS], rec[WITHDRAWN], rec[STATE])
            for rec in world.sim_state() if rec[0] == "order" and len(rec) > STATE}


def a_restart_with_the_kept_back_office_keeps_the_orders_and_their_numbers(world):
    app, main, status, word, orders, filled = logged_in_with_a_filled_order(world, CODE, "3950")
    first = order_number(world, orders, place_order(world, main, CODE, "1", "1", "1", "3700"))
    second = order_number(world, orders, place_order(world, main, CODE, "1", "1", "3", "3690"))
    for number in (first, second):
        world.wait_row("order %s confirmed" % number, orders,
                       lambda r, n=number: r["委托号"] == n and r["状态"] == "已报")
    before_stop = order_rows(world, orders)
    if len(before_stop) != 3:
        harness.fail("the order list holds %s, not the three orders sent" % before_stop)

    # The order page asks for its list every 8 s once an order has been sent; on another page
    # the new login's outcome stays on the status line until the trader comes back.
    open_page(world, main, "F6", "查成交F6")

    step("brokerage-sim stops (its back office stays in its state file)")
    world.stop_sim()
    world.wait_text("the connection word", lambda: world.text_of(word),
                    lambda t: t == "通讯断开")

    step("brokerage-sim starts again with its state file")
    before = world.journal_mark()
    world.start_sim_again()
    relogin = world.wait_request("a new login 5100 of 80001",
                                 lambda r: r.channel == "trade" and r.function == "5100",
                                 after=before, timeout=15)
    if relogin.fields[2] != "80001":
        harness.fail("the new login 5100 is for %r, not 80001" % relogin.fields[2])

    step("the status line shows the new login's outcome: %s" % RELOGIN_DONE)
    seen = []

    def read_status():
        text = world.text_of(status)
        if not seen or seen[-1] != text:
            seen.append(text)
        return text
    world.wait_text("the status line after the new login", read_status,
                    lambda t: t == RELOGIN_DONE or "未定义" in t)
    named_wrong = [t for t in seen if "未定义" in t]
    if named_wrong:
        harness.fail("after the new login the status line read %r (all read: %s)"
                     % (named_wrong[0], seen))
    world.wait_text("the connection word after the new login", lambda: world.text_of(word),
                    lambda t: t == "通讯正常")

    asked = world.journal_mark()
    open_page(world, main, "F3", "委托F3")
    step("the order list is asked for again and holds the same orders under the same numbers")
    world.wait_request("the order list's 5301 after the new login",
                       lambda r: r.channel == "trade" and r.function == "5301", after=asked)
    answered(world, status, "查委托")
    after_restart = order_rows(world, orders)
    if after_restart != before_stop:
        harness.fail("after the restart the order list holds %s; before it held %s"
                     % (after_restart, before_stop))

    withdraw_selected(world, app, orders, second)
    step("the order list and the back office show order %s withdrawn, and no other" % second)
    world.wait_row("order %s withdrawn in the order list" % second, orders,
                   lambda r: r["委托号"] == second and r["状态"] == "已撤")
    kept = world.wait_text("the state file after the withdrawal", lambda: kept_orders(world),
                           lambda k: k.get(second, ("", "", ""))[2] == WITHDRAWN_STATE)
    if sorted(kept) != sorted([filled, first, second]):
        harness.fail("the back office holds the orders %s, not %s"
                     % (sorted(kept), sorted([filled, first, second])))
    withdrawn = sorted(n for n, (_, gone, state) in kept.items()
                       if state == WITHDRAWN_STATE or gone != "0")
    if withdrawn != [second] or kept[second][1] != kept[second][0]:
        harness.fail("the back office has withdrawn %s (order %s: %s of %s hands); only order "
                     "%s was withdrawn, all of it" % (withdrawn, second, kept[second][1],
                                                      kept[second][0], second))
    rows = {r[0]: r[4] for r in order_rows(world, orders)}
    if rows != {filled: "已成", first: "已报", second: "已撤"}:
        harness.fail("after the withdrawal of order %s the order list shows %s" % (second, rows))


if __name__ == "__main__":
    sys.exit(harness.run(a_restart_with_the_kept_back_office_keeps_the_orders_and_their_numbers,
                         sim_state=True, one_day=True))
