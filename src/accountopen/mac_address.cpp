#include "accountopen/mac_address.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

bool Usable(const NetInterface& i) {
    return i.up && i.hardware &&
           std::any_of(i.hardware->begin(), i.hardware->end(), [](uint8_t b) { return b != 0; });
}

std::string MacText(const std::array<uint8_t, 6>& a) {
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
    return buf;
}

bool Hex(const std::string& text, unsigned long& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

std::string DefaultRouteInterface(std::string_view procNetRoute) {
    constexpr unsigned long kRouteUp = 0x1;  // RTF_UP
    std::istringstream in{std::string(procNetRoute)};
    std::string line;
    std::getline(in, line);  // the column headings
    std::string best;
    unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
    while (std::getline(in, line)) {
        std::istringstream cols(line);
        std::string iface, dest, gateway, flags, refCnt, use, metric, mask;
        if (!(cols >> iface >> dest >> gateway >> flags >> refCnt >> use >> metric >> mask))
            continue;
        unsigned long d = 1, f = 0, m = 0, k = 1;
        if (!Hex(dest, d) || !Hex(flags, f) || !Hex(mask, k)) continue;
        const auto [end, ec] = std::from_chars(metric.data(), metric.data() + metric.size(), m);
        if (ec != std::errc() || end != metric.data() + metric.size()) continue;
        if (d != 0 || k != 0 || !(f & kRouteUp)) continue;
        if (best.empty() || m < bestMetric) {
            best = iface;
            bestMetric = m;
        }
    }
    return best;
}

std::string ChooseMacAddress(const std::vector<NetInterface>& interfaces,
                             std::string_view defaultRoute) {
    if (!defaultRoute.empty()) {
        for (const NetInterface& i : interfaces)
            if (i.name == defaultRoute && Usable(i)) return MacText(*i.hardware);
    }
    for (const NetInterface& i : interfaces)
        if (Usable(i) && !i.loopback && !i.isVirtual) return MacText(*i.hardware);
    return {};
}

std::string FirstMacAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::vector<NetInterface> interfaces;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || !i->ifa_name) continue;
        NetInterface n;
        n.name = i->ifa_name;
        n.up = (i->ifa_flags & IFF_UP) != 0;
        n.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        // An interface with a device behind it has a "device" link in sysfs.
        n.isVirtual = ::access(("/sys/class/net/" + n.name + "/device").c_str(), F_OK) != 0;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (ll->sll_halen == 6) {
            std::array<uint8_t, 6> a{};
            std::copy(ll->sll_addr, ll->sll_addr + 6, a.begin());
            n.hardware = a;
        }
        interfaces.push_back(std::move(n));
    }
    freeifaddrs(list);
    return ChooseMacAddress(interfaces, DefaultRouteInterface(ReadFile("/proc/net/route")));
}
