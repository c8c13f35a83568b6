/*
 * Walks the system's interface list through getifaddrs and formats the first usable six-byte
 * link-layer address; the result is empty when the call fails or nothing qualifies.
 */
#include "accountopen/mac_address.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>

std::string FirstMacAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string text;
    for (const ifaddrs* i = list; i && text.empty(); i = i->ifa_next) {
        // An entry may have no address at all, so the null test must come before the family is
        // read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (ll->sll_halen != 6) continue;
        bool zero = true;
        for (int b = 0; b < 6; ++b) zero = zero && ll->sll_addr[b] == 0;
        if (zero) continue;
        // Six pairs and five dashes take 17 characters, plus the terminating zero.
        char buf[18];
        std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", ll->sll_addr[0],
                      ll->sll_addr[1], ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4],
                      ll->sll_addr[5]);
        text = buf;
    }
    freeifaddrs(list);
    return text;
}
