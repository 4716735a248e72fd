#pragma once

// Writing control.json and mcp.json. Both hold a token or password hash, so
// they are written with mode 0600 (atomically: a failed write keeps the old file).

#include <filesystem>
#include <string_view>

#include "project/settings.hpp"
#include "util/result.hpp"

namespace glowmere::project {

inline constexpr std::string_view kControlConfigFileName = "control.json";
inline constexpr std::string_view kMcpConfigFileName = "mcp.json";

// Writes `config` to control.json in `dir`; error "Failed to save control config: " and the system's text.
util::Status save_control_config(const std::filesystem::path& dir, const ControlConfig& config);

// Writes `config` to mcp.json in `dir`; error "Failed to save MCP config: " and the system's text.
util::Status save_mcp_config(const std::filesystem::path& dir, const McpConfig& config);

}  // namespace glowmere::project
