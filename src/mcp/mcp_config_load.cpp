#include "mcp/mcp_config_load.hpp"

#include "project/data_files.hpp"
#include "project/settings_json.hpp"
#include "project/settings_store.hpp"
#include "util/log.hpp"

namespace glowmere::mcp {
namespace {

constexpr std::string_view kTarget = "config";

}  // namespace

project::McpConfig load_mcp_config(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / project::kMcpConfigFileName;
    if (!project::file_exists(path)) return {};
    auto text = project::read_utf8_file(path);
    if (!text) {
        log::warn(kTarget, "Failed to read MCP config: {}", text.error());
        return {};
    }
    auto config = project::deserialize_mcp_config(*text);
    if (!config) {
        log::warn(kTarget, "MCP config invalid, using defaults: {}", config.error());
        return {};
    }
    return std::move(config).value();
}

SharedMcpConfig new_shared_mcp_config(project::McpConfig config) {
    return std::make_shared<util::PoisonableMutex<project::McpConfig>>(std::move(config));
}

}  // namespace glowmere::mcp
