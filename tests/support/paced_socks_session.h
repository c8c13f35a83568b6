#pragma once
// The server side of one connection to a scripted SOCKS 5 proxy: the bytes the client sent, the
// replies paced one segment per timer tick (so that each goes out alone), and the greeting and
// RFC 1929 authentication that every scripted proxy answers the same way.
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class PacedSocksSession {
public:
    // Takes over `socket`; `onData` runs after each arrival was appended to `buffer`.
    PacedSocksSession(QTcpSocket* socket, std::function<void()> onData);
    ~PacedSocksSession();
    PacedSocksSession(const PacedSocksSession&) = delete;
    PacedSocksSession& operator=(const PacedSocksSession&) = delete;

    QTcpSocket* socket() const { return socket_; }
    uint8_t at(size_t i) const { return static_cast<uint8_t>(buffer[i]); }
    // Queues a reply (each byte a segment of its own with `byteByByte`); with `closeAfter` the
    // connection ends once the queue is sent.
    void send(const std::string& bytes, bool byteByByte, bool closeAfter);

    enum class Handshake { Waiting, Request, Refused };
    // Takes the greeting and the authentication from `buffer` as `script` says (fields silent,
    // method, user, password, byteByByte) and records them in `seen` (greeting, user, password,
    // and authAsked or authRequest where `Seen` has them). Request: the client's request comes
    // next; Waiting: more bytes are needed; Refused: the reply closes the connection.
    template <class Script, class Seen>
    Handshake handshake(const Script& script, Seen& seen);

    std::string buffer;

private:
    void sendNext();

    enum class Stage { Greeting, Auth, Request, Refused };
    QTcpSocket* socket_;
    std::function<void()> onData_;
    std::deque<std::string> queue_;
    bool closeWhenSent_ = false;
    QTimer pacer_;
    Stage stage_ = Stage::Greeting;
};

template <class Script, class Seen>
PacedSocksSession::Handshake PacedSocksSession::handshake(const Script& s, Seen& seen) {
    for (;;) {
        switch (stage_) {
            case Stage::Greeting: {
                if (s.silent || buffer.size() < 2 || buffer.size() < 2u + at(1))
                    return Handshake::Waiting;
                const size_t n = 2u + at(1);
                seen.greeting = buffer.substr(0, n);
                buffer.erase(0, n);
                const bool proceed = s.method == 0x00 || s.method == 0x02;
                send(std::string{'\x05', static_cast<char>(s.method)}, s.byteByByte, !proceed);
                stage_ = !proceed           ? Stage::Refused
                         : s.method == 0x02 ? Stage::Auth
                                            : Stage::Request;
                break;
            }
            case Stage::Auth: {
                if (buffer.size() < 2) return Handshake::Waiting;
                const size_t ulen = at(1);
                if (buffer.size() < 3 + ulen) return Handshake::Waiting;
                const size_t plen = at(2 + ulen);
                if (buffer.size() < 3 + ulen + plen) return Handshake::Waiting;
                if constexpr (requires { seen.authAsked; }) seen.authAsked = true;
                if constexpr (requires { seen.authRequest; })
                    seen.authRequest = buffer.substr(0, 3 + ulen + plen);
                seen.user = buffer.substr(2, ulen);
                seen.password = buffer.substr(3 + ulen, plen);
                buffer.erase(0, 3 + ulen + plen);
                const bool ok = seen.user == s.user && seen.password == s.password;
                send(std::string{'\x01', ok ? '\x00' : '\x01'}, s.byteByByte, !ok);
                stage_ = ok ? Stage::Request : Stage::Refused;
                break;
            }
            case Stage::Request:
                return Handshake::Request;
            case Stage::Refused:
                buffer.clear();
                return Handshake::Refused;
        }
    }
}
