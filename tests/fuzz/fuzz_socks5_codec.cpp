// The SOCKS 5 readers of the UDP association on arbitrary replies, and the datagram header and
// the user check request built from arbitrary parts.
//
// Input: one byte N, then the rest; the user check request takes its first 2N bytes as the user
// name and what follows as the password.
// Besides crashes, the target checks that a complete reply is never read from fewer bytes than
// it takes, that every shorter prefix of it asks for more, and that the datagram header reads
// back what was written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ipv4_endpoint.h"
#include "common/socks5_codec.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(data, size);
    const uint8_t cut = in.byte();
    const std::string_view rest = in.rest();

    Socks5Reply reply;
    if (ReadSocks5Reply(rest, reply) == Socks5Read::Done) {
        FUZZ_CHECK(reply.size >= 2 && reply.size <= rest.size());
        if (reply.reply != 0) FUZZ_CHECK(reply.size == 2);
        for (size_t n = 0; n < reply.size; ++n) {
            Socks5Reply shorter;
            FUZZ_CHECK(ReadSocks5Reply(rest.substr(0, n), shorter) == Socks5Read::NeedMore);
        }
    }
    uint8_t byte = 0;
    if (ReadSocks5MethodReply(rest, byte) == Socks5Read::Done) FUZZ_CHECK(rest.size() >= 2);
    if (ReadSocks5AuthReply(rest, byte) == Socks5Read::Done) FUZZ_CHECK(rest.size() >= 2);

    // A datagram from the relay: the header read back is the one built.
    Ipv4Endpoint from;
    std::string_view payload;
    if (ReadSocks5UdpDatagram(rest, from, payload) == Socks5UdpRead::Ok) {
        FUZZ_CHECK(payload == rest.substr(kSocks5UdpHeaderSize));
        FUZZ_CHECK(Socks5UdpDatagram(from, payload) == rest);
    }
    if (rest.size() >= 6) {
        const auto b = [&](size_t i) {
            return static_cast<uint32_t>(static_cast<uint8_t>(rest[i]));
        };
        const Ipv4Endpoint to{(b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3),
                              static_cast<uint16_t>((b(4) << 8) | b(5))};
        const std::string built = Socks5UdpDatagram(to, rest.substr(6));
        FUZZ_CHECK(built.size() == kSocks5UdpHeaderSize + rest.size() - 6);
        FUZZ_CHECK(ReadSocks5UdpDatagram(built, from, payload) == Socks5UdpRead::Ok);
        FUZZ_CHECK(from == to && payload == rest.substr(6));
        FUZZ_CHECK(Socks5UdpAssociateRequest(to).size() == 10);
    }

    // The user check request: as long as its parts, refused beyond 255 bytes each.
    const std::string_view user = rest.substr(0, std::min<size_t>(cut * 2u, rest.size()));
    const std::string_view password = rest.substr(user.size());
    std::string request;
    const bool built = Socks5UserPasswordRequest(user, password, request);
    FUZZ_CHECK(built == (user.size() <= 255 && password.size() <= 255));
    if (built) FUZZ_CHECK(request.size() == 3 + user.size() + password.size());

    uint32_t address = 0;
    if (ParseDottedIpv4(rest, address)) {
        uint32_t again = 0;
        FUZZ_CHECK(ParseDottedIpv4(DottedIpv4(address), again) && again == address);
        FUZZ_CHECK(rest.size() <= 15);
    }
    return 0;
}
