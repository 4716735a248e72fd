/*
 * Pins how a target key splits into host and port for two protocol defaults, and how numeric IPv4
 * text turns into a socket address and back.
 */
#include "protocol/target_address.hpp"

#include <gtest/gtest.h>

namespace glowmere::protocol {
namespace {

TEST(TargetKey, SplitsAtTheLastColonWithProtocolDefaults) {
    struct Case {
        const char* key;
        const char* host;
        std::uint16_t artnet_port;
        std::uint16_t sacn_port;
    };
    // A suffix that is no valid port is still cut from the host, and the default passed in takes
    // its place: `:70000` exceeds 65535, so the ports are 6454 and 5568. A leading `+` is
    // accepted; `host:1:2` keeps `host:1` as host.
    const Case cases[] = {
        {"192.168.1.50:6454", "192.168.1.50", 6454, 6454},    {"192.168.1.50", "192.168.1.50", 6454, 5568},
        {"192.168.1.50:abc", "192.168.1.50", 6454, 5568},     {"192.168.1.50:+7000", "192.168.1.50", 7000, 7000},
        {"192.168.1.50:70000", "192.168.1.50", 6454, 5568},   {"192.168.1.50:", "192.168.1.50", 6454, 5568},
        {"192.168.1.50:+", "192.168.1.50", 6454, 5568},       {"192.168.1.50:-1", "192.168.1.50", 6454, 5568},
        {"192.168.1.50:65535", "192.168.1.50", 65535, 65535}, {"host:1:2", "host:1", 2, 2},
    };
    for (const auto& c : cases) {
        auto artnet = split_target_key(c.key, kArtNetPort);
        auto sacn = split_target_key(c.key, kSacnPort);
        EXPECT_EQ(artnet.host, c.host) << c.key;
        EXPECT_EQ(artnet.port, c.artnet_port) << c.key;
        EXPECT_EQ(sacn.port, c.sacn_port) << c.key;
    }
    // key() is built from the parsed port, so `+7000` comes back as `7000` and a missing port
    // appears as the default.
    EXPECT_EQ(split_target_key("10.0.0.1:+7000", kArtNetPort).key(), "10.0.0.1:7000");
    EXPECT_EQ(split_target_key("10.0.0.1", kSacnPort).key(), "10.0.0.1:5568");
}

TEST(TargetKey, ResolvesNumericAddressesWithoutLookup) {
    auto address = resolve_ipv4("127.0.0.1", 6454);
    ASSERT_TRUE(address.ok());
    EXPECT_EQ(format_socket_address(*address), "127.0.0.1:6454");
    EXPECT_FALSE(parse_ipv4("not-an-address", 1).ok());
    EXPECT_FALSE(parse_ipv4("300.1.1.1", 1).ok());
}

}  // namespace
}  // namespace glowmere::protocol
