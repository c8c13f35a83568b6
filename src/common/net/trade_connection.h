#pragma once
// The trade connection: one TCP connection to the trading server, made directly or through a
// SOCKS 4 or SOCKS 5 proxy (our own handshakes; user name and password per RFC 1929). Its events,
// as the login form and the main window handle them:
//   - a connect that succeeds gives sessionConnected(0);
//   - a connect that fails gives sessionConnected(error) followed by sessionClosed(error);
//   - a connection that ends gives sessionClosed(error), 0 when it was closed here;
//   - a connect that cannot even start (connectTo returns false) gives socketError(error).
// Error numbers are WinSock numbers, worded by SocketErrorText; proxy failures that have no
// WinSock number use the numbers below, which SocketErrorText words as a general error.
// lastErrorText() holds a GBK text that says what went wrong. Passwords are never logged.
// Events never come from inside connectTo; a handler that ends the connection's life uses
// deleteLater.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <string>

class QTcpSocket;

// WinSock numbers used by the trade connection.
enum WinSockError : int {
    kWsaAddrInUse = 10048,
    kWsaAddrNotAvail = 10049,
    kWsaNetDown = 10050,
    kWsaNetUnreach = 10051,
    kWsaConnReset = 10054,
    kWsaNoBufs = 10055,
    kWsaTimedOut = 10060,
    kWsaConnRefused = 10061,
    kWsaHostUnreach = 10065,
    kWsaHostNotFound = 11001,
};

// Error numbers of our own, outside the WinSock range.
enum TradeConnectionError : int {
    kErrConnectNotStarted = 12000,  // connectTo refused: in use, no address, no port, bad proxy
    kErrProxyFailure = 12001,       // the proxy failed the request (SOCKS 5 reply 1, SOCKS 4 91)
    kErrProxyNotAllowed = 12002,    // the proxy's rules do not allow the connection
    kErrProxyUnsupported = 12003,   // command or address type not supported by the proxy
    kErrProxyProtocol = 12004,      // the proxy's answer is not SOCKS
    kErrProxyNoMethod = 12005,      // no authentication method acceptable to both sides
    kErrProxyAuthFailed = 12006,    // user name or password refused
    kErrProxyAuthTooLong = 12007,   // user name or password over 255 bytes
    kErrSocketOther = 12100,        // other socket errors: 12100 + Qt's error code
};

// Qt's socket errors as WinSock numbers; others as kErrSocketOther + Qt's code. Qt reports
// unreachable networks and hosts and a TCP time-out all as NetworkError: its text tells them apart.
int WinSockErrorNumber(int qtSocketError, const QString& qtErrorText);

class TradeConnection : public QObject {
    Q_OBJECT

public:
    enum class State {
        Closed,
        Connecting,      // host lookup and TCP connect (to the proxy when there is one)
        ProxyHandshake,  // TCP stands; the SOCKS handshake runs
        Connected,
    };

    static constexpr int kDefaultConnectTimeoutMs = 10000;

    explicit TradeConnection(QObject* parent = nullptr);
    ~TradeConnection() override;  // closes without events

    // The proxy for the following connects. `level` "5" SOCKS 5, "4" SOCKS 4; an empty `host`
    // means no proxy. With `auth` the user name and password are offered (SOCKS 5) or the user
    // name is sent as the user id (SOCKS 4). Texts are bytes as typed (GBK).
    void setProxy(const std::string& level, const std::string& host, int port, bool auth,
                  const std::string& user, const std::string& password);
    void clearProxy();
    bool usesProxy() const { return !proxyHost_.empty(); }

    // Time from connectTo until sessionConnected, covering lookup, TCP and the SOCKS handshake.
    void setConnectTimeout(int ms) { connectTimeoutMs_ = ms > 0 ? ms : kDefaultConnectTimeoutMs; }
    int connectTimeout() const { return connectTimeoutMs_; }

    // Starts a connect to host:port (through the proxy when one is set); the outcome comes as
    // events. Returns false, with lastErrorText() "通讯连接出错: ..." and socketError(error),
    // when the connection is not closed, the host is empty, a port is not 1-65535 or the SOCKS
    // level is unknown (kErrConnectNotStarted), or when a SOCKS 5 user name or password is
    // longer than 255 bytes (kErrProxyAuthTooLong).
    bool connectTo(const std::string& host, int port);

    // Writes len bytes; returns how many were taken, -1 when not connected. Fewer than len is a
    // failed send.
    int send(const char* data, int len);
    // Everything received and not yet read (including bytes that came with the SOCKS reply).
    std::string readAll();

    State state() const { return state_; }
    // Orderly close: what was sent still goes out. Emits sessionClosed(0) unless already closed.
    void close();
    // Drops the connection at once; unsent data is lost. Emits sessionClosed(0) unless closed.
    void abort();

    int lastError() const { return lastError_; }
    const std::string& lastErrorText() const { return lastErrorText_; }

Q_SIGNALS:
    void sessionConnected(int error);
    void sessionClosed(int error);
    void dataAvailable();
    void socketError(int error);

private:
    enum class Step { None, Socks5Method, Socks5Auth, Socks5Connect, Socks4Connect };
    enum class DropMode {
        Graceful,  // pending output still goes out
        Abort,     // reset at once
        Leave,     // inside the socket's own signal: only let go (deleted later)
    };

    bool refuse(int error, const char* utf8Reason);
    void startTcp();
    void onTcpConnected();
    void onReadyRead();
    void onSocketError(int qtError);
    void onDisconnected();
    void onTimeout();
    void runHandshake();
    bool writeRaw(const std::string& bytes);
    void sendSocks5Connect();
    void handshakeDone();
    void failConnect(int error, std::string text, DropMode mode = DropMode::Abort);
    void closeWithError(int error, std::string text);
    void dropSocket(DropMode mode);
    void finishClose(DropMode mode);

    QTcpSocket* socket_ = nullptr;
    QTimer connectTimer_;
    int connectTimeoutMs_ = kDefaultConnectTimeoutMs;
    State state_ = State::Closed;
    Step step_ = Step::None;
    uint64_t attempt_ = 0;  // bumped by every connect and close; stale callbacks compare it
    int lookupId_ = -1;

    std::string host_;
    int port_ = 0;
    std::string proxyLevel_;
    std::string proxyHost_;
    int proxyPort_ = 0;
    bool proxyAuth_ = false;
    std::string proxyUser_;
    std::string proxyPassword_;
    uint32_t socks4Target_ = 0;

    std::string handshakeBuffer_;  // SOCKS replies not yet taken
    std::string received_;         // stream bytes that arrived with the SOCKS reply
    int lastError_ = 0;
    std::string lastErrorText_;
};
