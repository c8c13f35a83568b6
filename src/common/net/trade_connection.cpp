/*
 * Opens one TCP stream to a trade host, directly or through a SOCKS 4 or 5 proxy, and reports its
 * life in signals. connectTo checks the settings and schedules startTcp; when TCP is up,
 * onTcpConnected either finishes at once or sends the first SOCKS request, and runHandshake then
 * follows the replies by step_ until handshakeDone. Failures before that point end in failConnect,
 * later ones in closeWithError, and local closes in finishClose; these three release the socket
 * through dropSocket. attempt_ changes at every start and end, so late callbacks and handlers that
 * reconnect are told apart. received_ holds stream bytes that are no longer in the socket, and
 * readAll returns them first.
 */
#include "trade_connection.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>

#include "common/code_tables.h"
#include "common/gbk.h"

namespace {

// Off unless asked for (QT_LOGGING_RULES="kestrion.net.trade.info=true").
Q_LOGGING_CATEGORY(lcTrade, "kestrion.net.trade", QtWarningMsg)

void AppendPort(std::string& out, int port) {
    // High byte first, as SOCKS wants: port 8080 is 0x1F90 and gives 1F 90.
    out += static_cast<char>((port >> 8) & 0xFF);
    out += static_cast<char>(port & 0xFF);
}

// Takes the address as a host-order number, the form toIPv4Address returns, and writes the top
// byte first: 0x7F000001 becomes 7F 00 00 01.
void AppendIpv4(std::string& out, uint32_t ip) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((ip >> shift) & 0xFF);
}

// Ports stay int until they are checked, because startTcp narrows them to 16 bits: 70000 would
// silently become 4464 there.
bool ValidPort(int port) {
    return port > 0 && port <= 65535;
}

}  // namespace

// One single-shot timer bounds a whole attempt: name lookup, TCP connect and SOCKS replies share
// the time started in connectTo.
TradeConnection::TradeConnection(QObject* parent) : QObject(parent) {
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, &TradeConnection::onTimeout);
}

