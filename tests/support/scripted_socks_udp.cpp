/*
 * Plays the server side of a SOCKS 5 UDP ASSOCIATE exchange from a script and is also the UDP
 * relay that its reply names. Each accepted TCP connection gets a session whose process() takes
 * the buffer through handshake and request to an end phase, where further bytes are dropped.
 * Sessions write what they parse into the server's one record and client port, and a new
 * connection resets both. relaySend() therefore fails until the current connection has sent its
 * ASSOCIATE request.
 */
#include "support/scripted_socks_udp.h"

#include <QNetworkDatagram>
#include <QTcpSocket>

#include "support/paced_socks_session.h"

struct ScriptedSocksUdpServer::Session {
    enum class Phase { Handshake, Request, Associated, Done };

    ScriptedSocksUdpServer* owner = nullptr;
    PacedSocksSession io;
    Phase phase = Phase::Handshake;

    Session(ScriptedSocksUdpServer* server, QTcpSocket* socket)
        : owner(server), io(socket, [this] { process(); }) {}

    // Takes every complete client message in the buffer.
    void process() {
        const Script& s = owner->script_;
        Seen& seen = owner->seen_;
        std::string& buffer = io.buffer;
        for (;;) {
            switch (phase) {
                case Phase::Handshake:
                    if (io.handshake(s, seen) != PacedSocksSession::Handshake::Request) return;
                    phase = Phase::Request;
                    break;
                case Phase::Request: {
                    // Ten bytes are a request with an IPv4 address: four header bytes, four of
                    // address, two of port. A shorter buffer is kept for the next call.
                    if (buffer.size() < 10) return;
                    seen.associateRequest = buffer.substr(0, 10);
                    // The port comes high byte first: 0xC3 0x50 gives 50000.
                    owner->clientUdpPort_ = static_cast<quint16>((io.at(8) << 8) | io.at(9));
                    buffer.erase(0, 10);
                    std::string reply{'\x05', static_cast<char>(s.reply), '\x00',
                                      static_cast<char>(s.boundType)};
                    if (s.boundType == 4) {
                        reply += std::string(15, '\0') + '\x01';
                    } else if (s.boundType == 3) {
                        // The length byte 0x0A counts the ten characters of the name, so the
                        // string takes 11 bytes.
                        reply += std::string("\x0Arelay.test", 11);
                    } else {
                        // The explicit length keeps the zero bytes, at which a plain C string
                        // would end.
                        reply += s.relayAsZeros ? std::string(4, '\0')
                                                : std::string("\x7F\x00\x00\x01", 4);
                    }
                    const quint16 relay = owner->relay_.localPort();
                    reply += static_cast<char>(relay >> 8);
                    reply += static_cast<char>(relay & 0xFF);
                    const bool ok = s.reply == 0;
                    io.send(reply, s.byteByByte, !ok);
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
        // Drains the socket, since readyRead does not come again for datagrams left unread.
        while (relay_.hasPendingDatagrams()) {
            const QNetworkDatagram d = relay_.receiveDatagram();
            seen_.relayed.push_back(d.data().toStdString());
        }
    });
}

// Defined here because destroying sessions_ needs the complete Session type.
ScriptedSocksUdpServer::~ScriptedSocksUdpServer() = default;

bool ScriptedSocksUdpServer::relaySend(const std::string& datagram) {
    if (clientUdpPort_ == 0) return false;
    return relay_.writeDatagram(datagram.data(), static_cast<qint64>(datagram.size()),
                                QHostAddress::LocalHost,
                                clientUdpPort_) == static_cast<qint64>(datagram.size());
}

void ScriptedSocksUdpServer::closeControl() {
    // Sessions stay in the vector after they end, so the last one is the latest connection.
    if (!sessions_.empty()) sessions_.back()->io.socket()->disconnectFromHost();
}

void ScriptedSocksUdpServer::onNewConnection() {
    // One newConnection signal may stand for several waiting connections.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        seen_ = Seen{};
        clientUdpPort_ = 0;
        sessions_.push_back(std::make_unique<Session>(this, socket));
    }
}
