#pragma once
// A UDP socket on 127.0.0.1 for tests: sends datagrams and receives them. Waits run the Qt event
// loop, so that an in-process server sends meanwhile.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class UdpPeer {
public:
    UdpPeer();  // bound to a free port
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    uint16_t port() const { return port_; }
    bool sendTo(uint16_t port, std::string_view bytes);
    // The next datagram, or nothing when none arrives in time.
    std::optional<std::string> receive(int timeoutMs = 5000);
    // A datagram that has arrived already, without waiting.
    std::optional<std::string> tryReceive();

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};
