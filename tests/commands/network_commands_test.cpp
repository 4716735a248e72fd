// The interface list built from address lists the test hands in, and the
// interface choice.

#include "command_harness.hpp"
#include "commands/network_commands.hpp"

using glowmere::platform::InterfaceAddress;
using glowmere::testing::CommandHarness;
using glowmere::testing::StateView;
using namespace glowmere;

namespace {

constexpr std::uint32_t ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

// An empty mask or broadcast means the system gave none, which is a different input from a mask of
// 0.
InterfaceAddress v4(std::string name, std::uint32_t address, std::optional<std::uint32_t> mask,
                    std::optional<std::uint32_t> broadcast = std::nullopt) {
    InterfaceAddress a;
    a.name = std::move(name);
    a.family = InterfaceAddress::Family::IPv4;
    a.address = address;
    a.netmask = mask;
    a.broadcast = broadcast;
    return a;
}

// The command's answer for an address list the system would give.
std::string records_json(std::vector<InterfaceAddress> addresses) {
    // The answer comes from a callback, so the same code path can be fed a fixed list here and an
    // error in the failure test.
    auto r = commands::list_network_interfaces_from(
        [&]() -> util::Result<std::vector<InterfaceAddress>> { return addresses; });
    EXPECT_TRUE(r.ok());
    // EXPECT_TRUE does not stop the test, so the result is checked again before it is read; the
    // empty string then fails the caller's comparison as well.
    return r.ok() ? r->json : std::string();
}

TEST(NetworkInterfaces, RecordsForNonLoopbackIPv4AddressesInSystemOrder) {
    // Only name and family are set, since an IPv6 entry is to be dropped. It shares the name en0
    // with a kept entry, so the family decides and not the name.
    InterfaceAddress v6;
    v6.name = "en0";
    v6.family = InterfaceAddress::Family::IPv6;
    const std::vector<InterfaceAddress> list = {
        v4("lo", ip(127, 0, 0, 1), ip(255, 0, 0, 0)),
        v6,
        v4("en0", ip(192, 168, 1, 20), ip(255, 255, 255, 0), ip(192, 168, 1, 255)),
        v4("en6", ip(192, 168, 1, 20), ip(255, 255, 255, 0)),  // no broadcast given: computed
        v4("bridge0", ip(10, 1, 2, 3), ip(0, 0, 0, 0)),        // netmask 0: none
        v4("awdl0", ip(10, 9, 8, 7), std::nullopt),            // no netmask at all
        v4("en0", ip(172, 16, 0, 5), ip(255, 240, 0, 0)),      // a second address of en0
        v4("lo2", ip(127, 1, 2, 3), ip(255, 255, 255, 0)),
    };
    EXPECT_EQ(
        records_json(list),
        "["
        R"j({"name":"en0","anzeige_name":"Ethernet / Wi-Fi (en0)","ip_adresse":"192.168.1.20","netzmaske":"255.255.255.0","broadcast":"192.168.1.255","ist_loopback":false},)j"
        R"j({"name":"en6","anzeige_name":"en6","ip_adresse":"192.168.1.20","netzmaske":"255.255.255.0","broadcast":"192.168.1.255","ist_loopback":false},)j"
        R"j({"name":"bridge0","anzeige_name":"Bridge (bridge0)","ip_adresse":"10.1.2.3","netzmaske":"0.0.0.0","broadcast":null,"ist_loopback":false},)j"
        R"j({"name":"awdl0","anzeige_name":"AirDrop (awdl0)","ip_adresse":"10.9.8.7","netzmaske":"0.0.0.0","broadcast":null,"ist_loopback":false},)j"
        R"j({"name":"en0","anzeige_name":"Ethernet / Wi-Fi (en0)","ip_adresse":"172.16.0.5","netzmaske":"255.240.0.0","broadcast":"172.31.255.255","ist_loopback":false})j"
        "]");
    EXPECT_EQ(records_json({v4("lo", ip(127, 0, 0, 1), ip(255, 0, 0, 0))}), "[]");
}

TEST(NetworkInterfaces, EnumerationFailureIsReportedWithItsText) {
    auto r = commands::list_network_interfaces_from(
        []() -> util::Result<std::vector<InterfaceAddress>> { return util::Err("Too many open files"); });
    ASSERT_FALSE(r.ok());
    // The system's own text is kept behind the German prefix, so the cause reaches the user.
    EXPECT_EQ(r.error(), "Interfaces ermitteln fehlgeschlagen: Too many open files");
}

TEST(NetworkInterfaces, TheSystemListOfThisMachineIsServed) {
    // Whatever this machine has, the command answers a list and never lists loopback.
    CommandHarness h;
    auto r = h.call("list_network_interfaces");
    ASSERT_TRUE(r.ok) << r.json;
    // A machine with nothing but loopback gives an empty list, and the loop then has nothing to
    // check.
    for (const auto& record : r.value()) {
        EXPECT_NE(record["ip_adresse"].get<std::string>().rfind("127.", 0), 0u);
        EXPECT_EQ(record["ist_loopback"], false);
    }
}

TEST(NetworkInterfaces, TheChoiceIsStoredUncheckedAndAnnounced) {
    CommandHarness h;
    for (const char* ip_text : {"192.168.1.20", "", "not an address"}) {
        // Each round must see only its own event, or the count of one below would fail from the
        // second round on.
        h.clear_events();
        ASSERT_TRUE(h.call("set_network_interface", nlohmann::json{{"ip", ip_text}}.dump()).ok);
        // An empty text is stored as an empty string, which is not the same as no choice at all.
        h.with_state([&](StateView& s) { EXPECT_EQ(s.network_interface, std::optional<std::string>(ip_text)); });
        ASSERT_EQ(h.events().size(), 1u);
        EXPECT_EQ(h.events()[0].name, "geraete-aktualisiert");
        EXPECT_EQ(h.events()[0].payload_json, "null");
    }
}

}  // namespace
