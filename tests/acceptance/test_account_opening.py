"""An applicant opens an account with Mossgrove by typing into its form, sees the new account and
password, and then logs in to Kestrion with them."""

import os
import re
import sys
import time

import harness
from harness import step
from mossgrove_world import fill, start_mossgrove
from steps import log_in

NAME = "赵六"
PERSONAL_ID = "110101199003071234"
MOBILE = "13800138000"
ADDRESS = "北京市海淀区"


def opening_an_account_and_logging_in_with_it(world):
    step("start Mossgrove")
    app = start_mossgrove(world)
    form = world.window(app, "dialog", name="Register")
    world.focus_window(form)

    step("type the applicant's name, ID number, mobile and address")
    fill(world, form, "真实姓名﹡", NAME)
    fill(world, form, "身份证号﹡", PERSONAL_ID)
    fill(world, form, "手机﹡", MOBILE)
    fill(world, form, "居住地址﹡", ADDRESS)
    duty = world.input_by_label(form, "职务", roles=("text",))
    if world.text_of(duty) != "职务":
        harness.fail("the job title starts as %r, not 职务" % world.text_of(duty))

    step("press 注册")
    world.click(world.find(form, "push button", name="注册"))

    step("brokerage-sim's account-opening server receives the 98102")
    request = world.wait_request("account-opening request 98102",
                                 lambda r: r.channel == "open" and r.function == "98102")
    expected = [NAME, PERSONAL_ID, "none@example.com", ADDRESS, "000000", MOBILE,
                "666666666666", "职务"]
    if request.fields[1:9] != expected:
        harness.fail("the 98102 carries %r, not %r" % (request.fields[1:9], expected))
    if not re.fullmatch(r"([0-9A-F]{2}-){5}[0-9A-F]{2}|", request.fields[0]):
        harness.fail("the 98102's MAC address field reads %r" % request.fields[0])

    step("the new account and password are shown")
    box = world.window(app, "alert")
    label = world.find(box, "label", contains="资产账号为:")
    found = re.search(r"资产账号为:(\d+)\s*密码为:(\S+)", label.name)
    if not found:
        harness.fail("the message reads %r" % label.name)
    account, password = found.group(1), found.group(2)
    world.focus_window(box)
    world.key("Return")

    step("the statistics file holds the registration and Kestrion.ini the account")
    stats = os.path.join(world.home, "自助开户统计%s.Txt" % time.strftime("%Y%m%d"))
    text = world.wait_text("the statistics file", lambda: _read(stats),
                           lambda t: ("资产账号为:%s" % account) in t)
    if ("姓名：%s" % NAME) not in text or "密码" in text:
        harness.fail("the statistics entry reads %r" % text)
    world.wait_text("[Param] LastId of Kestrion.ini", lambda: _last_id(world.kestrion_ini),
                    lambda v: v == account)

    step("close Mossgrove with 取消")
    world.click(world.find(form, "push button", name="取消"))
    try:
        world.mossgrove.wait(10)
    except Exception:
        harness.fail("Mossgrove still runs after 取消")

    step("log in to Kestrion with the new account")
    log_in(world, account, password)


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("gbk", "replace")
    except FileNotFoundError:
        return ""


def _last_id(ini):
    section = None
    for line in _read(ini).splitlines():
        s = line.strip()
        if s.startswith("[") and s.endswith("]"):
            section = s[1:-1].strip().lower()
        elif section == "param" and "=" in s and s.split("=", 1)[0].strip().lower() == "lastid":
            return s.split("=", 1)[1].strip()
    return None


if __name__ == "__main__":
    sys.exit(harness.run(opening_an_account_and_logging_in_with_it))
