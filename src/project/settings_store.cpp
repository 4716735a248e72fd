/*
 * Serializes a settings record and replaces its file in the given directory, putting the record's
 * name in front of any write error.
 */
#include "project/settings_store.hpp"

#include "project/settings_json.hpp"
#include "util/atomic_file.hpp"

namespace glowmere::project {

namespace {
// Read and write for the owner, nothing for group and others.
constexpr mode_t kPrivateFileMode = 0600;
}

util::Status save_control_config(const std::filesystem::path& dir, const ControlConfig& config) {
    // Unlike save_recent_projects, this creates no directory first, so `dir` should exist by now.
    auto written = util::write_file_atomic(dir / std::string(kControlConfigFileName), serialize_control_config(config),
                                           kPrivateFileMode);
    if (!written) return util::Err("Failed to save control config: " + written.error());
    return util::Ok();
}

util::Status save_mcp_config(const std::filesystem::path& dir, const McpConfig& config) {
    auto written =
        util::write_file_atomic(dir / std::string(kMcpConfigFileName), serialize_mcp_config(config), kPrivateFileMode);
    if (!written) return util::Err("Failed to save MCP config: " + written.error());
    return util::Ok();
}

}  // namespace glowmere::project
