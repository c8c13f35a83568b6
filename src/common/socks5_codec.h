#pragma once
// SOCKS 5 (RFC 1928) with user/password (RFC 1929) as bytes, for the UDP association: the
// requests written on the control connection, the replies read from it, and the 10-byte header
// that every datagram exchanged with the relay carries. No sockets here; replies may arrive in
// several segments, so each reader says whether it has enough bytes yet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ipv4_endpoint.h"

constexpr size_t kSocks5UdpHeaderSize = 10;
// The largest payload of an IPv4 UDP datagram, and the data that fits behind the SOCKS header.
constexpr size_t kUdpMaxPayload = 65507;
constexpr size_t kSocks5UdpMaxData = kUdpMaxPayload - kSocks5UdpHeaderSize;
// RFC 1929 carries the user name and the password with one length byte each.
constexpr size_t kSocks5MaxCredential = 255;

enum class Socks5Read {
    NeedMore,   // the reply is not complete yet
    Done,       // the reply is complete (its fields are set)
    Malformed,  // not a SOCKS 5 reply
};

// Method selection: 05 01 00 (no authentication), or 05 02 00 02 (none and user/password).
std::string Socks5MethodRequest(bool userPassword);
// RFC 1929 request: 01, user length, user, password length, password. False when either is
// longer than 255 bytes.
bool Socks5UserPasswordRequest(std::string_view user, std::string_view password, std::string& out);
// UDP ASSOCIATE for datagrams from `local`: 05 03 00 01, the address and the port.
std::string Socks5UdpAssociateRequest(const Ipv4Endpoint& local);

// Method reply: version 5, the chosen method (FF: none acceptable).
Socks5Read ReadSocks5MethodReply(std::string_view in, uint8_t& method);
// RFC 1929 reply: version, status (0 accepted). The version is not checked: proxies answer 1
// (as the RFC says) or 5.
Socks5Read ReadSocks5AuthReply(std::string_view in, uint8_t& status);

struct Socks5Reply {
    uint8_t reply = 0;        // REP: 0 succeeded
    uint8_t addressType = 0;  // ATYP of the bound address: 1 IPv4, 3 name, 4 IPv6
    Ipv4Endpoint bound;       // the bound address and port when ATYP is 1
    size_t size = 0;          // bytes the reply takes
};
// The reply of a request: version 5, REP, reserved, ATYP, bound address, bound port. A refusal
// (REP not 0) is complete with its first two bytes, since proxies may close right after them.
Socks5Read ReadSocks5Reply(std::string_view in, Socks5Reply& out);

// A datagram for `to` through the relay: 00 00 (reserved), 00 (no fragment), 01 (IPv4), the
// address, the port, the data.
std::string Socks5UdpDatagram(const Ipv4Endpoint& to, std::string_view data);

enum class Socks5UdpRead {
    Ok,
    TooShort,     // fewer than 10 bytes
    NotReserved,  // the first two bytes are not 00 00
    Fragment,     // a fragment number other than 0 (fragments are not reassembled)
    NotIpv4,      // another address type
};
// Takes the header off a datagram from the relay: `from` is the sender it names, `data` what
// follows the header (empty for a datagram of just the header).
Socks5UdpRead ReadSocks5UdpDatagram(std::string_view datagram, Ipv4Endpoint& from,
                                    std::string_view& data);
