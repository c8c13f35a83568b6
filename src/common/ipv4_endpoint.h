#pragma once
// An IPv4 address and a port, as the UDP channels name their servers and the SOCKS 5 relay.
// Addresses are in host byte order: 127.0.0.1 is 0x7F000001.
#include <cstdint>
#include <string>
#include <string_view>

struct Ipv4Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
    bool operator==(const Ipv4Endpoint&) const = default;
};

// Dotted IPv4 text ("10.0.0.1"): four decimal parts of one to three digits, each 0-255, and
// nothing else (no blanks, no names).
bool ParseDottedIpv4(std::string_view text, uint32_t& out);
std::string DottedIpv4(uint32_t address);

// A dotted IPv4 host and a port 1-65535 as an endpoint; false for anything else.
bool MakeIpv4Endpoint(std::string_view host, int port, Ipv4Endpoint& out);
