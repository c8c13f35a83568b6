// SOCKS 5 messages of the UDP association as bytes, written out, and the 10-byte datagram header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ipv4_endpoint.h"
#include "common/socks5_codec.h"

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    // The list holds int so that values above 127 and character literals can be mixed without a
    // narrowing error. Appending one by one keeps zero bytes.
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

TEST(Socks5CodecTest, RequestsWrittenOut) {
    // After the version come the number of methods and the methods themselves: 0 is no
    // authentication, 2 is user name and password, which is offered in addition to 0.
    EXPECT_EQ(Socks5MethodRequest(false), Bytes({5, 1, 0}));
    EXPECT_EQ(Socks5MethodRequest(true), Bytes({5, 2, 0, 2}));
    // The port goes out high byte first: 50000 is 0xC350 and becomes C3 50.
    EXPECT_EQ(Socks5UdpAssociateRequest({0, 0xC350}), Bytes({5, 3, 0, 1, 0, 0, 0, 0, 0xC3, 0x50}));
    EXPECT_EQ(Socks5UdpAssociateRequest({0xC0A80102, 80}),
              Bytes({5, 3, 0, 1, 192, 168, 1, 2, 0, 80}));

    std::string auth;
    ASSERT_TRUE(Socks5UserPasswordRequest("bob", "pw", auth));
    EXPECT_EQ(auth, Bytes({1, 3, 'b', 'o', 'b', 2, 'p', 'w'}));
    // Both at their limit: the request is as long as they make it.
    ASSERT_TRUE(Socks5UserPasswordRequest(std::string(255, 'u'), std::string(255, 'p'), auth));
    EXPECT_EQ(auth.size(), 1u + 1 + 255 + 1 + 255);
    // The cast matters where char is signed, since the byte would then compare as -1.
    EXPECT_EQ(static_cast<uint8_t>(auth[1]), 255);
    // The password length follows one version byte, one length byte and 255 name bytes, hence
    // index 257.
    EXPECT_EQ(static_cast<uint8_t>(auth[257]), 255);
    // Each length travels in a single byte, so 256 cannot be expressed and the request is refused.
    EXPECT_FALSE(Socks5UserPasswordRequest(std::string(256, 'u'), "p", auth));
    EXPECT_FALSE(Socks5UserPasswordRequest("u", std::string(256, 'p'), auth));
}

TEST(Socks5CodecTest, MethodAndUserCheckReplies) {
    uint8_t b = 0;
    EXPECT_EQ(ReadSocks5MethodReply("", b), Socks5Read::NeedMore);
    EXPECT_EQ(ReadSocks5MethodReply(Bytes({5}), b), Socks5Read::NeedMore);
    // A wrong version is rejected from the first byte, without waiting for the second.
    EXPECT_EQ(ReadSocks5MethodReply(Bytes({4}), b), Socks5Read::Malformed);
    EXPECT_EQ(ReadSocks5MethodReply(Bytes({4, 0}), b), Socks5Read::Malformed);
    // Done means that the reply was read, not that the server agreed: 0xFF, no acceptable method,
    // is handed to the caller in b. The same holds for a failed user check below.
    ASSERT_EQ(ReadSocks5MethodReply(Bytes({5, 0xFF}), b), Socks5Read::Done);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(ReadSocks5AuthReply(Bytes({1}), b), Socks5Read::NeedMore);
    ASSERT_EQ(ReadSocks5AuthReply(Bytes({1, 1}), b), Socks5Read::Done);
    EXPECT_EQ(b, 1);
    // The version byte of this reply is not checked, so 5 is accepted as well as 1.
    ASSERT_EQ(ReadSocks5AuthReply(Bytes({5, 0}), b), Socks5Read::Done);
    EXPECT_EQ(b, 0);
}

