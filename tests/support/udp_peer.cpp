/*
 * Wraps one non-blocking UDP socket on loopback; receive() repeats tryReceive() from the event
 * loop until a datagram comes or the time is up. A failed setup is reported to the running test
 * and leaves port_ at 0.
 */
#include "support/udp_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/qt_app.h"

UdpPeer::UdpPeer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The address still has port 0 here, so bind picks a free one and getsockname writes it back
    // into addr.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ADD_FAILURE() << "cannot bind a UDP socket on 127.0.0.1";
        return;
    }
    port_ = ntohs(addr.sin_port);
}

UdpPeer::~UdpPeer() {
    if (fd_ >= 0) ::close(fd_);
}

bool UdpPeer::sendTo(uint16_t port, std::string_view bytes) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&addr),
                    sizeof addr) == static_cast<ssize_t>(bytes.size());
}

std::optional<std::string> UdpPeer::tryReceive() {
    // Larger than any IPv4 UDP payload (65507 bytes), so no datagram is cut.
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // Zero is an empty datagram, not an end of stream, and comes back as an empty string.
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

std::optional<std::string> UdpPeer::receive(int timeoutMs) {
    std::optional<std::string> got;
    PumpUntil(
        [&] {
            got = tryReceive();
            return got.has_value();
        },
        timeoutMs);
    return got;
}
