/*
 * Drives a raw TCP connection from a test: requests are packed and written out, and poll() moves
 * what has arrived into arrivals_ and through the reader into events_. The waits repeat poll()
 * while the Qt event loop runs. Both vectors keep growing, even across connectTo() calls, so event
 * counts are totals for the object and not for one connection.
 */
#include "support/trade_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/packet.h"
#include "support/qt_app.h"

// Account A and password P with the default version and kind give "0||A|||P|1.0.0.0001|1|1|0|".
// The empty fields hold the later ones in place.
std::string LoginRequestBody(std::string_view account, std::string_view password,
                             std::string_view version, std::string_view passwordKind) {
    std::string body = "0||";
    body += account;
    body += "|||";
    body += password;
    body += "|";
    body += version;
    body += "|";
    body += passwordKind;
    body += "|1|0|";
    return body;
}

TestTradeClient::TestTradeClient(const ProtocolSettings& settings, ReaderPolicy policy)
    : reader_(settings, policy) {
    ctx_.Protocol = settings;
}

TestTradeClient::~TestTradeClient() {
    close();
}

bool TestTradeClient::connectTo(uint16_t port) {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A loopback connect to a listening socket completes at once, before the server accepts.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close();
        return false;
    }
    // Without Nagle's delay, small sends go out at once. The socket becomes non-blocking only
    // after the connect, which would otherwise return before it is complete.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    closed_ = false;
    // Drops what the reader still holds, so that half a packet of an earlier connection is not
    // joined to this one's bytes.
    reader_.clear();
    return true;
}

// Leaves closed_ alone: that flag tells of an end seen by poll(), so waitForClose() does not
// succeed because of this call.
void TestTradeClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TestTradeClient::send(std::string_view function, std::string_view body) {
    ctx_.Operator.RequestFunction = std::string(function);
    ctx_.Operator.RequestBody = std::string(body);
    std::string buf, error;
    int len = 0;
    if (!PackRequest(ctx_, buf, len, error)) return false;
    return sendBytes(buf);
}

bool TestTradeClient::sendBytes(std::string_view bytes) {
    if (fd_ < 0) return false;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // A non-blocking send may take only part of the bytes, hence the offset. MSG_NOSIGNAL
        // turns a write to a closed connection into an error return instead of a SIGPIPE that
        // would end the test program.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            PumpUntil([] { return false; }, 5);  // let an in-process server read
        } else {
            return false;
        }
    }
    return true;
}

void TestTradeClient::poll() {
    if (fd_ < 0 || closed_) return;
    char buf[65536];
    while (true) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            // An arrival is whatever one recv gave; TCP keeps no packet borders, so it may hold
            // part of a packet or several.
            arrivals_.emplace_back(buf, static_cast<size_t>(n));
            reader_.feed(arrivals_.back(), [this](ReaderEvent& e) { events_.push_back(e); });
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        closed_ = true;  // end of stream or a reset
        return;
    }
}

// A close ends the wait early, but the result is still true if enough events came before it.
bool TestTradeClient::waitForEvents(size_t count, int timeoutMs) {
    return PumpUntil(
               [&] {
                   poll();
                   return events_.size() >= count || closed_;
               },
               timeoutMs) &&
           events_.size() >= count;
}

bool TestTradeClient::waitForClose(int timeoutMs) {
    return PumpUntil(
        [&] {
            poll();
            return closed_;
        },
        timeoutMs);
}

std::optional<ReaderEvent> TestTradeClient::request(std::string_view function,
                                                    std::string_view body, int timeoutMs) {
    // With 3 events so far it waits for a fourth and returns events_[3], whatever its kind. An
    // answer still due from an earlier request would be taken for this one's.
    const size_t before = events_.size();
    if (!send(function, body) || !waitForEvents(before + 1, timeoutMs)) return std::nullopt;
    return events_[before];
}

std::string TestTradeClient::received() const {
    std::string all;
    for (const std::string& a : arrivals_) all += a;
    return all;
}
