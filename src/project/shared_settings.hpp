#pragma once

// The control and MCP settings as the running application keeps them: one
// lockable record each, shared by handle between the settings commands and
// the servers. The handles never change after set-up.

#include <memory>

#include "project/settings.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::project {

using SharedControlConfig = std::shared_ptr<util::PoisonableMutex<ControlConfig>>;
using SharedMcpConfig = std::shared_ptr<util::PoisonableMutex<McpConfig>>;

inline SharedControlConfig new_shared_control_config(ControlConfig config) {
    return std::make_shared<util::PoisonableMutex<ControlConfig>>(std::move(config));
}

inline SharedMcpConfig new_shared_mcp_config(McpConfig config) {
    return std::make_shared<util::PoisonableMutex<McpConfig>>(std::move(config));
}

}  // namespace glowmere::project
