#pragma once

// The network interface choice, the list of the computer's IPv4 interfaces
// and the two discoveries (Art-Net nodes, Advatek controllers). The list is
// built from the platform's address list, which tests hand in themselves.

#include "commands/command_result.hpp"
#include "platform/network_interfaces.hpp"

namespace glowmere::commands {

// The body of `list_network_interfaces` with its address source: the JSON
// list of interface records for the IPv4 addresses that are not loopback
// (127.x.x.x), in the system's order.
CommandResult list_network_interfaces_from(const platform::InterfaceLister& lister);

}  // namespace glowmere::commands