// Ends without signals. The socket is disconnected from this object before abort(), which would
// otherwise report back into an object being destroyed.
TradeConnection::~TradeConnection() {
    ++attempt_;
    connectTimer_.stop();
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

// The handshake reads these fields as it goes and keeps no copy, so they must stay unchanged while
// an attempt is running. Without auth the user and password are stored empty, which also leaves
// the SOCKS 4 user id empty.
void TradeConnection::setProxy(const std::string& level, const std::string& host, int port,
                               bool auth, const std::string& user, const std::string& password) {
    proxyLevel_ = level;
    proxyHost_ = host;
    proxyPort_ = port;
    proxyAuth_ = auth;
    proxyUser_ = auth ? user : std::string();
    proxyPassword_ = auth ? password : std::string();
}

// Going through setProxy empties the stored user name and password too.
void TradeConnection::clearProxy() {
    setProxy({}, {}, 0, false, {}, {});
}

// Reports a connect that never started: socketError comes from inside connectTo, and neither
// sessionConnected nor sessionClosed follows. state_ is untouched, so a refusal because the socket
// is busy leaves the running connection alone, though it replaces the last error.
bool TradeConnection::refuse(int error, const char* utf8Reason) {
    lastError_ = error;
    lastErrorText_ = G("通讯连接出错: ") + G(utf8Reason);
    qCInfo(lcTrade) << "connect not started:" << error;
    Q_EMIT socketError(error);
    return false;
}

// True means only that an attempt has started; its result comes later through sessionConnected.
// All checks come before the first change of state, so a refused call leaves the previous host,
// port and unread data in place.
bool TradeConnection::connectTo(const std::string& host, int port) {
    if (state_ != State::Closed) return refuse(kErrConnectNotStarted, "Socket已经占用");
    if (port == 0) return refuse(kErrConnectNotStarted, "Socket端口未赋值");
    if (host.empty()) return refuse(kErrConnectNotStarted, "Socket地址未赋值");
    if (!ValidPort(port)) return refuse(kErrConnectNotStarted, "端口号无效");
    if (usesProxy()) {
        if (proxyLevel_ != "4" && proxyLevel_ != "5")
            return refuse(kErrConnectNotStarted, "代理服务器类型无效");
        if (!ValidPort(proxyPort_)) return refuse(kErrConnectNotStarted, "代理服务器端口无效");
        if (proxyLevel_ == "5") {
            // SOCKS 5 carries a host name and the user name and password with one length byte.
            if (host.size() > 255) return refuse(kErrConnectNotStarted, "主机名超过255字节");
            if (proxyAuth_ && (proxyUser_.size() > 255 || proxyPassword_.size() > 255))
                return refuse(kErrProxyAuthTooLong, "代理服务器用户名或密码超过255字节");
        }
    }

    host_ = host;
    port_ = port;
    // The callbacks below capture this number. A close, a failure or a new start changes attempt_,
    // and the old callback then does nothing.
    const uint64_t attempt = ++attempt_;
    state_ = State::Connecting;
    step_ = Step::None;
    handshakeBuffer_.clear();
    // Cleared here and not at the close, so the last bytes of an ended session can be read until
    // the next connect starts.
    received_.clear();
    lastError_ = 0;
    lastErrorText_.clear();
    connectTimer_.start(connectTimeoutMs_);
    if (usesProxy())
        qCInfo(lcTrade).nospace() << "connecting to " << host_.c_str() << ":" << port_
                                  << " via SOCKS " << proxyLevel_.c_str() << " "
                                  << proxyHost_.c_str() << ":" << proxyPort_
                                  << (proxyAuth_ ? " with user check" : "");
    else
        qCInfo(lcTrade).nospace() << "connecting to " << host_.c_str() << ":" << port_;

    if (usesProxy() && proxyLevel_ == "4") {
        // SOCKS 4 carries only an IPv4 address: the name is resolved here first.
        lookupId_ = QHostInfo::lookupHost(
            QString::fromStdString(host_), this, [this, attempt](const QHostInfo& info) {
                // Catches a result that was already on its way when the attempt ended.
                if (attempt != attempt_) return;
                // The lookup is over; a stale id would make dropSocket or the destructor try to
                // abort it.
                lookupId_ = -1;
                for (const QHostAddress& a : info.addresses()) {
                    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                        socks4Target_ = a.toIPv4Address();
                        startTcp();
                        return;
                    }
                }
                // The number is the same in both cases; the text separates a name that has only
                // other kinds of address from one that did not resolve.
                if (info.error() == QHostInfo::NoError && !info.addresses().isEmpty())
                    failConnect(kWsaHostNotFound, G("SOCKS 4 代理只能连接IPv4地址的主机"));
                else
                    failConnect(kWsaHostNotFound, SocketErrorText(kWsaHostNotFound));
            });
    } else {
        // The socket may report a loopback connect at once; the caller gets its events only
        // after connectTo has returned.
        QTimer::singleShot(0, this, [this, attempt] {
            // The caller may have closed, or closed and connected again, before the event loop got
            // here.
            if (attempt == attempt_) startTcp();
        });
    }
    return true;
}

// Each attempt gets a fresh socket. The signals are connected before connectToHost, so that a
// result reported at once is not lost, and NoProxy keeps an application-wide Qt proxy from being
// put underneath this SOCKS exchange.
void TradeConnection::startTcp() {
    socket_ = new QTcpSocket(this);
    socket_->setProxy(QNetworkProxy::NoProxy);  // the handshakes are ours
    connect(socket_, &QTcpSocket::connected, this, &TradeConnection::onTcpConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &TradeConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &TradeConnection::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { onSocketError(static_cast<int>(e)); });
    const bool viaProxy = usesProxy();
    socket_->connectToHost(QString::fromStdString(viaProxy ? proxyHost_ : host_),
                           static_cast<quint16>(viaProxy ? proxyPort_ : port_));
}

void TradeConnection::onTcpConnected() {
    if (state_ != State::Connecting || !socket_) return;
    // Turns off Nagle's algorithm, so small requests are not held back to wait for
    // acknowledgements.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!usesProxy()) {
        handshakeDone();
        return;
    }
    state_ = State::ProxyHandshake;
    if (proxyLevel_ == "5") {
        // Version 5, the methods offered: 0 (none) and, with a user check, 2 (user/password).
        step_ = Step::Socks5Method;
        // The explicit lengths are needed because the requests contain zero bytes; a plain literal
        // would end before the first 00.
        writeRaw(proxyAuth_ ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3));
    } else {
        // Version 4, CONNECT, port, IPv4 address, user id, NUL.
        step_ = Step::Socks4Connect;
        std::string request("\x04\x01", 2);
        AppendPort(request, port_);
        AppendIpv4(request, socks4Target_);
        request += proxyUser_;
        request += '\0';
        writeRaw(request);
    }
}

