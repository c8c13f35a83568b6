"""Through a SOCKS 5 proxy (danted on this machine): the trader logs in, places an order, and its
fill return comes in over the proxy's UDP association."""

import os
import re
import shutil
import socket
import sys
import time

import harness
from harness import step
from steps import (contract_of_day, log_in, open_order_page, order_number, place_order,
                   untick_only_withdrawable)

# A contract of the day of 白糖 (examples/brokerage-sim.ini) starts near 3810; a buy at 3950 fills
# at once.
CODE, PRICE, HANDS = contract_of_day("SR"), "3950", "2"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    with socket.socket() as s:
        s.settimeout(0.5)
        return s.connect_ex(("127.0.0.1", port)) == 0


def start_danted(world, program):
    """danted on 127.0.0.1 without authentication, relaying TCP and UDP and logging each
    session; returns (port, log path). The port is taken from the system and handed to danted:
    another process may take it in between, so a failed start is tried again on another."""
    folder = os.path.join(world.dir, "danted")
    os.makedirs(folder)
    log = os.path.join(folder, "danted.log")
    for attempt in range(3):
        port = free_port()
        conf = os.path.join(folder, "danted.conf")
        with open(conf, "w") as f:
            f.write("logoutput: %s\n"
                    "internal: 127.0.0.1 port = %d\n"
                    "external: 127.0.0.1\n"
                    "socksmethod: none\n"
                    "clientmethod: none\n"
                    "user.privileged: root\n"
                    # Root for all of its work: a change of user would clear the signal that
                    # ends it with the scenario, and a scenario that dies leaves no proxy.
                    "user.unprivileged: root\n"
                    "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                    "socks pass {\n"
                    "    from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                    "    command: bind connect udpassociate bindreply udpreply\n"
                    "    log: connect disconnect\n"
                    "}\n" % (log, port))
        proc = world.spawn("danted-%d" % attempt,
                           [program, "-f", conf, "-p", os.path.join(folder, "danted.pid")])
        deadline = time.monotonic() + 10
        while proc.poll() is None and time.monotonic() < deadline:
            if accepts(port):
                return port, log
            time.sleep(0.05)
        proc.terminate()
        proc.wait()
    harness.fail("danted did not start:\n" + read(log)[-2000:])


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def an_order_through_a_socks5_proxy_gets_its_fill_return_over_udp(world):
    program = shutil.which("danted") or shutil.which("danted", path="/usr/sbin:/sbin")
    if program is None:
        harness.skip("danted is not installed (package dante-server)")
    if os.geteuid() != 0:
        harness.skip("danted needs root for user.privileged: root; the scenario runs as uid %d"
                     % os.geteuid())

    step("start danted, a SOCKS 5 proxy on this machine")
    port, log = start_danted(world, program)
    step("Kestrion.ini: the proxy 127.0.0.1:%d, SOCKS 5, no user check" % port)
    harness.set_ini_values(world.kestrion_ini, {
        ("Address", "UseProxy"): 1, ("Address", "ProxyType"): 1,
        ("Address", "ProxyIp"): "127.0.0.1", ("Address", "ProxyPort"): port,
        ("Address", "UserCheck"): 2})

    app, main = log_in(world, "80001", "111111")
    step("the proxy relays the trade connection to brokerage-sim")
    relayed = re.compile(r"tcp/connect \[: \S+ 127\.0\.0\.1\.%d -> \S+ 127\.0\.0\.1\.%d$"
                         % (port, world.ports["trade"]), re.M)
    world.wait_text("danted's log of a relayed trade connection", lambda: read(log),
                    lambda t: relayed.search(t))
    step("the push server hears the client's LoginIn")
    world.wait_request("LoginIn notice of 80001 on the push channel",
                       lambda r: r.channel == "push" and r.function == "LoginIn"
                       and r.client == "80001")

    open_order_page(world, main)
    orders = world.list_with_columns(main, ["委托号", "状态", "合约", "委手", "成手"])
    untick_only_withdrawable(world, main)
    returns = world.list_with_columns(main, ["回报信息"])
    number = order_number(world, orders, place_order(world, main, CODE, "1", "1", HANDS, PRICE))

    step("the fill return of order %s reaches the returns list" % number)
    world.wait_row("a fill return of order %s in the returns list" % number, returns,
                   lambda r: r["回报信息"].startswith("委托号：[%s] 回报[" % number)
                   and "成交价格" in r["回报信息"])
    step("close the main window: Kestrion logs out and ends, the proxy's sessions end")
    world.close_window(main)
    status = world.kestrion_exit()
    if status != 0:
        harness.fail("Kestrion ended with status %d after its main window closed" % status)
    step("the returns came over the proxy's UDP association with the push server")
    # danted logs a session's end as: bytes/datagrams to the client -> client, relay -> from the
    # client, to the remote -> relay, remote -> from the remote.
    ended = re.compile(r"udp/udpassociate \]: \d+/(\d+) -> \S+ \S+ -> \d+/\d+, \d+/\d+ -> "
                       r"\S+ 127\.0\.0\.1\.%d -> \d+/(\d+)" % world.ports["push"])
    text = world.wait_text("danted's log of the end of the UDP association with the push server",
                           lambda: read(log), lambda t: ended.search(t))
    to_client, from_push = (int(n) for n in ended.search(text).groups())
    # At least the order's two returns: accepted (下单成功) and filled.
    if from_push < 2 or to_client < from_push:
        harness.fail("the proxy relayed %d datagrams from the push server and %d to Kestrion; "
                     "the order's returns are two or more:\n%s" % (from_push, to_client, text))


if __name__ == "__main__":
    sys.exit(harness.run(an_order_through_a_socks5_proxy_gets_its_fill_return_over_udp,
                         one_day=True))
