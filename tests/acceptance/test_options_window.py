"""The main window as a trader meets it at its smallest width: every main tab lies in the tab row
on screen and 委托日志, which has neither an F-key nor a menu item, opens with a click; the price
label of the order page turns from 固定价 to 跟随价 with a double click, which the option's box
and the client's file follow; the close keeps the login's button setting in Kestrion.ini and
writes the reservation help text it lacked."""

import os
import sys

import harness
from harness import step
from steps import log_in, open_page, open_settings, paced, wait_for_start_page

CLIENT, PASSWORD = "80001", "111111"
MAIN_TABS = ["委托F3", "查委托F4", "查成交F6", "资金/持仓F7", "查流水F8", "预埋单F9", "转帐F10",
             "密码F12", "帐单", "系统", "委托日志"]


def the_window_at_its_smallest_width_reaches_every_tab_and_an_option_takes_effect(world):
    folder = os.path.join(world.home, CLIENT)
    os.makedirs(folder)
    normal = os.path.join(folder, "LumbrookNormal.ini")
    with open(normal, "wb") as f:
        f.write(b"[FormSize]\r\nWidth=700\r\nHeigth=580\r\n")
    program_ini = os.path.join(world.home, "Kestrion.ini")
    before = harness.read_ini(program_ini).get("param", {})
    if "预约取款提示信息" in before:
        harness.fail("the scenario's Kestrion.ini holds a reservation help text already")

    app, main = log_in(world, CLIENT, PASSWORD)
    wait_for_start_page(world, main)
    x, y, width, height = harness.extents(main)
    step("the window opens %d px wide: every main tab lies whole in the tab row" % width)
    for name in MAIN_TABS:
        tab = world.find(main, "page tab", name=name)
        tx, ty, tw, th = harness.extents(tab)
        if tw <= 0 or tx < x or tx + tw > x + width or not world.showing(tab):
            harness.fail("the tab %s lies at %d..%d, the window at %d..%d"
                         % (name, tx, tx + tw, x, x + width))

    step("click 委托日志: the order log page comes to the front")
    paced(world)
    world.click(world.find(main, "page tab", name="委托日志"))
    world.wait_text("the pages in front after clicking 委托日志",
                    lambda: [t.name for t in world.find_all(main, "page tab list")],
                    lambda names: "委托日志" in names)
    world.wait_text("the order log's 查询 button on screen",
                    lambda: [b for b in world.find_all(main, "push button")
                             if b.name == "查询" and world.showing(b)],
                    lambda shown: len(shown) == 1)

    step("the order page: a double click on 固定价 turns the price to 跟随价")
    open_page(world, main, "F3", "委托F3")
    world.click(world.find(main, "label", name="固定价"), times=2)
    world.find(main, "label", name="跟随价")
    world.wait_text("[EntrustFlag] EntrustPriceChangFlag in %s" % normal,
                    lambda: harness.read_ini(normal).get("entrustflag", {})
                    .get("entrustpricechangflag"),
                    lambda v: v == "1")
    open_settings(world, main, "常用设置")
    if not world.checked(world.find(main, "check box", name="委托下单时价格是否随行情变动")):
        harness.fail("the box 委托下单时价格是否随行情变动 is not ticked after the label turned")

    step("close the window: Kestrion.ini keeps the login's buttons and gets the help text")
    world.close_window(main)
    if world.kestrion_exit() != 0:
        harness.fail("Kestrion ended with status %d" % world.kestrion.returncode)
    after = harness.read_ini(program_ini).get("param", {})
    if after.get("登陆使用确认按钮") != before.get("登陆使用确认按钮", "0"):
        harness.fail("登陆使用确认按钮 went from %r to %r without a click"
                     % (before.get("登陆使用确认按钮"), after.get("登陆使用确认按钮")))
    if not after.get("预约取款提示信息", "").startswith("预约取款流程:^1、预约登记"):
        harness.fail("the reservation help text after the close: %r"
                     % after.get("预约取款提示信息"))


if __name__ == "__main__":
    sys.exit(harness.run(the_window_at_its_smallest_width_reaches_every_tab_and_an_option_takes_effect))
