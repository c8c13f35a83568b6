"""The trading password changed on the page 密码F12: brokerage-sim receives 5101 (the passwords
written as ****** in its journal), the program says the change once, and after a restart of
Kestrion the old password is refused at the login and the new one logs in."""

import sys

import harness
from harness import step
from steps import (acknowledge, log_in, open_page, press_login, type_password,
                   wait_for_start_page)

OLD, NEW = "111111", "246810"


def a_changed_password_is_the_one_the_next_login_needs(world):
    app, main = log_in(world, "80001", OLD)
    wait_for_start_page(world, main)
    open_page(world, main, "F12", "密码F12")

    step("type the old password once and the new one twice")
    type_password(world, world.input_by_label(main, "旧密码", roles=("password text",)),
                  "旧密码", OLD)
    type_password(world, world.input_by_label(main, "新密码", roles=("password text",)),
                  "新密码", NEW)
    type_password(world, world.input_by_label(main, "再输一遍", roles=("password text",)),
                  "再输一遍", NEW)

    step("press 确认: brokerage-sim receives 5101")
    before = world.journal_mark()
    world.click(world.find(main, "push button", name="确认"))
    change = world.wait_request("the password change 5101",
                                lambda r: r.channel == "trade" and r.function == "5101",
                                after=before)
    if change.fields[2:6] != ["80001", "0", "******", "******"]:
        harness.fail("5101 names client, a fixed 0 and both passwords masked, not %r"
                     % change.fields[2:6])

    step("the program says the change once: 密码修改成功，请牢记！")
    acknowledge(world, app, name="密码修改成功，请牢记！")

    step("close Kestrion")
    world.close_window(main)
    if world.kestrion_exit() != 0:
        harness.fail("Kestrion did not end with status 0 after its window closed")

    step("start Kestrion again: the old password is refused")
    app = press_login(world, "80001", OLD)
    acknowledge(world, app, contains="客户不存在或密码错误")

    step("the new password logs in")
    login = world.window(app, "dialog", name="登录...")
    world.focus_window(login)
    type_password(world, world.input_by_label(login, "交易密码", roles=("password text",)),
                  "the password input", NEW)
    world.click(world.find(login, "push button", name="登录"))
    world.window(app, "frame", contains="『80001』")
    logins = [r for r in world.journal()[before:] if r.channel == "trade" and r.function == "5100"]
    if len(logins) < 2:
        harness.fail("brokerage-sim saw %d logins after the change, not the refused one and the "
                     "new one" % len(logins))


if __name__ == "__main__":
    sys.exit(harness.run(a_changed_password_is_the_one_the_next_login_needs))
