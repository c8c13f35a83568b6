"""The option settings of 系统 / 一般设置: a box clicked writes its one key into the client's
LumbrookNormal.ini at once and the next start shows it again; a lock time that is not a whole
number above 0 is refused and nothing is written."""

import os
import sys

import harness
from harness import step
from steps import log_in, open_settings

CLIENT, PASSWORD = "80001", "111111"


def settings_are_written_when_clicked_and_kept(world):
    normal = os.path.join(world.home, CLIENT, "LumbrookNormal.ini")
    app, main = log_in(world, CLIENT, PASSWORD)
    open_settings(world, main, "常用设置")

    box = world.find(main, "check box", name="委托确认再次提示")
    if world.checked(box):
        harness.fail("委托确认再次提示 is ticked on a client that never ticked it")
    step("tick 委托确认再次提示: bEntrustHint=1 is in the file at once")
    world.click(box)
    world.wait_text("[Configs] bEntrustHint in %s" % normal,
                    lambda: harness.read_ini(normal).get("configs", {}).get("bentrusthint"),
                    lambda v: v == "1")

    step("附加设置: the lock time 0 is refused with its warning, nothing is written")
    world.click(world.find(main, "page tab", name="附加设置"))
    lock = world.find(main, "check box", name="启用自动锁屏")
    world.click(lock)
    world.wait_text("the box 启用自动锁屏 after a click", lambda: world.checked(lock),
                    lambda ticked: ticked)
    minutes = world.input_by_label(main, "锁屏时间", roles=("text",))
    world.click(minutes)
    world.wait_focus("the lock minutes", minutes)
    world.key("End")
    for _ in range(3):
        world.key("BackSpace")  # the edit takes digits, Backspace and Enter only
    world.type_text("0")
    world.wait_text("the minutes typed", lambda: world.text_of(minutes), lambda t: t == "0")
    before = harness.read_ini(normal).get("configs", {})
    world.click(world.find(main, "push button", name="保存"))
    box = world.window(app, "alert")
    world.find(box, "label", name="时间必须是整数并且大于0")
    world.focus_window(box)
    world.key("Return")
    after = harness.read_ini(normal).get("configs", {})
    for key in ("lockscreenflag", "locktime"):
        if after.get(key) != before.get(key):
            harness.fail("the refused lock time wrote %s=%r (was %r)"
                         % (key, after.get(key), before.get(key)))

    step("close the window: Kestrion ends")
    world.close_window(main)
    if world.kestrion_exit() != 0:
        harness.fail("Kestrion ended with status %d" % world.kestrion.returncode)

    step("the next start shows 委托确认再次提示 ticked")
    app, main = log_in(world, CLIENT, PASSWORD)
    open_settings(world, main, "常用设置")
    if not world.checked(world.find(main, "check box", name="委托确认再次提示")):
        harness.fail("委托确认再次提示 is not ticked after the restart")
    world.close_window(main)
    world.kestrion_exit()


if __name__ == "__main__":
    sys.exit(harness.run(settings_are_written_when_clicked_and_kept))
