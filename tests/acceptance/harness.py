"""Drives the real Kestrion and brokerage-sim from outside, as a person would.

One World per scenario: its own X server (Xvfb), accessibility bus, program folder and
brokerage-sim. Controls are found and read through the accessibility bus (AT-SPI); keys and clicks
go in as X input events (XTest). Nothing of the programs is linked in.

Run a scenario inside its own session bus:

    dbus-run-session -- /usr/bin/python3 SCENARIO.py --kestrion PATH --sim PATH --examples DIR

Set KES_ACC_KEEP=1 to keep the world's folder (program folder, journal, program output).
"""

import argparse
import ctypes
import datetime
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

DEFAULT_TIMEOUT = 10.0
POLL = 0.05

# Roles whose children are rows and cells: walked only when a cell is looked for.
LIST_ROLES = {"table", "tree table", "tree", "list"}


class ScenarioFailure(AssertionError):
    pass


class ScenarioSkipped(Exception):
    pass


# The exit status of a scenario that cannot run here (ctest's SKIP_RETURN_CODE).
SKIPPED = 77


def fail(message):
    raise ScenarioFailure(message)


def skip(message):
    """Ends the scenario as skipped: what it needs is not there."""
    raise ScenarioSkipped(message)


# ---- Child processes -----------------------------------------------------------------------------

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A child never outlives the harness, even when the harness is killed.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _stop(proc, grace=3.0):
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def _tail(path, lines=30, encoding="utf-8"):
    try:
        with open(path, "rb") as f:
            text = f.read().decode(encoding, "replace")
    except OSError:
        return ""
    return "\n".join(text.splitlines()[-lines:])


# ---- The programs' ini files ----------------------------------------------------------------------

def read_ini(path):
    """A GBK ini file of the programs as {section: {key: value}}, names in lower case (the
    programs match them without regard to case); {} when the file is missing."""
    import configparser
    if not os.path.exists(path):
        return {}
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    with open(path, encoding="gbk") as f:
        ini.read_string(f.read())
    return {s.lower(): {k.lower(): v for k, v in ini[s].items()} for s in ini.sections()}


def set_ini_values(ini_path, values):
    """Sets {(section, key): value} in an ini file. The file is GBK: only the values named
    change, every other byte stays; every key must be there already."""
    with open(ini_path, "rb") as f:
        data = f.read()
    wanted = {(s.lower().encode(), k.lower().encode()): str(v).encode()
              for (s, k), v in values.items()}
    done = set()
    out = []
    section = b""
    for line in data.splitlines(keepends=True):
        body = line.rstrip(b"\r\n")
        ending = line[len(body):]
        stripped = body.strip()
        if stripped.startswith(b"[") and stripped.endswith(b"]"):
            section = stripped[1:-1].strip().lower()
        elif b"=" in body:
            key = body.split(b"=", 1)[0].strip().lower()
            if (section, key) in wanted:
                body = body.split(b"=", 1)[0] + b"=" + wanted[(section, key)]
                done.add((section, key))
        out.append(body + ending)
    missing = set(wanted) - done
    if missing:
        fail("%s has no %s" % (ini_path, ", ".join("[%s] %s" % (s.decode(), k.decode())
                                                    for s, k in sorted(missing))))
    with open(ini_path, "wb") as f:
        f.write(b"".join(out))


# ---- The journal of brokerage-sim ----------------------------------------------------------------

