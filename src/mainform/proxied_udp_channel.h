#pragma once
// A UDP channel of the main window through the SOCKS 5 proxy: the channel's datagrams go through
// a UDP association (TvqUDPSocket). Opening only starts the association; the channel is ready
// once it stands. A failed association is a failed open: the socket stays closed, the channel
// reports channelError with the socket's own text ("代理服务器不支持UDP!错误码是7", say),
// and never becomes ready; a failed send is reported the same way. A failed read (or the end of
// the association) puts the channel down for good: readFailed() alone, and nothing is sent on
// it any more.
#include <memory>
#include <string>
#include <string_view>

#include "common/net/socks5_udp_socket.h"
#include "mainform/udp_channel.h"

struct TROperator;

class ProxiedUdpChannel : public UdpChannel {
    Q_OBJECT

public:
    // The proxy of the operator's settings (host, port, and user and password with ProxyAuth).
    explicit ProxiedUdpChannel(const TROperator& op, QObject* parent = nullptr);
    ~ProxiedUdpChannel() override;

    // Starts the association; false (with the socket's text in `error`, UTF-8) when it cannot
    // start. The local port is the socket's own.
    bool open(int localPort, std::string& error) override;
    void close() override;
    bool isReady() const override;
    int localPort() const override;
    bool sendText(const std::string& host, int port, std::string_view bytes) override;

    bool readFailedOnce() const { return readFailed_; }
    TvqUDPSocket& socket() { return socket_; }

Q_SIGNALS:
    // The association stands: the channel is ready.
    void channelReady();
    // A read failed or the association ended: the channel is down for good.
    void readFailed();

private:
    TvqUDPSocket socket_;
    bool readFailed_ = false;
};

// The factory of proxied channels, for DefaultUdpChannels.
UdpChannelFactory ProxiedUdpChannels();
