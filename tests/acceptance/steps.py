"""A trader's steps that several scenarios share."""

from harness import step

SITE = "本机模拟站点"  # site 1 of Kestrion.ini, pointed at brokerage-sim by the harness


def log_in(world, client, password, site=SITE):
    """Starts Kestrion and logs in through its login window; returns (app, main window)."""
    step("start Kestrion")
    app = world.start_kestrion()
    login = world.window(app, "dialog", name="登录...")
    world.focus_window(login)

    step("pick the site %s" % site)
    sites = world.input_by_label(login, "交易站点", roles=("combo box",))
    world.click(sites)
    world.click(world.find(app, "list item", name=site))
    world.wait_text("the site shown after picking %s" % site, lambda: world.text_of(sites),
                    lambda t: t == site)

    step("type the client %s and its password" % client)
    account = world.input_by_label(login, "资产帐号", roles=("text",))
    world.click(account)
    world.wait_focus("the client number input", account)
    world.type_text(client)
    world.wait_text("the client number typed", lambda: world.text_of(account),
                    lambda t: t == client)
    secret = world.input_by_label(login, "交易密码", roles=("password text",))
    world.click(secret)
    world.wait_focus("the password input", secret)
    world.type_text(password)
    world.wait_text("the number of password characters typed", lambda: world.length_of(secret),
                    lambda n: n == len(password))

    step("press 登录")
    world.click(world.find(login, "push button", name="登录"))
    main = world.window(app, "frame", contains="『%s』" % client)
    # A window manager gives the new window the focus; there is none here.
    world.focus_window(main)
    return app, main


def wait_for_start_page(world, main):
    """Client 80001 gets a system information text at start: the login information page comes to
    the front once it is in. Pages clicked before would be taken away again."""
    step("wait for the start page with the system information")
    world.wait_text("the system information on the start page",
                    lambda: [world.text_of(t) for t in world.find_all(main, "text")],
                    lambda texts: any(t.strip() for t in texts))


def open_order_page(world, main):
    """Brings the order page 委托F3 to the front by a click on its tab."""
    wait_for_start_page(world, main)
    step("open the order page 委托F3")
    world.click(world.find(main, "page tab", name="委托F3"))
    world.find(main, "label", name="合约代码")
