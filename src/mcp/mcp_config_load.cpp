/*
 * Binds the shared settings loader to the MCP config file name, its labels and its parser, so
 * reading and fallback stay in load_settings_file.
 */
#include "mcp/mcp_config_load.hpp"

#include "project/settings_file_load.hpp"
#include "project/settings_json.hpp"
#include "project/settings_store.hpp"

namespace glowmere::mcp {

project::LoadedSettings<project::McpConfig> load_mcp_config(const std::filesystem::path& dir) {
    return project::load_settings_file<project::McpConfig>(
        dir, {project::kMcpConfigFileName, "MCP config", "MCP config"},
        [](std::string_view text) { return project::deserialize_mcp_config(text); });
}

}  // namespace glowmere::mcp
