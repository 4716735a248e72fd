// list_network_interfaces through the real program on real interfaces: an
// address added without a broadcast address reports address | ~netmask, one
// with a broadcast address reports that one.

#include <gtest/gtest.h>

#include "discovery/e2e/discovery_e2e_support.hpp"

namespace glowmere::test {
namespace {

TEST(NetworkInterfacesE2E, BroadcastIsTheSystemsOrTheAddressWithAllHostBitsSet) {
    auto ns = NetNamespace::create("ifaces");
    if (!ns) GTEST_SKIP() << ns.error();
    auto& n = **ns;
    ASSERT_TRUE(n.ip("link add va type veth peer name vb"));
    ASSERT_TRUE(n.ip("addr add 192.168.1.20/24 dev va"));  // no brd
    ASSERT_TRUE(n.ip("addr add 10.1.2.3/16 brd 10.1.255.255 dev vb"));
    ASSERT_TRUE(n.ip("link set va up"));
    ASSERT_TRUE(n.ip("link set vb up"));
    auto program = start_program_in(n);
    const auto answer = program->call("list_network_interfaces");
    ASSERT_EQ(answer["ok"].size(), 2u) << answer.dump();
    // Records in the system's order, each written as the front end reads it.
    const std::string line = program->last_line();
    EXPECT_NE(line.find(R"({"name":"va","anzeige_name":"va","ip_adresse":"192.168.1.20",)"
                        R"("netzmaske":"255.255.255.0","broadcast":"192.168.1.255","ist_loopback":false})"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(R"({"name":"vb","anzeige_name":"vb","ip_adresse":"10.1.2.3","netzmaske":"255.255.0.0",)"
                        R"("broadcast":"10.1.255.255","ist_loopback":false})"),
              std::string::npos)
        << line;
}

}  // namespace
}  // namespace glowmere::test
