#include "udp_channel.h"

#include <QNetworkDatagram>

#include "common/operator_record.h"

DirectUdpChannel::DirectUdpChannel(QObject* parent) : UdpChannel(parent) {
    connect(&socket_, &QUdpSocket::readyRead, this, &DirectUdpChannel::onReadyRead);
    connect(&socket_, &QUdpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { Q_EMIT channelError(socket_.errorString()); });
}

bool DirectUdpChannel::open(int localPort, std::string& error) {
    if (localPort < 0 || localPort > 65535) {
        error = "UDP port " + std::to_string(localPort) + " is not a port number";
        return false;
    }
    // A port that another program holds moves the socket one port up, as the login's probes do,
    // so two programs on one machine both listen.
    for (int port = localPort;; ++port) {
        if (socket_.bind(QHostAddress::AnyIPv4, static_cast<quint16>(port))) return true;
        if (socket_.error() != QAbstractSocket::AddressInUseError || port == 0 || port >= 65535) {
            error = "UDP port " + std::to_string(port) + ": " + socket_.errorString().toStdString();
            return false;
        }
    }
}

void DirectUdpChannel::close() {
    socket_.close();
}

bool DirectUdpChannel::isReady() const {
    return socket_.state() == QAbstractSocket::BoundState;
}

int DirectUdpChannel::localPort() const {
    return socket_.localPort();
}

bool DirectUdpChannel::sendText(const std::string& host, int port, std::string_view bytes) {
    QHostAddress address;
    if (!isReady() || port <= 0 || port > 65535 ||
        !address.setAddress(QString::fromStdString(host)))
        return false;
    return socket_.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), address,
                                 static_cast<quint16>(port)) == static_cast<qint64>(bytes.size());
}

void DirectUdpChannel::onReadyRead() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        if (!d.isValid()) break;
        Q_EMIT datagram(d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort()));
    }
}

UdpChannelFactory DefaultUdpChannels(UdpChannelFactory proxied) {
    return [proxied = std::move(proxied)](UdpChannel::Kind kind,
                                          const TROperator& op) -> std::unique_ptr<UdpChannel> {
        if (op.UseProxy) return proxied ? proxied(kind, op) : nullptr;
        return std::make_unique<DirectUdpChannel>();
    };
}
