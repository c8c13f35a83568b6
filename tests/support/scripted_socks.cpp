/*
 * Plays the proxy side of SOCKS 5 connections as the script says. Each accepted socket gets a
 * Session, whose process() runs on every arrival and moves through handshake, request and echo,
 * while PacedSocksSession does the sending. The sessions write what they receive into the owner's
 * single Seen, which each new connection resets.
 */
#include "support/scripted_socks.h"

#include <QHostAddress>
#include <QTcpSocket>

#include "support/paced_socks_session.h"

struct ScriptedSocksServer::Session {
    enum class Phase { Handshake, Request, Echo, Done };

    ScriptedSocksServer* owner = nullptr;
    PacedSocksSession io;
    Phase phase = Phase::Handshake;

    Session(ScriptedSocksServer* server, QTcpSocket* socket)
        : owner(server), io(socket, [this] { process(); }) {}

    // Takes every complete client message in the buffer.
    void process() {
        const Script& s = owner->script_;
        Seen& seen = owner->seen_;
        std::string& buffer = io.buffer;
        // One arrival can hold several messages or only part of one. A phase change therefore
        // loops again over the remaining bytes, and a return leaves an incomplete message in the
        // buffer for the next arrival.
        for (;;) {
            switch (phase) {
                case Phase::Handshake:
                    if (io.handshake(s, seen) != PacedSocksSession::Handshake::Request) return;
                    phase = Phase::Request;
                    break;
                case Phase::Request: {
                    // The fifth byte is needed to work out the length, as it holds the name's
                    // length when the address is a name.
                    if (buffer.size() < 5) return;
                    const uint8_t type = io.at(3);
                    // A name takes its length byte plus its characters: for "localhost" that is 1
                    // + 9 = 10, so the whole request is 4 + 10 + 2 = 16 bytes. Types other than 1
                    // and 4 are read as names.
                    size_t addressLength = type == 1 ? 4 : type == 4 ? 16 : 1u + io.at(4);
                    const size_t n = 4 + addressLength + 2;
                    if (buffer.size() < n) return;
                    seen.addressType = type;
                    if (type == 1) {
                        seen.host = QHostAddress((io.at(4) << 24) | (io.at(5) << 16) |
                                                 (io.at(6) << 8) | io.at(7))
                                        .toString()
                                        .toStdString();
                    } else if (type == 4) {
                        seen.host = QHostAddress(reinterpret_cast<const quint8*>(buffer.data() + 4))
                                        .toString()
                                        .toStdString();
                    } else {
                        seen.host = buffer.substr(5, io.at(4));
                    }
                    // The port is the last two bytes, high byte first: 0x1F 0x90 gives 8080.
                    seen.port = (io.at(n - 2) << 8) | io.at(n - 1);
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
                        // The explicit length is needed because the literal contains zero bytes,
                        // where a plain conversion would stop.
                        reply += std::string("\x7f\x00\x00\x01", 4);
                    }
                    reply += std::string("\x04\xd2", 2);  // port 1234
                    const bool ok = s.reply == 0;
                    // Split replies put afterReply in an entry of its own; otherwise both share
                    // one entry and go out in a single write. The close request goes with the last
                    // entry, so a refusal is sent in full first.
                    if (s.byteByByte) {
                        io.send(reply, true, false);
                        io.send(s.afterReply, false, !ok);
                    } else {
                        io.send(reply + s.afterReply, false, !ok);
                    }
                    phase = ok ? Phase::Echo : Phase::Done;
                    break;
                }
                case Phase::Echo:
                    if (buffer.empty()) return;
                    seen.data += buffer;
                    // send() queues a copy, so the buffer can be cleared right after.
                    io.send(buffer, false, false);
                    buffer.clear();
                    return;
                case Phase::Done:
                    // Input that arrives after a refusal is dropped while the reply is still being
                    // sent.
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

// Defined here because destroying the unique_ptrs needs the complete Session type.
ScriptedSocksServer::~ScriptedSocksServer() = default;

void ScriptedSocksServer::onNewConnection() {
    // Several connections may be waiting by the time the signal is handled, so all are taken.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        seen_ = Seen{};
        // Held by pointer because the callback inside the session captures its address, which must
        // not change when the vector grows.
        sessions_.push_back(std::make_unique<Session>(this, socket));
    }
}
