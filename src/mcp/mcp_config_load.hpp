#pragma once

// Loading the MCP settings (mcp.json) at start-up and the shared, lockable
// record the application keeps them in.

#include <filesystem>
#include <memory>

#include "project/settings.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::mcp {

using SharedMcpConfig = std::shared_ptr<util::PoisonableMutex<project::McpConfig>>;

// mcp.json in `dir` (an empty `dir` means the working directory), or the
// defaults: silently when the file is missing, with a WARN line (target
// "config") when it cannot be read or is not a valid McpConfig. Values are
// taken as they stand (any port, any hash text).
project::McpConfig load_mcp_config(const std::filesystem::path& dir);

SharedMcpConfig new_shared_mcp_config(project::McpConfig config);

}  // namespace glowmere::mcp