_UNESCAPE = {"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}


def _unescape(text):
    return re.sub(r"\\(.)", lambda m: _UNESCAPE.get(m.group(1), m.group(0)), text)


class Request:
    """One journal line: what a server of brokerage-sim received."""

    def __init__(self, channel, client, function, fields):
        self.channel = channel
        self.client = client
        self.function = function
        self.fields = fields  # the body's fields, split at '|'

    def __repr__(self):
        return "%s\t%s\t%s\t%s" % (self.channel, self.client, self.function,
                                   "|".join(self.fields))


def parse_journal(data):
    requests = []
    for raw in data.decode("gbk", "replace").split("\n"):
        if not raw:
            continue
        cols = raw.split("\t")
        while len(cols) < 4:
            cols.append("")
        channel, client, function = (_unescape(c) for c in cols[:3])
        fields = _unescape("\t".join(cols[3:]))
        requests.append(Request(channel, client, function, fields.split("|")))
    return requests


# ---- The world -----------------------------------------------------------------------------------

class World:
    def __init__(self, kestrion, sim, examples):
        self.kestrion_path = os.path.abspath(kestrion)
        self.sim_path = os.path.abspath(sim)
        self.examples = os.path.abspath(examples)
        self.procs = []  # started here, stopped in reverse order
        self.kestrion = None
        self.display = None
        self.dir = tempfile.mkdtemp(prefix="kestrion-acc-")
        self.home = os.path.join(self.dir, "home")
        self.kestrion_ini = os.path.join(self.home, "Kestrion.ini")
        self.config_home = os.path.join(self.dir, "config")
        self.journal_path = os.path.join(self.dir, "journal.txt")
        # brokerage-sim's back office kept across its restarts (--state), when a scenario asks
        # for it before the world starts.
        self.state_path = None
        self.ports = {}
        self._x = None
        self._atspi = None

    # -- start and stop

    def spawn(self, name, argv, env=None, **kw):
        """Starts a program of the scenario's own (a proxy...), stopped with the world; its output
        goes to NAME.out and NAME.err in the world's folder."""
        return self._spawn(name, argv, env, **kw)

    def _spawn(self, name, argv, env=None, **kw):
        out = open(os.path.join(self.dir, name + ".out"), "wb")
        err = open(os.path.join(self.dir, name + ".err"), "wb")
        try:
            proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                    env=env, preexec_fn=_die_with_parent, **kw)
        except OSError as e:
            fail("cannot start %s (%s): %s" % (name, argv[0], e))
        finally:
            out.close()
            err.close()
        proc.name = name
        self.procs.append(proc)
        return proc

    def start(self):
        # A runtime folder of the world's own: the accessibility bus puts its socket there, and
        # worlds side by side must not share one.
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        self._start_x()
        self._start_bus()
        self._start_sim()
        os.makedirs(self.home)
        for name in ("Protocol.ini", "Kestrion.ini"):
            shutil.copy(os.path.join(self.examples, name), self.home)
        # Site 1 and quote site 1 are this machine (their scrambled IP1 is 127.0.0.1).
        set_ini_values(self.kestrion_ini, {("Address", "ServerPort1"): self.ports["trade"],
                                           ("Address", "UdpPort1"): self.ports["push"],
                                           ("PriceAddress", "ServerPort1"): self.ports["quote"]})
        return self

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        try:
            self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                        pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        text = b""
        deadline = time.monotonic() + 15
        while not text.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_fd], [], [], 0.2)
            if ready:
                chunk = os.read(read_fd, 64)
                if not chunk:
                    break
                text += chunk
        os.close(read_fd)
        if not text.strip().isdigit():
            fail("Xvfb gave no display number:\n" + _tail(os.path.join(self.dir, "xvfb.err")))
        self.display = ":" + text.strip().decode()
        os.environ["DISPLAY"] = self.display
        from Xlib import display as xdisplay
        self._x = xdisplay.Display(self.display)
        if not self._x.has_extension("XTEST"):
            fail("the X server %s has no XTEST extension" % self.display)

    def _start_bus(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            fail("no session bus: run the scenario inside dbus-run-session")
        # The session bus may start the accessibility bus itself when it is asked for it: with the
        # world's runtime folder too, not the shared one of the user.
        r = subprocess.run(["dbus-update-activation-environment", "XDG_RUNTIME_DIR", "DISPLAY"],
                           capture_output=True, text=True)
        if r.returncode != 0:
            fail("the session bus does not take the world's environment: " + r.stderr)
        self._spawn("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # The launcher is up once it answers for the accessibility bus.
        deadline = time.monotonic() + 10
        while True:
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               capture_output=True, text=True)
            if r.returncode == 0 and "unix:" in r.stdout:
                break
            if time.monotonic() > deadline:
                fail("the accessibility bus did not start:\n" + r.stderr +
                     _tail(os.path.join(self.dir, "at-spi-bus.err")))
            time.sleep(0.1)
        import pyatspi
        self._atspi = pyatspi

    def _start_sim(self, name="brokerage-sim", sim_dir=None):
        # The first start takes free ports (0); a start again takes the ports of the first.
        ports = [str(self.ports.get(k, 0)) for k in ("trade", "push", "quote", "open")]
        argv = [self.sim_path, "--dir", sim_dir or self.examples, "--trade-port", ports[0],
                "--push-port", ports[1], "--quote-port", ports[2], "--open-port", ports[3],
                "--journal", self.journal_path]
        if self.state_path:
            argv += ["--state", self.state_path]
        proc = self._spawn(name, argv)
        wanted = dict(self.ports)
        if not self._read_sim_addresses(proc):
            fail("brokerage-sim did not print its addresses:\n" +
                 _tail(os.path.join(self.dir, name + ".err")))
        if wanted and self.ports != wanted:
            fail("brokerage-sim started again on %s, not on %s" % (self.ports, wanted))
        self.sim = proc

    def stop_sim(self):
        """Ends brokerage-sim as a stopped server ends (SIGTERM); its day is gone with it."""
        _stop(self.sim)

    def start_sim_again(self, sim_dir=None):
        """Starts brokerage-sim again on the ports it had, with the same journal (appended to)
        and state file; with sim_dir, on the configuration of that folder (see copy_examples)."""
        if self.sim.poll() is None:
            fail("brokerage-sim still runs")
        self._start_sim("brokerage-sim-again", sim_dir)

    def copy_examples(self, name):
        """A copy of the examples folder in the world's folder, to be changed and given to
        start_sim_again."""
        path = os.path.join(self.dir, name)
        shutil.copytree(self.examples, path)
        return path

    def sim_state(self):
        """The records of brokerage-sim's state file, each a list of its columns (the first one
        the record's kind)."""
        try:
            with open(self.state_path, "rb") as f:
                data = f.read()
        except (OSError, TypeError):
            return []
        return [[_unescape(c) for c in line.split("\t")]
                for line in data.decode("gbk", "replace").split("\n") if line]

    def _read_sim_addresses(self, proc):
        out = os.path.join(self.dir, proc.name + ".out")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open(out, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            found = dict(re.findall(r"^(trade|push|quote|open) 127\.0\.0\.1:(\d+)\s*$", text,
                                    re.M))
            if len(found) == 4:
                self.ports = {k: int(v) for k, v in found.items()}
                return found
            if proc.poll() is not None:
                return None
            time.sleep(POLL)
        return None

    def start_kestrion(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   KESTRION_HOME=self.home, QT_QPA_PLATFORM="xcb")
        env.pop("QT_ACCESSIBILITY", None)
        # The list looks the program keeps for this user go into the world's folder.
        env["XDG_CONFIG_HOME"] = self.config_home
        # The login sets the computer's date to the server's through the system bus: never the
        # clock of the machine that runs the tests.
        env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.dir, "no-system-bus")
        self.kestrion = self._spawn("kestrion", [self.kestrion_path], env=env)
        return self.app("Kestrion")

    def stop(self):
        for proc in reversed(self.procs):
            try:
                _stop(proc)
            except Exception:  # keep stopping the others
                traceback.print_exc()
        if self._x is not None:
            try:
                self._x.close()
            except Exception:
                pass
        if os.environ.get("KES_ACC_KEEP"):
            print("world kept in", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    def report(self):
        """What the programs said, for a failed scenario."""
        parts = []
        for proc in self.procs:
            for ext in ("out", "err"):
                text = _tail(os.path.join(self.dir, "%s.%s" % (proc.name, ext)))
                if text.strip():
                    parts.append("--- %s %s ---\n%s" % (proc.name, ext, text))
        if os.path.exists(self.journal_path):
            parts.append("--- journal (last lines) ---\n" +
                         _tail(self.journal_path, 40, encoding="gbk"))
        return "\n".join(parts)

    def kestrion_exit(self, timeout=DEFAULT_TIMEOUT):
        """The program's exit status, once it has ended."""
        try:
            return self.kestrion.wait(timeout)
        except subprocess.TimeoutExpired:
            fail("Kestrion still runs %.0f s later" % timeout)

    # -- the journal

    def journal(self):
        """The requests brokerage-sim has received so far."""
        try:
            with open(self.journal_path, "rb") as f:
                return parse_journal(f.read())
        except FileNotFoundError:
            return []

    def journal_mark(self):
        """Where the journal stands now: wait_request(after=mark) looks only at later lines."""
        return len(self.journal())

    def wait_request(self, what, match, timeout=DEFAULT_TIMEOUT, after=0):
        """The first journal line (from line `after` on) for which match(request) holds; fails
        naming `what` and listing the last lines received."""
        deadline = time.monotonic() + timeout
        while True:
            requests = self.journal()[after:]
            for r in requests:
                if match(r):
                    return r
            if time.monotonic() > deadline:
                listed = "\n".join("  %r" % r for r in requests[-25:]) or "  (none)"
                fail("brokerage-sim received no %s within %.0f s; it received:\n%s"
                     % (what, timeout, listed))
            time.sleep(POLL)

    # -- accessibility: finding and reading controls

    def app(self, name, timeout=DEFAULT_TIMEOUT):
        desktop = self._atspi.Registry.getDesktop(0)

        def look():
            for a in _children(desktop):
                if a is not None and a.name == name:
                    return a
            return None
        return _wait(look, timeout, lambda: "no application %r on the accessibility bus; "
                     "found: %s" % (name, [a.name for a in _children(desktop) if a]),
                     self._program_ended)

    def window(self, app, role, name=None, contains=None, timeout=DEFAULT_TIMEOUT):
        """A top-level window of app by role ("dialog", "frame", "alert"...) and title."""
        def look():
            for w in _children(app):
                if w is not None and _role(w) == role and _name_fits(w.name, name, contains):
                    if _showing(w):
                        return w
            return None

        def why():
            return ("no showing %s titled %s; windows: %s"
                    % (role, _describe_name(name, contains),
                       [(_role(w), w.name) for w in _children(app) if w is not None]))
        return _wait(look, timeout, why, self._program_ended)

    def windows(self, app):
        """(role, title) of each showing top-level window of app."""
        return [(_role(w), w.name) for w in _children(app) if w is not None and _showing(w)]

    def find(self, root, role, name=None, contains=None, timeout=DEFAULT_TIMEOUT):
        """A showing control under root by role and accessible name (a trailing colon of the
        label text does not count). Fails naming what it looked for and listing what it saw."""
        def look():
            for node in _walk(root, into_lists=role in ("table cell", "list item", "row")):
                if _role(node) == role and _name_fits(node.name, name, contains):
                    return node
            return None

        def why():
            return ("no showing %s named %s under %s %r; showing %ss: %s"
                    % (role, _describe_name(name, contains), _role(root), root.name, role,
                       [n.name for n in _walk(root) if _role(n) == role]))
        return _wait(look, timeout, why, self._program_ended)

    def find_all(self, root, role, into_lists=False):
        return [n for n in _walk(root, into_lists=into_lists) if _role(n) == role]

    def input_by_label(self, root, label, roles=("text", "password text", "combo box"),
                       timeout=DEFAULT_TIMEOUT):
        """The showing input named after its label, or labelled by a label of that text (the
        bus names a combo box after its current item and links it to its label instead)."""
        wanted = _norm(label)

        def look():
            for n in _walk(root):
                if _role(n) in roles and (_norm(n.name) == wanted or
                                          wanted in [_norm(x) for x in _labels_of(n)]):
                    return n
            return None

        def why():
            nodes = list(_walk(root))
            return ("no %s named or labelled %r under %r; inputs (name, labels): %s; labels: %s"
                    % ("/".join(roles), label, root.name,
                       [(_role(n), n.name, _labels_of(n)) for n in nodes if _role(n) in roles],
                       [n.name for n in nodes if _role(n) == "label"]))
        return _wait(look, timeout, why, self._program_ended)

    def label_right_of(self, root, caption, timeout=DEFAULT_TIMEOUT):
        """The label that shows to the right of the caption label, on the same line: a value beside
        its caption, read with text_of."""
        wanted = _norm(caption)

        def look():
            nodes = [n for n in _walk(root) if _role(n) == "label"]
            for cap in nodes:
                if _norm(cap.name) != wanted:
                    continue
                cx, cy, cw, ch = _extents(cap)
                best = None
                for n in nodes:
                    if n is cap:
                        continue
                    x, y, w, h = _extents(n)
                    if x >= cx + cw - 2 and abs((y + h / 2) - (cy + ch / 2)) <= ch / 2 + 2:
                        if best is None or x < best[0]:
                            best = (x, n)
                if best:
                    return best[1]
            return None
        value = _wait(look, timeout, lambda: "no label beside the caption %r under %r"
                      % (caption, root.name), self._program_ended)
        if _norm(value.name) == wanted:
            # A label's accessible name replaces its text on the bus, and a label has no text
            # interface: the value cannot be read.
            fail("the value label beside the caption %r carries the accessible name %r, which "
                 "hides the value it shows" % (caption, value.name))
        return value

    def length_of(self, node):
        """The number of characters in an input; a password input hides its text but not this."""
        try:
            return node.queryText().characterCount
        except Exception:
            return 0

    def list_with_columns(self, root, columns, timeout=DEFAULT_TIMEOUT):
        """The showing list whose column headings include `columns` (a list is known by its
        headings, as a trader knows it)."""
        def look():
            for n in _walk(root):
                if _role(n) in ("tree", "tree table", "table") and \
                        set(columns) <= set(_headings(n)):
                    return n
            return None

        def why():
            return ("no showing list with the columns %s under %r; lists: %s"
                    % (columns, root.name,
                       [_headings(n) for n in _walk(root)
                        if _role(n) in ("tree", "tree table", "table")]))
        return _wait(look, timeout, why, self._program_ended)

    def rows(self, table):
        """The rows of a list, each a dict from column heading to cell text."""
        headings = _headings(table)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while True:
            try:
                t = table.queryTable()
                out = []
                for r in range(t.nRows):
                    cells = [t.getAccessibleAt(r, c) for c in range(t.nColumns)]
                    out.append({h: (c.name if c is not None else "")
                                for h, c in zip(headings, cells)})
                return out
            except Exception as e:  # the list changed while it was read: read it again
                if time.monotonic() > deadline:
                    fail("the list %r cannot be read: %s" % (table.name, e))
                time.sleep(POLL)

    def wait_row(self, what, table, match, timeout=DEFAULT_TIMEOUT):
        """The first row of the list for which match(row) holds; fails naming `what` and listing
        the rows seen last."""
        seen = [[]]

        def look():
            seen[0] = self.rows(table)
            for row in seen[0]:
                if match(row):
                    return row
            return None

        def why():
            return "%s: no such row; the list holds %s" % (what, seen[0] or "no rows")
        return _wait(look, timeout, why, self._program_ended)

    def checked(self, node):
        return _has_state(node, self._atspi.STATE_CHECKED)

    def text_of(self, node):
        role = _role(node)
        if role in ("text", "password text", "spin button"):  # a date box is a spin button
            return node.queryText().getText(0, -1)
        if role == "combo box":
            for c in _children(node):
                if c is not None and _role(c) == "text":
                    return c.queryText().getText(0, -1)
            return node.name or _value_text(node)
        return node.name

    def wait_text(self, what, read, match, timeout=DEFAULT_TIMEOUT):
        """Waits until match(read()) holds; fails naming `what` and the last text read."""
        last = [None]

        def look():
            last[0] = read()
            return [last[0]] if match(last[0]) else None
        return _wait(look, timeout, lambda: "%s: last read %r" % (what, last[0]),
                     self._program_ended)[0]

    def showing(self, node):
        return _showing(node)

    def focused(self, node):
        return _has_state(node, self._atspi.STATE_FOCUSED)

    def focused_controls(self, root):
        """The showing controls under root that have the keyboard focus (page tabs left out: the
        current tab of every tab bar says it is focused)."""
        return [n for n in _walk(root) if self.focused(n) and _role(n) != "page tab"]

    def wait_focus(self, what, node, timeout=DEFAULT_TIMEOUT):
        def why():
            try:
                app = node.getApplication()
                now = [(_role(n), n.name) for n in self.focused_controls(app)]
            except Exception:
                now = "unknown"
            return ("%s (%s %r) does not get the keyboard focus; the focus is on %s"
                    % (what, _role(node), node.name, now or "nothing"))
        _wait(lambda: self.focused(node) or None, timeout, why, self._program_ended)

    def _program_ended(self):
        if self.kestrion is not None and self.kestrion.poll() is not None:
            return "Kestrion ended with status %d" % self.kestrion.returncode
        return None

    # -- X input

    def focus_window(self, window):
        """Gives the keyboard focus to the top-level X window of that title, as a click on it would
        with a window manager (there is none here), and waits until the program sees it active."""
        xwin = self._x_window(window.name)
        from Xlib import X
        xwin.configure(stack_mode=X.Above)
        xwin.set_input_focus(X.RevertToParent, X.CurrentTime)
        self._x.sync()
        _wait(lambda: _has_state(window, self._atspi.STATE_ACTIVE) or None, DEFAULT_TIMEOUT,
              lambda: "the window %r does not become active" % window.name, self._program_ended)

    def close_window(self, window):
        """Asks the window to close, as the close button of a window manager does (the
        WM_DELETE_WINDOW message)."""
        from Xlib import X
        from Xlib.protocol import event
        xwin = self._x_window(window.name)
        protocols = self._x.intern_atom("WM_PROTOCOLS")
        delete = self._x.intern_atom("WM_DELETE_WINDOW")
        ev = event.ClientMessage(window=xwin, client_type=protocols,
                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        xwin.send_event(ev, event_mask=X.NoEventMask)
        self._x.sync()

    def resize_window(self, window, width, height):
        """Moves the window to the top left corner and gives it that size, as a person dragging
        its frame with a window manager would, and waits until the program shows it so."""
        xwin = self._x_window(window.name)
        xwin.configure(x=0, y=0, width=width, height=height)
        self._x.sync()
        _wait(lambda: extents(window)[2:] == (width, height) or None, DEFAULT_TIMEOUT,
              lambda: "the window %r stays %s" % (window.name, extents(window)[2:]),
              self._program_ended)

    def _x_window(self, title, timeout=DEFAULT_TIMEOUT):
        from Xlib import X
        net_name = self._x.intern_atom("_NET_WM_NAME")
        utf8 = self._x.intern_atom("UTF8_STRING")

        def title_of(w):
            try:
                p = w.get_full_property(net_name, utf8)
                if p is not None:
                    v = p.value
                    return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)
                n = w.get_wm_name()
                return n if isinstance(n, str) else None
            except Exception:
                return None

        def viewable(w):
            try:
                return w.get_attributes().map_state == X.IsViewable
            except Exception:
                return False

        def look():
            for w in reversed(self._x.screen().root.query_tree().children):  # topmost first
                if title_of(w) == title and viewable(w):
                    return w
            return None
        return _wait(look, timeout, lambda: "no showing X window titled %r" % title)

    def key(self, *names):
        """Presses and releases keys given by X keysym names ("Return", "Tab", "y") or a
        combination "alt+F4"."""
        for name in names:
            parts = name.split("+")
            mods = [_MODIFIERS.get(p.lower(), p) for p in parts[:-1]]
            self._tap(parts[-1], mods)

    def type_text(self, text):
        for ch in text:
            self._tap(_CHAR_KEYSYMS.get(ch, ch), [])

    def _tap(self, keysym_name, modifiers):
        from Xlib import X, XK
        from Xlib.ext import xtest
        keysym = XK.string_to_keysym(keysym_name)
        if keysym == 0:
            fail("no X keysym %r" % keysym_name)
        keycode = self._x.keysym_to_keycode(keysym)
        if keycode == 0:
            fail("the X keyboard map has no key for %r" % keysym_name)
        mods = list(modifiers)
        if self._x.keycode_to_keysym(keycode, 0) != keysym and \
                self._x.keycode_to_keysym(keycode, 1) == keysym:
            mods.append("Shift_L")
        mod_codes = [self._x.keysym_to_keycode(XK.string_to_keysym(m)) for m in mods]
        for m in mod_codes:
            xtest.fake_input(self._x, X.KeyPress, m)
        xtest.fake_input(self._x, X.KeyPress, keycode)
        xtest.fake_input(self._x, X.KeyRelease, keycode)
        for m in reversed(mod_codes):
            xtest.fake_input(self._x, X.KeyRelease, m)
        self._x.sync()
        time.sleep(0.02)

    def screenshot(self, path):
        """The whole screen as a PNG file."""
        from Xlib import X
        screen = self._x.screen()
        w, h = screen.width_in_pixels, screen.height_in_pixels
        raw = screen.root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
        rgb = bytearray(w * h * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        rows = b"".join(b"\0" + bytes(rgb[y * w * 3:(y + 1) * w * 3]) for y in range(h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)  # 8-bit RGB
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))

    def colours(self, node):
        """The colours (r, g, b) of the screen's pixels inside the control's extents, each
        once."""
        from Xlib import X
        x, y, w, h = (int(v) for v in _extents(node))
        if w <= 0 or h <= 0:
            fail("%s %r has no extents to look at" % (_role(node), node.name))
        raw = self._x.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
        return {(raw[i + 2], raw[i + 1], raw[i]) for i in range(0, len(raw) - 3, 4)}

    def click(self, node, button=1, times=1):
        """A click in the middle of the control's extents: the left button, or 3 the right
        one; `times` 2 is a double click."""
        from Xlib import X
        from Xlib.ext import xtest
        x, y, w, h = _extents(node)
        if w <= 0 or h <= 0:
            fail("%s %r has no extents to click" % (_role(node), node.name))
        xtest.fake_input(self._x, X.MotionNotify, x=int(x + w / 2), y=int(y + h / 2))
        self._x.sync()
        time.sleep(0.05)
        for _ in range(times):
            xtest.fake_input(self._x, X.ButtonPress, button)
            xtest.fake_input(self._x, X.ButtonRelease, button)
        self._x.sync()
        time.sleep(0.05)


_MODIFIERS = {"alt": "Alt_L", "ctrl": "Control_L", "control": "Control_L", "shift": "Shift_L"}
_CHAR_KEYSYMS = {".": "period", "-": "minus", " ": "space", "+": "plus", "/": "slash",
                 ":": "colon", "_": "underscore", "|": "bar"}


# ---- Accessibility helpers -----------------------------------------------------------------------

def _children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # a control that went away while it was looked at
        return []


def _role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def _has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def _showing(node):
    import pyatspi
    return _has_state(node, pyatspi.STATE_SHOWING)


def extents(node):
    """(x, y, width, height) of a node on the screen."""
    return _extents(node)


def _extents(node):
    import pyatspi
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height
    except Exception:
        return 0, 0, 0, 0


def _labels_of(node):
    """The names of the labels the node is labelled by."""
    import pyatspi
    try:
        return [r.getTarget(i).name for r in node.getRelationSet()
                if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                for i in range(r.getNTargets())]
    except Exception:
        return []


def _headings(table):
    # The headings come before the cells.
    out = []
    try:
        for i in range(table.childCount):
            c = table.getChildAtIndex(i)
            if c is None or _role(c) != "table column header":
                break
            out.append(c.name)
    except Exception:
        pass
    return out


def _value_text(node):
    try:
        return str(node.queryValue().currentValue)
    except Exception:
        return ""


def _walk(root, into_lists=False):
    """The showing controls under root, breadth first; the rows and cells of lists only when
    asked for."""
    queue = [root]
    while queue:
        node = queue.pop(0)
        for c in _children(node):
            if c is None or not _showing(c):
                continue
            yield c
            if into_lists or _role(c) not in LIST_ROLES:
                queue.append(c)


def _norm(name):
    return (name or "").strip().rstrip(":：").strip()


def _name_fits(actual, name, contains):
    if name is not None and _norm(actual) != _norm(name):
        return False
    if contains is not None and contains not in (actual or ""):
        return False
    return True


def _describe_name(name, contains):
    if name is not None:
        return repr(name)
    if contains is not None:
        return "holding %r" % contains
    return "(any)"


def _wait(look, timeout, why, ended=None):
    deadline = time.monotonic() + timeout
    while True:
        found = look()
        if found is not None and found is not False:
            return found
        stop = ended() if ended else None
        if stop or time.monotonic() > deadline:
            message = why()
            if stop:
                message += " (%s)" % stop
            fail(message)
        time.sleep(POLL)


# ---- Running a scenario --------------------------------------------------------------------------

def run(scenario, sim_state=False, one_day=False):
    """Runs scenario(world) in a fresh world; exit status 0 when it passes. With sim_state,
    brokerage-sim keeps its back office in the world's file `state.txt` from its first start
    on. With one_day, the scenario's checks hold within one day (the day's orders are asked for
    by the computer's date, and the lists begin anew at 0:00): when it fails after the day has
    turned under it, it is reported as skipped, saying so."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--kestrion", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    world = World(args.kestrion, args.sim, args.examples)
    if sim_state:
        world.state_path = os.path.join(world.dir, "state.txt")
    # A test runner's time-out stops the scenario through the same clean-up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    started = time.monotonic()
    day = datetime.date.today()
    status = 0
    try:
        world.start()
        scenario(world)
        print("PASS %s (%.1f s)" % (scenario.__name__, time.monotonic() - started))
    except ScenarioSkipped as e:
        status = SKIPPED
        print("SKIP %s: %s" % (scenario.__name__, e))
    except ScenarioFailure as e:
        if one_day and datetime.date.today() != day:
            status = SKIPPED
            print("SKIP %s: the day turned while it ran (from %s to %s), and its checks hold "
                  "within one day; it failed with: %s"
                  % (scenario.__name__, day, datetime.date.today(), e))
        else:
            status = 1
            print("FAIL %s: %s" % (scenario.__name__, e))
            _after_failure(world)
    except Exception:
        status = 1
        traceback.print_exc()
        _after_failure(world)
    finally:
        world.stop()
    sys.stdout.flush()
    return status


def _after_failure(world):
    print(world.report())
    if world._x is not None:
        try:
            world.screenshot(os.path.join(world.dir, "screen.png"))
        except Exception:
            traceback.print_exc()


def step(text):
    """Prints a trader's step, so a failure shows where it happened."""
    print("-", text, flush=True)
