"""A slow account-opening server: brokerage-sim opens the account at once, but its answer reaches
Mossgrove only 10 s later (a delaying relay between them), past Mossgrove's 8 s time-out. The
applicant is told that the answer is late, and when it comes the account is shown and recorded
all the same."""

import sys
import time

import harness
from harness import step
from mossgrove_world import (DelayingRelay, account_shown, close_with_cancel, fill_applicant,
                             last_id, open_form, statistics_text)

ANSWER_DELAY = 10.0
NAME = "钱七"
PERSONAL_ID = "110101198807151234"
MOBILE = "13900139000"
ADDRESS = "上海市浦东新区"


def wait_box(world, app, text, timeout):
    """The showing message box of app whose text holds `text`, and the label that shows it."""
    deadline = time.monotonic() + timeout
    while True:
        for i in range(app.childCount):
            try:
                box = app.getChildAtIndex(i)
                if box is None or box.getRoleName() != "alert" or not world.showing(box):
                    continue
            except Exception:  # a box that closed while it was looked at
                continue
            for label in world.find_all(box, "label"):
                if text in (label.name or ""):
                    return box, label
        if world.mossgrove.poll() is not None:
            harness.fail("Mossgrove ended with status %d" % world.mossgrove.returncode)
        if time.monotonic() > deadline:
            harness.fail("no box saying %r within %.0f s; windows: %s"
                         % (text, timeout, world.windows(app)))
        time.sleep(harness.POLL)


def enabled(node):
    import pyatspi
    return node.getState().contains(pyatspi.STATE_ENABLED)


def a_late_answer_still_opens_the_account(world):
    step("start Mossgrove on a relay that holds the account-opening server's answers 10 s")
    relay = DelayingRelay(world.ports["open"], ANSWER_DELAY)
    app, form = open_form(world, port=relay.port)

    step("type the applicant's data and press 注册")
    fill_applicant(world, form, NAME, PERSONAL_ID, MOBILE, ADDRESS)
    register = world.find(form, "push button", name="注册")
    world.click(register)

    step("brokerage-sim receives the 98102 and opens the account")
    request = world.wait_request("account-opening request 98102",
                                 lambda r: r.channel == "open" and r.function == "98102")
    # The journal masks the ID number, as it masks passwords.
    if request.fields[2] != "******":
        harness.fail("the journal shows the 98102's ID number as %r" % request.fields[2])

    step("注册 stays disabled while the answer is out")
    world.wait_text("the state of 注册", lambda: enabled(register), lambda on: not on)

    step("after 8 s Mossgrove says the answer is late and the account may have been opened")
    late_box, late_label = wait_box(world, app, "应答超时", ANSWER_DELAY + 5)
    if "可能已被受理" not in late_label.name:
        harness.fail("the time-out box reads %r" % late_label.name)

    step("the late answer shows the new account while the time-out box is still open")
    account_box, label = wait_box(world, app, "资产账号为:", ANSWER_DELAY + 10)
    account, _ = account_shown(label.name)
    if not world.showing(late_box):
        harness.fail("the time-out box closed by itself")

    step("the statistics file holds the registration and Kestrion.ini the account")
    text = world.wait_text("the statistics file", lambda: statistics_text(world),
                           lambda t: ("资产账号为:%s" % account) in t)
    if ("姓名：%s" % NAME) not in text or ("身份证号：%s" % PERSONAL_ID) not in text:
        harness.fail("the statistics entry reads %r" % text)
    world.wait_text("[Param] LastId of Kestrion.ini", lambda: last_id(world),
                    lambda v: v == account)

    step("close both boxes; 注册 is enabled again")
    for box in (account_box, late_box):
        world.focus_window(box)
        world.key("Return")
    world.wait_text("the state of 注册", lambda: enabled(register), lambda on: on)

    step("close Mossgrove with 取消")
    close_with_cancel(world, form)


if __name__ == "__main__":
    sys.exit(harness.run(a_late_answer_still_opens_the_account))
