"""A batch order typed with the keyboard only on the page 批量委托: three hands split over three
prices a tick apart (the count and the step set with the arrow keys), confirmed with Enter;
brokerage-sim receives three orders 5457, the first under no batch number and the others under
the number its answer gave, and the batch shows in the page's list."""

import sys

import harness
from harness import step
from steps import answer_yes, contract_of_day, enter_each, log_in, open_order_page, type_over

# A contract of the day of 白糖 (examples/brokerage-sim.ini, tick 1) starts near 3810: buys at
# 3790 to 3792 rest inside the limits.
CODE, PRICE, HANDS, COUNT = contract_of_day("SR"), "3790", "3", 3


def enter_to(world, there, name_there):
    """Enter in the focused input; the focus has to move on to `there`."""
    world.key("Return")
    world.wait_focus(name_there, there)


def a_batch_of_three_prices_reaches_the_sim_as_three_orders(world):
    app, main = log_in(world, "80001", "111111")
    open_order_page(world, main)

    step("show the page 批量委托")
    world.click(world.find(main, "page tab", name="批量委托"))
    world.wait_text("the order sub-page in front",
                    lambda: [t.name for t in world.find_all(main, "page tab list")],
                    lambda names: "批量委托" in names)
    count = world.input_by_label(main, "拆分笔数", roles=("spin button",))
    step_box = world.input_by_label(main, "每笔价差", roles=("text",))
    interval = world.input_by_label(main, "每笔间隔", roles=("spin button",))
    confirm = world.find(main, "push button", name="确认")

    step("type %s in 合约代码, Enter: 1 买入, 1 开仓, %s hands at %s" % (CODE, HANDS, PRICE))
    type_over(world, world.input_by_label(main, "合约代码", roles=("text",)), "合约代码", CODE)
    enter_each(world, main, [("买卖方向", ("combo box",), "1"), ("开 平 仓", ("combo box",), "1"),
                             ("委托手数", ("text",), HANDS), ("委托价格", ("text",), PRICE)])

    step("Up twice in 拆分笔数: %d orders" % COUNT)
    enter_to(world, count, "拆分笔数")
    world.key("Up", "Up")
    world.wait_text("the count after Up, Up", lambda: world.text_of(count),
                    lambda t: t == str(COUNT))

    step("Up in 每笔价差: one tick of the contract")
    enter_to(world, step_box, "每笔价差")
    world.key("Up")
    world.wait_text("the step after Up", lambda: world.text_of(step_box), lambda t: t == "1")

    step("Enter over 每笔间隔 to 确认, Enter on it")
    enter_to(world, interval, "每笔间隔")
    enter_to(world, confirm, "确认")
    before = world.journal_mark()
    world.key("Return")

    step("answer the question, which lists the orders, with Enter")
    answer_yes(world, app, "5457", before,
               contains="第『 3』笔委托手数：1，委托价格：%d" % (int(PRICE) + COUNT - 1))

    step("brokerage-sim receives three orders 5457, one per price")
    world.wait_text("the orders 5457 in the journal",
                    lambda: [r for r in world.journal()[before:]
                             if r.channel == "trade" and r.function == "5457"],
                    lambda orders: len(orders) >= COUNT)
    orders = [r for r in world.journal()[before:] if r.channel == "trade" and r.function == "5457"]
    if len(orders) != COUNT:
        harness.fail("brokerage-sim received %d orders 5457, not %d: %r"
                     % (len(orders), COUNT, orders))
    sent = [(r.fields[2], r.fields[6], r.fields[7], r.fields[8], r.fields[9], r.fields[10])
            for r in orders]
    wanted = [("80001", CODE, "1", "1", str(int(PRICE) + i), "1") for i in range(COUNT)]
    if sent != wanted:
        harness.fail("the orders carry client, code, open/close, buy/sell, price, hands %s, not %s"
                     % (sent, wanted))
    batches = [r.fields[14] for r in orders]
    if batches[0] != "0" or not batches[1].isdigit() or int(batches[1]) <= 0 \
            or batches[2] != batches[1]:
        harness.fail("the first order goes under no batch number and the others under the one "
                     "it was given; the orders name %s" % batches)

    step("the batch is listed with its %s hands" % HANDS)
    batch_list = world.list_with_columns(main, ["批号", "合约", "均价", "委托手数"])
    world.wait_row("the batch %s in the list" % batches[1], batch_list,
                   lambda r: r["批号"] == batches[1] and r["合约"] == CODE
                   and r["委托手数"] == HANDS)


if __name__ == "__main__":
    sys.exit(harness.run(a_batch_of_three_prices_reaches_the_sim_as_three_orders))
