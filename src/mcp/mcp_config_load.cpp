#include "mcp/mcp_config_load.hpp"

#include "json/record.hpp"
#include "project/data_files.hpp"
#include "util/log.hpp"

namespace glowmere::mcp {
namespace {

constexpr std::string_view kTarget = "config";

json::Status read_mcp(const json::Value& v, project::McpConfig& out) {
    return json::read_record(v, "McpConfig", out,
                             {
                                 json::field("enabled", &project::McpConfig::enabled),
                                 json::field("port", &project::McpConfig::port),
                                 json::field("password_hash", &project::McpConfig::password_hash,
                                             json::Presence::Default),
                             });
}

}  // namespace

project::McpConfig load_mcp_config(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / kMcpConfigFileName;
    if (!project::file_exists(path)) return {};
    auto text = project::read_utf8_file(path);
    if (!text) {
        log::warn(kTarget, "Failed to read MCP config: {}", text.error());
        return {};
    }
    auto config = json::read_text<project::McpConfig>(*text, read_mcp);
    if (!config) {
        log::warn(kTarget, "MCP config invalid, using defaults: {}", config.error().to_string());
        return {};
    }
    return std::move(config).value();
}

SharedMcpConfig new_shared_mcp_config(project::McpConfig config) {
    return std::make_shared<util::PoisonableMutex<project::McpConfig>>(std::move(config));
}

}  // namespace glowmere::mcp
