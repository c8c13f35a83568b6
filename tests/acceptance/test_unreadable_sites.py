"""Kestrion started over a Kestrion.ini that cannot be read (a folder stands in its place) says
so at once, naming the file, and its login window stays."""

import os
import sys

import harness
from harness import step


def an_unreadable_kestrion_ini_is_said_with_its_name(world):
    step("a folder stands where Kestrion.ini should be")
    os.remove(world.kestrion_ini)
    os.makedirs(world.kestrion_ini)

    step("start Kestrion")
    app = world.start_kestrion()
    box = world.window(app, "alert")
    label = world.find(box, "label", contains="交易站点无法读取")
    step("the box reads: %s" % label.name)
    if world.kestrion_ini not in label.name or "无法读取" not in label.name:
        harness.fail("the box %r names neither %s nor why" % (label.name, world.kestrion_ini))
    world.focus_window(box)
    world.key("Return")

    step("the login window stays, to be closed or set up")
    world.window(app, "dialog", name="登录...")

if __name__ == "__main__":
    sys.exit(harness.run(an_unreadable_kestrion_ini_is_said_with_its_name))
