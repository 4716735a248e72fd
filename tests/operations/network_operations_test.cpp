// The interface list outputs can choose from: IPv4 only, loopback left out,
// a broadcast address worked out when the system gives none, and the shown
// names of the usual interfaces.

#include "operations/network_operations.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace operations = glowmere::operations;
namespace platform = glowmere::platform;
using Family = platform::InterfaceAddress::Family;

namespace {

constexpr std::uint32_t ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// The netmask has no default, so each case must say whether the system gave one. A broadcast left
// out means that the system gave none.
platform::InterfaceAddress v4(std::string name, std::uint32_t address, std::optional<std::uint32_t> netmask,
                              std::optional<std::uint32_t> broadcast = std::nullopt) {
    return {std::move(name), Family::IPv4, address, netmask, broadcast};
}

}  // namespace

TEST(NetworkInterfaces, BroadcastIsTheSystemsElseEveryHostBitElseNone) {
    struct Case {
        platform::InterfaceAddress address;
        std::optional<std::uint32_t> broadcast;
    };
    const Case cases[] = {
        {v4("eth0", ip(192, 168, 1, 10), ip(255, 255, 255, 0), ip(192, 168, 1, 77)), ip(192, 168, 1, 77)},
        {v4("eth0", ip(192, 168, 1, 10), ip(255, 255, 255, 0)), ip(192, 168, 1, 255)},
        {v4("eth0", ip(10, 1, 2, 3), ip(255, 0, 0, 0)), ip(10, 255, 255, 255)},
        {v4("eth0", ip(10, 1, 2, 3), std::nullopt), std::nullopt},
        {v4("eth0", ip(10, 1, 2, 3), 0), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(operations::broadcast_address(c.address), c.broadcast);
}

TEST(NetworkInterfaces, KeepsIpv4WithoutLoopbackInOrder) {
    const std::vector<platform::InterfaceAddress> found = {
        v4("lo", ip(127, 0, 0, 1), ip(255, 0, 0, 0)),         v4("en3", ip(10, 0, 0, 2), ip(255, 255, 0, 0)),
        {"en0", Family::IPv6, 0, std::nullopt, std::nullopt}, v4("lo:1", ip(127, 1, 2, 3), std::nullopt),
        v4("eth1", ip(172, 16, 0, 1), std::nullopt),
    };
    const auto usable = operations::usable_interfaces(found);
    // Two of the five entries remain. The size is asserted because the indexing below relies on
    // it.
    ASSERT_EQ(usable.size(), 2u);
    EXPECT_EQ(usable[0].name, "en3");
    EXPECT_EQ(usable[0].display_name, "Thunderbolt (en3)");
    EXPECT_EQ(usable[0].address, ip(10, 0, 0, 2));
    EXPECT_EQ(usable[0].netmask, ip(255, 255, 0, 0));
    EXPECT_EQ(usable[0].broadcast, ip(10, 0, 255, 255));
    EXPECT_EQ(usable[1].name, "eth1");
    EXPECT_EQ(usable[1].display_name, "eth1");
    // A missing netmask is reported as 0, while the missing broadcast stays empty, so the two
    // absences look different to a caller.
    EXPECT_EQ(usable[1].netmask, 0u);
    EXPECT_EQ(usable[1].broadcast, std::nullopt);
}

TEST(NetworkInterfaces, DisplayNames) {
    // Names are matched with their case, so "EN0" gets no label. A name without a label is shown
    // unchanged, and a labelled one keeps the system name in brackets.
    const std::pair<const char*, const char*> cases[] = {
        {"en0", "Ethernet / Wi-Fi (en0)"},
        {"en1", "Ethernet / Wi-Fi (en1)"},
        {"en2", "USB Ethernet (en2)"},
        {"en3", "Thunderbolt (en3)"},
        {"en4", "Thunderbolt (en4)"},
        {"en5", "USB Ethernet (en5)"},
        {"awdl0", "AirDrop (awdl0)"},
        {"bridge0", "Bridge (bridge0)"},
        {"EN0", "EN0"},
        {"eth0", "eth0"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(operations::interface_display_name(name), shown) << name;
}

TEST(NetworkInterfaces, AFailedLookupIsRefusedWithTheSystemsText) {
    // The lambda's return type is written out because it returns an error value, which has to be
    // converted to the Result that the operation expects.
    auto listed =
        operations::list_network_interfaces([]() -> glowmere::util::Result<std::vector<platform::InterfaceAddress>> {
            return glowmere::util::Err(std::string("Operation not permitted"));
        });
    ASSERT_FALSE(listed);
    // The lookup's text becomes the detail word for word.
    EXPECT_EQ(listed.error(), operations::operation_error(operations::ErrorKind::Refused, "Operation not permitted"));

    auto found =
        operations::list_network_interfaces([]() -> glowmere::util::Result<std::vector<platform::InterfaceAddress>> {
            return std::vector<platform::InterfaceAddress>{v4("en0", ip(192, 168, 0, 5), ip(255, 255, 255, 0))};
        });
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    // A successful lookup passes through the same filtering and naming as the direct calls above.
    EXPECT_EQ((*found)[0].display_name, "Ethernet / Wi-Fi (en0)");
}
