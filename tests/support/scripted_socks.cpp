#include "support/scripted_socks.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

struct ScriptedSocksServer::Session {
    enum class Phase { Greeting, Auth, Request, Echo, Done };

    ScriptedSocksServer* owner = nullptr;
    QTcpSocket* socket = nullptr;
    Phase phase = Phase::Greeting;
    std::string buffer;
    // Paced output: one segment per timer tick, so that each goes out alone.
    std::deque<std::string> queue;
    bool closeWhenSent = false;
    QTimer pacer;

    void send(const std::string& bytes, bool byteByByte, bool closeAfter) {
        if (byteByByte) {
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
                    send(std::string{'\x05', static_cast<char>(s.method)}, s.byteByByte, !proceed);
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
                    seen.authAsked = true;
                    seen.user = buffer.substr(2, ulen);
                    seen.password = buffer.substr(3 + ulen, plen);
                    buffer.erase(0, 3 + ulen + plen);
                    const bool ok = seen.user == s.user && seen.password == s.password;
                    send(std::string{'\x01', ok ? '\x00' : '\x01'}, s.byteByByte, !ok);
                    phase = ok ? Phase::Request : Phase::Done;
                    break;
                }
                case Phase::Request: {
                    if (buffer.size() < 5) return;
                    const uint8_t type = at(3);
                    size_t addressLength = type == 1 ? 4 : type == 4 ? 16 : 1u + at(4);
                    const size_t n = 4 + addressLength + 2;
                    if (buffer.size() < n) return;
                    seen.addressType = type;
                    if (type == 1) {
                        seen.host =
                            QHostAddress((at(4) << 24) | (at(5) << 16) | (at(6) << 8) | at(7))
                                .toString()
                                .toStdString();
                    } else if (type == 4) {
                        seen.host = QHostAddress(reinterpret_cast<const quint8*>(buffer.data() + 4))
                                        .toString()
                                        .toStdString();
                    } else {
                        seen.host = buffer.substr(5, at(4));
                    }
                    seen.port = (at(n - 2) << 8) | at(n - 1);
                    buffer.erase(0, n);

                    std::string reply{'\x05', static_cast<char>(s.reply), '\x00',
                                      static_cast<char>(s.boundType)};
                    if (s.boundType == 3) {
                        const std::string name = "relay.test";
                        reply += static_cast<char>(name.size());
                        reply += name;
                    } else if (s.boundType == 4) {
                        reply += std::string(15, '\0') + '\x01';
                    } else {
                        reply += std::string("\x7f\x00\x00\x01", 4);
                    }
                    reply += std::string("\x04\xd2", 2);  // port 1234
                    const bool ok = s.reply == 0;
                    if (s.byteByByte) {
                        send(reply, true, false);
                        send(s.afterReply, false, !ok);
                    } else {
                        send(reply + s.afterReply, false, !ok);
                    }
                    phase = ok ? Phase::Echo : Phase::Done;
                    break;
                }
                case Phase::Echo:
                    if (buffer.empty()) return;
                    seen.data += buffer;
                    send(buffer, false, false);
                    buffer.clear();
                    return;
                case Phase::Done:
                    buffer.clear();
                    return;
            }
        }
    }
};

ScriptedSocksServer::ScriptedSocksServer(Script script) : script_(std::move(script)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { onNewConnection(); });
    server_.listen(QHostAddress::LocalHost, 0);
}

ScriptedSocksServer::~ScriptedSocksServer() {
    for (auto& s : sessions_) {
        s->pacer.stop();
        s->socket->disconnect();
        s->socket->abort();
    }
}

void ScriptedSocksServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        seen_ = Seen{};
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
