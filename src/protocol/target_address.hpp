#pragma once

// Target keys ("host:port") of the output routes and their resolution to
// IPv4 socket addresses.

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::protocol {

inline constexpr std::uint16_t kArtNetPort = 6454;
inline constexpr std::uint16_t kSacnPort = 5568;

struct TargetAddress {
    std::string host;
    std::uint16_t port = 0;
    bool port_given = false;  // false when the key had no usable port and the default was taken

    // "<host>:<port>"
    std::string key() const;
};

// Splits at the last ':'. The port is decimal 0..65535 with an optional
// leading '+'; an empty, malformed or too large port gives `default_port`.
TargetAddress split_target_key(std::string_view key, std::uint16_t default_port);

// Resolves an IPv4 host (dotted quad or host name) and port. May block on
// name lookup: call it when a sender is set up, not per packet.
util::Result<sockaddr_in> resolve_ipv4(const std::string& host, std::uint16_t port);

// Parses a dotted-quad IPv4 address only (no lookup).
util::Result<sockaddr_in> parse_ipv4(const std::string& host, std::uint16_t port);

// "<a.b.c.d>:<port>"
std::string format_socket_address(const sockaddr_in& address);

}  // namespace glowmere::protocol
