/*
 * Opens a SOCKS 5 UDP association over a TCP control connection and then exchanges datagrams
 * through the relay that the proxy names. setActive checks the settings and starts an attempt; the
 * control socket's signals feed runHandshake, which takes state_ through Negotiating and
 * Associating to Open. An attempt that fails ends in failOpen, an open association that breaks in
 * associationLost, and both leave the object Closed. SendTo wraps outgoing data for the relay and
 * onUdpReadyRead unwraps what comes back. attempt_ changes at each start and end, so work left
 * over from an earlier attempt can tell that it is stale.
 */
#include "socks5_udp_socket.h"

#include <sys/socket.h>

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <cerrno>

#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/socks5_codec.h"

namespace {

// Off unless asked for (QT_LOGGING_RULES="kestrion.net.udp.info=true").
Q_LOGGING_CATEGORY(lcUdp, "kestrion.net.udp", QtWarningMsg)

// Qt's socket errors as WinSock numbers, with the two that only datagrams meet.
int WinSockNumber(QAbstractSocket::SocketError error, const QString& text) {
    if (error == QAbstractSocket::DatagramTooLargeError) return TvqUDPSocket::kErrMessageSize;
    // SendTo compares with this number and then returns false without raising errorOccurred.
    if (error == QAbstractSocket::TemporaryError) return 10035;  // would block
    return WinSockErrorNumber(error, text);
}

std::string WithNumber(const char* utf8, int number) {
    return G(utf8) + std::to_string(number);
}

// The texts of the steps of opening, each followed by the error number.
constexpr const char* kConnectText = "无法连接到代理服务器，错误码是";
// Used for the whole Negotiating state, so a failed choice of method carries it as well as a
// refused password.
constexpr const char* kAuthText = "代理服务器身份验证失败!错误码是";
constexpr const char* kUdpText = "代理服务器不支持UDP!错误码是";

}  // namespace

TvqUDPSocket::TvqUDPSocket(QObject* parent) : QObject(parent) {
    // One timer covers the whole opening, from connecting to the relay reply, and is not restarted
    // between steps.
    openTimer_.setSingleShot(true);
    connect(&openTimer_, &QTimer::timeout, this, &TvqUDPSocket::onTimeout);
}

TvqUDPSocket::~TvqUDPSocket() {
    // Ends quietly, with no signal to the owner. dropSockets cuts the connections to this object
    // first, so aborting the sockets cannot call its slots during destruction.
    ++attempt_;
    openTimer_.stop();
    dropSockets(Drop::Abort);
}

quint16 TvqUDPSocket::localPort() const {
    return udp_ ? udp_->localPort() : 0;
}

// For settings that rule out an attempt: the state stays Closed and no signal follows, so the
// false result and lastError_ are all the caller gets.
bool TvqUDPSocket::refuse(int error, std::string text) {
    lastError_ = error;
    lastErrorText_ = std::move(text);
    qCInfo(lcUdp) << "open not started:" << error;
    return false;
}

bool TvqUDPSocket::setActive(bool active) {
    if (!active) {
        // Closing twice does nothing. A close asked for by the owner raises neither openFailed nor
        // errorOccurred.
        if (state_ == State::Closed) return true;
        ++attempt_;
        openTimer_.stop();
        dropSockets(Drop::Abort);
        state_ = State::Closed;
        relay_ = {};
        handshake_.clear();
        qCInfo(lcUdp) << "closed here";
        return true;
    }
    // True means that opening has started or is already done, not that datagrams can be sent;
    // opened() tells that.
    if (state_ != State::Closed) return true;
    if (!proxy_.UseProxy) return refuse(kErrConnectNotStarted, G("建立监听线程发生错误!"));
    if (proxy_.Host.empty() || proxy_.Port <= 0 || proxy_.Port > 65535)
        return refuse(kErrConnectNotStarted, WithNumber(kConnectText, kErrConnectNotStarted));
    // A user name made up of blanks counts as none, and the proxy is then asked for access without
    // a check.
    userCheck_ = !TrimView(proxy_.User).empty();
    // Tested before connecting, so credentials that cannot be encoded fail here and not halfway
    // through the handshake.
    if (userCheck_ && (proxy_.User.size() > kSocks5MaxCredential ||
                       proxy_.Password.size() > kSocks5MaxCredential))
        return refuse(kErrProxyAuthTooLong, WithNumber(kAuthText, kErrProxyAuthTooLong));

    const uint64_t attempt = ++attempt_;
    state_ = State::Connecting;
    methodDone_ = false;
    handshake_.clear();
    relay_ = {};
    lastError_ = 0;
    lastErrorText_.clear();
    openTimer_.start(openTimeoutMs_);
    qCInfo(lcUdp).nospace() << "associating through " << proxy_.Host.c_str() << ":" << proxy_.Port
                            << (userCheck_ ? " with user check" : "");
    // The outcome comes as events after setActive has returned.
    QTimer::singleShot(0, this, [this, attempt] {
        // Guards against a close before the event loop runs this: open, close and open again bring
        // attempt_ to 1, 2 and 3, so the first callback, holding 1, does nothing and just the last
        // one connects.
        if (attempt == attempt_) startTcp();
    });
    return true;
}