// A write that is not taken whole ends the attempt here, so after false socket_ may be null and
// handlers have already run. Callers make this their last step or check state_ again.
bool TradeConnection::writeRaw(const std::string& bytes) {
    if (socket_->write(bytes.data(), static_cast<qint64>(bytes.size())) ==
        static_cast<qint64>(bytes.size()))
        return true;
    const int error = WinSockErrorNumber(socket_->error(), socket_->errorString());
    failConnect(error, SocketErrorText(error));
    return false;
}

// The form of the host picks the address type: IPv4 literal 1, IPv6 literal 4, anything else 3, a
// name which the proxy resolves.
void TradeConnection::sendSocks5Connect() {
    step_ = Step::Socks5Connect;
    std::string request("\x05\x01\x00", 3);
    QHostAddress address;
    // Text that is no address leaves `address` without a protocol, so it falls past the IPv6 test
    // to the name branch.
    if (address.setAddress(QString::fromStdString(host_)) &&
        address.protocol() == QAbstractSocket::IPv4Protocol) {
        request += '\x01';
        AppendIpv4(request, address.toIPv4Address());
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        request += '\x04';
        const Q_IPV6ADDR ip6 = address.toIPv6Address();
        request.append(reinterpret_cast<const char*>(ip6.c), 16);
    } else {
        request += '\x03';
        // One length byte, which is why connectTo limits the host to 255 bytes. "example.com" goes
        // out as 03 0B, the 11 characters, then the port.
        request += static_cast<char>(host_.size());
        request += host_;
    }
    AppendPort(request, port_);
    writeRaw(request);
}

// Once connected, the bytes stay in the socket until readAll. During the handshake they are
// collected in handshakeBuffer_, because TCP may split a reply or join it with what follows.
void TradeConnection::onReadyRead() {
    if (!socket_) return;
    if (state_ == State::Connected) {
        Q_EMIT dataAvailable();
    } else if (state_ == State::ProxyHandshake) {
        const QByteArray data = socket_->readAll();
        handshakeBuffer_.append(data.constData(), static_cast<size_t>(data.size()));
        runHandshake();
    }
}

