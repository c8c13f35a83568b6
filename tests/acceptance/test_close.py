"""Closing the main window logs the client out at the push and quote servers, keeps the window's
size and place and the list looks for the next start, and ends Kestrion."""

import os
import sys

import harness
from harness import step
from steps import log_in


def closing_the_main_window_logs_out_and_ends_the_program(world):
    # 80001 has quotes on: the quote server hears the log-out too.
    app, main = log_in(world, "80001", "111111")
    step("the push server knows the client (its LoginIn) before the close")
    world.wait_request("LoginIn notice of 80001 on the push channel",
                       lambda r: r.channel == "push" and r.function == "LoginIn"
                       and r.client == "80001")

    x, y, width, height = harness.extents(main)
    step("close the main window (%d x %d)" % (width, height))
    before_close = world.journal_mark()
    world.close_window(main)
    status = world.kestrion_exit()
    if status != 0:
        harness.fail("Kestrion ended with status %d after its main window closed" % status)

    step("the journal holds the LogOut notices of push and quote")
    for channel in ("push", "quote"):
        world.wait_request("LogOut notice of 80001 on the %s channel" % channel,
                           lambda r, c=channel: r.channel == c and r.function == "LogOut"
                           and r.client == "80001", timeout=3, after=before_close)

    step("the client's LumbrookNormal.ini holds the window's size, and the looks file its lists")
    normal = os.path.join(world.home, "80001", "LumbrookNormal.ini")
    if not os.path.exists(normal):
        harness.fail("no %s after the close" % normal)
    size = harness.read_ini(normal).get("formsize", {})
    if (size.get("width"), size.get("heigth")) != (str(width), str(height)):
        harness.fail("LumbrookNormal.ini holds %s x %s for a window of %d x %d"
                     % (size.get("width"), size.get("heigth"), width, height))
    looks = os.path.join(world.config_home, "Kestrion", "looks.ini")
    if not os.path.exists(looks):
        harness.fail("no list looks in %s after the close" % looks)
    with open(looks, encoding="gbk") as f:
        if "_frmMain_dxTreeListEntrust]" not in f.read():
            harness.fail("the looks file holds no looks of the order list")

    step("Kestrion starts again: the window opens at the size it closed with")
    app, main = log_in(world, "80001", "111111")
    again = harness.extents(main)[2:]
    if again != (width, height):
        harness.fail("the window opened at %d x %d, it closed at %d x %d"
                     % (again + (width, height)))
    world.close_window(main)
    if world.kestrion_exit() != 0:
        harness.fail("Kestrion ended with status %d" % world.kestrion.returncode)


if __name__ == "__main__":
    sys.exit(harness.run(closing_the_main_window_logs_out_and_ends_the_program))
