// The MAC address an account-opening request carries: the interface that carries the traffic,
// never a down or virtual one listed before it.
#include <gtest/gtest.h>

#include "accountopen/mac_address.h"

namespace {

// Each address ends in `last`, so the expected text of a case tells which interface was chosen:
// 0x05 reads as 02-FC-00-00-00-05. `loopback` keeps its default here.
NetInterface Iface(const char* name, bool up, uint8_t last, bool isVirtual = false) {
    NetInterface i;
    i.name = name;
    i.up = up;
    i.isVirtual = isVirtual;
    i.hardware = std::array<uint8_t, 6>{0x02, 0xFC, 0x00, 0x00, 0x00, last};
    return i;
}

// Up and with a hardware address that is present but all zero, unlike NoHardware, which leaves
// `hardware` unset; a missing address is therefore no reason to pass this one over.
NetInterface Loopback() {
    NetInterface i;
    i.name = "lo";
    i.up = true;
    i.loopback = true;
    i.isVirtual = true;
    i.hardware = std::array<uint8_t, 6>{};
    return i;
}

NetInterface NoHardware(const char* name) {
    NetInterface i;
    i.name = name;
    i.up = true;
    i.isVirtual = true;
    return i;
}

TEST(MacAddress, TheDefaultRoutesInterfaceOrElseTheFirstUpPhysicalOne) {
    struct Case {
        const char* what;
        std::vector<NetInterface> interfaces;
        const char* defaultRoute;
        const char* expected;
    };
    // Being virtual counts only when the default route does not settle the choice: br0 is virtual
    // and still wins as the route's interface, while docker0, up and first in the list, loses to
    // eth1 when no route is given. A route's interface that is down or has no address falls back
    // to the first up physical one, and an empty text means that none fits.
    const Case cases[] = {
        {"down virtual ones listed first",
         {Loopback(), Iface("ifb0", false, 0x11, true), Iface("ifb1", false, 0x12, true),
          Iface("eth0", true, 0x01)},
         "eth0", "02-FC-00-00-00-01"},
        {"the default route's, though another comes first",
         {Iface("eth0", true, 0x01), Iface("wlan0", true, 0x02)}, "wlan0", "02-FC-00-00-00-02"},
        {"a bridge that carries the default route",
         {Iface("eth0", true, 0x01), Iface("br0", true, 0x03, true)}, "br0",
         "02-FC-00-00-00-03"},
        {"no default route: an up virtual one is passed over",
         {Iface("docker0", true, 0x04, true), Iface("eth0", false, 0x01),
          Iface("eth1", true, 0x05)},
         "", "02-FC-00-00-00-05"},
        {"a default route without a hardware address (a tunnel)",
         {Iface("eth0", true, 0x01), NoHardware("tun0")}, "tun0", "02-FC-00-00-00-01"},
        {"a default route over an interface that is down",
         {Iface("eth0", false, 0x01), Iface("eth1", true, 0x05)}, "eth0", "02-FC-00-00-00-05"},
        {"only loopback, down and virtual ones",
         {Loopback(), Iface("eth0", false, 0x01), Iface("veth1", true, 0x06, true)}, "", ""},
        {"none at all", {}, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseMacAddress(c.interfaces, c.defaultRoute), c.expected) << c.what;
}

TEST(MacAddress, DefaultRouteIsTheUpRouteToEverywhereWithTheLowestMetric) {
    const std::string header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        const char* what;
        std::string routes;
        const char* expected;
    };
    // A default route has destination and mask both zero. Flags 0003 and 0002 differ in the lowest
    // bit, which marks a route as up, so the 0002 row is not taken. Metrics are compared as
    // numbers: 100 beats 600 although wlan0 is listed second.
    const Case cases[] = {
        {"one default route",
         "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
         "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
         "eth0"},
        {"two: the lower metric wins",
         "eth0\t00000000\t010200C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
         "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         "wlan0"},
        {"a default route that is not up",
         "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", ""},
        {"only routes to networks", "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         ""},
        {"no routes", "", ""},
    };
    // The header precedes the rows of every case, so "no routes" is a table with its heading
    // alone, not an empty text.
    for (const Case& c : cases)
        EXPECT_EQ(DefaultRouteInterface(header + c.routes), c.expected) << c.what;
}

}  // namespace
