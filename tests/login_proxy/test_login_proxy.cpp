// The login through a real SOCKS proxy (danted on loopback).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTest>

#include "common/scrambler.h"
#include "login/login_form.h"
#include "support/dante_fixture.h"
#include "support/login_fixture.h"
#include "support/qt_app.h"

namespace {

// Writes the proxy settings into the harness's Kestrion.ini, so the tests call it before open().
// Type "1" is SOCKS5 and "2" SOCKS4. An empty `user` sets UserCheck to "2" and leaves name and
// password empty; otherwise it is "1" and the password is stored scrambled.
void UseProxy(LoginHarness& h, const char* type, int port, const std::string& user = {},
              const std::string& password = {}) {
    auto set = [&](const char* key, const std::string& value) {
        h.folder.setIniValue("Kestrion.ini", "Address", key, value);
    };
    set("UseProxy", "1");
    set("ProxyType", type);
    set("ProxyIp", "127.0.0.1");
    set("ProxyPort", std::to_string(port));
    set("UserCheck", user.empty() ? "2" : "1");
    set("UserName", user);
    set("UserPassword", user.empty() ? std::string() : ScramblePassword(password, h.ctx.Protocol));
}

TEST(LoginProxy, ThroughSocks5AndSocks4) {
    WidgetTestApp();
    DanteServer dante;
    std::string error;
    ASSERT_TRUE(dante.start(DanteServer::Method::None, error)) << error;
    for (const char* type : {"1", "2"}) {
        // A new harness per type, so the second login cannot pass on the result or settings of the
        // first.
        LoginHarness h;
        UseProxy(h, type, dante.port());
        h.open();
        h.login(U8("80001"), U8("111111"));
        // Waits for a result or a message, so a failed login ends the wait early instead of using
        // up the time limit.
        ASSERT_TRUE(
            PumpUntil([&] { return h.result.has_value() || !h.messages.shown.empty(); }, 10000))
            << type;
        EXPECT_TRUE(h.result.value_or(false)) << type << h.messages.texts().join('|').toStdString();
        EXPECT_TRUE(h.ctx.Operator.UseProxy);
        EXPECT_EQ(h.ctx.Operator.SocksLevel, std::string(type) == "1" ? "5" : "4");
    }
}

TEST(LoginProxy, Socks5WithUserAndPassword) {
    WidgetTestApp();
    if (!TemporarySystemUser::CanCreate())
        GTEST_SKIP() << "adding the proxy's test user needs root";
    TemporarySystemUser user;
    std::string error;
    // The process id keeps the names of parallel runs apart, and the remainder limits the name to
    // ten characters: 1234567 gives "kesli34567".
    const std::string name = "kesli" + std::to_string(getpid() % 100000);
    ASSERT_TRUE(user.create(name, "Pr0xy-pw", error)) << error;
    DanteServer dante;
    // This proxy asks for a user name and password, so the account is created before any login
    // goes through it.
    ASSERT_TRUE(dante.start(DanteServer::Method::Username, error)) << error;

    LoginHarness good;
    UseProxy(good, "1", dante.port(), name, "Pr0xy-pw");
    good.open();
    good.login(U8("80001"), U8("111111"));
    ASSERT_TRUE(
        PumpUntil([&] { return good.result.has_value() || !good.messages.shown.empty(); }, 10000));
    EXPECT_TRUE(good.result.value_or(false)) << good.messages.texts().join('|').toStdString();
    EXPECT_TRUE(good.ctx.Operator.ProxyAuth);

    LoginHarness bad;
    UseProxy(bad, "1", dante.port(), name, "wrong");
    bad.open();
    bad.login(U8("80001"), U8("111111"));
    // Only a message is awaited, as no result is expected: a refused password leaves `result`
    // unset, not false.
    ASSERT_TRUE(PumpUntil([&] { return !bad.messages.shown.empty(); }, 10000));
    EXPECT_FALSE(bad.result.has_value());
    EXPECT_TRUE(bad.messages.texts().value(0).startsWith(U8("通讯连接出错：")))
        << bad.messages.texts().value(0).toStdString();
}

TEST(LoginProxy, RefusedProxyGivesTheConnectFailureText) {
    WidgetTestApp();
    LoginHarness h;
    // Listening and closing again yields a port where nothing answers, so the proxy connection is
    // refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    UseProxy(h, "1", port);
    h.open();
    h.login(U8("80001"), U8("111111"));
    ASSERT_TRUE(PumpUntil([&] { return !h.messages.shown.empty(); }));
    // 10061 is the Windows socket number for a refused connection. The whole text is compared,
    // including the advice to choose another site.
    EXPECT_EQ(
        h.messages.texts().value(0),
        U8("通讯连接出错：连接请求被拒绝，错误号:10061，请点最快站点，手动选择交易最快的站点"));
}

}  // namespace
