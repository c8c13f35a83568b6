"""Mossgrove in an acceptance world: started beside brokerage-sim with a Config.ini that names the
sim's account-opening port (or a relay's in front of it), text of any script typed from outside,
and the records it keeps read back."""

import glob
import os
import queue
import re
import shutil
import socket
import threading
import time

import harness


def mossgrove_path(world):
    """KES_MOSSGROVE, or the mossgrove built beside the kestrion the world runs."""
    given = os.environ.get("KES_MOSSGROVE")
    if given:
        return os.path.abspath(given)
    apps = os.path.dirname(os.path.dirname(world.kestrion_path))
    return os.path.join(apps, "mossgrove", "mossgrove")


def start_mossgrove(world, port=None):
    """Starts Mossgrove on the world's program folder, its account-opening server on `port` (the
    sim's when not given); returns its application on the bus."""
    path = mossgrove_path(world)
    if not os.access(path, os.X_OK):
        harness.fail("no mossgrove program at %s" % path)
    config = os.path.join(world.home, "Config.ini")
    shutil.copy(os.path.join(world.examples, "Config.ini"), config)
    harness.set_ini_values(config, {("Connect", "Port"): port or world.ports["open"]})
    env = dict(os.environ)
    env.update(DISPLAY=world.display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               KESTRION_HOME=world.home, QT_QPA_PLATFORM="xcb")
    env.pop("QT_ACCESSIBILITY", None)
    world.mossgrove = world.spawn("mossgrove", [path], env=env)
    return world.app("Mossgrove")


def open_form(world, port=None):
    """Starts Mossgrove (see start_mossgrove) and gives its form the focus; returns the
    application and the form."""
    app = start_mossgrove(world, port)
    form = world.window(app, "dialog", name="Register")
    world.focus_window(form)
    return app, form


def close_with_cancel(world, form):
    """Presses 取消 and waits until Mossgrove has ended."""
    world.click(world.find(form, "push button", name="取消"))
    try:
        world.mossgrove.wait(10)
    except Exception:
        harness.fail("Mossgrove still runs after 取消")


def account_shown(text):
    """The account and password of the box "资产账号为:N 密码为:P"."""
    found = re.search(r"资产账号为:(\d+)\s*密码为:(\S+)", text or "")
    if not found:
        harness.fail("the message reads %r" % text)
    return found.group(1), found.group(2)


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


def fill_applicant(world, form, name, personal_id, mobile, address):
    """Types the required fields: name, ID number, mobile and address."""
    for caption, text in (("真实姓名﹡", name), ("身份证号﹡", personal_id), ("手机﹡", mobile),
                          ("居住地址﹡", address)):
        fill(world, form, caption, text)


class DelayingRelay:
    """A TCP relay on 127.0.0.1 in front of a server: what a program sends goes on at once, what
    the server sends reaches the program `delay` seconds after it came (its close too). Its
    threads end with the scenario's process."""

    def __init__(self, server_port, delay):
        self.server_port = server_port
        self.delay = delay
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(4)
        self.port = self._listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                program, _ = self._listener.accept()
                server = socket.create_connection(("127.0.0.1", self.server_port))
            except OSError:
                return
            threading.Thread(target=self._carry, args=(program, server, 0), daemon=True).start()
            threading.Thread(target=self._carry, args=(server, program, self.delay),
                             daemon=True).start()

    @staticmethod
    def _carry(source, sink, delay):
        held = queue.Queue()  # (when it goes on, bytes; b"" the close)

        def deliver():
            while True:
                due, data = held.get()
                time.sleep(max(0.0, due - time.monotonic()))
                try:
                    if not data:
                        sink.shutdown(socket.SHUT_WR)
                        return
                    sink.sendall(data)
                except OSError:
                    return
        threading.Thread(target=deliver, daemon=True).start()
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            held.put((time.monotonic() + delay, data))
            if not data:
                return


def read_gbk(path):
    """A file of the programs as text; empty when it is missing."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("gbk", "replace")
    except FileNotFoundError:
        return ""


def last_id(world):
    """[Param] LastId of the world's Kestrion.ini, or None."""
    return harness.read_ini(world.kestrion_ini).get("param", {}).get("lastid")


def statistics_text(world):
    """What the statistics files in the program folder hold (one a day: a registration just
    before midnight is in the day's file it was made on)."""
    names = sorted(glob.glob(os.path.join(world.home, "自助开户统计*.Txt")))
    return "".join(read_gbk(name) for name in names)
