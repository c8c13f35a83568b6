#pragma once
// What the trade connection tests share: an echo server standing in for the trading server and
// a recorder of the connection's events. The application object is TestApp().
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/net/trade_connection.h"
#include "support/qt_app.h"

inline bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
    return PumpUntil(condition, ms);
}

// Accepts on 127.0.0.1 and echoes every byte. With a greeting, sends it on accepting; with
// closeAfterGreeting, closes right after it.
class EchoServer {
public:
    explicit EchoServer(std::string greeting = {}, bool closeAfterGreeting = false) {
        QObject::connect(
            &server_, &QTcpServer::newConnection, [this, greeting, closeAfterGreeting] {
                while (QTcpSocket* s = server_.nextPendingConnection()) {
                    ++accepted_;
                    QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                        const QByteArray data = s->readAll();
                        received_ += data.toStdString();
                        s->write(data);
                    });
                    QObject::connect(s, &QTcpSocket::disconnected, [this] { ++disconnected_; });
                    if (!greeting.empty()) s->write(greeting.data(), qint64(greeting.size()));
                    if (closeAfterGreeting) s->disconnectFromHost();
                }
            });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }
    int accepted() const { return accepted_; }
    int disconnected() const { return disconnected_; }
    const std::string& received() const { return received_; }

private:
    QTcpServer server_;
    int accepted_ = 0;
    int disconnected_ = 0;
    std::string received_;
};

// The events of a connection in order ("connected:0", "closed:10061", "data", "error:12000");
// what arrives is read at once into `data`.
class EventRecorder {
public:
    explicit EventRecorder(TradeConnection& c) : connection_(c) {
        QObject::connect(&c, &TradeConnection::sessionConnected, &context_,
                         [this](int e) { events.push_back("connected:" + std::to_string(e)); });
        QObject::connect(&c, &TradeConnection::sessionClosed, &context_,
                         [this](int e) { events.push_back("closed:" + std::to_string(e)); });
        QObject::connect(&c, &TradeConnection::socketError, &context_,
                         [this](int e) { events.push_back("error:" + std::to_string(e)); });
        QObject::connect(&c, &TradeConnection::dataAvailable, &context_, [this] {
            if (events.empty() || events.back() != "data") events.push_back("data");
            data += connection_.readAll();
        });
    }
    bool has(const std::string& event) const {
        for (const auto& e : events)
            if (e == event) return true;
        return false;
    }
    // Waits for the connect to end one way or the other.
    bool waitSettled(int ms = 5000) {
        return WaitFor(
            [this] {
                return has("connected:0") ||
                       (!events.empty() && events.back().rfind("closed:", 0) == 0);
            },
            ms);
    }

    std::vector<std::string> events;
    std::string data;

private:
    TradeConnection& connection_;
    QObject context_;
};

using Events = std::vector<std::string>;

// A local port that nothing listens on.
inline quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
