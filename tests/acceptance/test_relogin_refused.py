"""brokerage-sim comes back with the trader's password changed at the back office: Kestrion's own
new login is refused, and the status line says so in black with the server's words."""

import sys

import harness
from harness import step
from steps import log_in, status_line, wait_for_start_page

REFUSAL = "『客户校验』失败：客户不存在或密码错误"


def dark(c):
    return max(c) < 90


def red(c):
    return c[0] > 150 and c[1] < 100 and c[2] < 100


def a_refused_new_login_shows_the_servers_words(world):
    app, main = log_in(world, "80001", "111111")
    wait_for_start_page(world, main)
    status = status_line(world, main)
    word = world.find(main, "label", name="通讯正常")

    step("brokerage-sim stops")
    world.stop_sim()
    world.wait_text("the connection word", lambda: world.text_of(word),
                    lambda t: t == "通讯断开")

    step("brokerage-sim starts again, 80001's password changed at the back office")
    changed = world.copy_examples("changed")
    harness.set_ini_values(f"{changed}/brokerage-sim.ini", {("Client 80001", "Password"): "999999"})
    before = world.journal_mark()
    world.start_sim_again(changed)
    relogin = world.wait_request("a new login 5100 of 80001",
                                 lambda r: r.channel == "trade" and r.function == "5100",
                                 after=before, timeout=15)
    if relogin.fields[2] != "80001":
        harness.fail("the new login 5100 is for %r, not 80001" % relogin.fields[2])

    step("the status line shows the refusal: %s" % REFUSAL)
    world.wait_text("the status line after the refused login", lambda: world.text_of(status),
                    lambda t: t == REFUSAL)
    # The screen shows a change of text a moment after the program made it.
    def looks():
        colours = world.colours(status)
        return (world.text_of(status), sum(map(dark, colours)), sum(map(red, colours)))
    world.wait_text("the status line's text and its dark and red pixels", looks,
                    lambda seen: seen[0] == REFUSAL and seen[1] > 0 and seen[2] == 0, timeout=3)

if __name__ == "__main__":
    sys.exit(harness.run(a_refused_new_login_shows_the_servers_words))
