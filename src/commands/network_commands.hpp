#pragma once

// The network interface choice, the list of the computer's IPv4 interfaces
// and the two discoveries (Art-Net nodes, Advatek controllers). The list is
// built from the platform's address list, which tests hand in themselves.

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_result.hpp"
#include "platform/network_interfaces.hpp"

namespace glowmere::commands {

// The name shown for an interface ("Ethernet / Wi-Fi (en0)"); others as they are.
std::string interface_display_name(std::string_view name);

// The JSON list of interface records for the IPv4 addresses that are not
// loopback (127.x.x.x), in the given order.
std::string network_interface_records_json(const std::vector<platform::InterfaceAddress>& addresses);

// The body of `list_network_interfaces` with its address source.
CommandResult list_network_interfaces_from(const platform::InterfaceLister& lister);

}  // namespace glowmere::commands
