"""A key that does not pass ends the certificate login and the program: three wrong key
passwords in a row close the dialog CA by themselves; with a revoked certificate the dialog says
so and 取消 ends the program."""

import sys

import harness
from harness import fail, step
from usb_keys import (PIN, demanding_client_with_key, dismiss_box, make_key, open_key_dialog,
                      type_key_password, use_key)

CLIENT = "80001"  # usb_keys.NAME at brokerage-sim
WRONG = "私钥密码错误！！！错误编号：82040003"


def program_ended(world):
    status = world.kestrion_exit()
    if status != 0:
        fail("Kestrion ended with status %s" % status)


def a_key_that_fails_ends_the_program(world):
    demanding_client_with_key(world, CLIENT)
    app, dialog = open_key_dialog(world, CLIENT, "111111")
    for attempt in (1, 2, 3):
        world.focus_window(dialog)
        type_key_password(world, dialog, "999999")
        step("wrong key password %d is refused" % attempt)
        dismiss_box(world, app, WRONG)
    step("the third one ends the program")
    dismiss_box(world, app, "错误次数达到三次,即将退出系统！")
    program_ended(world)

    step("a key whose certificate the authority revoked")
    use_key(world, make_key(world, revoked=True, folder="revoked"))
    app, dialog = open_key_dialog(world, CLIENT, "111111")
    type_key_password(world, dialog, PIN)
    dismiss_box(world, app, "证书已废除！！！错误编号：82040016")
    world.find(dialog, "label", name="黑名单验证失败！")
    step("取消 ends the program")
    world.focus_window(dialog)
    world.click(world.find(dialog, "push button", name="取消"))
    program_ended(world)


if __name__ == "__main__":
    sys.exit(harness.run(a_key_that_fails_ends_the_program))
