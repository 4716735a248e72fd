#pragma once

// What the server tells a client on initialize: its protocol version (or the
// client's, when the client asked for one this server speaks), its single
// capability (tools), its name and version, and the instructions for the
// assistant.

#include <array>
#include <string>
#include <string_view>

namespace glowmere::mcp {

inline constexpr std::string_view kServerProtocolVersion = "2025-03-26";
inline constexpr std::string_view kServerName = "glowmere-studio";
inline constexpr std::string_view kServerVersion = "0.1.0";

// The versions a client may ask for; the same list bounds the
// MCP-Protocol-Version header.
inline constexpr std::array<std::string_view, 5> kKnownProtocolVersions = {"2024-11-05", "2025-03-26", "2025-06-18",
                                                                           "2025-11-25", "2026-07-28"};

bool is_known_protocol_version(std::string_view version);

// The client's version when known, else the server's own.
std::string_view negotiated_protocol_version(std::string_view requested);

// The twelve lines of guidance for the assistant (618 bytes, no final line feed).
std::string_view server_instructions();

// The initialize result as compact JSON, for the version asked for.
std::string initialize_result_json(std::string_view requested_version);

}  // namespace glowmere::mcp
