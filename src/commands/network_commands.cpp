#include "commands/network_commands.hpp"

#include <array>
#include <utility>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "discovery/advatek_discovery.hpp"
#include "discovery/artpoll_discovery.hpp"
#include "json/writer.hpp"
#include "operations/device_operations.hpp"
#include "protocol/advatek_controller.hpp"
#include "protocol/artnet_node.hpp"

namespace glowmere::commands {
namespace {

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

// The system's broadcast address, else the address with every host bit set,
// else (no netmask) none.
std::optional<std::uint32_t> broadcast_of(const platform::InterfaceAddress& a) {
    if (a.broadcast) return a.broadcast;
    const std::uint32_t mask = a.netmask.value_or(0);
    if (mask == 0) return std::nullopt;
    return a.address | ~mask;
}

CommandResult set_network_interface(const CommandEnv& env, std::string ip) {
    auto chosen = operations::set_network_interface(*env.services, std::move(ip));
    if (!chosen) return util::Err(error_text(chosen.error(), {}));
    return ok_null();
}

using boost::asio::awaitable;

constexpr auto kDiscoveryArgs = args(arg<std::string>("bindIp"), arg<std::optional<std::string>>("broadcastAddr"),
                                     arg<std::optional<std::uint64_t>>("timeoutMs"));

awaitable<CommandResult> start_artnet_discovery(CommandEnv, std::string bind_ip,
                                                std::optional<std::string> broadcast_addr,
                                                std::optional<std::uint64_t> timeout_ms) {
    discovery::DiscoveryRequest request{std::move(bind_ip), std::move(broadcast_addr), timeout_ms};
    auto discovering = discovery::discover_artnet_nodes(std::move(request));
    auto nodes = co_await std::move(discovering);
    if (!nodes) co_return util::Err(std::move(nodes).error());
    co_return ok_raw_json(protocol::artnet_nodes_json(*nodes));
}

// Never fails once its arguments are read: a pass that fails is logged and
// adds nothing.
awaitable<CommandResult> start_advatek_discovery(CommandEnv, std::string bind_ip,
                                                 std::optional<std::string> broadcast_addr,
                                                 std::optional<std::uint64_t> timeout_ms) {
    discovery::DiscoveryRequest request{std::move(bind_ip), std::move(broadcast_addr), timeout_ms};
    auto discovering = discovery::run_advatek_discovery(std::move(request));
    auto controllers = co_await std::move(discovering);
    co_return ok_raw_json(protocol::advatek_controllers_json(controllers));
}

}  // namespace

std::string interface_display_name(std::string_view name) {
    for (const auto& [system_name, shown] : kDisplayNames)
        if (system_name == name) return std::string(shown);
    return std::string(name);
}

std::string network_interface_records_json(const std::vector<platform::InterfaceAddress>& addresses) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_array();
    for (const auto& a : addresses) {
        if (a.family != platform::InterfaceAddress::Family::IPv4) continue;
        if ((a.address >> 24) == 127) continue;
        const auto broadcast = broadcast_of(a);
        w.begin_object();
        w.member("name", a.name);
        w.member("anzeige_name", interface_display_name(a.name));
        w.member("ip_adresse", platform::ipv4_text(a.address));
        w.member("netzmaske", platform::ipv4_text(a.netmask.value_or(0)));
        w.key("broadcast");
        if (broadcast)
            w.string(platform::ipv4_text(*broadcast));
        else
            w.null();
        w.member("ist_loopback", false);
        w.end_object();
    }
    w.end_array();
    return out;
}

CommandResult list_network_interfaces_from(const platform::InterfaceLister& lister) {
    auto addresses = lister();
    if (!addresses) return util::Err("Interfaces ermitteln fehlgeschlagen: " + addresses.error());
    return ok_raw_json(network_interface_records_json(*addresses));
}

void register_network_commands(Dispatcher& d) {
    d.add_sync("set_network_interface", args(arg<std::string>("ip")), Uses::State, set_network_interface);
    d.add_sync("list_network_interfaces", no_args(), Uses::Nothing, [](const CommandEnv&) {
        return list_network_interfaces_from(platform::list_interface_addresses);
    });
    d.add_async("start_artnet_discovery", kDiscoveryArgs, Uses::Nothing, start_artnet_discovery);
    d.add_async("start_advatek_discovery", kDiscoveryArgs, Uses::Nothing, start_advatek_discovery);
}

}  // namespace glowmere::commands
