"""An applicant opens an account with Mossgrove by typing into its form, sees the new account and
password, and then logs in to Kestrion with them."""

import re
import sys

import harness
from harness import step
from mossgrove_world import (account_shown, close_with_cancel, fill_applicant, last_id,
                             open_form, statistics_text)
from steps import log_in

NAME = "赵六"
PERSONAL_ID = "110101199003071234"
MOBILE = "13800138000"
MASKED = "******"
ADDRESS = "北京市海淀区"


def opening_an_account_and_logging_in_with_it(world):
    step("start Mossgrove")
    app, form = open_form(world)

    step("type the applicant's name, ID number, mobile and address")
    fill_applicant(world, form, NAME, PERSONAL_ID, MOBILE, ADDRESS)
    duty = world.input_by_label(form, "职务", roles=("text",))
    if world.text_of(duty) != "职务":
        harness.fail("the job title starts as %r, not 职务" % world.text_of(duty))

    step("press 注册")
    world.click(world.find(form, "push button", name="注册"))

    step("brokerage-sim's account-opening server receives the 98102")
    request = world.wait_request("account-opening request 98102",
                                 lambda r: r.channel == "open" and r.function == "98102")
    # The journal masks the ID number and the phone numbers, as it masks passwords.
    expected = [NAME, MASKED, "none@example.com", ADDRESS, "000000", MASKED, MASKED, "职务"]
    if request.fields[1:9] != expected:
        harness.fail("the 98102 carries %r, not %r" % (request.fields[1:9], expected))
    if not re.fullmatch(r"([0-9A-F]{2}-){5}[0-9A-F]{2}|", request.fields[0]):
        harness.fail("the 98102's MAC address field reads %r" % request.fields[0])

    step("the new account and password are shown")
    box = world.window(app, "alert")
    label = world.find(box, "label", contains="资产账号为:")
    account, password = account_shown(label.name)
    # Qt's own texts speak Chinese too: the box's button.
    world.find(box, "push button", name="确定")
    world.focus_window(box)
    world.key("Return")

    step("the statistics file holds the registration and Kestrion.ini the account")
    text = world.wait_text("the statistics file", lambda: statistics_text(world),
                           lambda t: ("资产账号为:%s" % account) in t)
    if ("姓名：%s" % NAME) not in text or "密码" in text:
        harness.fail("the statistics entry reads %r" % text)
    world.wait_text("[Param] LastId of Kestrion.ini", lambda: last_id(world),
                    lambda v: v == account)

    step("close Mossgrove with 取消")
    close_with_cancel(world, form)

    step("log in to Kestrion with the new account")
    log_in(world, account, password)


if __name__ == "__main__":
    sys.exit(harness.run(opening_an_account_and_logging_in_with_it))
