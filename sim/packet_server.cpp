/*
 * Accepts TCP connections, cuts their bytes into whole request packets, and answers them through
 * handlers or scripted steps. The listening notifier leads to acceptPending and admit, which makes
 * one session per connection. A session's serve loop alternates between takePacket and readMore,
 * and onRequest turns a packet into a reply that answer packs and enqueue puts in the output
 * queue. sendNext empties that queue in order, held back by delays and by the server's committed
 * number, which released raises. Sessions unlist themselves from the server's list when they end
 * and are deleted later by the event loop, because drop can run deep inside their own calls.
 */
#include "packet_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "common/gbk.h"
#include "common/new_function.h"
#include "journal.h"

namespace {

// Starts from the reader policy that belongs to the header layout and changes just two settings,
// so the other reading rules stay those of the layout.
ReaderPolicy RequestPolicy(HeaderLayout layout, size_t inflateLimit) {
    ReaderPolicy p =
        layout == HeaderLayout::Kestrion ? ReaderPolicy::Dispatcher() : ReaderPolicy::Mossgrove();
    p.joinMoreFollows = false;  // every request is one packet
    p.inflateLimit = inflateLimit;
    return p;
}

// Bytes taken from the socket at a time, and the most the socket holds for a session that is not
// being read: the rest waits in the system's buffers, which slows the client down.
constexpr qint64 kReadChunk = 64 << 10;

constexpr std::string_view kKeepAlive = "Test";

// Connections taken in one go from the listening socket; the rest wait for the next turn.
constexpr int kAcceptsPerTurn = 64;
// How long the listener rests when no descriptor is free even to refuse a connection.
constexpr int kAcceptRestMs = 200;

// Opens a descriptor whose one use is to be given up when the process runs out of them; see
// refuseWithSpare. It is -1 when the open fails, which the callers keep as "no spare".
int OpenSpare() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// The length of the end of `bytes` that may be the start of a keep-alive still coming.
size_t KeepAliveStartAtEnd(std::string_view bytes) {
    // Longest match first, and at most three bytes, since a whole "Test" is no start. For "xTe"
    // the three-byte end fails against "Tes", then "Te" matches and 2 is returned.
    for (size_t n = std::min(bytes.size(), kKeepAlive.size() - 1); n > 0; --n)
        if (bytes.substr(bytes.size() - n) == kKeepAlive.substr(0, n)) return n;
    return 0;
}

// `text` right-aligned in the five BodyLength characters of every packet.
void OverrideBodyLength(std::vector<std::string>& packets, HeaderLayout layout,
                        std::string_view text) {
    // Works on finished packets, so the announced length can differ from the body that follows it.
    // The text "12" goes out as three spaces and "12".
    const HeaderOffsets& o = OffsetsOf(layout);
    const std::string field = PadLeftStr(text, 5);
    for (std::string& p : packets) p.replace(o.bodyLength, 5, field);
}

}  // namespace

std::string SimRequest::field(int index) const {
    return GetField(body, index);
}

// ---- SimSession ---------------------------------------------------------------------------------

SimSession::SimSession(PacketServer& server, QTcpSocket* socket)
    : QObject(&server),
      server_(server),
      socket_(socket),
      reader_(server.settings(), RequestPolicy(server.layout(), server.limits().inflateLimit)) {
    // The session becomes the socket's parent, so the socket is destroyed together with it.
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->setReadBufferSize(kReadChunk);
    connect(socket_, &QTcpSocket::readyRead, this, &SimSession::serve);
    connect(socket_, &QTcpSocket::bytesWritten, this, &SimSession::onBytesWritten);
    connect(socket_, &QTcpSocket::disconnected, this, &SimSession::onDisconnected);
    // Kept, so that requests served after the client closed still know where they came from.
    const QHostAddress a = socket_->peerAddress();
    // An IPv4 address that arrives mapped into IPv6 is written in its plain dotted form; other
    // addresses keep their own text.
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    peerAddress_ = (ok ? QHostAddress(v4).toString() : a.toString()).toStdString();
    // Both times start at the connection, so the login and idle limits also cover a client that
    // never sends a byte.
    connectedAt_ = lastHeardAt_ = server_.clock().nowMs();
}

