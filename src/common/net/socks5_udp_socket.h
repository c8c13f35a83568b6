#pragma once
// The SOCKS 5 UDP channel: a TCP control connection to the proxy that holds a UDP association
// (RFC 1928; user and password per RFC 1929), and a UDP socket that exchanges datagrams with
// the proxy's relay, each behind the 10-byte SOCKS header. The main window makes one per UDP
// channel when a proxy is set. Everything runs on the object's thread (the GUI thread): opening
// is a sequence of socket events, never a blocking wait, and no receive thread is needed.
//
// Events:
//   - setActive(true) that starts an open ends in opened() or in openFailed(error) with the
//     socket closed again; neither comes from inside setActive;
//   - a datagram from the relay gives datagramReceived(data, server address, server port), the
//     server being the sender named in the SOCKS header. Datagrams from anywhere but the relay
//     are dropped, counted and told by foreignDatagram(); datagrams whose header is not
//     00 00 00 01 are dropped and counted;
//   - a failed send or receive gives errorOccurred(kind, error);
//   - the end of the control connection ends the association: the socket closes and gives
//     errorOccurred(kReceiving, error).
// Error numbers are WinSock numbers, those of trade_connection.h for proxy failures that have
// none, and for a refused association the proxy's reply code. lastErrorText() words the latest
// failure (GBK). Handlers may close the socket or open it again; they must not delete it (use
// deleteLater). Passwords are never logged.
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ipv4_endpoint.h"

class QTcpSocket;
class QUdpSocket;

struct TProxyInfo {
    bool UseProxy = false;
    std::string Host;  // dotted IPv4 address (a name is looked up)
    int Port = 0;
    std::string User;  // empty (after trimming): no user check
    std::string Password;
};

class TvqUDPSocket : public QObject {
    Q_OBJECT

public:
    enum ErrorKind : int { kOpening = 0, kSending = 1, kReceiving = 2 };
    // WinSock numbers of this socket besides those of trade_connection.h.
    static constexpr int kErrMessageSize = 10040;   // data beyond what one datagram holds
    static constexpr int kErrNotConnected = 10057;  // sending while not open
    static constexpr int kErrInvalidArgument = 10022;

    enum class State {
        Closed,
        Connecting,   // TCP connect to the proxy
        Negotiating,  // method selection and user check
        Associating,  // UDP ASSOCIATE sent
        Open,
    };

    static constexpr int kDefaultOpenTimeoutMs = 10000;
    static constexpr int kDefaultBufferSize = 8192;

    explicit TvqUDPSocket(QObject* parent = nullptr);
    ~TvqUDPSocket() override;  // closes without events

    void setProxy(const TProxyInfo& proxy) { proxy_ = proxy; }
    const TProxyInfo& Proxy() const { return proxy_; }

    // Time from setActive(true) until opened(), covering the connect, the user check and the
    // association.
    void setOpenTimeout(int ms) { openTimeoutMs_ = ms > 0 ? ms : kDefaultOpenTimeoutMs; }

    // true: starts opening; true when started, or when open or opening already. False, with
    // lastErrorText() and no event, when the proxy is not in use ("建立监听线程发生错误!"), its
    // host or port is missing ("无法连接到代理服务器，错误码是12000"), or the user name or
    // password is longer than 255 bytes ("代理服务器身份验证失败!错误码是12007").
    // false: closes (nothing on a closed socket); no event.
    bool setActive(bool active);
    bool Active() const { return state_ == State::Open; }
    State state() const { return state_; }

    // The proxy's relay (all zeros until open) and the local UDP port (0 until associating).
    const Ipv4Endpoint& relay() const { return relay_; }
    quint16 localPort() const;

    // Sends `length` bytes to host:port (dotted IPv4) through the relay, as one datagram of at
    // most kSocks5UdpMaxData bytes of data. False when it did not leave: while not open, for a
    // host that is not a dotted IPv4 address ("无效的远程主机地址!"), and on a failed send
    // ("发送数据错误!错误号是%d", with errorOccurred(kSending, error)).
    bool SendTo(const char* data, int length, int port, const std::string& host);
    bool SendText(std::string_view text, const std::string& host, int port);

    // Socket buffer sizes; a size that differs from the current one is set at once when the
    // UDP socket exists, else when it is made. False with "设置发送缓冲区错误。错误码是%d" or
    // "设置接收缓冲区出错。错误码是%d" when the system refuses it.
    bool setSendBufferSize(int bytes) { return setBufferSize(true, bytes); }
    bool setRecvBufferSize(int bytes) { return setBufferSize(false, bytes); }
    int SendBufferSize() const { return sendBufferSize_; }
    int RecvBufferSize() const { return recvBufferSize_; }

    // Datagrams dropped: not from the relay; a header other than 00 00 00 01 or too short.
    int droppedForeign() const { return droppedForeign_; }
    int droppedMalformed() const { return droppedMalformed_; }

    int lastError() const { return lastError_; }
    const std::string& lastErrorText() const { return lastErrorText_; }

Q_SIGNALS:
    void opened();
    void openFailed(int error);
    void datagramReceived(const QByteArray& data, const QHostAddress& from, quint16 port);
    void errorOccurred(int kind, int error);
    void foreignDatagram(const QHostAddress& from, quint16 port);

private:
    enum class Drop { Abort, Leave };

    bool refuse(int error, std::string text);
    void startTcp();
    void onControlConnected();
    void onControlReadyRead();
    void onControlError(int qtError);
    void onControlDisconnected();
    void onTimeout();
    void runHandshake();
    void startAssociation();
    void onUdpReadyRead();
    void onUdpError(int qtError);
    bool writeControl(const std::string& bytes);
    bool setBufferSize(bool send, int bytes);
    bool applyBufferSize(bool send);
    void failOpen(int error, std::string text, Drop drop = Drop::Abort);
    void associationLost(int error);
    void dropSockets(Drop drop);

    TProxyInfo proxy_;
    QTcpSocket* control_ = nullptr;
    QUdpSocket* udp_ = nullptr;
    QTimer openTimer_;
    int openTimeoutMs_ = kDefaultOpenTimeoutMs;
    State state_ = State::Closed;
    bool userCheck_ = false;
    bool methodDone_ = false;
    uint64_t attempt_ = 0;  // bumped by every open and close; stale callbacks compare it
    std::string handshake_;
    Ipv4Endpoint relay_;
    bool sending_ = false;  // a send is under way: the UDP socket's own error signal is ours
    int sendBufferSize_ = kDefaultBufferSize;
    int recvBufferSize_ = kDefaultBufferSize;
    bool sendBufferSet_ = false;
    bool recvBufferSet_ = false;
    int droppedForeign_ = 0;
    int droppedMalformed_ = 0;
    int lastError_ = 0;
    std::string lastErrorText_;
};
