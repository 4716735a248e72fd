#pragma once

// The operating system's list of interface addresses, one entry per address
// of every interface, in the system's order. Readers of it (the interface
// list command, the Art-Net node) take what they need; tests build lists.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace glowmere::platform {

struct InterfaceAddress {
    enum class Family { IPv4, IPv6, Other };

    std::string name;  // the interface's system name ("eth0", "en0")
    Family family = Family::Other;
    // IPv4 only, in host byte order.
    std::uint32_t address = 0;
    std::optional<std::uint32_t> netmask;
    // Only for interfaces with the broadcast flag, and only when the system
    // holds one for this address.
    std::optional<std::uint32_t> broadcast;

    friend bool operator==(const InterfaceAddress&, const InterfaceAddress&) = default;
};

using InterfaceLister = std::function<util::Result<std::vector<InterfaceAddress>>()>;

// getifaddrs; the error is the system's text for the failure.
util::Result<std::vector<InterfaceAddress>> list_interface_addresses();

// "a.b.c.d" of an IPv4 address in host byte order.
std::string ipv4_text(std::uint32_t address);

}  // namespace glowmere::platform