SimSession::~SimSession() {
    // The socket outlives this destructor's body as a child object. Without the disconnect, a
    // signal it emits while closing could reach slots of a session that is already half destroyed.
    socket_->disconnect(this);
}

std::string SimSession::peerAddress() const {
    return peerAddress_;
}

size_t SimSession::outputBytes() const {
    // Counts an answer from queueing until the system has taken it: first in queued_, then in the
    // socket's own write buffer. The output limit is measured against this sum.
    return queued_ + static_cast<size_t>(std::max<qint64>(0, socket_->bytesToWrite()));
}

void SimSession::onDisconnected() {
    // drop() sets closed_ before it aborts the socket, so the disconnected signal that the abort
    // causes ends here.
    if (closed_ || peerGone_) return;
    // What the client sent before it closed is still served, turn by turn; the answers have
    // nowhere to go.
    peerGone_ = true;
    // With no client left there is no output to wait for, so a pause must not keep the remaining
    // requests from being served.
    readPaused_ = false;
    out_.clear();
    queued_ = 0;
    // Takes what the socket still buffers into pending_, behind the bytes already there. From here
    // on readMore has nothing to add.
    const QByteArray rest = socket_->readAll();
    pending_.append(rest.constData(), static_cast<size_t>(rest.size()));
    // Unlisted now, so the connection no longer counts against the maximum, while the object lives
    // on until serve has used up pending_.
    server_.removeSession(this);
    scheduleTurn();
}

void SimSession::onBytesWritten() {
    // Only a session that stopped for its output is woken, and through a new turn, not by a direct
    // call to serve from within the socket's signal.
    if (readPaused_ && outputBytes() < server_.limits().outputLimit) {
        readPaused_ = false;
        scheduleTurn();
    }
}

void SimSession::scheduleTurn() {
    // The flag keeps at most one turn waiting, however many events ask for one.
    if (turnScheduled_ || closed_) return;
    turnScheduled_ = true;
    // A zero timer returns to the event loop first, so other sessions and socket events get their
    // share between two turns.
    QTimer::singleShot(0, this, &SimSession::serve);
}

// Runs on readyRead and on scheduled turns. Before each packet it checks the output limit and then
// the turn's request limit, and it reads the socket only when pending_ holds no whole packet.
// closed_ is tested again on each round because a request may drop the session.
void SimSession::serve() {
    turnScheduled_ = false;
    if (closed_) return;
    const SessionLimits& limits = server_.limits();
    int handled = 0;
    while (!closed_) {
        if (!peerGone_ && outputBytes() >= limits.outputLimit) {
            // Read again once the client has taken its answers (onBytesWritten).
            readPaused_ = true;
            // While the server itself is not reading, the client can't complete its packet, so
            // that time must not count as an incomplete one.
            incompleteSince_.reset();
            return;
        }
        if (handled >= limits.requestsPerTurn) {
            // More whole packets may already be in pending_, and no readyRead would announce
            // those, so the session must schedule its own next turn.
            scheduleTurn();
            return;
        }
        std::string packet;
        if (takePacket(packet) == Take::Packet) {
            ++handled;
            incompleteSince_.reset();
            // The reader gets exactly one whole packet at a time. The callback uses this session
            // directly, and a drop inside it leaves the object alive until control is back in the
            // event loop.
            reader_.feed(packet, [this](ReaderEvent& e) { onRequest(e); });
            continue;
        }
        if (!readMore()) break;
    }
    if (closed_) return;
    if (peerGone_) {
        // Nothing whole is left of what the client sent.
        closed_ = true;
        // Deletion is left to the event loop because this code still runs inside the session.
        deleteLater();
        return;
    }
    // The time is set when a partial packet is first left over and is kept while more bytes
    // trickle in. A client that sends one byte now and then does not restart the limit; a
    // completed packet does.
    if (heldBytes() == 0)
        incompleteSince_.reset();
    else if (!incompleteSince_)
        incompleteSince_ = server_.clock().nowMs();
}

