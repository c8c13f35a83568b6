"""Mossgrove in an acceptance world: started beside brokerage-sim with a Config.ini that names the
sim's account-opening port, and text of any script typed from outside."""

import os
import shutil
import time

import harness


def mossgrove_path(world):
    """KES_MOSSGROVE, or the mossgrove built beside the kestrion the world runs."""
    given = os.environ.get("KES_MOSSGROVE")
    if given:
        return os.path.abspath(given)
    apps = os.path.dirname(os.path.dirname(world.kestrion_path))
    return os.path.join(apps, "mossgrove", "mossgrove")


def start_mossgrove(world):
    """Starts Mossgrove on the world's program folder; returns its application on the bus."""
    path = mossgrove_path(world)
    if not os.access(path, os.X_OK):
        harness.fail("no mossgrove program at %s" % path)
    config = os.path.join(world.home, "Config.ini")
    shutil.copy(os.path.join(world.examples, "Config.ini"), config)
    harness.set_ini_values(config, {("Connect", "Port"): world.ports["open"]})
    env = dict(os.environ)
    env.update(DISPLAY=world.display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               KESTRION_HOME=world.home, QT_QPA_PLATFORM="xcb")
    env.pop("QT_ACCESSIBILITY", None)
    world.mossgrove = world.spawn("mossgrove", [path], env=env)
    return world.app("Mossgrove")


def type_any_text(world, text):
    """Types text as key events; a character the keyboard map lacks (a Chinese one) is put on a
    spare key for its press, as input tools do."""
    from Xlib import X, XK
    from Xlib.ext import xtest
    x = world._x
    first = x.display.info.min_keycode
    count = x.display.info.max_keycode - first + 1
    mapping = x.get_keyboard_mapping(first, count)
    spare = None
    for i, syms in enumerate(mapping):
        if not any(syms):
            spare = first + i
            break
    if spare is None:
        harness.fail("the X keyboard map has no spare key to type %r" % text)
    width = len(mapping[0])
    try:
        for ch in text:
            if ord(ch) < 0x80:
                world.type_text(ch)
                continue
            keysym = 0x01000000 | ord(ch)
            x.change_keyboard_mapping(spare, [(keysym,) * width])
            x.sync()
            time.sleep(0.05)
            xtest.fake_input(x, X.KeyPress, spare)
            xtest.fake_input(x, X.KeyRelease, spare)
            x.sync()
            time.sleep(0.05)
    finally:
        x.change_keyboard_mapping(spare, [(XK.NoSymbol,) * width])
        x.sync()


def fill(world, window, caption, text):
    """Clicks the input named after its caption, types text and waits until it shows."""
    node = world.input_by_label(window, caption, roles=("text",))
    world.click(node)
    world.wait_focus("the input %s" % caption, node)
    type_any_text(world, text)
    world.wait_text("the text typed into %s" % caption, lambda: world.text_of(node),
                    lambda t: t == text)
    return node
