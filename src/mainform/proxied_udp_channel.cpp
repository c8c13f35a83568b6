/*
 * Fits a proxied UDP socket to the channel interface by passing the socket's signals on as the
 * channel's own. The constructor copies the proxy settings out of the operator record, so later
 * changes to them need a new channel. The flag readFailed_ ties the parts together: a receive
 * error sets it, it holds back incoming datagrams and sending, and open() clears it.
 */
#include "proxied_udp_channel.h"

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/operator_record.h"
#include "common/ui/qt_gbk.h"

ProxiedUdpChannel::ProxiedUdpChannel(const TROperator& op, QObject* parent) : UdpChannel(parent) {
    TProxyInfo proxy;
    proxy.UseProxy = true;
    proxy.Host = TrimStr(op.ProxyHost);
    long long port = 0;
    // A port that does not parse or lies outside 1 to 65535 becomes 0; "70000" and "abc" both give
    // 0.
    proxy.Port = TryParseInt(TrimView(op.ProxyPort), port) && port > 0 && port <= 65535
                     ? static_cast<int>(port)
                     : 0;
    if (op.ProxyAuth) {
        proxy.User = op.ProxyUser;
        proxy.Password = op.ProxyPassword;
    }
    socket_.setProxy(proxy);
    connect(&socket_, &TvqUDPSocket::opened, this, [this] { Q_EMIT channelReady(); });
    connect(&socket_, &TvqUDPSocket::openFailed, this,
            [this](int) { Q_EMIT channelError(QStringFromGbk(socket_.lastErrorText())); });
    connect(&socket_, &TvqUDPSocket::datagramReceived, this,
            [this](const QByteArray& data, const QHostAddress& from, quint16 port) {
                if (!readFailed_) Q_EMIT datagram(data, from, port);
            });
    connect(&socket_, &TvqUDPSocket::foreignDatagram, this, [this] {
        if (!readFailed_) Q_EMIT foreignDatagram();
    });
    // A failed read is the channel's end, told once by readFailed; a failed send is its error
    // event, with the socket's text.
    connect(&socket_, &TvqUDPSocket::errorOccurred, this, [this](int kind, int) {
        if (kind != TvqUDPSocket::kReceiving) {
            Q_EMIT channelError(QStringFromGbk(socket_.lastErrorText()));
        } else if (!readFailed_) {
            // Set before the signal goes out, so a slot that asks isReady() already gets false,
            // and a second receive error stays silent.
            readFailed_ = true;
            Q_EMIT readFailed();
        }
    });
}

ProxiedUdpChannel::~ProxiedUdpChannel() = default;

bool ProxiedUdpChannel::open(int, std::string& error) {
    // Cleared before the socket is switched on; clearing it afterwards could wipe out a failure
    // reported during the start.
    readFailed_ = false;
    if (!socket_.setActive(true)) {
        error = GbkToUtf8(socket_.lastErrorText());
        return false;
    }
    return true;
}

void ProxiedUdpChannel::close() {
    socket_.setActive(false);
}

bool ProxiedUdpChannel::isReady() const {
    return socket_.Active() && !readFailed_;
}

int ProxiedUdpChannel::localPort() const {
    return socket_.localPort();
}

bool ProxiedUdpChannel::sendText(const std::string& host, int port, std::string_view bytes) {
    if (!isReady()) return false;
    return socket_.SendText(bytes, host, port);
}

// The kind of channel makes no difference here. The proxy settings are read when the factory is
// called, and the channel has no parent, so the returned pointer is its sole owner.
UdpChannelFactory ProxiedUdpChannels() {
    return [](UdpChannel::Kind, const TROperator& op) -> std::unique_ptr<UdpChannel> {
        return std::make_unique<ProxiedUdpChannel>(op);
    };
}