bool SimSession::readMore() {
    if (peerGone_) return false;  // everything was read when the client closed
    // Returns true only if bytes were added, which is what lets serve try takePacket again without
    // looping on an empty socket.
    const qint64 available = socket_->bytesAvailable();
    if (available <= 0) return false;
    // Bytes already taken leave the buffer before more come in.
    pending_.erase(0, pendingPos_);
    // Must follow the erase: pendingPos_ is an offset into pending_, and the first unread byte is
    // now at 0.
    pendingPos_ = 0;
    const size_t at = pending_.size();
    const qint64 want = std::min(available, kReadChunk);
    // Grows the string and reads straight into its end. The resize after the read cuts off what
    // did not arrive: with 1000 bytes wanted and 600 read, 400 are removed, and a failed read (-1)
    // removes all 1000.
    pending_.resize(at + static_cast<size_t>(want));
    const qint64 n = socket_->read(pending_.data() + at, want);
    pending_.resize(at + static_cast<size_t>(std::max<qint64>(0, n)));
    if (n > 0) lastHeardAt_ = server_.clock().nowMs();
    return n > 0;
}

// Moves pendingPos_ past skipped bytes and past the packet it returns, and leaves a partial packet
// where it is. A NeedBytes result means that pending_ alone can't give a packet.
SimSession::Take SimSession::takePacket(std::string& packet) {
    const size_t headerSize = OffsetsOf(server_.layout()).size;
    const size_t lengthAt = OffsetsOf(server_.layout()).bodyLength;
    while (true) {
        const std::string_view held = std::string_view(pending_).substr(pendingPos_);
        // Bytes before a start byte are no packet: the client's raw keep-alive "Test", or the
        // rest of a malformed one. They are skipped (a keep-alive is journaled); the start of a
        // keep-alive split over two reads waits for its rest.
        const size_t start = held.find('\x01');
        // With a start byte, everything before it goes. Without one, everything goes except a
        // possible keep-alive start: "TestTe" skips 4 bytes and keeps "Te" for the next read.
        const size_t skip =
            start != std::string::npos ? start : held.size() - KeepAliveStartAtEnd(held);
        server_.journalKeepAlives(*this, held.substr(0, skip));
        pendingPos_ += skip;
        if (start == std::string::npos) return Take::NeedBytes;
        const std::string_view from = held.substr(skip);
        // The length field may be read only once the whole header is here.
        if (from.size() < headerSize) return Take::NeedBytes;
        const long bodyLength = ParseBodyLength(from.substr(lengthAt, 5));
        if (bodyLength < 0) {
            // Steps over this start byte alone, not a whole header, since a real packet may begin
            // within the bytes that follow.
            ++pendingPos_;  // not a packet: look for the next start byte
            continue;
        }
        const size_t size = headerSize + static_cast<size_t>(bodyLength);
        if (from.size() < size) return Take::NeedBytes;
        // A copy, because pending_ may be cleared just below.
        packet.assign(from.substr(0, size));
        pendingPos_ += size;
        if (pendingPos_ == pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
        }
        return Take::Packet;
    }
}

