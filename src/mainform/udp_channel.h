#pragma once
// The main window's two UDP channels: returns and notices from the push server, and quotes from
// the quote server. Without a proxy each is a UDP socket of its own on 0.0.0.0; with a SOCKS 5
// proxy the factory of the program gives the proxied kind. The intake of each channel connects
// to `datagram`; the notices to the servers go out through sendText.
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/ipv4_endpoint.h"

struct TROperator;

class UdpChannel : public QObject {
    Q_OBJECT

public:
    enum class Kind { Returns, Quotes };

    explicit UdpChannel(QObject* parent = nullptr) : QObject(parent) {}

    // Binds the channel on all addresses at `localPort` (0: any free port). False with `error`
    // (UTF-8) when it cannot; the channel itself reports nothing then: the opener does, once.
    virtual bool open(int localPort, std::string& error) = 0;
    virtual void close() = 0;
    // Open and able to send (for the proxied kind: its association stands).
    virtual bool isReady() const = 0;
    virtual int localPort() const = 0;
    // Sends `bytes` as one datagram to host:port (dotted IPv4); false when it did not leave.
    virtual bool sendText(const std::string& host, int port, std::string_view bytes) = 0;

Q_SIGNALS:
    // One datagram as it arrived, with the address it came from.
    void datagram(const QByteArray& data, const QHostAddress& from, quint16 port);
    // A read event of the socket carried an error (a WinSock number); the channel listens on.
    void receiveError(int winSockError);
    // The channel's error event: it cannot listen (for the proxied kind also: a send failed).
    // `text` is the channel's own account of it; empty when it has none.
    void channelError(const QString& text);
    // A datagram that did not come through the channel's own path (for the proxied kind: not
    // from the relay) was dropped.
    void foreignDatagram();
};

// A plain UDP socket. Errors that the system reports for datagrams this socket sent (an ICMP
// "port unreachable" for a notice, say) come with the next read event as one receiveError;
// reading goes on after them.
class DirectUdpChannel : public UdpChannel {
    Q_OBJECT

public:
    explicit DirectUdpChannel(QObject* parent = nullptr);

    bool open(int localPort, std::string& error) override;
    void close() override;
    bool isReady() const override;
    int localPort() const override;
    bool sendText(const std::string& host, int port, std::string_view bytes) override;

private:
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    // The first error the system queued for this socket since the last read event (a WinSock
    // number), taking them all off the queue; 0 when none was queued.
    int takeQueuedError();

    QUdpSocket socket_;
    bool quiet_ = false;    // binding or sending: the socket's error signal is not a read error
    bool reading_ = false;  // inside onReadyRead: a read error waits for the end of the event
    int readError_ = 0;
};

// The sender of a datagram as the channel's intake compares it with its server: a server
// answers from any port of its host, so a sender on the server's host counts as the server;
// any other sender stays as it is, and is refused.
Ipv4Endpoint ServerSideSender(const Ipv4Endpoint& server, const QHostAddress& from, quint16 port);
// The row of a channel's error event: `utf8Row`, followed by the channel's own text in brackets
// when the channel is the proxied kind and has one.
std::string ChannelErrorRow(const char* utf8Row, const UdpChannel* channel, const QString& text);

// Makes the channel of `kind` for the operator's settings (proxy or not). Null when there is
// none for those settings; that channel then neither listens nor sends.
using UdpChannelFactory =
    std::function<std::unique_ptr<UdpChannel>(UdpChannel::Kind kind, const TROperator& op)>;

// Direct channels without a proxy; with a proxy the factory given for the proxied kind, or none.
UdpChannelFactory DefaultUdpChannels(UdpChannelFactory proxied = {});