void TvqUDPSocket::startTcp() {
    control_ = new QTcpSocket(this);
    control_->setProxy(QNetworkProxy::NoProxy);  // the handshake is ours
    connect(control_, &QTcpSocket::connected, this, &TvqUDPSocket::onControlConnected);
    connect(control_, &QTcpSocket::readyRead, this, &TvqUDPSocket::onControlReadyRead);
    connect(control_, &QTcpSocket::disconnected, this, &TvqUDPSocket::onControlDisconnected);
    connect(control_, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { onControlError(static_cast<int>(e)); });
    control_->connectToHost(QString::fromStdString(proxy_.Host), static_cast<quint16>(proxy_.Port));
}

// On false, failOpen has already dropped the sockets and raised openFailed, so the caller must
// return without touching the connection.
bool TvqUDPSocket::writeControl(const std::string& bytes) {
    if (control_->write(bytes.data(), static_cast<qint64>(bytes.size())) ==
        static_cast<qint64>(bytes.size()))
        return true;
    const int error = WinSockNumber(control_->error(), control_->errorString());
    failOpen(error, WithNumber(state_ == State::Associating ? kUdpText : kAuthText, error));
    return false;
}

void TvqUDPSocket::onControlConnected() {
    // Ignores a connected signal that no longer fits the state of the attempt.
    if (state_ != State::Connecting || !control_) return;
    // The handshake is a few small messages, each waiting for an answer, so they should not be
    // held back to be merged.
    control_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    state_ = State::Negotiating;
    writeControl(Socks5MethodRequest(userCheck_));
}

void TvqUDPSocket::onControlReadyRead() {
    if (!control_) return;
    const QByteArray data = control_->readAll();
    // Once associated the control connection carries nothing more.
    if (state_ != State::Negotiating && state_ != State::Associating) return;
    // TCP may split a reply or join two, so bytes collect here until runHandshake finds a complete
    // one.
    handshake_.append(data.constData(), static_cast<size_t>(data.size()));
    runHandshake();
}

void TvqUDPSocket::runHandshake() {
    // Each pass takes one complete reply; a failure ends the attempt and returns at once.
    while (state_ == State::Negotiating || state_ == State::Associating) {
        // Negotiating covers two replies: methodDone_ is false while the method choice is awaited
        // and true while the user check is.
        if (state_ == State::Negotiating && !methodDone_) {
            uint8_t method = 0;
            const Socks5Read r = ReadSocks5MethodReply(handshake_, method);
            if (r == Socks5Read::NeedMore) return;
            if (r == Socks5Read::Malformed)
                return failOpen(kErrProxyProtocol, WithNumber(kAuthText, kErrProxyProtocol));
            // Takes off just the two bytes of this reply; anything after them already belongs to
            // the next one.
            handshake_.erase(0, 2);
            // With a user name only the user check will do; without one only no check.
            if (method != (userCheck_ ? 0x02 : 0x00))
                return failOpen(kErrProxyNoMethod, WithNumber(kAuthText, kErrProxyNoMethod));
            methodDone_ = true;
            if (!userCheck_) {
                startAssociation();
                // Goes back to the loop test because startAssociation may have failed and set the
                // state to Closed.
                continue;
            }
            std::string request;
            if (!Socks5UserPasswordRequest(proxy_.User, proxy_.Password, request))
                return failOpen(kErrProxyAuthTooLong, WithNumber(kAuthText, kErrProxyAuthTooLong));
            // After a successful write the next pass takes the user check branch, which returns
            // until the answer has arrived.
            if (!writeControl(request)) return;
        } else if (state_ == State::Negotiating) {
            uint8_t status = 0;
            if (ReadSocks5AuthReply(handshake_, status) == Socks5Read::NeedMore) return;
            handshake_.erase(0, 2);
            // Zero is the single success code of the user and password check; any other value ends
            // the attempt.
            if (status != 0)
                return failOpen(kErrProxyAuthFailed, WithNumber(kAuthText, kErrProxyAuthFailed));
            startAssociation();
        } else {
            Socks5Reply reply;
            const Socks5Read r = ReadSocks5Reply(handshake_, reply);
            if (r == Socks5Read::NeedMore) return;
            if (r == Socks5Read::Malformed)
                return failOpen(kErrProxyProtocol, WithNumber(kUdpText, kErrProxyProtocol));
            // The proxy's own reply code becomes the error number, so a proxy that does not
            // support the command, code 7, is reported as 7.
            if (reply.reply != 0) return failOpen(reply.reply, WithNumber(kUdpText, reply.reply));
            // Type 1 is IPv4, the one kind relay_ can hold, and port 0 would leave nowhere to
            // send.
            if (reply.addressType != 1 || reply.bound.port == 0)
                return failOpen(kErrProxyUnsupported, WithNumber(kUdpText, kErrProxyUnsupported));
            handshake_.clear();
            relay_ = reply.bound;
            // A relay given as 0.0.0.0 is on the proxy's own address.
            if (relay_.address == 0) relay_.address = control_->peerAddress().toIPv4Address();
            openTimer_.stop();
            // Set before the signal, so a slot on opened() can call SendTo at once. Nothing is
            // done after the signal, as the slot may also close the socket.
            state_ = State::Open;
            qCInfo(lcUdp).nospace()
                << "associated; relay " << DottedIpv4(relay_.address).c_str() << ":" << relay_.port;
            Q_EMIT opened();
            return;
        }
    }
}