// Handles one event of the reader: the request is counted and journaled, then answered by a
// failure, by its handler or by a script step. Counting and journaling come first, so unreadable
// requests and those left without an answer are included.
void SimSession::onRequest(ReaderEvent& event) {
    SimRequest request;
    request.header = event.header;
    request.function = TrimStr(event.header.FunctionNo());
    request.body = std::move(event.text);
    server_.countRequest(request.function);
    server_.journalRequest(*this, request, event.kind == ReaderEvent::Kind::Answer);

    switch (event.kind) {
        case ReaderEvent::Kind::Answer:
            break;
        case ReaderEvent::Kind::UnsupportedCipher:
        case ReaderEvent::Kind::InflateFailed:
        case ReaderEvent::Kind::TooLong:
            // The reader could not produce the text, so neither the script nor a handler is asked.
            answer(request,
                   SimReply::Fail('1', event.kind == ReaderEvent::Kind::UnsupportedCipher
                                           ? event.message
                                           : G("请求内容无法读取")),
                   nullptr);
            return;
        case ReaderEvent::Kind::BadStart:
        case ReaderEvent::Kind::Malformed:
            return;  // not reached: the session takes whole packets only
    }

    // A function, not a value, so the handler and its effects on the session and the books happen
    // only in the cases that call it. Scripted Answer, Fail, Raw, Drop and Silent steps leave the
    // handler unrun.
    auto handled = [&]() -> SimReply {
        const SimHandler* handler = server_.handlers().find(request.function);
        if (!handler) return SimReply::Fail('1', G("不支持的功能号") + request.function);
        try {
            return (*handler)(request, *this);
        } catch (const std::exception&) {
            // An exception from a handler becomes an ordinary failure answer and does not escape
            // into the event loop.
            return SimReply::Fail('1', G("服务器处理出错"));
        }
    };

    std::optional<ScriptStep> step = server_.script().take(request.function);
    if (!step) {
        answer(request, handled(), nullptr);
        return;
    }
    switch (step->action) {
        case ScriptStep::Action::Answer:
            answer(request, SimReply::Ok(step->body), &*step);
            break;
        case ScriptStep::Action::Fail:
            answer(request, SimReply::Fail(step->returnCode, step->errorText), &*step);
            break;
        case ScriptStep::Action::Handle:
            answer(request, handled(), &*step);
            break;
        case ScriptStep::Action::Raw:
            // Raw bytes go out as given, without the packet building in answer, but they keep
            // their place in the queue and wait for a commit like other items.
            enqueue({step->raw, step->delayMs, step->singleBytes});
            break;
        case ScriptStep::Action::Drop: {
            Outgoing item;
            item.delayMs = step->delayMs;
            // The drop is queued too, so answers queued earlier are handed to the socket before
            // the connection is aborted.
            item.drop = true;
            enqueue(std::move(item));
            break;
        }
        case ScriptStep::Action::Silent:
            break;
    }
}

void SimSession::answer(const SimRequest& request, const SimReply& reply, const ScriptStep* step) {
    // Options are settled in rising priority: the server's, the reply's own in their place if it
    // has any, then the single settings a script step names.
    AnswerOptions options = reply.options.value_or(server_.answerOptions());
    AnswerContent content;
    content.layout = server_.layout();
    content.function = request.function;
    content.returnCode = reply.returnCode;
    content.errorText = reply.errorText;
    // Only a failure with an empty body gets the server's failure body. A successful answer with
    // an empty body stays empty.
    content.body = reply.returnCode == '0' || !reply.body.empty()
                          ? reply.body
                          : server_.failureBody(reply.returnCode, reply.errorText);
    content.seqNo = TrimStr(request.header.SeqNoText());
    if (step) {
        if (step->cipherKind) options.cipherKind = *step->cipherKind;
        if (step->compress) {
            options.compress = *step->compress;
            // Turning compression off clears the threshold as well, so that both settings say no.
            if (!*step->compress) options.compressAbove = 0;
        }
        if (step->packetBody) options.packetBody = *step->packetBody;
    }
    std::vector<std::string> packets = BuildAnswerPackets(content, options, server_.settings());
    // Both changes come after the packets are built, so the builder works with valid values and
    // only the finished bytes are altered.
    if (step && step->bodyLength) OverrideBodyLength(packets, content.layout, *step->bodyLength);
    if (step && step->badStart) packets.front()[0] = 'X';

    Outgoing item;
    // All packets of one answer form one item, so a delay applies once to the whole answer and
    // nothing gets between its packets.
    for (const std::string& p : packets) item.bytes += p;
    if (step) {
        item.delayMs = step->delayMs;
        item.singleBytes = step->singleBytes;
    }
    enqueue(std::move(item));
}

void SimSession::drop() {
    if (closed_) return;
    // Set before abort(), which can emit disconnected at once; onDisconnected then sees a closed
    // session and does nothing.
    closed_ = true;
    out_.clear();
    queued_ = 0;
    socket_->abort();
    server_.removeSession(this);
    // Callers such as sendNext and enqueue still touch members after this returns, so the object
    // must last until the event loop deletes it.
    deleteLater();
}

void SimSession::enqueue(Outgoing item) {
    if (closed_ || peerGone_) return;
    // The number the gate gives now is the commit this item has to wait for. Without a gate it is
    // 0, which is never above the committed number, so the item is not held.
    item.commit = server_.gate_ ? server_.gate_() : 0;
    queued_ += item.bytes.size();
    out_.push_back(std::move(item));
    sendNext();
    server_.noteOutput(outputBytes());
}

