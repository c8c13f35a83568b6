"""A client whose login demands the USB key's certificate: after the password login the dialog CA
asks for the key's password; a wrong one is refused with the key's words, the right one opens the
main window, and the client's ca.log holds the steps without the password. The key is a SoftHSM2
token made here, with a certificate of the client's name from an authority made here."""

import os
import sys

import harness
from harness import step
from usb_keys import (PIN, demanding_client_with_key, dismiss_box, open_key_dialog,
                      type_key_password)

CLIENT = "80001"  # usb_keys.NAME at brokerage-sim


def a_certificate_login_opens_the_main_window(world):
    demanding_client_with_key(world, CLIENT)
    app, dialog = open_key_dialog(world, CLIENT, "111111")

    type_key_password(world, dialog, "000000")
    step("the key refuses the wrong password")
    dismiss_box(world, app, "私钥密码错误！！！错误编号：82040003")
    world.find(dialog, "label", name="初始化失败！")

    world.focus_window(dialog)
    type_key_password(world, dialog, PIN)
    step("the main window opens")
    world.window(app, "frame", contains="『%s』" % CLIENT)
    if ("dialog", "CA") in world.windows(app):
        harness.fail("the dialog CA still shows beside the main window")

    step("the client's ca.log holds the steps and never the password")
    with open(os.path.join(world.home, CLIENT, "ca.log"), "rb") as f:
        log = f.read().decode("gbk")
    for text in ("私钥密码错误！！！错误编号：82040003", "初始化OK", "取证书OK",
                 "数字证书剩余有效天数:365天！", "用户名校验成功！", "黑名单验证成功！"):
        if text not in log:
            harness.fail("ca.log lacks %r:\n%s" % (text, log))
    if PIN in log:
        harness.fail("ca.log holds the key's password:\n%s" % log)


if __name__ == "__main__":
    sys.exit(harness.run(a_certificate_login_opens_the_main_window))
