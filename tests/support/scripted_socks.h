#pragma once
// A SOCKS 5 server of our own for the cases a real proxy does not give on demand: replies split
// into one segment per byte, stream bytes in the same segment as the CONNECT reply, a chosen
// method or reply code, or no answer at all. After a successful CONNECT it is the target itself:
// it echoes what the client sends. Listens on 127.0.0.1, port 0; needs a QCoreApplication.
#include <QTcpServer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScriptedSocksServer {
public:
    struct Script {
        bool silent = false;    // accept, read, never answer
        uint8_t method = 0x00;  // the method chosen: 0x00, 0x02 (RFC 1929), 0xFF (none)
        std::string user;       // with method 2: the user name and password it accepts
        std::string password;
        uint8_t reply = 0x00;      // REP of the CONNECT reply; not 0 closes after it
        uint8_t boundType = 0x01;  // address type of BND.ADDR: 1 IPv4, 3 name, 4 IPv6
        bool byteByByte = false;   // every byte of every reply goes in its own segment
        std::string afterReply;    // written together with the CONNECT reply
    };

    // What the client sent on the latest connection.
    struct Seen {
        std::string greeting;  // version, method count and methods, as sent
        std::string user;      // RFC 1929 request
        std::string password;
        bool authAsked = false;
        uint8_t addressType = 0;  // of the CONNECT request
        std::string host;         // IPv4 and IPv6 addresses as text, names as sent
        int port = 0;
        std::string data;  // what came after the handshake
    };

    explicit ScriptedSocksServer(Script script);
    ~ScriptedSocksServer();
    ScriptedSocksServer(const ScriptedSocksServer&) = delete;
    ScriptedSocksServer& operator=(const ScriptedSocksServer&) = delete;

    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }
    const Seen& seen() const { return seen_; }
    bool requestSeen() const { return seen_.addressType != 0; }

private:
    struct Session;
    void onNewConnection();

    Script script_;
    QTcpServer server_;
    std::vector<std::unique_ptr<Session>> sessions_;
    int connections_ = 0;
    Seen seen_;
};
