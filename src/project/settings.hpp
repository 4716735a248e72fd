#pragma once

// The remote-control settings (control.json) and the MCP settings (mcp.json).

#include <cstdint>
#include <optional>
#include <string>

namespace glowmere::project {

struct RestConfig {
    bool enabled = false;
    std::uint16_t port = 9848;
    std::string bind = "127.0.0.1";
    std::string password_hash;  // "<salt hex>:<sha256 hex>", empty: no token asked
    friend bool operator==(const RestConfig&, const RestConfig&) = default;
};

struct OscConfig {
    bool enabled = false;
    std::uint16_t port = 9000;
    std::string bind = "127.0.0.1";
    friend bool operator==(const OscConfig&, const OscConfig&) = default;
};

struct ControlConfig {
    RestConfig rest;
    OscConfig osc;
    friend bool operator==(const ControlConfig&, const ControlConfig&) = default;
};

struct McpConfig {
    bool enabled = false;
    std::uint16_t port = 9847;
    std::string password_hash;
    friend bool operator==(const McpConfig&, const McpConfig&) = default;
};

// A change to the MCP settings; an absent field leaves the setting as it is.
struct McpUpdate {
    std::optional<bool> enabled;
    std::optional<std::uint16_t> port;
    std::optional<std::string> password;  // plain text; empty removes the password
    friend bool operator==(const McpUpdate&, const McpUpdate&) = default;
};

}  // namespace glowmere::project