// A return on too few bytes keeps the buffer and step_ as they are, and the next onReadyRead
// resumes there. The loop tests state_ again on each pass because a failed write inside a step may
// have ended the attempt.
void TradeConnection::runHandshake() {
    // Each pass takes one complete reply; a failure ends the attempt and returns at once.
    std::string& b = handshakeBuffer_;
    // char may be signed; without the cast a 0xFF reply would read as -1 and match no case.
    auto byte = [&b](size_t i) { return static_cast<uint8_t>(b[i]); };
    while (state_ == State::ProxyHandshake) {
        switch (step_) {
            case Step::Socks5Method: {
                if (b.size() < 2) return;
                if (byte(0) != 5)
                    return failConnect(kErrProxyProtocol, G("代理服务器应答格式错误"));
                const uint8_t method = byte(1);
                b.erase(0, 2);
                if (method == 0x00) {
                    sendSocks5Connect();
                } else if (method == 0x02 && proxyAuth_) {
                    // RFC 1929: version 1, user name and password with a length byte each.
                    step_ = Step::Socks5Auth;
                    // User "abc" with password "pw" gives 01 03 61 62 63 02 70 77. connectTo has
                    // limited both lengths to 255, so each fits its byte.
                    std::string request(1, '\x01');
                    request += static_cast<char>(proxyUser_.size());
                    request += proxyUser_;
                    request += static_cast<char>(proxyPassword_.size());
                    request += proxyPassword_;
                    writeRaw(request);
                } else if (method == 0x02 || (method == 0xFF && !proxyAuth_)) {
                    // The proxy wants a user check that was not offered, or refused the only
                    // method offered, "none"; either way the user is told to set a name and
                    // password.
                    return failConnect(kErrProxyNoMethod,
                                       G("代理服务器要求用户验证，请设置用户名和密码"));
                } else if (method == 0xFF) {
                    // Here both methods had been offered, so asking for a user name would not
                    // help.
                    return failConnect(kErrProxyNoMethod, G("代理服务器不接受所提供的验证方式"));
                } else {
                    return failConnect(kErrProxyProtocol, G("代理服务器应答格式错误"));
                }
                break;
            }
            case Step::Socks5Auth: {
                if (b.size() < 2) return;
                // Zero means accepted; any other status is a refusal.
                const uint8_t status = byte(1);
                b.erase(0, 2);
                if (status != 0)
                    return failConnect(kErrProxyAuthFailed,
                                       G("代理服务器用户验证失败：用户名或密码错误"));
                sendSocks5Connect();
                break;
            }
            case Step::Socks5Connect: {
                // Version and reply code are judged as soon as they arrive, so a proxy that sends
                // a cut-off refusal still gives its real reason and does not end in a timeout.
                if (b.empty()) return;
                if (byte(0) != 5)
                    return failConnect(kErrProxyProtocol, G("代理服务器应答格式错误"));
                if (b.size() < 2) return;
                switch (byte(1)) {
                    case 0:
                        break;
                    case 1:
                        return failConnect(kErrProxyFailure, G("代理服务器连接失败"));
                    case 2:
                        return failConnect(kErrProxyNotAllowed, G("代理服务器的规则不允许该连接"));
                    case 3:
                        return failConnect(kWsaNetUnreach, G("代理服务器报告：网络不能到达"));
                    case 4:
                        return failConnect(kWsaHostUnreach, G("代理服务器报告：主机不能到达"));
                    case 5:
                        return failConnect(kWsaConnRefused, G("代理服务器报告：目标主机拒绝连接"));
                    case 6:
                        return failConnect(kWsaTimedOut, G("代理服务器报告：连接超时"));
                    case 7:
                    case 8:
                        return failConnect(kErrProxyUnsupported, G("代理服务器不支持该请求"));
                    default:
                        return failConnect(kErrProxyProtocol, G("代理服务器应答格式错误"));
                }
                // The fifth byte is the name length when the address type is 3. Every valid reply
                // is longer than five bytes, so this wait cannot hold up a complete one.
                if (b.size() < 5) return;
                // Version, reply, reserved, address type, bound address, bound port.
                size_t length = 0;
                // The bound address is not used, but its length must be known to find where the
                // stream begins: 10 bytes for IPv4, 22 for IPv6, and 4 + 1 + 11 + 2 = 18 for an
                // 11-character name.
                switch (byte(3)) {
                    case 1:
                        length = 4 + 4 + 2;
                        break;
                    case 3:
                        length = 4 + 1 + byte(4) + 2;
                        break;
                    case 4:
                        length = 4 + 16 + 2;
                        break;
                    default:
                        return failConnect(kErrProxyProtocol, G("代理服务器应答格式错误"));
                }
                if (b.size() < length) return;
                b.erase(0, length);
                // Leaves the function instead of looping, as handshakeDone has run the caller's
                // handlers.
                return handshakeDone();
            }
            case Step::Socks4Connect: {
                // A SOCKS 4 reply has a fixed size of 8 bytes. It starts with 0, not 4, and the
                // code in the second byte is 90 when granted.
                if (b.size() < 8) return;
                if (byte(0) != 0)
                    return failConnect(kErrProxyProtocol, G("代理服务器应答格式错误"));
                switch (byte(1)) {
                    case 90:
                        break;
                    case 91:
                        return failConnect(kErrProxyFailure, G("代理服务器拒绝或未能完成连接请求"));
                    case 92:
                    case 93:
                        return failConnect(kErrProxyAuthFailed, G("代理服务器无法核实用户标识"));
                    default:
                        return failConnect(kErrProxyProtocol, G("代理服务器应答格式错误"));
                }
                b.erase(0, 8);
                return handshakeDone();
            }
            // Nothing in this case changes step_ or state_, so a break would loop forever.
            case Step::None:
                return;
        }
    }
}

