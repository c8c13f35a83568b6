"""The order entry's bid and ask follow the moving quotes of the contract typed."""

import re
import sys

import harness
from harness import step
from steps import contract_of_day, enter_code, log_in, open_order_page

CODE = contract_of_day("SR")  # a contract of the day; brokerage-sim moves it every second
PRICE = re.compile(r"^\d+(\.\d+)?$")


def the_entry_bid_and_ask_follow_the_quotes(world):
    app, main = log_in(world, "80001", "111111")  # 80001 has quotes on
    open_order_page(world, main)

    code = enter_code(world, main, CODE)

    step("the quote server is asked for %s" % CODE)
    world.wait_request("quote Login watching %s" % CODE,
                       lambda r: r.channel == "quote" and r.function == "Login"
                       and CODE in r.fields[0].split(","))

    bid = world.label_right_of(main, "买价")
    ask = world.label_right_of(main, "卖价")

    def prices():
        return world.text_of(bid).strip(), world.text_of(ask).strip()

    step("买价 and 卖价 show prices")
    first = world.wait_text("买价 and 卖价 of %s" % CODE, prices,
                            lambda p: all(PRICE.match(x) for x in p))
    step("a few seconds later they have moved (first %s / %s)" % first)
    world.wait_text("买价 and 卖价 of %s moving from %s / %s" % ((CODE,) + first), prices,
                    lambda p: all(PRICE.match(x) for x in p) and p != first, timeout=15)


if __name__ == "__main__":
    sys.exit(harness.run(the_entry_bid_and_ask_follow_the_quotes))
