#pragma once

// Which names a server answers to in the Host header. A page of another site
// that rebinds its own name to this machine (DNS rebinding) still sends that
// name, so a server that answers only to its own names cannot be driven that
// way. The REST and MCP servers share this rule.

#include <optional>
#include <string>
#include <string_view>

namespace glowmere::platform::http {

// The body of the 403 answer to a request the Host rule refuses.
inline constexpr std::string_view kInvalidHostText = "Forbidden: invalid Host header";

// A header value as the Host rule judges it: empty when absent or when a byte
// is outside 0x20..0x7E and not a tab.
std::string readable_header_value(std::optional<std::string_view> value);

// The text before the last colon, or the whole value without one. The cut is
// made at the last colon whatever comes before it, so "[::1]" without a port
// is cut inside its brackets.
std::string_view host_part(std::string_view host_value);

// "localhost", "127.0.0.1", "::1" or "[::1]", compared byte for byte.
bool is_loopback_host_part(std::string_view host);

class HostRule {
public:
    // Loopback names only.
    HostRule() = default;

    // The rule for a listener bound to `bind` (the address text of the
    // settings, without port): on a loopback address the loopback names only;
    // elsewhere also the configured address (an IP literal, IPv6 in brackets,
    // or a host name compared without regard to ASCII case); on a wildcard
    // address ("0.0.0.0", "::") any IP literal, since every address of the
    // machine is then its own and a rebinding page always sends a name.
    static HostRule for_bind(std::string_view bind);

    // Whether a request whose Host header has this value (as read by
    // readable_header_value) may pass.
    bool allows(std::string_view host_value) const;

private:
    std::string own_name_;  // empty: none beyond the loopback names
    bool any_ip_literal_ = false;
};

}  // namespace glowmere::platform::http
