"""Kestrion started in a folder without Protocol.ini says so in Chinese and ends; with a
Protocol.ini whose key is cut short it names the key."""

import os
import sys

import harness
from harness import step


def a_missing_or_broken_protocol_ini_is_said_in_chinese(world):
    protocol = os.path.join(world.home, "Protocol.ini")
    with open(protocol, "rb") as f:
        kept = f.read()

    step("Protocol.ini is gone; start Kestrion")
    os.remove(protocol)
    app = world.start_kestrion()
    box = world.window(app, "alert")
    world.find(box, "label", name="配置文件『Protocol.ini』不存在！")
    world.focus_window(box)
    world.key("Return")
    if world.kestrion_exit() != 1:
        harness.fail("Kestrion ended with status %d, not 1" % world.kestrion.returncode)

    step("Protocol.ini's BodyKey is cut short; start Kestrion again")
    lines = [b"BodyKey=short" if line.startswith(b"BodyKey=") else line
             for line in kept.split(b"\r\n")]
    with open(protocol, "wb") as f:
        f.write(b"\r\n".join(lines))
    app = world.start_kestrion()
    box = world.window(app, "alert")
    label = world.find(box, "label", contains="配置文件『Protocol.ini』有误：")
    step("the box reads: %s" % label.name)
    if "BodyKey" not in label.name:
        harness.fail("the box %r does not name BodyKey" % label.name)
    world.focus_window(box)
    world.key("Return")
    if world.kestrion_exit() != 1:
        harness.fail("Kestrion ended with status %d, not 1" % world.kestrion.returncode)


if __name__ == "__main__":
    sys.exit(harness.run(a_missing_or_broken_protocol_ini_is_said_in_chinese))
