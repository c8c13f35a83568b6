#pragma once
// A SOCKS 5 server of our own for the UDP association, for the cases a real proxy does not give
// on demand: a chosen method, user check result or ASSOCIATE reply code, a relay named as
// 0.0.0.0, replies split into one segment per byte, no answer at all, a control connection that
// ends. It is its own relay: it records what the client sends to the relay, and sends the client
// datagrams of the test's making from the relay's port. Listens on 127.0.0.1, port 0; needs a
// QCoreApplication.
#include <QTcpServer>
#include <QUdpSocket>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScriptedSocksUdpServer {
public:
    struct Script {
        bool silent = false;    // accept, read, never answer
        uint8_t method = 0x00;  // the method chosen: 0x00, 0x02 (RFC 1929), 0xFF (none)
        std::string user;       // with method 2: the user name and password it accepts
        std::string password;
        uint8_t reply = 0x00;       // REP of the ASSOCIATE reply; not 0 closes after it
        uint8_t boundType = 0x01;   // address type of the reply's bound address
        bool relayAsZeros = false;  // name the relay 0.0.0.0 (it is on 127.0.0.1)
        bool byteByByte = false;    // every byte of every reply goes in its own segment
    };

    // What the client sent on the latest control connection and to the relay.
    struct Seen {
        std::string greeting;     // version, method count and methods, as sent
        std::string authRequest;  // the RFC 1929 request as sent
        std::string user;
        std::string password;
        std::string associateRequest;      // as sent
        std::vector<std::string> relayed;  // datagrams that reached the relay, as sent
    };

    explicit ScriptedSocksUdpServer(Script script);
    ~ScriptedSocksUdpServer();
    ScriptedSocksUdpServer(const ScriptedSocksUdpServer&) = delete;
    ScriptedSocksUdpServer& operator=(const ScriptedSocksUdpServer&) = delete;

    quint16 port() const { return server_.serverPort(); }
    quint16 relayPort() const { return relay_.localPort(); }
    int connections() const { return connections_; }
    const Seen& seen() const { return seen_; }
    bool associated() const { return !seen_.associateRequest.empty(); }

    // Sends raw bytes from the relay to the client's UDP port (the one the ASSOCIATE request
    // named, on 127.0.0.1).
    bool relaySend(const std::string& datagram);
    // Ends the latest control connection.
    void closeControl();

private:
    struct Session;
    void onNewConnection();

    Script script_;
    QTcpServer server_;
    QUdpSocket relay_;
    std::vector<std::unique_ptr<Session>> sessions_;
    int connections_ = 0;
    quint16 clientUdpPort_ = 0;
    Seen seen_;
};
