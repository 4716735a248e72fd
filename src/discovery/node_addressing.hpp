#pragma once

// Which of the machine's addresses the Art-Net node gives as its own, where
// its reply is broadcast, and which addresses a discovery treats as the
// machine itself. All from one reading of the interface list each.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/network_interfaces.hpp"
#include "util/result.hpp"

namespace glowmere::discovery {

using InterfaceList = util::Result<std::vector<platform::InterfaceAddress>>;

// The first IPv4 address (loopback included, in the system's order) on the
// poller's subnet: (address XOR poller) AND netmask is zero. 0 (0.0.0.0) when
// none matches or the list could not be read.
std::uint32_t own_address_for(std::uint32_t poller, const InterfaceList& interfaces);

// The broadcast address of the first IPv4 entry holding `own`: the system's,
// else `own` with every host bit set. None when no entry holds it.
std::optional<std::uint32_t> broadcast_address_for(std::uint32_t own, const InterfaceList& interfaces);

// The dotted texts of every IPv4 address of the machine; empty when the list
// could not be read.
std::vector<std::string> own_address_texts(const InterfaceList& interfaces);

}  // namespace glowmere::discovery
