/*
 * Turns the system's address list into the interfaces offered for output, and lets the two network
 * searches answer in the operations' own types. A listing runs from the lister through the IPv4
 * and loopback filter, and each address kept gets its shown name and broadcast address. Nothing is
 * remembered between calls. An error from the lister or the Art-Net search becomes Refused with
 * its text moved along.
 */
#include "operations/network_operations.hpp"

#include <array>
#include <utility>

#include "discovery/artpoll_discovery.hpp"

namespace glowmere::operations {
namespace {

// The names the macOS design spells out for its usual interfaces.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kDisplayNames{{
    {"en0", "Ethernet / Wi-Fi (en0)"},
    {"en1", "Ethernet / Wi-Fi (en1)"},
    {"en2", "USB Ethernet (en2)"},
    {"en3", "Thunderbolt (en3)"},
    {"en4", "Thunderbolt (en4)"},
    {"en5", "USB Ethernet (en5)"},
    {"awdl0", "AirDrop (awdl0)"},
    {"bridge0", "Bridge (bridge0)"},
}};

bool is_loopback(std::uint32_t address) { return (address >> 24) == 127; }

}  // namespace

std::string interface_display_name(std::string_view name) {
    for (const auto& [system_name, shown] : kDisplayNames)
        if (system_name == name) return std::string(shown);
    return std::string(name);
}

std::optional<std::uint32_t> broadcast_address(const platform::InterfaceAddress& a) {
    if (a.broadcast) return a.broadcast;
    const std::uint32_t mask = a.netmask.value_or(0);
    if (mask == 0) return std::nullopt;
    return a.address | ~mask;
}

std::vector<NetworkInterface> usable_interfaces(const std::vector<platform::InterfaceAddress>& addresses) {
    std::vector<NetworkInterface> out;
    for (const auto& a : addresses) {
        if (a.family != platform::InterfaceAddress::Family::IPv4 || is_loopback(a.address)) continue;
        // Entries are per address, not per interface: a name that comes with two IPv4 addresses
        // appears twice.
        out.push_back({a.name, interface_display_name(a.name), a.address, a.netmask.value_or(0), broadcast_address(a)});
    }
    return out;
}

OpResult<std::vector<NetworkInterface>> list_network_interfaces(const platform::InterfaceLister& lister) {
    auto addresses = lister();
    if (!addresses) return op_err(ErrorKind::Refused, std::move(addresses).error());
    return usable_interfaces(*addresses);
}

boost::asio::awaitable<OpResult<std::vector<protocol::ArtNetNode>>> discover_artnet_nodes(
    discovery::DiscoveryRequest request) {
    auto discovering = discovery::discover_artnet_nodes(std::move(request));
    auto nodes = co_await std::move(discovering);
    if (!nodes) co_return op_err(ErrorKind::Refused, std::move(nodes).error());
    co_return std::move(nodes).value();
}

boost::asio::awaitable<discovery::AdvatekList> discover_advatek_controllers(discovery::DiscoveryRequest request) {
    auto discovering = discovery::run_advatek_discovery(std::move(request));
    co_return co_await std::move(discovering);
}

}  // namespace glowmere::operations