void TvqUDPSocket::startAssociation() {
    // Set first because writeControl picks its error text by state, and a failure from here on
    // concerns UDP.
    state_ = State::Associating;
    udp_ = new QUdpSocket(this);
    udp_->setProxy(QNetworkProxy::NoProxy);
    // Bound before the request is sent, because the request tells the proxy the local port. Port 0
    // lets the system choose one.
    if (!udp_->bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ShareAddress)) {
        const int error = WinSockNumber(udp_->error(), udp_->errorString());
        return failOpen(error, WithNumber(kUdpText, error));
    }
    // Sizes chosen while there was no socket are applied now. applyBufferSize leaves its number
    // and text in the members that are passed on.
    if ((sendBufferSet_ && !applyBufferSize(true)) || (recvBufferSet_ && !applyBufferSize(false)))
        return failOpen(lastError_, lastErrorText_);
    connect(udp_, &QUdpSocket::readyRead, this, &TvqUDPSocket::onUdpReadyRead);
    connect(udp_, &QUdpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { onUdpError(static_cast<int>(e)); });
    // The address as read back from the bound socket (0.0.0.0: any of this host's) and its port.
    const Ipv4Endpoint local{udp_->localAddress().toIPv4Address(), udp_->localPort()};
    writeControl(Socks5UdpAssociateRequest(local));
}

void TvqUDPSocket::onControlError(int qtError) {
    if (!control_) return;
    // Worked out before the switch, since the calls below drop control_ and its error text with
    // it.
    const int error =
        WinSockNumber(static_cast<QAbstractSocket::SocketError>(qtError), control_->errorString());
    switch (state_) {
        case State::Connecting:
            // This runs inside the control socket's own signal, so the socket is let go with Leave
            // and not aborted; the same holds for the cases below.
            return failOpen(error, WithNumber(kConnectText, error), Drop::Leave);
        case State::Negotiating:
            return failOpen(error, WithNumber(kAuthText, error), Drop::Leave);
        case State::Associating:
            return failOpen(error, WithNumber(kUdpText, error), Drop::Leave);
        case State::Open:
            // A UDP association lasts no longer than its control connection, so losing that one
            // ends an open association too.
            return associationLost(error);
        case State::Closed:
            return;
    }
}

void TvqUDPSocket::onControlDisconnected() {
    // A remote close normally comes as an error first; this covers a close without one.
    if (!control_ || state_ == State::Closed) return;
    // An error handled earlier has already disconnected the socket from this object, so one close
    // is not reported twice.
    onControlError(static_cast<int>(QAbstractSocket::RemoteHostClosedError));
}

