/*
 * Builds the client's SOCKS5 messages and reads the proxy's answers, working on byte strings only;
 * sending and receiving are left to the caller. The stream readers take what has arrived so far
 * and answer NeedMore until it suffices, so the caller appends bytes and calls again. The UDP pair
 * adds and strips the header around each relayed datagram.
 */
#include "socks5_codec.h"

namespace {

void AppendIpv4(std::string& out, const Ipv4Endpoint& e) {
    // Highest byte first, as the protocol requires, whatever the machine's byte order: port 7001
    // is written as 0x1B 0x59.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((e.address >> shift) & 0xFF);
    out += static_cast<char>((e.port >> 8) & 0xFF);
    out += static_cast<char>(e.port & 0xFF);
}

Ipv4Endpoint ReadIpv4(std::string_view in, size_t at) {
    // Reads six bytes from `at`, which callers must have checked are there. The cast to uint8_t
    // stops bytes of 0x80 and above from being sign-extended into the higher ones.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])); };
    return Ipv4Endpoint{(byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3),
                        static_cast<uint16_t>((byte(4) << 8) | byte(5))};
}

}  // namespace

std::string Socks5MethodRequest(bool userPassword) {
    // The explicit lengths are needed because the literals contain zero bytes, at which a plain
    // conversion would stop. The second byte counts the methods offered: 0 is no authentication, 2
    // is user name and password.
    return userPassword ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
}

bool Socks5UserPasswordRequest(std::string_view user, std::string_view password, std::string& out) {
    // Each length is sent as a single byte, so over-long credentials are refused before `out` is
    // touched.
    if (user.size() > kSocks5MaxCredential || password.size() > kSocks5MaxCredential) return false;
    out.assign(1, '\x01');
    out += static_cast<char>(user.size());
    out += user;
    out += static_cast<char>(password.size());
    out += password;
    return true;
}

std::string Socks5UdpAssociateRequest(const Ipv4Endpoint& local) {
    std::string request("\x05\x03\x00\x01", 4);
    AppendIpv4(request, local);
    return request;
}

Socks5Read ReadSocks5MethodReply(std::string_view in, uint8_t& method) {
    if (in.size() < 2)
        return in.empty() || in[0] == 5 ? Socks5Read::NeedMore : Socks5Read::Malformed;
    if (in[0] != 5) return Socks5Read::Malformed;
    method = static_cast<uint8_t>(in[1]);
    return Socks5Read::Done;
}

Socks5Read ReadSocks5AuthReply(std::string_view in, uint8_t& status) {
    if (in.size() < 2) return Socks5Read::NeedMore;
    status = static_cast<uint8_t>(in[1]);
    return Socks5Read::Done;
}

Socks5Read ReadSocks5Reply(std::string_view in, Socks5Reply& out) {
    if (in.empty()) return Socks5Read::NeedMore;
    if (in[0] != 5) return Socks5Read::Malformed;
    if (in.size() < 2) return Socks5Read::NeedMore;
    Socks5Reply r;
    r.reply = static_cast<uint8_t>(in[1]);
    // A refusal is complete after two bytes, so the caller need not wait for an address. The
    // address type is filled in only if it has already arrived.
    if (r.reply != 0) {
        r.size = 2;
        if (in.size() >= 4) r.addressType = static_cast<uint8_t>(in[3]);
        out = r;
        return Socks5Read::Done;
    }
    // The fifth byte is needed before the size is known: for a domain name it holds the name's
    // length.
    if (in.size() < 5) return Socks5Read::NeedMore;
    r.addressType = static_cast<uint8_t>(in[3]);
    switch (r.addressType) {
        case 1:
            r.size = 4 + 4 + 2;
            break;
        case 3:
            // A name of 11 characters makes a reply of 4 + 1 + 11 + 2 = 18 bytes.
            r.size = 4 + 1 + static_cast<uint8_t>(in[4]) + 2;
            break;
        case 4:
            r.size = 4 + 16 + 2;
            break;
        default:
            return Socks5Read::Malformed;
    }
    if (in.size() < r.size) return Socks5Read::NeedMore;
    // Other address types leave `bound` at its default, but `size` still tells how many bytes the
    // reply takes up.
    if (r.addressType == 1) r.bound = ReadIpv4(in, 4);
    out = r;
    return Socks5Read::Done;
}

std::string Socks5UdpDatagram(const Ipv4Endpoint& to, std::string_view data) {
    std::string datagram("\x00\x00\x00\x01", 4);
    AppendIpv4(datagram, to);
    datagram += data;
    return datagram;
}

Socks5UdpRead ReadSocks5UdpDatagram(std::string_view datagram, Ipv4Endpoint& from,
                                    std::string_view& data) {
    // The size test must come first because the checks below index the header. `from` and `data`
    // are set only on Ok.
    if (datagram.size() < kSocks5UdpHeaderSize) return Socks5UdpRead::TooShort;
    if (datagram[0] != 0 || datagram[1] != 0) return Socks5UdpRead::NotReserved;
    if (datagram[2] != 0) return Socks5UdpRead::Fragment;
    if (datagram[3] != 1) return Socks5UdpRead::NotIpv4;
    from = ReadIpv4(datagram, 4);
    // A view into the caller's buffer, valid only as long as that buffer is unchanged.
    data = datagram.substr(kSocks5UdpHeaderSize);
    return Socks5UdpRead::Ok;
}
