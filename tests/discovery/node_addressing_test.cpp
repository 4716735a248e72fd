/*
 * Checks the lookups that turn an interface list into the node's own address, its broadcast
 * address and its address texts. The lists are built by hand from the small helpers, so the
 * results do not depend on the machine's network. Addresses are 32-bit numbers with the first
 * octet in the highest byte. A list that could not be read is passed as an error and must give the
 * same answer as no match: 0, nullopt or an empty list.
 */
#include "discovery/node_addressing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowmere::discovery {
namespace {

using platform::InterfaceAddress;

// Each octet is widened before the shift, because a uint8_t promotes to signed int and 192 << 24
// does not fit in one. ip(192, 168, 1, 10) gives 0xC0A8010A.
constexpr std::uint32_t ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(c) << 8 | d;
}

InterfaceAddress v4(std::string name, std::uint32_t address, std::uint32_t mask,
                    std::optional<std::uint32_t> broadcast = std::nullopt) {
    InterfaceAddress a;
    a.name = std::move(name);
    a.family = InterfaceAddress::Family::IPv4;
    a.address = address;
    a.netmask = mask;
    a.broadcast = broadcast;
    return a;
}

InterfaceAddress v6(std::string name) {
    InterfaceAddress a;
    a.name = std::move(name);
    a.family = InterfaceAddress::Family::IPv6;
    return a;
}

// en0 192.168.1.10/24 (broadcast 192.168.1.255) and en1 10.0.0.5/8.
InterfaceList two_interfaces() {
    // The IPv6 entry stands first and shares the name en0, so a lookup that does not filter by
    // family would meet it before the IPv4 one.
    return std::vector<InterfaceAddress>{v6("en0"), v4("lo0", ip(127, 0, 0, 1), ip(255, 0, 0, 0)),
                                         v4("en0", ip(192, 168, 1, 10), ip(255, 255, 255, 0), ip(192, 168, 1, 255)),
                                         v4("en1", ip(10, 0, 0, 5), ip(255, 0, 0, 0))};
}

TEST(NodeAddressing, OwnAddressIsTheFirstOnThePollersSubnet) {
    const InterfaceList list = two_interfaces();
    struct Case {
        std::uint32_t poller;
        std::uint32_t own;
    };
    const std::vector<Case> cases = {
        {ip(192, 168, 1, 50), ip(192, 168, 1, 10)},
        {ip(10, 200, 3, 4), ip(10, 0, 0, 5)},
        {ip(127, 0, 0, 2), ip(127, 0, 0, 1)},
        {ip(172, 16, 0, 9), 0},
        {ip(192, 168, 2, 50), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(own_address_for(c.poller, list), c.own) << platform::ipv4_text(c.poller);

    const InterfaceList unreadable = util::Err("no list");
    EXPECT_EQ(own_address_for(ip(192, 168, 1, 50), unreadable), 0u);
}

TEST(NodeAddressing, BroadcastOfTheOwnAddress) {
    const InterfaceList list = two_interfaces();
    EXPECT_EQ(broadcast_address_for(ip(192, 168, 1, 10), list), ip(192, 168, 1, 255));
    EXPECT_EQ(broadcast_address_for(ip(10, 0, 0, 5), list), ip(10, 255, 255, 255));
    EXPECT_EQ(broadcast_address_for(ip(127, 0, 0, 1), list), ip(127, 255, 255, 255));
    EXPECT_EQ(broadcast_address_for(ip(1, 2, 3, 4), list), std::nullopt);

    const InterfaceList no_broadcast = std::vector<InterfaceAddress>{v4("en0", ip(10, 1, 2, 3), ip(255, 255, 0, 0))};
    EXPECT_EQ(broadcast_address_for(ip(10, 1, 2, 3), no_broadcast), ip(10, 1, 255, 255));
    EXPECT_EQ(broadcast_address_for(ip(10, 1, 2, 3), InterfaceList(util::Err("no list"))), std::nullopt);
}

TEST(NodeAddressing, OwnAddressTextsIncludeLoopback) {
    // The texts keep the order of the list, and the IPv6 entry adds none.
    EXPECT_EQ(own_address_texts(two_interfaces()), (std::vector<std::string>{"127.0.0.1", "192.168.1.10", "10.0.0.5"}));
    EXPECT_TRUE(own_address_texts(InterfaceList(util::Err("no list"))).empty());
}

}  // namespace
}  // namespace glowmere::discovery
