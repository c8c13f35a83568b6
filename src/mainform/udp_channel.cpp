#include "udp_channel.h"

#include <QNetworkDatagram>
#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/operator_record.h"
#include "common/ui/qt_gbk.h"
#include "mainform/proxied_udp_channel.h"

namespace {

// Larger than any UDP datagram: a read of this size never cuts one.
constexpr qint64 kMaxDatagram = 65536;

// A system error number as the WinSock number of the matching Qt socket error.
int WinSockNumberOfErrno(int error) {
    switch (error) {
        case ECONNREFUSED:
            return WinSockErrorNumber(QAbstractSocket::ConnectionRefusedError, {});
        case ENETUNREACH:
            return WinSockErrorNumber(QAbstractSocket::NetworkError,
                                      QStringLiteral("Network unreachable"));
        case EHOSTUNREACH:
            return WinSockErrorNumber(QAbstractSocket::NetworkError,
                                      QStringLiteral("Host unreachable"));
        case ETIMEDOUT:
            return WinSockErrorNumber(QAbstractSocket::SocketTimeoutError, {});
        case ENOBUFS:
        case ENOMEM:
            return WinSockErrorNumber(QAbstractSocket::SocketResourceError, {});
        case EMSGSIZE:
            return WinSockErrorNumber(QAbstractSocket::DatagramTooLargeError, {});
        default:
            return WinSockErrorNumber(QAbstractSocket::NetworkError, {});
    }
}

}  // namespace

DirectUdpChannel::DirectUdpChannel(QObject* parent) : UdpChannel(parent) {
    connect(&socket_, &QUdpSocket::readyRead, this, &DirectUdpChannel::onReadyRead);
    connect(&socket_, &QUdpSocket::errorOccurred, this, &DirectUdpChannel::onSocketError);
}

bool DirectUdpChannel::open(int localPort, std::string& error) {
    if (localPort < 0 || localPort > 65535) {
        error = "UDP port " + std::to_string(localPort) + " is not a port number";
        return false;
    }
    // A port that another program holds moves the socket one port up, as the login's probes do,
    // so two programs on one machine both listen. The ports tried on the way are no failure.
    for (int port = localPort;; ++port) {
        quiet_ = true;
        const bool bound = socket_.bind(QHostAddress::AnyIPv4, static_cast<quint16>(port));
        quiet_ = false;
        if (bound) break;
        if (socket_.error() != QAbstractSocket::AddressInUseError || port == 0 || port >= 65535) {
            error = "UDP port " + std::to_string(port) + ": " + socket_.errorString().toStdString();
            return false;
        }
    }
#ifdef __linux__
    // Without this an unconnected socket never hears of the errors its datagrams met.
    const int on = 1;
    ::setsockopt(static_cast<int>(socket_.socketDescriptor()), IPPROTO_IP, IP_RECVERR, &on,
                 sizeof on);
#endif
    return true;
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
    // A failed send is told by the result alone.
    quiet_ = true;
    const qint64 sent = socket_.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()),
                                              address, static_cast<quint16>(port));
    quiet_ = false;
    return sent == static_cast<qint64>(bytes.size());
}

int DirectUdpChannel::takeQueuedError() {
    int first = 0;
#ifdef __linux__
    const int fd = static_cast<int>(socket_.socketDescriptor());
    if (fd < 0) return 0;
    // Bounded: the queue is the socket's, and this runs on the GUI thread.
    for (int n = 0; n < 256; ++n) {
        char data[64];
        char control[512];
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) break;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
            sock_extended_err err;
            std::memcpy(&err, CMSG_DATA(c), sizeof err);
            if (first == 0 && err.ee_errno != 0)
                first = WinSockNumberOfErrno(static_cast<int>(err.ee_errno));
        }
    }
#endif
    return first;
}

void DirectUdpChannel::onSocketError(QAbstractSocket::SocketError error) {
    // "Nothing to read" is how a read that only re-arms the socket ends.
    if (quiet_ || error == QAbstractSocket::UnknownSocketError ||
        error == QAbstractSocket::TemporaryError)
        return;
    const int number = WinSockErrorNumber(error, socket_.errorString());
    if (reading_) {
        if (readError_ == 0) readError_ = number;
        return;
    }
    Q_EMIT receiveError(number);
}

void DirectUdpChannel::onReadyRead() {
    // An error that the system queued makes the socket readable with no datagram; Qt then
    // stops watching the socket until it is read. So there is always one read: it takes the
    // datagram that is there, or finds none and has the socket watched again.
    int error = takeQueuedError();
    if (error != 0) Q_EMIT receiveError(error);
    reading_ = true;
    readError_ = 0;
    bool first = true;
    while (socket_.state() == QAbstractSocket::BoundState &&
           (first || socket_.hasPendingDatagrams())) {
        first = false;
        const qint64 size = socket_.pendingDatagramSize();
        const QNetworkDatagram d = socket_.receiveDatagram(size >= 0 ? size : kMaxDatagram);
        if (!d.isValid()) break;
        Q_EMIT datagram(d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort()));
    }
    reading_ = false;
    // An error met while reading, unless the queue tells of it (it is the same error then).
    error = takeQueuedError();
    if (error == 0) error = readError_;
    readError_ = 0;
    if (error != 0) Q_EMIT receiveError(error);
}

Ipv4Endpoint ServerSideSender(const Ipv4Endpoint& server, const QHostAddress& from, quint16 port) {
    bool ipv4 = false;
    const quint32 address = from.toIPv4Address(&ipv4);
    if (ipv4 && server.address != 0 && address == server.address) return server;
    // Anything else stays refused, also while the server is unknown (all zeros).
    Ipv4Endpoint sender{ipv4 ? address : 0, port};
    if (sender == server) sender.port = static_cast<uint16_t>(server.port + 1);
    return sender;
}

std::string ChannelErrorRow(const char* utf8Row, const UdpChannel* channel, const QString& text) {
    std::string row = G(utf8Row);
    // The proxy's own words say what went wrong with it; the plain socket's opener has only
    // the system's words for a port, and the row says enough without them.
    const QString own = text.trimmed();
    if (qobject_cast<const ProxiedUdpChannel*>(channel) && !own.isEmpty())
        row += "[" + QStringToGbk(own) + "]";
    return row;
}

UdpChannelFactory DefaultUdpChannels(UdpChannelFactory proxied) {
    return [proxied = std::move(proxied)](UdpChannel::Kind kind,
                                          const TROperator& op) -> std::unique_ptr<UdpChannel> {
        if (op.UseProxy) return proxied ? proxied(kind, op) : nullptr;
        return std::make_unique<DirectUdpChannel>();
    };
}