void SimSession::popFront() {
    // writeByte has already taken its bytes off queued_ one by one, so only the rest is
    // subtracted. A 5-byte item sent singly leaves 5 - 5 = 0 to take off; one written whole has
    // bytePos_ 0 and takes off all 5.
    queued_ -= out_.front().bytes.size() - bytePos_;
    bytePos_ = 0;
    out_.pop_front();
}

// Sends the queued items in order; a delayed item, or one whose commit is not done yet, holds
// back the ones behind it.
void SimSession::sendNext() {
    // sending_ marks a running delay or a byte-by-byte item. Calls from enqueue or released during
    // that time return at once, and the timer goes on with the queue.
    while (!sending_ && !closed_ && !out_.empty()) {
        Outgoing& front = out_.front();
        // Tested before the delay, so the delay starts when the commit is done. With commit 7 and
        // 6 committed the item stays, and released(7) calls sendNext again.
        if (front.commit > server_.committed_) return;
        if (front.delayMs > 0 && !front.waited) {
            // Remembers that the delay was spent; otherwise the call from the timer would start it
            // anew without end.
            front.waited = true;
            sending_ = true;
            QTimer::singleShot(front.delayMs, this, [this] {
                sending_ = false;
                sendNext();
            });
            return;
        }
        if (front.drop) {
            // drop() empties out_, so `front` must not be used after it.
            drop();
            return;
        }
        if (front.singleBytes && !front.bytes.empty()) {
            sending_ = true;
            bytePos_ = 0;
            writeByte();
            return;
        }
        // The socket copies the bytes into its own buffer, so the item can be removed right after.
        socket_->write(front.bytes.data(), static_cast<qint64>(front.bytes.size()));
        popFront();
    }
}

void SimSession::writeByte() {
    // The timer may fire after a disconnect has emptied the queue; there is no item left to
    // continue.
    if (closed_ || out_.empty()) return;
    const std::string& bytes = out_.front().bytes;
    socket_->write(bytes.data() + bytePos_, 1);
    // Pushes this byte to the system now; without it the socket would gather several bytes into
    // one write.
    socket_->flush();
    queued_ -= 1;
    if (++bytePos_ < bytes.size()) {
        QTimer::singleShot(1, this, &SimSession::writeByte);
        return;
    }
    popFront();
    // Cleared before sendNext, which would otherwise return without sending the items that waited
    // behind this one.
    sending_ = false;
    sendNext();
}

// ---- PacketServer -------------------------------------------------------------------------------

PacketServer::PacketServer(std::string name, HeaderLayout layout, const ProtocolSettings& settings,
                           QObject* parent)
    : QObject(parent), name_(std::move(name)), layout_(layout), settings_(settings) {
    connect(&idleTimer_, &QTimer::timeout, this, &PacketServer::closeIdleSessions);
    acceptRest_.setSingleShot(true);
    connect(&acceptRest_, &QTimer::timeout, this, [this] {
        // The listener was resting for want of a descriptor, so a new spare is tried before
        // connections are taken again.
        if (spareFd_ < 0) spareFd_ = OpenSpare();
        acceptNotifier_->setEnabled(true);
        acceptPending();
    });
    // Puts the initial limits through the same lower bounds and sets the idle timer's interval.
    setLimits(limits_);
}

PacketServer::~PacketServer() {
    sessions_.clear();  // the sessions are children and go with this object
    // The notifier goes before the descriptor it watches is closed, so it never watches a closed
    // or reused number.
    acceptNotifier_.reset();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (spareFd_ >= 0) ::close(spareFd_);
}