TEST(Socks5CodecTest, AssociateReplies) {
    struct Case {
        const char* name;
        std::string bytes;
        Socks5Read read;
        uint8_t reply;
        uint8_t type;
        Ipv4Endpoint bound;
        // Bytes the reply takes up, which can be fewer than were given.
        size_t size;
    };
    const std::string ok = Bytes({5, 0, 0, 1, 10, 0, 0, 9, 0x1F, 0x90});
    // A refusal is complete after two bytes, and its size stays 2 even when the rest has arrived.
    // A success depends on the address type: IPv4 takes 4 + 4 + 2 = 10 bytes, the name hx takes 4
    // + 1 + 2 + 2 = 9, and IPv6 takes 4 + 16 + 2 = 22. Only IPv4 fills in the bound endpoint; the
    // other two leave it at its default.
    const std::vector<Case> cases = {
        {"relay from bytes 4 to 9", ok + "more", Socks5Read::Done, 0, 1, {0x0A000009, 8080}, 10},
        {"refused with code 7", Bytes({5, 7}), Socks5Read::Done, 7, 0, {}, 2},
        {"refused, with the rest",
         Bytes({5, 2, 0, 1, 0, 0, 0, 0, 0, 0}),
         Socks5Read::Done,
         2,
         1,
         {},
         2},
        {"a name as the bound address",
         Bytes({5, 0, 0, 3, 2, 'h', 'x', 0, 1}),
         Socks5Read::Done,
         0,
         3,
         {},
         9},
        {"IPv6",
         Bytes({5, 0, 0, 4}) + std::string(16, '\1') + Bytes({0, 1}),
         Socks5Read::Done,
         0,
         4,
         {},
         22},
        {"not version 5", Bytes({4, 0, 0, 1}), Socks5Read::Malformed, 0, 0, {}, 0},
        {"unknown address type", Bytes({5, 0, 0, 9, 0}), Socks5Read::Malformed, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Socks5Reply r;
        ASSERT_EQ(ReadSocks5Reply(c.bytes, r), c.read);
        // A malformed reply has no fields to compare, and its prefixes need not ask for more.
        if (c.read != Socks5Read::Done) continue;
        EXPECT_EQ(r.reply, c.reply);
        EXPECT_EQ(r.addressType, c.type);
        EXPECT_EQ(r.bound, c.bound);
        EXPECT_EQ(r.size, c.size);
        // Every shorter prefix asks for more.
        for (size_t n = 0; n < c.size; ++n)
            EXPECT_EQ(ReadSocks5Reply(c.bytes.substr(0, n), r), Socks5Read::NeedMore) << n;
    }
}

TEST(Socks5CodecTest, DatagramHeader) {
    EXPECT_EQ(Socks5UdpDatagram({0x0A000001, 2910}, "abc"),
              Bytes({0, 0, 0, 1, 0x0A, 0, 0, 1, 0x0B, 0x5E, 0x61, 0x62, 0x63}));

    struct Case {
        std::string bytes;
        Socks5UdpRead read;
        std::string data;
    };
    const std::string header = Bytes({0, 0, 0, 1, 127, 0, 0, 1, 0x1B, 0x5A});
    // The bad headers are ten bytes long, apart from the shortened one, so their contents and not
    // their length cause the refusal. A header without data is valid and gives empty data. A
    // fragment number other than 0 is refused.
    const std::vector<Case> cases = {
        {header, Socks5UdpRead::Ok, ""},
        {header + "12345", Socks5UdpRead::Ok, "12345"},
        {header.substr(0, 9), Socks5UdpRead::TooShort, ""},
        {Bytes({0, 1, 0, 1, 127, 0, 0, 1, 0, 1}), Socks5UdpRead::NotReserved, ""},
        {Bytes({0, 0, 2, 1, 127, 0, 0, 1, 0, 1}), Socks5UdpRead::Fragment, ""},
        {Bytes({0, 0, 0, 3, 1, 'h', 0, 1, 0, 0}), Socks5UdpRead::NotIpv4, ""},
    };
    for (const Case& c : cases) {
        Ipv4Endpoint from;
        std::string_view data;
        ASSERT_EQ(ReadSocks5UdpDatagram(c.bytes, from, data), c.read) << c.bytes.size();
        if (c.read != Socks5UdpRead::Ok) continue;
        // 0x1B5A is 7002, the port in the last two header bytes.
        EXPECT_EQ(from, (Ipv4Endpoint{0x7F000001, 7002}));
        EXPECT_EQ(data, c.data);
    }
}

TEST(Ipv4EndpointTest, DottedAddresses) {
    // Exactly four parts from 0 to 255 are accepted, with nothing before, between or after them
    // but the single dots.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"10.0.0.1", true},    {"255.255.255.255", true},
        {"0.0.0.0", true},     {"256.0.0.1", false},
        {"10.0.0", false},     {"10.0.0.1.", false},
        {" 10.0.0.1", false},  {"10..0.1", false},
        {"1000.0.0.1", false}, {"localhost", false},
        {"", false},           {"10.0.0.1x", false},
    };
    for (const auto& [text, ok] : cases) {
        uint32_t a = 0;
        EXPECT_EQ(ParseDottedIpv4(text, a), ok) << text;
    }
    uint32_t a = 0;
    ASSERT_TRUE(ParseDottedIpv4("192.168.1.20", a));
    EXPECT_EQ(a, 0xC0A80114u);
    EXPECT_EQ(DottedIpv4(a), "192.168.1.20");
    Ipv4Endpoint e;
    EXPECT_TRUE(MakeIpv4Endpoint("127.0.0.1", 65535, e));
    EXPECT_EQ(e, (Ipv4Endpoint{0x7F000001, 65535}));
    // A usable port lies between 1 and 65535, so both neighbours of that range are refused.
    EXPECT_FALSE(MakeIpv4Endpoint("127.0.0.1", 0, e));
    EXPECT_FALSE(MakeIpv4Endpoint("127.0.0.1", 65536, e));
}

}  // namespace