// Direct connections come here too, with an empty buffer. The state is set before the signal, so a
// handler may call send() straight away.
void TradeConnection::handshakeDone() {
    connectTimer_.stop();
    state_ = State::Connected;
    step_ = Step::None;
    // Whatever came after the SOCKS reply belongs to the stream.
    received_ = std::move(handshakeBuffer_);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    handshakeBuffer_.clear();
    qCInfo(lcTrade) << "connected";
    const uint64_t attempt = attempt_;
    QPointer<TradeConnection> self(this);
    Q_EMIT sessionConnected(0);
    // The handler may have deleted this object, closed, reconnected or already read the data.
    // `self` must be tested first, since the other tests read members.
    if (self && attempt == attempt_ && state_ == State::Connected && !received_.empty())
        Q_EMIT dataAvailable();
}

// Ends an attempt that never became a session, with sessionConnected(error) and then
// sessionClosed(error). Everything is reset before the first signal, so a handler may call
// connectTo at once; that changes attempt_ and suppresses the second signal, which would otherwise
// seem to belong to the new attempt.
void TradeConnection::failConnect(int error, std::string text, DropMode mode) {
    const uint64_t attempt = ++attempt_;
    connectTimer_.stop();
    dropSocket(mode);
    state_ = State::Closed;
    step_ = Step::None;
    handshakeBuffer_.clear();
    lastError_ = error;
    lastErrorText_ = std::move(text);
    qCInfo(lcTrade) << "connect failed:" << error;
    QPointer<TradeConnection> self(this);
    Q_EMIT sessionConnected(error);
    // A handler that started a new connect owns the events from here on.
    if (self && attempt == attempt_) Q_EMIT sessionClosed(error);
}

// The phase decides the report: before the session exists it is a failed connect, with wording
// that blames the proxy where one is used, and afterwards a closed session. Leave is used because
// the socket is still inside its own signal.
void TradeConnection::onSocketError(int qtError) {
    if (!socket_) return;
    const int error = WinSockErrorNumber(static_cast<QAbstractSocket::SocketError>(qtError),
                                         socket_->errorString());
    switch (state_) {
        case State::Connecting:
            if (usesProxy())
                failConnect(error, G("无法连接代理服务器，") + SocketErrorText(error),
                            DropMode::Leave);
            else
                failConnect(error, SocketErrorText(error), DropMode::Leave);
            break;
        case State::ProxyHandshake:
            failConnect(error, G("代理服务器断开了连接，") + SocketErrorText(error),
                        DropMode::Leave);
            break;
        case State::Connected:
            closeWithError(error, SocketErrorText(error));
            break;
        case State::Closed:
            break;
    }
}

void TradeConnection::onDisconnected() {
    // A remote close normally comes as an error first; this covers a close without one.
    if (!socket_) return;
    // An end without an error closes a session with 0 and no text, but during setup it counts as a
    // connection reset. If onSocketError came first, socket_ is already null and the end is not
    // reported twice.
    if (state_ == State::Connected)
        closeWithError(0, {});
    else if (state_ != State::Closed)
        failConnect(kWsaConnReset, SocketErrorText(kWsaConnReset), DropMode::Leave);
}

// The lookup for SOCKS 4 also runs in the Connecting state, so a slow name lookup ends with the
// text about reaching the proxy.
void TradeConnection::onTimeout() {
    if (state_ == State::Connecting)
        failConnect(kWsaTimedOut,
                    usesProxy() ? G("连接代理服务器超时") : SocketErrorText(kWsaTimedOut));
    else if (state_ == State::ProxyHandshake)
        failConnect(kWsaTimedOut, G("代理服务器应答超时"));
}

// dropSocket must run before state_ changes: it saves the unread bytes only while the state is
// still Connected. The signal comes last, so a handler finds the object closed and may reconnect.
void TradeConnection::closeWithError(int error, std::string text) {
    ++attempt_;
    dropSocket(DropMode::Leave);
    state_ = State::Closed;
    lastError_ = error;
    lastErrorText_ = std::move(text);
    qCInfo(lcTrade) << "connection closed:" << error;
    Q_EMIT sessionClosed(error);
}

