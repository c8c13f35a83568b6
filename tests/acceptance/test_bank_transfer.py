"""A transfer from the bank typed on the page 转帐F10: the bank password, the amount twice (shown
in Chinese capitals), Enter on 确认; brokerage-sim receives the transfer 5402 with the passwords
masked in its journal, and the futures funds the page shows (期货可取) grow by the amount."""

import sys

import harness
from harness import step
from steps import open_page, type_password, wait_for_start_page, log_in

AMOUNT, CAPITALS = "1000", "壹仟元整"


def money(text):
    """A money text of the page ("1,001,000.00") as hundredths; None when it is none."""
    digits = text.replace(",", "").strip()
    try:
        return round(float(digits) * 100)
    except ValueError:
        return None


def a_transfer_from_the_bank_reaches_the_sim_and_the_funds_grow(world):
    app, main = log_in(world, "80001", "111111")
    wait_for_start_page(world, main)
    open_page(world, main, "F10", "转帐F10")

    step("the client's banks are in 转帐银行 and its funds in 期货可取")
    bank = world.input_by_label(main, "转帐银行", roles=("combo box",))
    world.wait_text("the first bank in 转帐银行", lambda: world.text_of(bank),
                    lambda t: t == "01 中国工商银行")
    drawable = world.label_right_of(main, "期货可取：")
    before = money(world.wait_text("the funds in 期货可取", lambda: world.text_of(drawable),
                                   lambda t: money(t) is not None))
    kind = world.input_by_label(main, "转帐类型", roles=("combo box",))
    if world.text_of(kind) != "01 银转期":
        harness.fail("the page starts with the kind %r, not 01 银转期" % world.text_of(kind))

    step("type the bank password")
    type_password(world, world.input_by_label(main, "银行密码", roles=("password text",)),
                  "银行密码", "123456")

    step("type %s in 转帐金额 and in 金额确认, Enter after each" % AMOUNT)
    amount = world.input_by_label(main, "转帐金额", roles=("text",))
    confirmation = world.input_by_label(main, "金额确认", roles=("text",))
    world.click(amount)
    world.wait_focus("转帐金额", amount)
    world.type_text(AMOUNT)
    world.key("Return")
    world.wait_focus("金额确认", confirmation)
    capitals = world.input_by_label(main, "金额大写", roles=("text",))
    world.wait_text("the amount in capitals", lambda: world.text_of(capitals),
                    lambda t: t == CAPITALS)
    world.type_text(AMOUNT)
    confirm = world.find(main, "push button", name="确认")
    world.key("Return")
    world.wait_focus("确认", confirm)

    step("Enter on 确认: brokerage-sim receives the transfer 5402")
    mark = world.journal_mark()
    world.key("Return")
    transfer = world.wait_request("the transfer 5402",
                                  lambda r: r.channel == "trade" and r.function == "5402",
                                  after=mark)
    # Client, the two passwords masked, kind, amount, bank.
    sent = (transfer.fields[2], transfer.fields[4], transfer.fields[5], transfer.fields[6],
            transfer.fields[7], transfer.fields[8])
    if sent != ("80001", "", "******", "01", AMOUNT, "01"):
        harness.fail("the transfer carries client, fund password, bank password, kind, amount, "
                     "bank %s" % (sent,))

    step("期货可取 shows the funds grown by %s" % AMOUNT)
    world.wait_text("期货可取 after the transfer", lambda: money(world.text_of(drawable)),
                    lambda m: m == before + int(AMOUNT) * 100)
    world.wait_text("the amounts cleared", lambda: world.text_of(amount), lambda t: t == "")


if __name__ == "__main__":
    sys.exit(harness.run(a_transfer_from_the_bank_reaches_the_sim_and_the_funds_grow))
