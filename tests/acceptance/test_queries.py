"""After an order and its fill, the order query (查委托F4) and the fill query (查成交F6) list
them; a history range lists what the back office keeps of past days instead."""

import datetime
import sys

import harness
from harness import step
from steps import (contract_of_day, log_in, open_order_page, open_page, order_number, paced,
                   place_order, untick_only_withdrawable)

# A buy of a contract of the day of 白糖 at 3950 fills at once (examples/brokerage-sim.ini: it
# starts near 3810).
CODE, PRICE, HANDS = contract_of_day("SR"), "3950", "2"
# brokerage-sim keeps no orders of past days; of each past weekday it keeps a round trip of two
# fills (orders 100 and 101, two hands each) and none of Saturdays and Sundays.
PAST_FILLS_PER_WEEKDAY, PAST_FILL_HANDS = 2, "2"
HISTORY_DAYS = 10  # the range goes back this far, to yesterday (the page allows 30)


def ymd(day):
    return day.strftime("%Y%m%d")


def set_date(world, main, caption, day):
    """Types a date into the date box of that caption."""
    box = world.input_by_label(main, caption, roles=("spin button",))
    world.click(box)
    world.wait_focus(caption, box)
    world.key("ctrl+a")
    world.type_text(day.isoformat())
    world.wait_text("%s after typing %s" % (caption, day), lambda: world.text_of(box),
                    lambda t: t == day.isoformat())


def ask_history(world, main, function, first, last):
    """Ticks 查历史, types the range and presses 查询; brokerage-sim receives the range."""
    step("tick 查历史: the dates start on yesterday")
    box = world.find(main, "check box", name="查历史")
    world.click(box)
    yesterday = datetime.date.today() - datetime.timedelta(days=1)
    for caption in ("起始日期", "终止日期"):
        shown = world.input_by_label(main, caption, roles=("spin button",))
        world.wait_text("%s after ticking 查历史" % caption, lambda b=shown: world.text_of(b),
                        lambda t: t == yesterday.isoformat())
    step("history from %s to %s, 查询" % (first, last))
    set_date(world, main, "起始日期", first)
    set_date(world, main, "终止日期", last)
    paced(world)
    before = world.journal_mark()
    world.click(world.find(main, "push button", name="查询"))
    request = world.wait_request("the history query %s" % function,
                                 lambda r: r.channel == "trade" and r.function == function,
                                 after=before)
    if request.fields[5:7] != [ymd(first), ymd(last)]:
        harness.fail("the history %s asks for %s, the range typed was %s to %s"
                     % (function, request.fields[5:7], ymd(first), ymd(last)))


def untick_history(world, main):
    step("untick 查历史: the day's records again")
    paced(world)
    world.click(world.find(main, "check box", name="查历史"))


def the_query_pages_list_the_day_and_past_days(world):
    today = datetime.date.today()
    first = today - datetime.timedelta(days=HISTORY_DAYS)
    last = today - datetime.timedelta(days=1)
    weekdays = {ymd(first + datetime.timedelta(days=n)) for n in range(HISTORY_DAYS)
                if (first + datetime.timedelta(days=n)).weekday() < 5}

    app, main = log_in(world, "80001", "111111")
    open_order_page(world, main)
    orders = world.list_with_columns(main, ["委托号", "状态", "合约", "委手", "成手"])
    untick_only_withdrawable(world, main)
    number = order_number(world, orders, place_order(world, main, CODE, "1", "1", HANDS, PRICE))
    step("order %s fills" % number)
    world.wait_row("order %s filled" % number, orders,
                   lambda r: r["委托号"] == number and r["状态"] == "已成")

    open_page(world, main, "F4", "查委托F4")
    queried = world.list_with_columns(main, ["委托日期", "委托号", "合约", "委托手数", "成交手数",
                                             "状态"])
    step("the order query lists order %s of today, filled" % number)
    world.wait_row("order %s in the order query" % number, queried,
                   lambda r: r["委托号"] == number and r["委托日期"] == ymd(today)
                   and r["合约"] == CODE and r["委托手数"] == HANDS and r["成交手数"] == HANDS
                   and r["状态"] == "已成")

    ask_history(world, main, "5301", first, last)
    step("the order history of past days lists nothing: brokerage-sim keeps no past orders")
    world.wait_text("the order query's rows for %s to %s" % (first, last),
                    lambda: world.rows(queried), lambda rows: rows == [])
    untick_history(world, main)
    world.wait_row("order %s in the order query again" % number, queried,
                   lambda r: r["委托号"] == number)

    open_page(world, main, "F6", "查成交F6")
    fills = world.list_with_columns(main, ["成交日期", "委托号", "合约", "成交手数"])
    step("the fill query lists the fill of order %s of today" % number)
    world.wait_text("the fills of order %s in the fill query" % number,
                    lambda: sum(int(r["成交手数"]) for r in world.rows(fills)
                                if r["委托号"] == number and r["成交日期"] == ymd(today)
                                and r["合约"] == CODE),
                    lambda hands: hands == int(HANDS))

    ask_history(world, main, "5302", first, last)
    step("the fill history lists the fills brokerage-sim keeps of the weekdays %s to %s"
         % (first, last))

    def past_days(rows):
        days = {}
        for r in rows:
            days.setdefault(r["成交日期"], []).append((r["委托号"], r["成交手数"]))
        return days
    # Today lies outside the range: the day's fill is not among them.
    world.wait_text(
        "the fill history's rows by day", lambda: past_days(world.rows(fills)),
        lambda days: set(days) == weekdays and all(
            len(f) == PAST_FILLS_PER_WEEKDAY and all(h == PAST_FILL_HANDS for _, h in f)
            for f in days.values()))
    untick_history(world, main)
    world.wait_row("the fill of order %s in the fill query again" % number, fills,
                   lambda r: r["委托号"] == number and r["成交日期"] == ymd(today))


if __name__ == "__main__":
    sys.exit(harness.run(the_query_pages_list_the_day_and_past_days, one_day=True))
