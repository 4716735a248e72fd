#pragma once

// Changes to the MCP and remote-control settings, worked out in full before
// anything is stored: an update that is refused leaves the stored record as
// it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "json/writer.hpp"
#include "project/settings.hpp"
#include "util/result.hpp"

namespace glowmere::project {

inline constexpr std::uint16_t kMcpMinPort = 1024;

// What the MCP settings commands answer with; never the hash itself.
struct McpStatus {
    bool enabled = false;
    std::uint16_t port = 0;
    bool password_set = false;
    std::string url;  // "http://127.0.0.1:<port>/mcp"
    friend bool operator==(const McpStatus&, const McpStatus&) = default;
};

McpStatus mcp_status_of(const McpConfig& config);
void write_value(json::Writer& w, const McpStatus& status);

struct McpUpdateError {
    enum class Kind {
        PortBelowMinimum,  // below kMcpMinPort
        RandomFailed,      // no salt could be drawn: `detail` is the generator's text
    };
    Kind kind = Kind::PortBelowMinimum;
    std::string detail;
};

// The record after `update`; `current` is not touched. A given empty password
// removes the hash, a non-empty one gets a new stored hash (8-byte salt).
util::Result<McpConfig, McpUpdateError> apply_mcp_update(const McpConfig& current, const McpUpdate& update);

// Replaces the whole record by `incoming`, except that an incoming REST
// `password_hash` that is empty (or was left out) keeps `stored_rest_hash`:
// a settings save never drops the REST token. Removing it is the token
// command's job.
ControlConfig merge_control_settings(ControlConfig incoming, std::string_view stored_rest_hash);

// A new REST `password_hash` for `token` (16-byte salt), or "" for "".
util::Result<std::string> rest_token_hash(std::string_view token);

}  // namespace glowmere::project
