"""USB keys for the certificate scenarios: SoftHSM2 tokens made in the world's folder, each holding
a user's key and certificate from an authority made there, with the authority's revocation list;
Kestrion.ini pointed at them, and brokerage-sim demanding the certificate of a client."""

import os
import shutil
import subprocess

import harness
from harness import step
from steps import press_login, type_password

MODULE = "/usr/lib/softhsm/libsofthsm2.so"
PIN = "147258"
NAME = "张三"  # the name of brokerage-sim's client 80001


def run_tool(world, argv, env=None):
    done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          cwd=world.dir)
    if done.returncode != 0:
        harness.fail("%s failed: %s" % (" ".join(argv), (done.stdout + done.stderr).decode(
            "utf-8", "replace")))


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def skip_without_softhsm():
    missing = [t for t in ("softhsm2-util", "p11tool", "certtool") if not shutil.which(t)]
    if not os.path.exists(MODULE) or missing:
        harness.skip("SoftHSM2 or GnuTLS's tools are not installed here: %s"
                     % (missing or MODULE))


def make_key(world, revoked=False, folder="keys"):
    """An authority, its revocation list and a token holding NAME's key and certificate (listed
    as revoked with `revoked`); returns the token's SoftHSM2 configuration, the authority's
    certificate and its list."""
    keys = os.path.join(world.dir, folder)
    tokens = os.path.join(keys, "tokens")
    os.makedirs(tokens)
    conf = os.path.join(keys, "softhsm2.conf")
    write(conf, "directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n"
          % tokens)
    at = lambda name: os.path.join(keys, name)
    write(at("ca.tmpl"), 'cn = "Kestrion Acceptance CA"\nca\ncert_signing_key\ncrl_signing_key\n'
          'expiration_days = 3650\n')
    write(at("user.tmpl"), 'cn = "%s"\nsigning_key\nexpiration_days = 365\n' % NAME)
    write(at("crl.tmpl"), "crl_next_update = 30\ncrl_number = 1\n")
    for key in ("ca.key", "user.key"):
        run_tool(world, ["certtool", "--generate-privkey", "--key-type", "ecdsa",
                         "--outfile", at(key)])
    run_tool(world, ["certtool", "--generate-self-signed", "--load-privkey", at("ca.key"),
                     "--template", at("ca.tmpl"), "--outfile", at("ca.pem")])
    run_tool(world, ["certtool", "--generate-certificate", "--load-privkey", at("user.key"),
                     "--load-ca-certificate", at("ca.pem"), "--load-ca-privkey", at("ca.key"),
                     "--template", at("user.tmpl"), "--outfile", at("user.pem")])
    run_tool(world, ["certtool", "--generate-crl", "--load-ca-certificate", at("ca.pem"),
                     "--load-ca-privkey", at("ca.key"), "--template", at("crl.tmpl"),
                     "--outfile", at("crl.pem")]
             + (["--load-certificate", at("user.pem")] if revoked else []))
    env = dict(os.environ, SOFTHSM2_CONF=conf, GNUTLS_PIN=PIN)
    run_tool(world, ["softhsm2-util", "--init-token", "--free", "--label", "usb1", "--pin", PIN,
                     "--so-pin", "87654321"], env)
    for option, name in (("--load-privkey", "user.key"), ("--load-certificate", "user.pem")):
        run_tool(world, ["p11tool", "--provider", MODULE, "--login", "--write", option, at(name),
                         "--label", "user", "--id", "01", "pkcs11:token=usb1"], env)
    return conf, at("ca.pem"), at("crl.pem")


def use_key(world, key):
    """Puts the key in for the Kestrion started next and points Kestrion.ini [CA] at its
    authority."""
    conf, ca, crl = key
    os.environ["SOFTHSM2_CONF"] = conf
    harness.set_ini_values(world.kestrion_ini, {("CA", "Module"): MODULE, ("CA", "CACert"): ca,
                                                ("CA", "CRL"): crl,
                                                ("CA", "WebAddress"): "http://ca.example.cn"})


def demand_certificate(world, client):
    """brokerage-sim starts again demanding the certificate of `client`."""
    step("brokerage-sim demands the certificate of %s" % client)
    world.stop_sim()
    demanding = world.copy_examples("demanding")
    sim_ini = os.path.join(demanding, "brokerage-sim.ini")
    with open(sim_ini, "rb") as f:
        data = f.read()
    header = b"[Client %s]\r\n" % client.encode()
    if header not in data:
        harness.fail("%s has no section [Client %s]" % (sim_ini, client))
    with open(sim_ini, "wb") as f:
        f.write(data.replace(header, header + b"CALogin=1\r\n"))
    world.start_sim_again(demanding)


def type_key_password(world, dialog, password):
    step("type the key's password (%d characters) and press 确定" % len(password))
    type_password(world, world.input_by_label(dialog, "请输入认证密码", roles=("password text",)),
                  "the key's password input", password)
    world.click(world.find(dialog, "push button", name="确定"))


def dismiss_box(world, app, text):
    """The message box reading `text` is there (another may follow it at once); Enter closes
    it."""
    box = world.find(app, "label", name=text)
    while box is not None and box.getRoleName() != "alert":
        box = box.parent
    if box is None:
        harness.fail("%r is not in a message box" % text)
    world.focus_window(box)
    world.key("Return")
    world.wait_text("the box reading %s gone" % text,
                    lambda: [n.name for n in world.find_all(app, "label")],
                    lambda names: text not in names)


def demanding_client_with_key(world, client):
    """A SoftHSM2 key holding NAME's certificate is in, and brokerage-sim demands the certificate
    of `client`; the scenario is skipped where SoftHSM2 is missing."""
    skip_without_softhsm()
    step("a SoftHSM2 key holds %s's certificate" % NAME)
    use_key(world, make_key(world))
    demand_certificate(world, client)


def open_key_dialog(world, client, password):
    """Starts Kestrion and logs in as `client`; returns the app and the dialog CA that asks for
    the key's password."""
    app = press_login(world, client, password)
    dialog = world.window(app, "dialog", name="CA")
    world.focus_window(dialog)
    return app, dialog
