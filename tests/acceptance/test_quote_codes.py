"""After the login the quote lists hold the contracts of brokerage-sim's varieties (from the
contract codes 5308) and the quote server is told of the codes on screen; a quick contract saved
on 系统 / 一般设置 / 快捷合约 turns a digit typed into the order entry's code into the contract."""

import re
import sys

import harness
from harness import step
from steps import (contract_of_day, log_in, open_page, paced, show_quote_tab, sim_varieties,
                   wait_for_start_page)

EXCHANGES = {"1": "郑州", "2": "大连", "3": "上海", "4": "中金"}
QUICK_DIGIT, QUICK_CODE = "1", contract_of_day("SR")


def the_quote_lists_and_quick_codes(world):
    app, main = log_in(world, "80001", "111111")  # 80001 has quotes on

    step("brokerage-sim is asked for the contract codes (5308)")
    world.wait_request("5308 request", lambda r: r.channel == "trade" and r.function == "5308")
    wait_for_start_page(world, main)

    varieties = sim_varieties()
    for exchange, tab in EXCHANGES.items():
        ours = [v for v in varieties if v["exchange"] == exchange]
        if not ours:
            continue
        mark = world.journal_mark()
        table = show_quote_tab(world, main, tab)
        for v in ours:
            prefix, name = v["prefix"], v["name"]
            digits = 3 if v["one_year_digit"] else 4
            step("%s lists the contracts of %s (%s)" % (tab, name, prefix))
            pattern = re.compile(r"^%s\d{%d}$" % (re.escape(prefix), digits))
            world.wait_row("a %s contract on %s" % (prefix, tab), table,
                           lambda row: pattern.match(row["合约代码"])
                           and row["合约名称"].startswith(name))
        first = world.rows(table)[0]["合约代码"]
        step("the quote server is told of the codes on %s, %s first" % (tab, first))
        world.wait_request("quote Login watching %s" % first,
                           lambda r: r.channel == "quote" and r.function == "Login"
                           and r.fields[0].split(",")[0] == first, after=mark)

    step("open 一般设置 and its tab 快捷合约 on the 系统 page")
    paced(world)
    world.click(world.find(main, "page tab", name="一般设置"))
    paced(world)
    world.click(world.find(main, "page tab", contains="快捷合约"))

    step("type %s for the digit %s and save" % (QUICK_CODE, QUICK_DIGIT))
    edit = world.input_by_label(main, QUICK_DIGIT + "：", roles=("text",))
    world.click(edit)
    world.wait_focus("the quick contract of %s" % QUICK_DIGIT, edit)
    world.type_text(QUICK_CODE)
    world.wait_text("the quick contract typed", lambda: world.text_of(edit),
                    lambda t: t == QUICK_CODE)
    world.click(world.find(main, "push button", contains="保存"))

    open_page(world, main, "F3", "委托F3")
    step("type %s into 合约代码: it becomes %s" % (QUICK_DIGIT, QUICK_CODE))
    code = world.input_by_label(main, "合约代码", roles=("combo box",))
    world.click(code)
    world.wait_focus("合约代码", code)
    world.type_text(QUICK_DIGIT)
    world.wait_text("合约代码 after the digit", lambda: world.text_of(code).strip(),
                    lambda t: t == QUICK_CODE)

    step("Enter: the contract check goes out for %s" % QUICK_CODE)
    mark = world.journal_mark()
    world.key("Return")
    world.wait_request("5200 for %s" % QUICK_CODE,
                       lambda r: r.channel == "trade" and r.function == "5200"
                       and QUICK_CODE in r.fields, after=mark)


if __name__ == "__main__":
    sys.exit(harness.run(the_quote_lists_and_quick_codes))
