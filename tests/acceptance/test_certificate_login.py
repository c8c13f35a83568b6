"""A client whose login demands the USB key's certificate: after the password login the dialog CA
asks for the key's password; a wrong one is refused with the key's words, the right one opens the
main window, and the client's ca.log holds the steps without the password. The key is a SoftHSM2
token made here, with a certificate of the client's name from an authority made here."""

import os
import shutil
import subprocess
import sys

import harness
from harness import step
from steps import press_login, type_password

MODULE = "/usr/lib/softhsm/libsofthsm2.so"
PIN = "147258"
CLIENT = "80001"
NAME = "张三"  # 80001's name at brokerage-sim


def run_tool(world, argv, env=None):
    done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          cwd=world.dir)
    if done.returncode != 0:
        harness.fail("%s failed: %s" % (" ".join(argv), (done.stdout + done.stderr).decode(
            "utf-8", "replace")))


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def make_key(world):
    """An authority, its revocation list and a token holding NAME's key and certificate; returns
    the token's SoftHSM2 configuration."""
    keys = os.path.join(world.dir, "keys")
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
                     "--outfile", at("crl.pem")])
    env = dict(os.environ, SOFTHSM2_CONF=conf, GNUTLS_PIN=PIN)
    run_tool(world, ["softhsm2-util", "--init-token", "--free", "--label", "usb1", "--pin", PIN,
                     "--so-pin", "87654321"], env)
    for option, name in (("--load-privkey", "user.key"), ("--load-certificate", "user.pem")):
        run_tool(world, ["p11tool", "--provider", MODULE, "--login", "--write", option, at(name),
                         "--label", "user", "--id", "01", "pkcs11:token=usb1"], env)
    return conf, at("ca.pem"), at("crl.pem")


def type_key_password(world, dialog, password):
    step("type the key's password (%d characters) and press 确定" % len(password))
    type_password(world, world.input_by_label(dialog, "请输入认证密码", roles=("password text",)),
                  "the key's password input", password)
    world.click(world.find(dialog, "push button", name="确定"))


def a_certificate_login_opens_the_main_window(world):
    missing = [t for t in ("softhsm2-util", "p11tool", "certtool") if not shutil.which(t)]
    if not os.path.exists(MODULE) or missing:
        harness.skip("SoftHSM2 or GnuTLS's tools are not installed here: %s"
                     % (missing or MODULE))

    step("a SoftHSM2 key holds %s's certificate" % NAME)
    conf, ca, crl = make_key(world)
    os.environ["SOFTHSM2_CONF"] = conf  # the key Kestrion finds
    harness.set_ini_values(world.kestrion_ini, {("CA", "Module"): MODULE, ("CA", "CACert"): ca,
                                                ("CA", "CRL"): crl,
                                                ("CA", "WebAddress"): "http://ca.example.cn"})

    step("brokerage-sim demands the certificate of %s" % CLIENT)
    world.stop_sim()
    demanding = world.copy_examples("demanding")
    sim_ini = os.path.join(demanding, "brokerage-sim.ini")
    with open(sim_ini, "rb") as f:
        data = f.read()
    header = b"[Client %s]\r\n" % CLIENT.encode()
    if header not in data:
        harness.fail("%s has no section [Client %s]" % (sim_ini, CLIENT))
    with open(sim_ini, "wb") as f:
        f.write(data.replace(header, header + b"CALogin=1\r\n"))
    world.start_sim_again(demanding)

    app = press_login(world, CLIENT, "111111")
    dialog = world.window(app, "dialog", name="CA")
    world.focus_window(dialog)

    type_key_password(world, dialog, "000000")
    step("the key refuses the wrong password")
    box = world.window(app, "alert")
    world.find(box, "label", name="私钥密码错误！！！错误编号：82040003")
    world.focus_window(box)
    world.key("Return")
    world.wait_text("the box gone", lambda: world.windows(app),
                    lambda ws: not any(role == "alert" for role, _ in ws))
    hint = world.find(dialog, "label", name="初始化失败！")

    world.focus_window(dialog)
    type_key_password(world, dialog, PIN)
    step("the main window opens")
    main = world.window(app, "frame", contains="『%s』" % CLIENT)
    if ("dialog", "CA") in world.windows(app):
        harness.fail("the dialog CA still shows beside the main window")

    step("the client's ca.log holds the steps and never the password")
    with open(os.path.join(world.home, CLIENT, "ca.log"), "rb") as f:
        log = f.read().decode("gbk")
    for text in ("私钥密码错误！！！错误编号：82040003", "初始化OK", "取证书OK",
                 "数字证书剩余有效天数:365天！", "用户名校验成功！", "黑名单验证成功！"):
        if text not in log:
            harness.fail("ca.log lacks %r:\n%s" % (text, log))
    if PIN in log:
        harness.fail("ca.log holds the key's password:\n%s" % log)
    del main, hint


if __name__ == "__main__":
    sys.exit(harness.run(a_certificate_login_opens_the_main_window))