// Returns false with `error` filled and no descriptor left open. Port 0 lets the system choose,
// and port() then tells the choice.
bool PacketServer::listen(const QHostAddress& address, quint16 port, std::string& error) {
    const std::string where = address.toString().toStdString() + ":" + std::to_string(port);
    auto fail = [&](const std::string& why) {
        error = name_ + " server: cannot listen on " + where + ": " + why;
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    if (!v4) return fail("not an IPv4 address");
    // Non-blocking, because acceptPending calls accept4 until it reports that nothing is waiting.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail(std::strerror(errno));
    // A restart binds the port of the run before at once, whatever connections of it linger.
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ip);
    socklen_t len = sizeof a;
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, SOMAXCONN) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return fail(std::strerror(errno));
    address_ = address;
    // Taken from what getsockname filled in, not from the argument, which may have been 0.
    port_ = ntohs(a.sin_port);
    if (spareFd_ < 0) spareFd_ = OpenSpare();
    acceptNotifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    connect(acceptNotifier_.get(), &QSocketNotifier::activated, this, &PacketServer::acceptPending);
    // Idle checks begin only once listening has succeeded.
    idleTimer_.start();
    return true;
}

quint16 PacketServer::port() const {
    return port_;
}

QHostAddress PacketServer::address() const {
    return address_;
}

void PacketServer::acceptPending() {
    // Bounded, so that a flood of connections can't hold up the sessions. Connections left over
    // keep the descriptor readable, and the notifier fires again.
    for (int n = 0; n < kAcceptsPerTurn; ++n) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            char text[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            admit(fd, text);
            continue;
        }
        // These errors concern one call or one connection that has gone, so the next one is tried;
        // the attempt still counts towards the turn.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && refuseWithSpare()) continue;
        return;  // none waiting, or the listener rests
    }
}

// Takes over the descriptor: it is closed on a refusal or handed to the socket, and acceptPending
// does not touch it again.
void PacketServer::admit(int fd, const std::string& peer) {
    if (sessions_.size() >= limits_.maxConnections) {
        ::close(fd);
        log(name_ + ": refused " + peer + ": " + std::to_string(sessions_.size()) +
            " connections are open, the most served at once");
        return;
    }
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    // The list holds plain pointers. The server owns the session as its QObject parent, and
    // removeSession only takes it off the list.
    sessions_.push_back(new SimSession(*this, socket));
}

// When no descriptor is free, accept4 fails but the connection stays waiting, so the notifier
// would fire without pause. Giving up the spare makes room to accept that connection and close it
// at once, after which the spare is opened again.
bool PacketServer::refuseWithSpare() {
    if (spareFd_ < 0) {
        // Without a spare the connection can't be taken off the queue, so the notifier is turned
        // off until acceptRest_ fires.
        acceptNotifier_->setEnabled(false);
        acceptRest_.start(kAcceptRestMs);
        return false;
    }
    ::close(spareFd_);
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    spareFd_ = OpenSpare();
    if (fd < 0) return false;
    log(name_ + ": refused a connection: no file descriptor is free");
    return true;
}

std::string PacketServer::failureBody(char returnCode, std::string_view text) const {
    // An empty text stands for "no special body" when no function is set.
    return failureBody_ ? failureBody_(returnCode, text) : std::string();
}

int PacketServer::loggedInCount() const {
    int n = 0;
    for (const SimSession* s : sessions_)
        if (s->clientNo() != 0) ++n;
    return n;
}

void PacketServer::dropAll() {
    // A copy, because drop() removes the session from sessions_ during the loop.
    const std::vector<SimSession*> all = sessions_;
    for (SimSession* s : all) s->drop();
}

void PacketServer::setLimits(const SessionLimits& limits) {
    limits_ = limits;
    // With 0 a session would schedule turn after turn and handle nothing.
    limits_.requestsPerTurn = std::max(1, limits_.requestsPerTurn);
    // With 0 every session would count as full at once, and onBytesWritten could never find its
    // output below the limit.
    limits_.outputLimit = std::max<size_t>(1, limits_.outputLimit);
    limits_.incompleteMs = std::max<int64_t>(1, limits_.incompleteMs);
    // Here 0 is kept and means that there is no login limit.
    limits_.loginMs = std::max<int64_t>(0, limits_.loginMs);
    limits_.idleMs = std::max<int64_t>(1, limits_.idleMs);
    limits_.maxConnections = std::max<size_t>(1, limits_.maxConnections);
    // A connection is closed within a quarter of its time after it is due (a second at most).
    int64_t shortest = std::min(limits_.incompleteMs, limits_.idleMs);
    // A disabled login limit must not enter the minimum. With 10000 ms incomplete, 60000 idle and
    // 2000 login, the shortest is 2000 and the check runs every 500 ms; a shortest of 30000 gives
    // 7500, cut to 1000.
    if (limits_.loginMs > 0) shortest = std::min(shortest, limits_.loginMs);
    idleTimer_.setInterval(static_cast<int>(std::clamp<int64_t>(shortest / 4, 1, 1000)));
}

