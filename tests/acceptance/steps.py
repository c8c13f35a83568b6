"""A trader's steps that several scenarios share."""

import argparse
import datetime
import os
import time

import harness
from harness import step

SITE = "本机模拟站点"  # site 1 of Kestrion.ini, pointed at brokerage-sim by the harness

# Kestrion refuses a page change or a query that follows the last one too closely (a warning box,
# "你查询的频率太快了，请减慢按键速度！"): 1 s for the query buttons, less for tabs and F-keys.
QUERY_INTERVAL = 1.0


def sim_varieties():
    """brokerage-sim's varieties, from [Varieties] of the brokerage-sim.ini of the scenario's
    --examples folder: one dict each (prefix, exchange "1".."4", name, months, count,
    one_year_digit, year_mark, settlement: the nearest contract's previous settlement, limit: the
    price limit in percent), in the file's order."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--examples", default=os.path.join(os.path.dirname(__file__), os.pardir,
                                                           os.pardir, "examples"))
    examples = parser.parse_known_args()[0].examples
    with open(os.path.join(examples, "brokerage-sim.ini"), "rb") as f:
        text = f.read().decode("gbk")
    section = text.split("[Varieties]", 1)[1].split("\n[", 1)[0]
    out = []
    for line in section.splitlines():
        line = line.strip()
        if not line or line.startswith(";") or "=" not in line:
            continue
        prefix, value = (part.strip() for part in line.split("=", 1))
        f = [part.strip() for part in value.split(",")]
        out.append({"prefix": prefix, "exchange": f[0], "name": f[1],
                    "months": [int(m) for m in f[2].split("/")], "count": int(f[3]),
                    "one_year_digit": f[4] == "1", "year_mark": f[5] == "区分",
                    "settlement": float(f[6]), "limit": int(f[8])})
    return out


def contract_of_day(prefix, nth=3, day=None):
    """The code of the nth contract (from 1) that brokerage-sim's variety `prefix` lists on `day`
    (today), made as the sim and Kestrion make them: from the current month on, the variety's next
    delivery months, into the following years. The third stays listed across a turn of the day,
    the month or the year: this month's list and the next month's both hold it."""
    variety = next((v for v in sim_varieties() if v["prefix"] == prefix), None)
    if variety is None or variety["count"] < nth:
        harness.fail("brokerage-sim.ini lists no %s contracts of %s" % (nth, prefix))
    day = day or datetime.date.today()
    months = variety["months"]
    years_on, last = 0, day.month - 1
    for _ in range(nth):
        later = [m for m in months if m > last]
        if not later:
            years_on += 1
        last = later[0] if later else months[0]
    year = "%02d" % ((day.year + years_on) % 100)
    return prefix + (year[1:] if variety["one_year_digit"] else year) + "%02d" % last


def paced(world):
    """Lets the query interval pass since the last page change or query, as a person does."""
    last = getattr(world, "last_query", None)
    if last is not None:
        left = last + QUERY_INTERVAL + 0.05 - time.monotonic()
        if left > 0:
            time.sleep(left)
    world.last_query = time.monotonic()


def log_in(world, client, password, site=SITE):
    """Starts Kestrion and logs in through its login window; returns (app, main window)."""
    app = press_login(world, client, password, site)
    main = world.window(app, "frame", contains="『%s』" % client)
    # A window manager gives the new window the focus; there is none here.
    world.focus_window(main)
    return app, main


def press_login(world, client, password, site=SITE):
    """Starts Kestrion, types the client and its password into the login window and presses
    登录; returns the app."""
    step("start Kestrion")
    app = world.start_kestrion()
    login = world.window(app, "dialog", name="登录...")
    world.focus_window(login)

    step("pick the site %s" % site)
    sites = world.input_by_label(login, "交易站点", roles=("combo box",))
    world.click(sites)
    world.click(world.find(app, "list item", name=site))
    world.wait_text("the site shown after picking %s" % site, lambda: world.text_of(sites),
                    lambda t: t == site)

    step("type the client %s and its password" % client)
    account = world.input_by_label(login, "资产帐号", roles=("text",))
    world.click(account)
    world.wait_focus("the client number input", account)
    world.key("ctrl+a")  # over the number of the last login, which the window remembers
    world.type_text(client)
    world.wait_text("the client number typed", lambda: world.text_of(account),
                    lambda t: t == client)
    type_password(world, world.input_by_label(login, "交易密码", roles=("password text",)),
                  "the password input", password)

    step("press 登录")
    world.click(world.find(login, "push button", name="登录"))
    return app


def type_password(world, edit, what, password):
    """Clicks the password input `edit`, types `password` over what it holds and waits until
    it shows that many characters."""
    world.click(edit)
    world.wait_focus(what, edit)
    world.key("ctrl+a")
    world.type_text(password)
    world.wait_text("the number of characters typed into " + what,
                    lambda: world.length_of(edit), lambda n: n == len(password))


def wait_for_start_page(world, main):
    """Client 80001 gets a system information text at start: the login information page comes to
    the front once it is in. Pages clicked before would be taken away again."""
    step("wait for the start page with the system information")
    world.wait_text("the system information on the start page",
                    lambda: [world.text_of(t) for t in world.find_all(main, "text")],
                    lambda texts: any(t.strip() for t in texts))
    world.last_query = time.monotonic()  # the program changed the page


def open_order_page(world, main):
    """Brings the order page 委托F3 to the front by its key (its tab may be scrolled out of the
    tab row, which the start page's tab on the far right brought into view)."""
    wait_for_start_page(world, main)
    open_page(world, main, "F3", "委托F3")
    world.find(main, "label", name="合约代码")


def enter_code(world, main, code):
    """Types a contract code into the order page's 合约代码 and presses Enter; returns the box."""
    step("type %s in 合约代码 and press Enter" % code)
    box = world.input_by_label(main, "合约代码", roles=("combo box",))
    world.click(box)
    world.wait_focus("合约代码", box)
    world.type_text(code)
    world.key("Return")
    return box


def open_page(world, main, key, tab):
    """Brings a page to the front by its F-key; `tab` is the caption of its tab."""
    step("press %s for the page %s" % (key, tab))
    paced(world)
    world.key(key)
    # A tab list on the bus is named after its current tab.
    world.wait_text("the pages in front after %s" % key,
                    lambda: [t.name for t in world.find_all(main, "page tab list")],
                    lambda names: tab in names)


QUOTE_COLUMNS = ["合约代码", "合约名称", "最新价"]


def show_quote_tab(world, main, tab):
    """Brings the quote list of a tab (上海, 大连, 郑州, 中金...) to the front; returns the list."""
    step("show the quote tab %s" % tab)
    world.click(world.find(main, "page tab", name=tab))
    world.wait_text("the quote tab %s in front" % tab,
                    lambda: [t.name for t in world.find_all(main, "page tab list")],
                    lambda names: tab in names)
    return world.list_with_columns(main, QUOTE_COLUMNS)


def untick_only_withdrawable(world, main):
    """The order list shows every order of the day, not only those that can be withdrawn."""
    step("untick 显示可撤: list every order of the day")
    only_open = world.find(main, "check box", name="显示可撤")
    if world.checked(only_open):
        world.click(only_open)
        world.wait_text("the box 显示可撤 after a click", lambda: world.checked(only_open),
                        lambda ticked: not ticked)


def open_settings(world, main, tab):
    """Clicks the page 系统, then its tab 一般设置 and there the tab `tab` (常用设置, 附加设置...)."""
    step("click the page 系统, then 一般设置 / %s" % tab)
    time.sleep(1.5)  # the first tick's own queries: a page change right after them is refused
    paced(world)
    world.click(world.find(main, "page tab", name="系统"))
    world.wait_text("the page 系统 in front",
                    lambda: [t.name for t in world.find_all(main, "page tab list")],
                    lambda names: "系统" in names)
    world.click(world.find(main, "page tab", name="一般设置"))
    world.click(world.find(main, "page tab", name=tab))


def type_over(world, box, what, text):
    """Clicks an input, types `text` over what it holds and waits until it shows it."""
    world.click(box)
    world.wait_focus(what, box)
    world.key("ctrl+a")
    world.type_text(text)
    world.wait_text("%s typed" % what, lambda: world.text_of(box), lambda t: t == text)


def enter_fields(world, main, fields):
    """From the input with the focus, Enter to each of `fields` (label, roles, value) in turn and
    types its value; then Enter to 套保 and to 确认, which has the focus at the end."""
    enter_each(world, main, fields)
    confirm = world.find(main, "push button", name="确认")
    world.key("Return")  # to 套保
    world.key("Return")  # to 确认
    world.wait_focus("确认", confirm)


def enter_each(world, main, fields):
    """From the input with the focus, Enter to each of `fields` (label, roles, value) in turn and
    types its value over what the input holds."""
    for label, roles, value in fields:
        box = world.input_by_label(main, label, roles=roles)
        world.key("Return")
        world.wait_focus(label, box)
        if roles == ("text",):
            world.key("ctrl+a")  # over what the page put there
        world.type_text(value)
        # A combo box shows its item "1 买入", an input the text typed.
        world.wait_text("%s after typing %s" % (label, value), lambda b=box: world.text_of(b),
                        lambda t, v=value: t == v or t.startswith(v + " "))


def place_order(world, main, code, buy_sell, open_close, hands, price):
    """Types an order into the order page and sends it with the keyboard (no question asked);
    returns the order 5202 that brokerage-sim received. buy_sell "1" buy, "2" sell; open_close
    "1" open, "2" close."""
    step("order %s: %s, %s, %s hands at %s"
         % (code, {"1": "buy", "2": "sell"}[buy_sell], {"1": "open", "2": "close"}[open_close],
            hands, price))
    type_over(world, world.input_by_label(main, "合约代码", roles=("combo box",)), "合约代码",
              code)
    # The default field order: price before hands.
    enter_fields(world, main, [("买卖", ("combo box",), buy_sell),
                               ("开平", ("combo box",), open_close),
                               ("委托价格", ("text",), price), ("委托手数", ("text",), hands)])
    before = world.journal_mark()
    world.key("Return")
    return world.wait_request("order 5202 for %s" % code,
                              lambda r: r.channel == "trade" and r.function == "5202"
                              and r.fields[6:7] == [code], after=before)


def order_number(world, orders, order):
    """The order number of the order list's row of a 5202 just sent (the newest row of its code,
    price and hands)."""
    code, price, hands = order.fields[6], order.fields[9], order.fields[10]
    row = world.wait_row("the order %s %s x %s in the order list" % (code, price, hands), orders,
                         lambda r: r["合约"] == code and r["委手"] == hands
                         and _same_price(r["委托价格"], price))
    return row["委托号"].strip()


def _same_price(shown, sent):
    try:
        return float(shown.replace(",", "")) == float(sent)
    except ValueError:
        return False


def status_line(world, main):
    """The status line: the panel to the right of the connection word, which reads 通讯正常 while
    the trade connection stands (look it up then; it stays the same panel)."""
    return world.label_right_of(main, "通讯正常")


def answered(world, status, name):
    """Waits until the request just seen in the journal has its answer in Kestrion: the status
    line no longer waits for it (it says so the moment the request leaves). Fails when the
    answer was a refusal or did not come."""
    waiting = "正在等待『%s』应答..." % name
    text = world.wait_text("the status line after the request %s" % name,
                           lambda: world.text_of(status), lambda t: t != waiting)
    if text.startswith(name + "失败") or text == "『%s』请求等待应答超时！！！" % name:
        harness.fail("the request %s was not answered: the status line reads %r" % (name, text))


def answer_yes(world, app, function, before, name=None, contains=None):
    """Answers the question box (its label named `name`, or holding `contains`) with Enter, yes;
    no request `function` may have reached brokerage-sim since the journal mark `before`."""
    question = world.window(app, "alert")
    world.find(question, "label", name=name, contains=contains)
    early = [r for r in world.journal()[before:] if r.function == function]
    if early:
        harness.fail("%s went out before the question was answered: %r" % (function, early[0]))
    world.focus_window(question)
    world.key("Return")


def acknowledge(world, app, name=None, contains=None):
    """Closes the message box whose label is `name` (or holds `contains`) with Enter."""
    box = world.window(app, "alert")
    world.find(box, "label", name=name, contains=contains)
    world.focus_window(box)
    world.key("Return")


WITHDRAW_QUESTION = "真的要撤消所选的委托单吗？"


def withdraw_selected(world, app, table, number):
    """Selects the order's row by a click on its number and presses Delete; answers the question."""
    step("select order %s and press Delete" % number)
    world.click(world.find(table, "table cell", name=number))
    before = world.journal_mark()
    world.key("Delete")
    step("answer %s with Enter (yes)" % WITHDRAW_QUESTION)
    answer_yes(world, app, "5203", before, name=WITHDRAW_QUESTION)
    step("brokerage-sim receives the withdrawal 5203 of order %s" % number)
    request = world.wait_request("withdrawal 5203 of order %s" % number,
                                 lambda r: r.channel == "trade" and r.function == "5203",
                                 after=before)
    if request.fields[2] != "80001" or request.fields[4] != number:
        harness.fail("the 5203 names client %r and order %r, not 80001 and %s (body %r)"
                     % (request.fields[2], request.fields[4], number, "|".join(request.fields)))


ORDER_COLUMNS = ["委托号", "状态", "合约", "委手", "成手"]


def logged_in_with_a_filled_order(world, code, price):
    """80001 logs in, opens the order page listing every order of the day and buys one hand of
    `code` at `price`, which fills; returns (app, main, status line, connection word, order list,
    the filled order's number)."""
    app, main = log_in(world, "80001", "111111")
    open_order_page(world, main)
    status = status_line(world, main)
    word = world.find(main, "label", name="通讯正常")
    orders = world.list_with_columns(main, ORDER_COLUMNS)
    untick_only_withdrawable(world, main)
    filled = order_number(world, orders, place_order(world, main, code, "1", "1", "2", price))
    world.wait_row("order %s filled" % filled, orders,
                   lambda r: r["委托号"] == filled and r["状态"] == "已成")
    return app, main, status, word, orders, filled
