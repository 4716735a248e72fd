#pragma once

// The network side of the device set-up: the interfaces outputs can go out
// on, and the searches for Art-Net nodes and Advatek controllers from one of
// them. Choosing the interface is a device-list change (device_operations.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "discovery/advatek_discovery.hpp"
#include "discovery/discovery_request.hpp"
#include "operations/operation_error.hpp"
#include "platform/network_interfaces.hpp"
#include "protocol/artnet_node.hpp"

namespace glowmere::operations {

struct NetworkInterface {
    std::string name;          // the system's name
    std::string display_name;  // see interface_display_name
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;  // 0 when the system gives none
    std::optional<std::uint32_t> broadcast;
};

// The name shown for an interface ("Ethernet / Wi-Fi (en0)"); others as they are.
std::string interface_display_name(std::string_view name);

// The system's broadcast address, else the address with every host bit set,
// else (no netmask) none.
std::optional<std::uint32_t> broadcast_address(const platform::InterfaceAddress& address);

// The IPv4 addresses that are not loopback (127.x.x.x), in the given order.
std::vector<NetworkInterface> usable_interfaces(const std::vector<platform::InterfaceAddress>& addresses);

// usable_interfaces of what `lister` finds; Refused with the system's text.
OpResult<std::vector<NetworkInterface>> list_network_interfaces(const platform::InterfaceLister& lister);

// The Art-Net nodes answering a poll; Refused with the text of the socket
// step that failed.
boost::asio::awaitable<OpResult<std::vector<protocol::ArtNetNode>>> discover_artnet_nodes(
    discovery::DiscoveryRequest request);

// The Advatek controllers found; never fails (a failed pass is logged and adds nothing).
boost::asio::awaitable<discovery::AdvatekList> discover_advatek_controllers(discovery::DiscoveryRequest request);

}  // namespace glowmere::operations
