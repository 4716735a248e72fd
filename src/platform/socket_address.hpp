#pragma once

// "<host>:<port>" texts as the servers' settings give them: an IPv4 literal,
// a bracketed IPv6 literal or a host name, a colon, a port in decimal. The
// text is resolved into every address it names, in the resolver's order;
// a server tries them in turn and keeps the first that binds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include "util/result.hpp"

namespace glowmere::platform {

inline constexpr std::string_view kNoAddressesText = "could not resolve to any addresses";

struct HostPort {
    std::string host;  // without brackets
    std::uint16_t port = 0;
};

// Splits at the last colon. Errors: "invalid socket address" (no colon),
// "invalid port value".
util::Result<HostPort> split_host_port(std::string_view text);

// Blocking resolution (getaddrinfo for names); literals never block.
// Errors: the split errors, the resolver's text, or kNoAddressesText.
util::Result<std::vector<boost::asio::ip::address>> resolve_host(const HostPort& host_port);

}  // namespace glowmere::platform