void TvqUDPSocket::onTimeout() {
    // The state tells which step ran out of time and so which text to use. An open or closed
    // socket has nothing to time out.
    switch (state_) {
        case State::Connecting:
            return failOpen(kWsaTimedOut, WithNumber(kConnectText, kWsaTimedOut));
        case State::Negotiating:
            return failOpen(kWsaTimedOut, WithNumber(kAuthText, kWsaTimedOut));
        case State::Associating:
            return failOpen(kWsaTimedOut, WithNumber(kUdpText, kWsaTimedOut));
        case State::Open:
        case State::Closed:
            return;
    }
}

// The signal comes last, after the sockets are gone and the state is Closed, so a slot on
// openFailed can read the error or call setActive(true) straight away.
void TvqUDPSocket::failOpen(int error, std::string text, Drop drop) {
    ++attempt_;
    openTimer_.stop();
    dropSockets(drop);
    state_ = State::Closed;
    relay_ = {};
    handshake_.clear();
    lastError_ = error;
    lastErrorText_ = std::move(text);
    qCInfo(lcUdp) << "open failed:" << error;
    Q_EMIT openFailed(error);
}

// Raises errorOccurred and not openFailed, because opened() has already been given. The timer
// needs no stop here; runHandshake stopped it on reaching Open.
void TvqUDPSocket::associationLost(int error) {
    ++attempt_;
    dropSockets(Drop::Leave);
    state_ = State::Closed;
    relay_ = {};
    lastError_ = error;
    lastErrorText_ = WithNumber("接收数据错误!错误号是", error);
    qCInfo(lcUdp) << "association ended:" << error;
    Q_EMIT errorOccurred(kReceiving, error);
}

void TvqUDPSocket::dropSockets(Drop drop) {
    // Inside a socket's own signal (Leave) it is only let go; deleting it later closes it.
    for (QAbstractSocket* s :
         {static_cast<QAbstractSocket*>(control_), static_cast<QAbstractSocket*>(udp_)}) {
        if (!s) continue;
        // Must come before abort, whose signals would otherwise run the slots here and report an
        // error for a deliberate close.
        s->disconnect(this);
        if (drop == Drop::Abort) s->abort();
        // Deletion waits for the event loop, since the socket may still be on the call stack.
        s->deleteLater();
    }
    // The slots test these pointers, so null marks the sockets as gone even though they are not
    // yet deleted.
    control_ = nullptr;
    udp_ = nullptr;
}

void TvqUDPSocket::onUdpReadyRead() {
    const uint64_t attempt = attempt_;
    QPointer<TvqUDPSocket> self(this);
    // A slot on the signals below may close, reopen or delete this object. Each is checked before
    // the next datagram: `self` for deletion, and the attempt number for a socket that is no
    // longer the one this loop began with.
    while (self && attempt == attempt_ && udp_ && udp_->hasPendingDatagrams()) {
        const QNetworkDatagram d = udp_->receiveDatagram();
        if (!d.isValid()) return;  // the error signal reports it
        // Read and thrown away, since the relay is not known until Open. Leaving it queued would
        // hold back further readyRead signals.
        if (state_ != State::Open) continue;
        bool ipv4 = false;
        // ipv4 turns false for a sender without an IPv4 form, whose address value would mean
        // nothing.
        const uint32_t sender = d.senderAddress().toIPv4Address(&ipv4);
        // Only the relay speaks for the servers; what comes from it never moves it.
        if (!ipv4 || sender != relay_.address || d.senderPort() != relay_.port) {
            ++droppedForeign_;
            Q_EMIT foreignDatagram(d.senderAddress(), static_cast<quint16>(d.senderPort()));
            continue;
        }
        const QByteArray bytes = d.data();
        Ipv4Endpoint from;
        std::string_view data;
        // `from` is the server named in the SOCKS header, not the relay that delivered the packet;
        // receivers get that server's address and port.
        if (ReadSocks5UdpDatagram(
                std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), from,
                data) != Socks5UdpRead::Ok) {
            ++droppedMalformed_;
            continue;
        }
        // `data` is just a view, so the signal is given a copy of its own.
        Q_EMIT datagramReceived(QByteArray(data.data(), static_cast<qsizetype>(data.size())),
                                QHostAddress(from.address), from.port);
    }
}

void TvqUDPSocket::onUdpError(int qtError) {
    // While sending_ is set, SendTo reports the failure itself; without this test one failed send
    // would raise two signals.
    if (!udp_ || sending_ || state_ != State::Open) return;
    const int error =
        WinSockNumber(static_cast<QAbstractSocket::SocketError>(qtError), udp_->errorString());
    lastError_ = error;
    lastErrorText_ = WithNumber("接收数据错误!错误号是", error);
    // The state stays Open: an error on the UDP socket does not end the association, unlike the
    // loss of the control connection.
    Q_EMIT errorOccurred(kReceiving, error);
}

