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

struct TROperator;

class UdpChannel : public QObject {
    Q_OBJECT

public:
    enum class Kind { Returns, Quotes };

    explicit UdpChannel(QObject* parent = nullptr) : QObject(parent) {}

    // Binds the channel on all addresses at `localPort` (0: any free port). False with `error`
    // naming the port when it cannot.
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
    // The channel failed (a socket error while listening or reading).
    void channelError(const QString& text);
};

// A plain UDP socket.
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

    QUdpSocket socket_;
};

// Makes the channel of `kind` for the operator's settings (proxy or not). Null when there is
// none for those settings; that channel then neither listens nor sends.
using UdpChannelFactory =
    std::function<std::unique_ptr<UdpChannel>(UdpChannel::Kind kind, const TROperator& op)>;

// Direct channels without a proxy; with a proxy the factory given for the proxied kind, or none.
UdpChannelFactory DefaultUdpChannels(UdpChannelFactory proxied = {});
