#pragma once

// The two checks every request to the MCP listener passes, in this order,
// before the transport sees it: the Host guard (only names of the loopback
// host, against DNS rebinding) and the bearer check (the MCP password, when
// one is set, read anew for every request).

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/host_rule.hpp"
#include "platform/http/message.hpp"
#include "project/shared_settings.hpp"

namespace glowmere::mcp {

inline constexpr std::string_view kHostRejection = platform::http::kInvalidHostText;
inline constexpr std::string_view kConfigUnavailable = "MCP config unavailable";
inline constexpr std::string_view kMissingToken = "Missing or empty Bearer token";
inline constexpr std::string_view kInvalidToken = "Invalid Bearer token";
inline constexpr std::string_view kBearerChallenge = "Bearer realm=\"Glowmere MCP\"";

// The Host value as the guard judges it (the rule shared with REST).
using platform::http::readable_header_value;

// None when the request may pass (the Host rule of a loopback listener);
// otherwise 403 "Forbidden: invalid Host header", after a WARN line (target
// "mcp") quoting the value.
std::optional<platform::http::Response> mcp_host_guard(const platform::http::Request& request);

// The token of an Authorization value: after exactly "Bearer " or "bearer ",
// trimmed of blanks and tabs. None when absent, unreadable, of another form
// or empty.
std::optional<std::string> presented_mcp_token(std::optional<std::string_view> authorization);

// None when the request may pass; otherwise 500 "MCP config unavailable"
// (poisoned settings lock), 401 "Missing or empty Bearer token" with the
// challenge header, or 401 "Invalid Bearer token". Nothing is logged.
std::optional<platform::http::Response> mcp_bearer_auth(const project::SharedMcpConfig& config,
                                                        const platform::http::Request& request);

}  // namespace glowmere::mcp
