"""Logged in, Kestrion's exchange quote lists 上海, 大连, 郑州 and 中金 each show this month's
contract with brokerage-sim's price, and the price moves as the sim moves it (every second)."""

import datetime
import sys

import harness
from harness import step
from steps import contract_of_day, log_in, show_quote_tab, sim_varieties, wait_for_start_page

TABS = {"3": "上海", "2": "大连", "1": "郑州", "4": "中金"}
# brokerage-sim moves a price by -1, 0 or +1 tick a second: one that stands this long is stuck.
MOVE_TIMEOUT = 30.0


def price(text):
    try:
        return float(text.replace(",", ""))
    except ValueError:
        return None  # "-": no quote yet


def this_months_contracts(exchange, days):
    """{code: (lowest, highest) price} of this month's contract of each variety of the exchange
    that lists every month, for each of the days (the month may turn while the scenario runs)."""
    out = {}
    for v in sim_varieties():
        if v["exchange"] == exchange and len(v["months"]) == 12:
            band = v["settlement"] * v["limit"] / 100
            for day in days:
                out[contract_of_day(v["prefix"], 1, day)] = (v["settlement"] - band,
                                                              v["settlement"] + band)
    return out


def the_exchange_lists_quote_this_months_contracts(world):
    started = datetime.date.today()
    app, main = log_in(world, "80001", "111111")  # 80001 has quotes on
    wait_for_start_page(world, main)

    for exchange, tab in TABS.items():
        table = show_quote_tab(world, main, tab)
        contracts = this_months_contracts(exchange, {started, datetime.date.today()})
        step("%s shows this month's %s at a price within its limits"
             % (tab, " or ".join(sorted(contracts))))

        def quoted(row):
            band = contracts.get(row["合约代码"])
            last = price(row["最新价"])
            return band is not None and last is not None and band[0] <= last <= band[1]
        row = world.wait_row("this month's contract on %s with its price" % tab, table, quoted)
        code, first = row["合约代码"], price(row["最新价"])

        step("the last price of %s on %s moves from %s" % (code, tab, row["最新价"]))
        world.wait_row("%s on %s at a price other than %s" % (code, tab, row["最新价"]), table,
                       lambda r: r["合约代码"] == code and quoted(r) and price(r["最新价"]) != first,
                       timeout=MOVE_TIMEOUT)


if __name__ == "__main__":
    sys.exit(harness.run(the_exchange_lists_quote_this_months_contracts))
