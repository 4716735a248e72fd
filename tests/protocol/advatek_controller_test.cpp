#include "protocol/advatek_controller.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace glowmere::protocol {
namespace {

AdvatekController controller(std::string ip, std::string mac, std::string generation = "Mk3") {
    AdvatekController c;
    c.ip_adresse = std::move(ip);
    c.mac_adresse = std::move(mac);
    c.generation = std::move(generation);
    return c;
}

TEST(AdvatekControllerLists, Mk12PassKeysOnTheMac) {
    std::vector<AdvatekController> list;
    EXPECT_TRUE(add_by_mac(list, controller("10.0.0.20", "AA:00:00:00:00:01", "Mk1/Mk2")));
    EXPECT_FALSE(add_by_mac(list, controller("10.0.0.21", "AA:00:00:00:00:01", "Mk1/Mk2")));
    EXPECT_TRUE(add_by_mac(list, controller("10.0.0.20", "AA:00:00:00:00:02", "Mk1/Mk2")));
    EXPECT_EQ(list.size(), 2u);
}

TEST(AdvatekControllerLists, MacOrAddressFirstOneWins) {
    std::vector<AdvatekController> list;
    EXPECT_TRUE(add_by_mac_or_address(list, controller("10.0.0.20", "AA:00:00:00:00:01", "Mk1/Mk2")));
    // Same MAC from the other pass: dropped, the Mk1/Mk2 entry stays.
    EXPECT_FALSE(add_by_mac_or_address(list, controller("10.0.0.99", "AA:00:00:00:00:01")));
    // No MAC, same address: dropped.
    EXPECT_FALSE(add_by_mac_or_address(list, controller("10.0.0.20", "")));
    // Empty ipAddr twice without MAC: the second is a duplicate.
    EXPECT_TRUE(add_by_mac_or_address(list, controller("", "")));
    EXPECT_FALSE(add_by_mac_or_address(list, controller("", "")));
    // Two controllers without MAC at different addresses: both kept.
    EXPECT_TRUE(add_by_mac_or_address(list, controller("10.0.0.30", "")));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].generation, "Mk1/Mk2");
}

}  // namespace
}  // namespace glowmere::protocol
