#pragma once

// The arguments both discoveries take from the front end.

#include <cstdint>
#include <optional>
#include <string>

namespace glowmere::discovery {

inline constexpr std::uint64_t kDefaultDiscoveryTimeoutMs = 3000;

struct DiscoveryRequest {
    std::string bind_ip;                        // the chosen interface's address
    std::optional<std::string> broadcast_addr;  // its broadcast address
    std::optional<std::uint64_t> timeout_ms;    // the collection window

    std::uint64_t timeout_or_default() const { return timeout_ms.value_or(kDefaultDiscoveryTimeoutMs); }
};

}  // namespace glowmere::discovery
