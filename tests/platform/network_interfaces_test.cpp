// The interface list read from real interfaces in a namespace of the test's
// own: a veth pair whose addresses carry a broadcast address or none.

#include "platform/network_interfaces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/netns.hpp"

namespace glowmere::platform {
namespace {

constexpr std::uint32_t ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(c) << 8 | d;
}

const InterfaceAddress* find_v4(const std::vector<InterfaceAddress>& list, std::uint32_t address) {
    auto it = std::find_if(list.begin(), list.end(), [&](const InterfaceAddress& a) {
        return a.family == InterfaceAddress::Family::IPv4 && a.address == address;
    });
    return it == list.end() ? nullptr : &*it;
}

TEST(NetworkInterfaces, BroadcastOnlyWhenTheKernelHoldsOne) {
    auto ns = test::NetNamespace::create("iflist");
    if (!ns) GTEST_SKIP() << ns.error();
    auto& n = **ns;
    ASSERT_TRUE(n.ip("link add va type veth peer name vb"));
    ASSERT_TRUE(n.ip("addr add 192.168.1.20/24 dev va"));                // no brd
    ASSERT_TRUE(n.ip("addr add 10.1.2.3/16 brd + dev vb"));              // brd from the mask
    ASSERT_TRUE(n.ip("addr add 172.16.5.5/24 brd 172.16.5.77 dev vb"));  // an odd one, as set
    ASSERT_TRUE(n.ip("link set va up"));
    ASSERT_TRUE(n.ip("link set vb up"));

    auto list = n.within([] { return list_interface_addresses(); });
    ASSERT_TRUE(list.ok()) << list.error();

    const InterfaceAddress* plain = find_v4(*list, ip(192, 168, 1, 20));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name, "va");
    EXPECT_EQ(plain->netmask, ip(255, 255, 255, 0));
    EXPECT_EQ(plain->broadcast, std::nullopt);

    const InterfaceAddress* with_brd = find_v4(*list, ip(10, 1, 2, 3));
    ASSERT_NE(with_brd, nullptr);
    EXPECT_EQ(with_brd->broadcast, ip(10, 1, 255, 255));

    const InterfaceAddress* odd = find_v4(*list, ip(172, 16, 5, 5));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->broadcast, ip(172, 16, 5, 77));

    // Loopback has no broadcast flag.
    const InterfaceAddress* lo = find_v4(*list, ip(127, 0, 0, 1));
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(lo->broadcast, std::nullopt);
}

}  // namespace
}  // namespace glowmere::platform