// Releases the lookup and the socket but leaves state_ to the caller. socket_ is cleared and its
// signals to this object are cut first, so nothing done to the socket below can re-enter the
// handlers.
void TradeConnection::dropSocket(DropMode mode) {
    if (lookupId_ >= 0) {
        QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
    }
    if (!socket_) return;
    QTcpSocket* s = socket_;
    socket_ = nullptr;
    s->disconnect(this);
    if (state_ == State::Connected) {
        // Bytes that came before the end stay readable.
        const QByteArray rest = s->readAll();
        received_.append(rest.constData(), static_cast<size_t>(rest.size()));
    }
    if (mode == DropMode::Graceful && s->state() == QAbstractSocket::ConnectedState) {
        // The socket sends what it holds, then goes; it is ours until then.
        connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QAbstractSocket::errorOccurred, s, &QObject::deleteLater);
        s->disconnectFromHost();
        // With nothing left to send the socket may already be unconnected, and no further signal
        // would delete it. Calling deleteLater twice does no harm.
        if (s->state() == QAbstractSocket::UnconnectedState) s->deleteLater();
        return;
    }
    // Inside the socket's own signal (Leave) it is only let go; deleting it aborts it.
    if (mode == DropMode::Abort) s->abort();
    // Deferred, because the caller may be running inside a signal of this very socket.
    s->deleteLater();
}

// On a closed object this does nothing and gives no event. Closing during an attempt gives
// sessionClosed(0) alone, without a sessionConnected, and lastError_ keeps its value.
void TradeConnection::finishClose(DropMode mode) {
    if (state_ == State::Closed) return;
    ++attempt_;
    connectTimer_.stop();
    dropSocket(mode);
    state_ = State::Closed;
    step_ = Step::None;
    handshakeBuffer_.clear();
    qCInfo(lcTrade) << "closed here";
    Q_EMIT sessionClosed(0);
}

// Data already accepted by send() still goes out after this returns, although the object is closed
// at once and can start a new connect.
void TradeConnection::close() {
    finishClose(DropMode::Graceful);
}

// Unlike close(), drops whatever has not been sent yet.
void TradeConnection::abort() {
    finishClose(DropMode::Abort);
}

// Returns the number of bytes queued in the socket, not delivered to the host; -1 when not
// connected, for a negative length or on a failed write.
int TradeConnection::send(const char* data, int len) {
    if (state_ != State::Connected || !socket_ || len < 0) return -1;
    if (len == 0) return 0;
    const qint64 written = socket_->write(data, len);
    return written < 0 ? -1 : static_cast<int>(written);
}

// received_ goes first because its bytes are older than those in the socket. After a close it is
// the only source, and a second call then returns nothing.
std::string TradeConnection::readAll() {
    std::string out = std::move(received_);
    received_.clear();
    if (socket_ && state_ == State::Connected) {
        const QByteArray data = socket_->readAll();
        out.append(data.constData(), static_cast<size_t>(data.size()));
    }
    return out;
}

// Translates Qt's socket errors so that callers see one set of numbers, WinSock's, for socket and
// proxy failures alike.
int WinSockErrorNumber(int qtSocketError, const QString& text) {
    const auto error = static_cast<QAbstractSocket::SocketError>(qtSocketError);
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return kWsaConnRefused;
        case QAbstractSocket::RemoteHostClosedError:
            return kWsaConnReset;
        case QAbstractSocket::HostNotFoundError:
            return kWsaHostNotFound;
        case QAbstractSocket::SocketTimeoutError:
            return kWsaTimedOut;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return kWsaAddrNotAvail;
        case QAbstractSocket::AddressInUseError:
            return kWsaAddrInUse;
        case QAbstractSocket::SocketResourceError:
            return kWsaNoBufs;
        case QAbstractSocket::NetworkError:
            // Qt reports several causes as NetworkError, so the text has to separate them. The
            // match is on English wording; any other text, a translated one included, becomes
            // kWsaNetDown.
            if (text.contains(QLatin1String("Network unreachable"), Qt::CaseInsensitive))
                return kWsaNetUnreach;
            if (text.contains(QLatin1String("Host unreachable"), Qt::CaseInsensitive))
                return kWsaHostUnreach;
            if (text.contains(QLatin1String("timed out"), Qt::CaseInsensitive)) return kWsaTimedOut;
            return kWsaNetDown;
        default:
            // Keeps the Qt number recoverable as an offset: error 13 gives kErrSocketOther + 13,
            // and UnknownSocketError, which is -1, gives one below the base.
            return kErrSocketOther + static_cast<int>(error);
    }
}
