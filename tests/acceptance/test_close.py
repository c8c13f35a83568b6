"""Closing the main window logs the client out at the push and quote servers and ends Kestrion."""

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

    step("close the main window")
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


if __name__ == "__main__":
    sys.exit(harness.run(closing_the_main_window_logs_out_and_ends_the_program))
