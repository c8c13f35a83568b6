// The servers keep their connections within bounds: one that does not log in in time, or that
// sends nothing (not even a keep-alive) for the idle time, is closed with a log line; one beyond
// the most served at once is closed as soon as it is made, before it can log in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fakes/manual_clock.h"
#include "support/program_folder.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

class ConnectionLimits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        for (PacketServer* server : {&sim.trade(), &sim.open()}) {
            server->setClock(clock);
            server->setLog([this](const std::string& line) { log.push_back(line); });
        }
    }

    // The session of the trade server that `client` logged in on.
    SimSession* sessionOf(int client) {
        for (SimSession* s : sim.trade().sessions())
            if (s->clientNo() == client) return s;
        return nullptr;
    }

    std::unique_ptr<TestTradeClient> connect(uint16_t port, ReaderPolicy policy) {
        auto c = std::make_unique<TestTradeClient>(sim.protocol(), policy);
        EXPECT_TRUE(c->connectTo(port));
        return c;
    }

    // Closes what is due now, and waits until the clients see it.
    void closeDue() {
        sim.trade().closeIdleSessions();
        sim.open().closeIdleSessions();
        PumpUntil([] { return false; }, 20);
    }

    RunningSim sim;
    ManualClock clock;
    std::vector<std::string> log;
};

TEST(ConnectionSettings, TheServerSectionSetsTheLimitsOfBothServers) {
    ProgramFolder folder;
    folder.setIniValue("brokerage-sim.ini", "Server", "LoginTimeout", "7");
    folder.setIniValue("brokerage-sim.ini", "Server", "IdleTimeout", "9");
    folder.setIniValue("brokerage-sim.ini", "Server", "MaxConnections", "3");
    RunningSim sim(folder);
    ASSERT_TRUE(sim.ok()) << sim.error();
    for (PacketServer* server : {&sim.trade(), &sim.open()}) {
        SCOPED_TRACE(server->name());
        // Only the trade server's clients log in.
        EXPECT_EQ(server->limits().loginMs, server == &sim.trade() ? 7000 : 0);
        EXPECT_EQ(server->limits().idleMs, 9000);
        EXPECT_EQ(server->limits().maxConnections, 3u);
    }
}

TEST_F(ConnectionLimits, ALateLoginOrALongSilenceClosesTheConnection) {
    SessionLimits limits = sim.trade().limits();
    limits.loginMs = 5000;
    limits.idleMs = 20000;
    sim.trade().setLimits(limits);
    limits.loginMs = 0;  // as the account-opening server asks for no login
    sim.open().setLimits(limits);

    auto never = connect(sim.tradePort(), ReaderPolicy::Dispatcher());  // sends nothing
    auto probe = connect(sim.tradePort(), ReaderPolicy::SpeedTest());   // asks, never logs in
    ASSERT_TRUE(probe->request("5999", "1|").has_value());
    auto trader = connect(sim.tradePort(), ReaderPolicy::Dispatcher());
    ASSERT_EQ(trader->request("5100", LoginRequestBody("80001", "111111"))->header.ReturnCode(),
              '0');
    auto silent = connect(sim.tradePort(), ReaderPolicy::Dispatcher());
    ASSERT_EQ(silent->request("5100", LoginRequestBody("80003", "333333"))->header.ReturnCode(),
              '0');
    auto applicant = connect(sim.openPort(), ReaderPolicy::Mossgrove());
    ASSERT_TRUE(PumpUntil(
        [&] { return sim.trade().sessions().size() == 4 && sim.open().sessions().size() == 1; }));

    clock.advance(4999);
    closeDue();
    EXPECT_TRUE(log.empty()) << log.front();
    clock.advance(1);
    closeDue();
    EXPECT_TRUE(never->waitForClose(2000));
    EXPECT_TRUE(probe->waitForClose(2000));
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& line : log)
        EXPECT_EQ(line, "trade: closed 127.0.0.1: no login 5000 ms after it connected");

    // The trader's keep-alives are heard; the silent client and the applicant hear nothing.
    for (int i = 0; i < 2; ++i) {
        clock.advance(5000);
        ASSERT_TRUE(trader->sendBytes("Test"));
        ASSERT_TRUE(PumpUntil([&] { return sessionOf(80001)->lastHeardAt() == clock.nowMs(); }));
    }
    clock.advance(4999);  // 19999 ms since the silent client and the applicant last sent
    closeDue();
    EXPECT_EQ(log.size(), 2u);
    clock.advance(1);
    closeDue();
    EXPECT_TRUE(silent->waitForClose(2000));
    EXPECT_TRUE(applicant->waitForClose(2000));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2] + "\n" + log[3],
              "trade: closed 127.0.0.1 (client 80003): nothing received for 20000 ms\n"
              "open: closed 127.0.0.1: nothing received for 20000 ms");
    const auto echo = trader->request("5999", "2|");
    ASSERT_TRUE(echo.has_value());
    EXPECT_EQ(echo->header.ReturnCode(), '0');
}

TEST_F(ConnectionLimits, AConnectionBeyondTheMostServedIsClosedAtOnce) {
    SessionLimits limits = sim.trade().limits();
    limits.maxConnections = 2;
    sim.trade().setLimits(limits);
    auto first = connect(sim.tradePort(), ReaderPolicy::Dispatcher());
    auto second = connect(sim.tradePort(), ReaderPolicy::Dispatcher());
    ASSERT_TRUE(PumpUntil([&] { return sim.trade().sessions().size() == 2; }));

    auto third = connect(sim.tradePort(), ReaderPolicy::Dispatcher());
    EXPECT_TRUE(third->waitForClose(2000));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "trade: refused 127.0.0.1: 2 connections are open, the most served at once");
    EXPECT_EQ(first->request("5100", LoginRequestBody("80001", "111111"))->header.ReturnCode(),
              '0');

    // Once one has gone, a new one is served.
    second->close();
    ASSERT_TRUE(PumpUntil([&] { return sim.trade().sessions().size() == 1; }));
    auto fourth = connect(sim.tradePort(), ReaderPolicy::Dispatcher());
    const auto login = fourth->request("5100", LoginRequestBody("80003", "333333"));
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->header.ReturnCode(), '0');
}

}  // namespace