// Closes sessions that are over a limit, testing the incomplete packet first, then the missing
// login, then silence; the first that applies gives the logged reason. A session paused for its
// output has no incomplete time, but it reads nothing either, so the idle limit still reaches it.
void PacketServer::closeIdleSessions() {
    const int64_t now = clock_->nowMs();
    const std::vector<SimSession*> all = sessions_;
    for (SimSession* s : all) {
        const std::optional<int64_t> since = s->incompleteSince();
        std::string why;
        if (since && now - *since >= limits_.incompleteMs)
            why = "an incomplete packet of " + std::to_string(s->heldBytes()) + " bytes held for " +
                  std::to_string(now - *since) + " ms";
        else if (limits_.loginMs > 0 && s->clientNo() == 0 &&
                 now - s->connectedAt() >= limits_.loginMs)
            why = "no login " + std::to_string(now - s->connectedAt()) + " ms after it connected";
        else if (now - s->lastHeardAt() >= limits_.idleMs)
            why = "nothing received for " + std::to_string(now - s->lastHeardAt()) + " ms";
        else
            continue;
        // The log line is put together before drop(), while the session's state is still that of
        // the open connection.
        std::string who = s->peerAddress();
        if (s->clientNo() != 0) who += " (client " + std::to_string(s->clientNo()) + ")";
        log(name_ + ": closed " + who + ": " + why);
        s->drop();
    }
}

void PacketServer::released(uint64_t committed) {
    // The number only grows, so a late call with a smaller one does not hold back items that may
    // already go.
    committed_ = std::max(committed_, committed);
    // A copy, because sendNext may reach a queued drop, which removes its session from the list.
    const std::vector<SimSession*> all = sessions_;
    for (SimSession* s : all) s->sendNext();
}

size_t PacketServer::queuedOutputBytes() const {
    size_t total = 0;
    for (const SimSession* s : sessions_) total += s->outputBytes();
    return total;
}

void PacketServer::log(const std::string& line) const {
    if (log_)
        log_(line);
    else
        std::fprintf(stderr, "brokerage-sim: %s\n", line.c_str());
}

void PacketServer::removeSession(SimSession* session) {
    // Erasing a session that is no longer listed changes nothing, so a repeated call does no harm.
    std::erase(sessions_, session);
}

void PacketServer::countRequest(const std::string& function) {
    ++requests_;
    Q_EMIT requestRead(QString::fromStdString(function));
}

void PacketServer::journalRequest(const SimSession& session, const SimRequest& request,
                                  bool readable) {
    if (!journal_) return;
    // Trade bodies name their client in field 2; account-opening bodies name none.
    const bool trade = layout_ == HeaderLayout::Kestrion;
    // The session's client number comes first. The journal is written before the handler runs, so
    // a login request still has number 0 here and is named by its own field 2.
    const std::string client = session.clientNo() != 0 ? std::to_string(session.clientNo())
                               : trade                 ? request.field(2)
                                                       : std::string();
    // Stays empty for a request the reader could not read; the entry still records the function.
    std::string fields;
    if (readable)
        fields = trade ? MaskTradePasswords(request.function, request.body)
                       : MaskApplicant(request.body);
    // Receives the masked text, not the request body itself.
    journal_->write(name_, client, request.function, fields);
}

void PacketServer::journalKeepAlives(const SimSession& session, std::string_view skipped) {
    if (!journal_) return;
    // Writes one entry for each whole keep-alive in the skipped bytes, so "TestTest" gives two.
    // Other skipped bytes leave no entry.
    const std::string client = session.clientNo() != 0 ? std::to_string(session.clientNo()) : "";
    for (size_t at = skipped.find(kKeepAlive); at != std::string_view::npos;
         at = skipped.find(kKeepAlive, at + kKeepAlive.size()))
        journal_->write(name_, client, kKeepAlive, "");
}