bool TvqUDPSocket::SendTo(const char* data, int length, int port, const std::string& host) {
    Ipv4Endpoint to;
    // Names are not looked up: `host` must be dotted IPv4. This refusal and the one for a closed
    // socket set the last error but raise no signal, unlike the failures further down.
    if (!MakeIpv4Endpoint(host, port, to)) {
        lastError_ = kErrInvalidArgument;
        lastErrorText_ = G("无效的远程主机地址!");
        return false;
    }
    if (state_ != State::Open || !udp_) {
        lastError_ = kErrNotConnected;
        lastErrorText_ = WithNumber("发送数据错误!错误号是", kErrNotConnected);
        return false;
    }
    auto failed = [this](int error) {
        lastError_ = error;
        lastErrorText_ = WithNumber("发送数据错误!错误号是", error);
        // A send that would block is a passing condition, so the caller learns of it from the
        // result and lastError_ alone.
        if (error != 10035) Q_EMIT errorOccurred(kSending, error);
        return false;
    };
    // A negative length has to be caught before the casts to size_t, where it would become huge.
    // Null data is accepted with length 0, which sends an empty payload.
    if (length < 0 || static_cast<size_t>(length) > kSocks5UdpMaxData || (length > 0 && !data))
        return failed(kErrMessageSize);
    const std::string datagram =
        Socks5UdpDatagram(to, std::string_view(data, static_cast<size_t>(length)));
    sending_ = true;
    const qint64 sent = udp_->writeDatagram(datagram.data(), static_cast<qint64>(datagram.size()),
                                            QHostAddress(relay_.address), relay_.port);
    sending_ = false;
    // A datagram goes out whole or not at all, so any other count is a failure.
    if (sent == static_cast<qint64>(datagram.size())) return true;
    return failed(udp_ ? WinSockNumber(udp_->error(), udp_->errorString()) : kErrNotConnected);
}

bool TvqUDPSocket::SendText(std::string_view text, const std::string& host, int port) {
    // Anything longer than a datagram is refused by SendTo as too large.
    const size_t length = std::min(text.size(), kUdpMaxPayload + 1);
    // The cap also keeps the cast to int in range; a text of 4294967301 bytes would otherwise
    // arrive as length 5.
    return SendTo(text.data(), static_cast<int>(length), port, host);
}

// Needs udp_ to exist and reads the size from the member, so setBufferSize stores the new value
// before calling it.
bool TvqUDPSocket::applyBufferSize(bool send) {
    const int bytes = send ? sendBufferSize_ : recvBufferSize_;
    const int fd = static_cast<int>(udp_->socketDescriptor());
    if (fd >= 0 &&
        ::setsockopt(fd, SOL_SOCKET, send ? SO_SNDBUF : SO_RCVBUF, &bytes, sizeof bytes) == 0)
        return true;
    // errno is read straight after setsockopt, before another call can change it, and is not used
    // at all when there was no descriptor to try.
    const int error = fd < 0                                  ? 10038  // not a socket
                      : (errno == ENOBUFS || errno == ENOMEM) ? kWsaNoBufs
                                                              : kErrInvalidArgument;
    lastError_ = error;
    lastErrorText_ =
        WithNumber(send ? "设置发送缓冲区错误。错误码是" : "设置接收缓冲区出错。错误码是", error);
    return false;
}

bool TvqUDPSocket::setBufferSize(bool send, int bytes) {
    int& size = send ? sendBufferSize_ : recvBufferSize_;
    if (bytes == size) return true;
    const int previous = size;
    // Stored ahead of the attempt for applyBufferSize to read, and put back below if that fails:
    // with 8192 in force, a request for 0 is refused and 8192 stays.
    size = bytes;
    // Without a socket the size is just remembered; the flag makes startAssociation apply it to
    // each new socket.
    if (bytes > 0 && (!udp_ || applyBufferSize(send))) {
        (send ? sendBufferSet_ : recvBufferSet_) = true;
        return true;
    }
    // Just this case needs an error set here, as applyBufferSize has already recorded its own.
    if (bytes <= 0) {
        lastError_ = kErrInvalidArgument;
        lastErrorText_ = WithNumber(
            send ? "设置发送缓冲区错误。错误码是" : "设置接收缓冲区出错。错误码是", lastError_);
    }
    size = previous;
    return false;
}
