"""The cancel-and-reprice steps the scenarios share."""

import harness
from harness import step


def reprice_selected(world, app, table, number, hands, price):
    """Selects the order's row by a click on its number and presses '=': the dialog 撤单改价
    offers `hands`; types `price` and confirms with the keyboard. Waits for the withdrawal 5203 of
    the order, before which no order 5202 may have gone out; returns its place in the journal."""
    step("select order %s and press '='" % number)
    world.click(world.find(table, "table cell", name=number))
    before = world.journal_mark()
    world.key("equal")
    dialog = world.window(app, "dialog", name="撤单改价")
    amount = world.input_by_label(dialog, "手数", roles=("text",))
    box = world.input_by_label(dialog, "价格", roles=("text",))
    world.wait_text("the hands the dialog offers", lambda: world.text_of(amount),
                    lambda t: t == hands)
    world.wait_focus("手数", amount)

    step("type the new price %s and confirm" % price)
    world.key("Return")
    world.wait_focus("价格", box)
    world.key("ctrl+a")
    world.type_text(price)
    world.wait_text("the price typed", lambda: world.text_of(box), lambda t: t == price)
    world.key("Return")
    world.wait_focus("确认", world.find(dialog, "push button", name="确认"))
    world.key("Return")

    step("brokerage-sim receives the withdrawal 5203 of order %s" % number)
    world.wait_request("withdrawal 5203 of order %s" % number,
                       lambda r: r.channel == "trade" and r.function == "5203"
                       and r.fields[4:5] == [number], after=before)
    journal = world.journal()
    at = next(i for i in range(before, len(journal))
              if journal[i].function == "5203" and journal[i].fields[4:5] == [number])
    early = [r for r in journal[before:at] if r.function == "5202"]
    if early:
        harness.fail("a new order went out before the withdrawal: %r" % early[0])
    return at
