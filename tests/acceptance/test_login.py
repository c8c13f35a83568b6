"""A trader logs in by typing into the login window and sees the main window with the account."""

import sys

import harness
from harness import step
from steps import SITE, log_in


def logging_in_shows_the_client_in_the_main_title(world):
    # The login window opens on the other site: the trader has to pick the one to use.
    harness.set_ini_values(world.kestrion_ini, {("Address", "Index"): 2})

    app, main = log_in(world, "80001", "111111", site=SITE)

    step("the main window's title carries the client number")
    if "『80001』" not in main.name:
        harness.fail("main window title %r lacks the client number" % main.name)
    step("the login window is gone")
    windows = world.windows(app)
    if ("dialog", "登录...") in windows:
        harness.fail("the login window still shows beside the main window: %s" % windows)


if __name__ == "__main__":
    sys.exit(harness.run(logging_in_shows_the_client_in_the_main_title))
