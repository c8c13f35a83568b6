#pragma once
// The MAC address sent with an account-opening request.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One network interface as the system lists it.
struct NetInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    bool isVirtual = false;  // no device behind it (a bridge, veth, ifb, dummy...)
    std::optional<std::array<uint8_t, 6>> hardware;  // none, or all zero: no hardware address
};

// The interface of the IPv4 default route with the lowest metric in the text of
// /proc/net/route; empty when there is none.
std::string DefaultRouteInterface(std::string_view procNetRoute);

// The address of the interface to name: the default route's when it is up and has a hardware
// address, else the first one that is up, has one and is neither loopback nor virtual; as six
// upper-case hexadecimal pairs joined by '-' ("00-1A-2B-3C-4D-5E"); empty when none fits.
std::string ChooseMacAddress(const std::vector<NetInterface>& interfaces,
                             std::string_view defaultRoute);

// ChooseMacAddress over this machine's interfaces and routes.
std::string FirstMacAddress();
