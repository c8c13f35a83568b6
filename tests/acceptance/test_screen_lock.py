"""A trader types the account and the password on the login window's soft keypad with mouse
clicks only, logs in, locks the main window with 锁屏 and opens it again with the login password;
a wrong password leaves it locked, and leaving the lock any other way asks whether to quit."""

import sys
import time

import harness
from harness import extents, step
from steps import SITE, open_settings

CLIENT, PASSWORD = "80001", "111111"


def keypad_button_beside(world, login, edit):
    """The 键盘 button on the same line as `edit`."""
    _, y, _, h = extents(edit)
    middle = y + h / 2
    for button in world.find_all(login, "push button"):
        if button.name == "键盘":
            _, by, _, bh = extents(button)
            if by <= middle <= by + bh:
                return button
    harness.fail("no 键盘 button beside the input %r" % edit.name)


def lock_button(world, main):
    """The push button 锁屏 to the right of 保存 (the minutes' arrows bear the group's name)."""
    save = world.find(main, "push button", name="保存")
    sx, sy, sw, sh = extents(save)
    for button in world.find_all(main, "push button"):
        x, y, _, h = extents(button)
        if button.name == "锁屏" and x >= sx + sw and y <= sy + sh / 2 <= y + h:
            return button
    harness.fail("no push button 锁屏 to the right of 保存")


def click_keys(world, keypad, text):
    for ch in text:
        world.click(world.find(keypad, "push button", name=ch))


def keypad_logs_in_and_the_lock_opens_to_the_login_password(world):
    step("start Kestrion")
    app = world.start_kestrion()
    login = world.window(app, "dialog", name="登录...")
    world.focus_window(login)
    sites = world.input_by_label(login, "交易站点", roles=("combo box",))
    if world.text_of(sites) != SITE:
        world.click(sites)
        world.click(world.find(app, "list item", name=SITE))
        world.wait_text("the site shown", lambda: world.text_of(sites), lambda t: t == SITE)

    step("键盘 beside 资产帐号: the soft keypad opens; 清除, then the account by clicks")
    account = world.input_by_label(login, "资产帐号", roles=("text",))
    world.click(keypad_button_beside(world, login, account))
    keypad = world.window(app, "dialog", name="软键盘")
    world.click(world.find(keypad, "push button", name="清除"))
    click_keys(world, keypad, CLIENT)
    world.wait_text("the account typed by the keypad", lambda: world.text_of(account),
                    lambda t: t == CLIENT)

    step("键盘 beside 交易密码: the same keypad types the password")
    secret = world.input_by_label(login, "交易密码", roles=("password text",))
    world.click(keypad_button_beside(world, login, secret))
    world.click(world.find(keypad, "push button", name="清除"))
    click_keys(world, keypad, PASSWORD)
    world.wait_text("the password characters typed by the keypad",
                    lambda: world.length_of(secret), lambda n: n == len(PASSWORD))
    if world.text_of(account) != CLIENT:
        harness.fail("the password keys changed the account to %r" % world.text_of(account))

    step("确定 closes the keypad; 登录")
    world.click(world.find(keypad, "push button", name="确定"))
    world.wait_text("the keypad window", lambda: world.windows(app),
                    lambda ws: ("dialog", "软键盘") not in ws)
    world.click(world.find(login, "push button", name="登录"))
    main = world.window(app, "frame", contains="『%s』" % CLIENT)
    world.focus_window(main)

    step("附加设置 / 锁屏: the window is locked")
    world.resize_window(main, 1200, 1000)  # room for the whole settings page
    open_settings(world, main, "附加设置")
    world.click(lock_button(world, main))
    lock = world.window(app, "dialog", name="系统已锁定")
    world.find(lock, "label", name="为了您的交易安全请重新输入交易密码")
    world.focus_window(lock)
    password = world.find(lock, "password text")

    step("the locked window takes no clicks: 常用设置 stays behind")
    tab = world.find(main, "page tab", name="常用设置")
    world.click(tab)
    time.sleep(0.5)
    if "常用设置" in [t.name for t in world.find_all(main, "page tab list")]:
        harness.fail("a click on the locked window changed its page")

    step("a wrong password: 密码错误！, still locked")
    world.click(password)
    world.wait_focus("the lock's password input", password)
    world.type_text("123456")
    world.wait_text("the wrong password typed", lambda: world.length_of(password),
                    lambda n: n == 6)
    world.click(world.find(lock, "push button", name="确定"))
    box = world.window(app, "alert")
    world.find(box, "label", name="密码错误！")
    world.focus_window(box)
    world.key("Return")
    world.wait_text("the message box", lambda: world.windows(app),
                    lambda ws: not any(role == "alert" for role, _ in ws))
    if ("dialog", "系统已锁定") not in world.windows(app):
        harness.fail("a wrong password opened the lock: %s" % world.windows(app))

    step("the login password opens the window again")
    world.focus_window(lock)
    world.click(password)
    world.wait_focus("the lock's password input", password)
    world.key("ctrl+a")
    world.type_text(PASSWORD)
    world.wait_text("the password typed", lambda: world.length_of(password),
                    lambda n: n == len(PASSWORD))
    world.click(world.find(lock, "push button", name="确定"))
    world.wait_text("the lock window", lambda: world.windows(app),
                    lambda ws: ("dialog", "系统已锁定") not in ws)
    if not any(role == "frame" and "『%s』" % CLIENT in title
               for role, title in world.windows(app)):
        harness.fail("the main window is gone after the unlock: %s" % world.windows(app))

    step("the unlocked window takes clicks: 常用设置")
    world.focus_window(main)
    world.click(world.find(main, "page tab", name="常用设置"))
    world.find(main, "check box", name="委托确认再次提示")

    step("锁屏 again; closing the lock window asks 即将退出本系统，是否继续?; yes ends Kestrion")
    world.click(world.find(main, "page tab", name="附加设置"))
    world.click(lock_button(world, main))
    lock = world.window(app, "dialog", name="系统已锁定")
    world.close_window(lock)
    box = world.window(app, "alert")
    world.find(box, "label", name="即将退出本系统，是否继续?")
    world.focus_window(box)
    world.key("Return")
    if world.kestrion_exit() != 0:
        harness.fail("Kestrion ended with status %d" % world.kestrion.returncode)


if __name__ == "__main__":
    sys.exit(harness.run(keypad_logs_in_and_the_lock_opens_to_the_login_password))
