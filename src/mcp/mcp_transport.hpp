#pragma once

// The streamable-HTTP transport of MCP behind the request guards: JSON-RPC
// messages by POST (answered with one JSON body), a server-sent event stream
// by GET (nothing but the reconnection delay and a keep-alive comment, since
// the server never speaks first), the end of a session by DELETE. Faults of
// the HTTP exchange are answered here with fixed texts, without the dispatch.

#include <chrono>
#include <memory>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "mcp/session_store.hpp"
#include "mcp/tool_frame.hpp"
#include "platform/http/message.hpp"

namespace glowmere::mcp {

inline constexpr std::string_view kSessionHeader = "Mcp-Session-Id";
inline constexpr std::string_view kProtocolVersionHeader = "MCP-Protocol-Version";
inline constexpr std::chrono::seconds kKeepAliveInterval{15};
inline constexpr std::chrono::milliseconds kReconnectDelay{3000};

struct TransportOptions {
    std::chrono::milliseconds keep_alive = kKeepAliveInterval;
    std::size_t max_sessions = kMaxSessions;
    std::chrono::seconds session_idle_limit = kSessionIdleLimit;
    std::chrono::seconds session_idle_before_drop = kSessionIdleBeforeDrop;
};

// The answer to an initialize that finds the session store full of sessions
// in use (503, plain text).
inline constexpr std::string_view kSessionsFullText =
    "Service Unavailable: too many active sessions; try again when one has ended";

class McpTransport : public std::enable_shared_from_this<McpTransport> {
public:
    McpTransport(ToolEnv env, TransportOptions options = {});

    boost::asio::awaitable<platform::http::Reply> handle(const platform::http::Request& request);

    SessionStore& sessions() { return sessions_; }

private:
    boost::asio::awaitable<platform::http::Reply> post(const platform::http::Request& request);
    platform::http::Reply open_stream(const platform::http::Request& request);
    platform::http::Reply end_session(const platform::http::Request& request);

    ToolEnv env_;
    TransportOptions options_;
    SessionStore sessions_;
};

// The transport's own Host check (after the guard): none when the host is
// "localhost", "127.0.0.1" or "::1" (brackets and a port allowed).
std::optional<platform::http::Response> check_transport_host(const platform::http::Request& request);

// Browsers send Origin; only pages of the loopback host may call. None when
// absent or loopback (http or https; localhost, 127.0.0.0/8, [::1]).
std::optional<platform::http::Response> check_origin(const platform::http::Request& request);

// Whether an Accept value lists `media_type` (parameters ignored, case-insensitive).
bool accepts(std::string_view accept_value, std::string_view media_type);

}  // namespace glowmere::mcp
