/*
 * Converts between dotted IPv4 text and a 32-bit number with the first part in the top byte, and
 * pairs such an address with a checked port.
 */
#include "ipv4_endpoint.h"

bool ParseDottedIpv4(std::string_view text, uint32_t& out) {
    uint32_t address = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        const size_t start = pos;
        uint32_t value = 0;
        // After three digits the loop stops, so in "1234.0.0.1" the '4' fails the dot test.
        // Leading zeros stay decimal: "010" is 10.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            value = value * 10 + static_cast<uint32_t>(text[pos++] - '0');
        if (pos == start || value > 255) return false;
        address = (address << 8) | value;
    }
    if (pos != text.size()) return false;
    out = address;
    return true;
}

std::string DottedIpv4(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool MakeIpv4Endpoint(std::string_view host, int port, Ipv4Endpoint& out) {
    uint32_t address = 0;
    // The range is tested before the cast to 16 bits, which would turn 65537 into 1.
    if (port <= 0 || port > 65535 || !ParseDottedIpv4(host, address)) return false;
    out = Ipv4Endpoint{address, static_cast<uint16_t>(port)};
    return true;
}
