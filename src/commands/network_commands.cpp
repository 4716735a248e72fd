/*
 * Answers the network commands by calling the matching operation and turning its result into JSON,
 * null or an error text. Choosing an interface works on the services' state; listing and discovery
 * do without it. The list is answered at once, while the two discoveries are coroutines that build
 * a request, wait for the operation and then serialise what it found.
 */
#include "commands/network_commands.hpp"

#include <utility>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "json/writer.hpp"
#include "operations/device_operations.hpp"
#include "operations/network_operations.hpp"
#include "protocol/discovery_records_json.hpp"

namespace glowmere::commands {
namespace {

// The writer appends to out, so out is declared first and returned only after the array is closed.
// No interfaces give an empty array.
std::string interface_records_json(const std::vector<operations::NetworkInterface>& interfaces) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_array();
    for (const auto& i : interfaces) {
        w.begin_object();
        w.member("name", i.name);
        w.member("anzeige_name", i.display_name);
        w.member("ip_adresse", platform::ipv4_text(i.address));
        w.member("netzmaske", platform::ipv4_text(i.netmask));
        // The key is written even when the interface has no broadcast address, with null as its
        // value, so all records have the same six keys.
        w.key("broadcast");
        if (i.broadcast) w.string(platform::ipv4_text(*i.broadcast));
        else w.null();
        // A constant, because loopback addresses are already left out of the list.
        w.member("ist_loopback", false);
        w.end_object();
    }
    w.end_array();
    return out;
}

CommandResult set_network_interface(const CommandEnv& env, std::string ip) {
    auto chosen = operations::set_network_interface(*env.services, std::move(ip));
    if (!chosen) return util::Err(error_text(chosen.error(), {}));
    return ok_null();
}

using boost::asio::awaitable;

// Shared by both discoveries, so a change here has to be made in the parameters of both handlers.
constexpr auto kDiscoveryArgs = args(arg<std::string>("bindIp"), arg<std::optional<std::string>>("broadcastAddr"),
                                     arg<std::optional<std::uint64_t>>("timeoutMs"));

// The parameters are taken by value so that the coroutine keeps its own copies while it is
// suspended; references could dangle by then.
awaitable<CommandResult> start_artnet_discovery(CommandEnv, std::string bind_ip,
                                                std::optional<std::string> broadcast_addr,
                                                std::optional<std::uint64_t> timeout_ms) {
    discovery::DiscoveryRequest request{std::move(bind_ip), std::move(broadcast_addr), timeout_ms};
    auto discovering = operations::discover_artnet_nodes(std::move(request));
    // An awaitable is move-only and can be awaited once, hence the std::move.
    auto nodes = co_await std::move(discovering);
    // The operation's detail is the whole error text here; error_text is not involved.
    if (!nodes) co_return util::Err(std::move(nodes).error().detail);
    co_return ok_raw_json(protocol::artnet_nodes_json(*nodes));
}

// Never fails once its arguments are read: a pass that fails is logged and
// adds nothing.
awaitable<CommandResult> start_advatek_discovery(CommandEnv, std::string bind_ip,
                                                 std::optional<std::string> broadcast_addr,
                                                 std::optional<std::uint64_t> timeout_ms) {
    discovery::DiscoveryRequest request{std::move(bind_ip), std::move(broadcast_addr), timeout_ms};
    auto discovering = operations::discover_advatek_controllers(std::move(request));
    // Yields the controllers directly and not a result that could hold an error, so there is
    // nothing to check before serialising.
    auto controllers = co_await std::move(discovering);
    co_return ok_raw_json(protocol::advatek_controllers_json(controllers));
}

}  // namespace

// The lister is a parameter so that the JSON can be built from other addresses than the computer's
// own.
CommandResult list_network_interfaces_from(const platform::InterfaceLister& lister) {
    auto interfaces = operations::list_network_interfaces(lister);
    if (!interfaces) return util::Err("Interfaces ermitteln fehlgeschlagen: " + interfaces.error().detail);
    return ok_raw_json(interface_records_json(*interfaces));
}

void register_network_commands(Dispatcher& d) {
    d.about("Choose the network interface the output is sent from, by its IPv4 address", Answer::null());
    d.add_sync("set_network_interface", args(arg<std::string>("ip")), Uses::State, set_network_interface);
    d.about("List the computer's IPv4 interfaces, loopback left out", Answer::list("interface records"));
    // Binds the command to the platform's real address source.
    d.add_sync("list_network_interfaces", no_args(), Uses::Nothing,
               [](const CommandEnv&) { return list_network_interfaces_from(platform::list_interface_addresses); });
    d.about("Look for Art-Net nodes with ArtPoll and wait for their replies", Answer::list("the nodes found"));
    d.add_async("start_artnet_discovery", kDiscoveryArgs, Uses::Nothing, start_artnet_discovery);
    d.about("Look for Advatek controllers and wait for their replies", Answer::list("the controllers found"));
    d.add_async("start_advatek_discovery", kDiscoveryArgs, Uses::Nothing, start_advatek_discovery);
}

}  // namespace glowmere::commands
