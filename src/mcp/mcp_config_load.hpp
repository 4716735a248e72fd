#pragma once

// Loading the MCP settings (mcp.json) at start-up.

#include <filesystem>

#include "project/settings.hpp"
#include "project/settings_file_load.hpp"

namespace glowmere::mcp {

// mcp.json in `dir` (an empty `dir` means the working directory), or the
// defaults: silently when the file is missing, with a WARN line (target
// "config") when it cannot be read or is not a valid McpConfig. Values are
// taken as they stand (any port, any hash text). With the file's path and
// what came of reading it.
project::LoadedSettings<project::McpConfig> load_mcp_config(const std::filesystem::path& dir);

}  // namespace glowmere::mcp
