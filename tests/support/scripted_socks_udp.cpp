#include "support/scripted_socks_udp.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

struct ScriptedSocksUdpServer::Session {
    enum class Phase { Greeting, Auth, Request, Associated, Done };

    ScriptedSocksUdpServer* owner = nullptr;
    QTcpSocket* socket = nullptr;
    Phase phase = Phase::Greeting;
    std::string buffer;
    // Paced output: one segment per timer tick, so that each goes out alone.
    std::deque<std::string> queue;
    bool closeWhenSent = false;
    QTimer pacer;

    void send(const std::string& bytes, bool closeAfter) {
        if (owner->script_.byteByByte) {
            for (char c : bytes) queue.emplace_back(1, c);
        } else {
            queue.push_back(bytes);
        }
        closeWhenSent = closeWhenSent || closeAfter;
        if (!pacer.isActive()) pacer.start();
    }

    void sendNext() {
        if (queue.empty()) {
            pacer.stop();
            if (closeWhenSent) {
                phase = Phase::Done;
                socket->disconnectFromHost();
            }
            return;
        }
        socket->write(queue.front().data(), static_cast<qint64>(queue.front().size()));
        socket->flush();
        queue.pop_front();
    }

    uint8_t at(size_t i) const { return static_cast<uint8_t>(buffer[i]); }

    // Takes every complete client message in the buffer.
    void process() {
        const Script& s = owner->script_;
        Seen& seen = owner->seen_;
        for (;;) {
            switch (phase) {
                case Phase::Greeting: {
                    if (s.silent || buffer.size() < 2 || buffer.size() < 2u + at(1)) return;
                    const size_t n = 2u + at(1);
                    seen.greeting = buffer.substr(0, n);
                    buffer.erase(0, n);
                    const bool proceed = s.method == 0x00 || s.method == 0x02;
                    send(std::string{'\x05', static_cast<char>(s.method)}, !proceed);
                    phase = !proceed           ? Phase::Done
                            : s.method == 0x02 ? Phase::Auth
                                               : Phase::Request;
                    break;
                }
                case Phase::Auth: {
                    if (buffer.size() < 2) return;
                    const size_t ulen = at(1);
                    if (buffer.size() < 3 + ulen) return;
                    const size_t plen = at(2 + ulen);
                    if (buffer.size() < 3 + ulen + plen) return;
                    seen.authRequest = buffer.substr(0, 3 + ulen + plen);
                    seen.user = buffer.substr(2, ulen);
                    seen.password = buffer.substr(3 + ulen, plen);
                    buffer.erase(0, 3 + ulen + plen);
                    const bool ok = seen.user == s.user && seen.password == s.password;
                    send(std::string{'\x01', ok ? '\x00' : '\x01'}, !ok);
                    phase = ok ? Phase::Request : Phase::Done;
                    break;
                }
                case Phase::Request: {
                    if (buffer.size() < 10) return;
                    seen.associateRequest = buffer.substr(0, 10);
                    owner->clientUdpPort_ = static_cast<quint16>((at(8) << 8) | at(9));
                    buffer.erase(0, 10);
                    std::string reply{'\x05', static_cast<char>(s.reply), '\x00',
                                      static_cast<char>(s.boundType)};
                    if (s.boundType == 4) {
                        reply += std::string(15, '\0') + '\x01';
                    } else if (s.boundType == 3) {
                        reply += std::string("\x0Arelay.test", 11);
                    } else {
                        reply += s.relayAsZeros ? std::string(4, '\0')
                                                : std::string("\x7F\x00\x00\x01", 4);
                    }
                    const quint16 relay = owner->relay_.localPort();
                    reply += static_cast<char>(relay >> 8);
                    reply += static_cast<char>(relay & 0xFF);
                    const bool ok = s.reply == 0;
                    send(reply, !ok);
                    phase = ok ? Phase::Associated : Phase::Done;
                    break;
                }
                case Phase::Associated:
                case Phase::Done:
                    buffer.clear();
                    return;
            }
        }
    }
};

ScriptedSocksUdpServer::ScriptedSocksUdpServer(Script script) : script_(std::move(script)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { onNewConnection(); });
    server_.listen(QHostAddress::LocalHost, 0);
    relay_.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&relay_, &QUdpSocket::readyRead, [this] {
        while (relay_.hasPendingDatagrams()) {
            const QNetworkDatagram d = relay_.receiveDatagram();
            seen_.relayed.push_back(d.data().toStdString());
        }
    });
}

ScriptedSocksUdpServer::~ScriptedSocksUdpServer() {
    for (auto& s : sessions_) {
        s->pacer.stop();
        s->socket->disconnect();
        s->socket->abort();
    }
}

bool ScriptedSocksUdpServer::relaySend(const std::string& datagram) {
    if (clientUdpPort_ == 0) return false;
    return relay_.writeDatagram(datagram.data(), static_cast<qint64>(datagram.size()),
                                QHostAddress::LocalHost,
                                clientUdpPort_) == static_cast<qint64>(datagram.size());
}

void ScriptedSocksUdpServer::closeControl() {
    if (!sessions_.empty()) sessions_.back()->socket->disconnectFromHost();
}

void ScriptedSocksUdpServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        seen_ = Seen{};
        clientUdpPort_ = 0;
        auto session = std::make_unique<Session>();
        Session* s = session.get();
        s->owner = this;
        s->socket = socket;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        s->pacer.setInterval(5);
        QObject::connect(&s->pacer, &QTimer::timeout, [s] { s->sendNext(); });
        QObject::connect(socket, &QTcpSocket::readyRead, [s] {
            const QByteArray data = s->socket->readAll();
            s->buffer.append(data.constData(), static_cast<size_t>(data.size()));
            s->process();
        });
        sessions_.push_back(std::move(session));
    }
}
