#pragma once

// Loading the remote-control settings (control.json) at start-up and the
// shared, lockable record the application keeps them in.

#include <filesystem>
#include <memory>

#include "project/settings.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::control {

using SharedControlConfig = std::shared_ptr<util::PoisonableMutex<project::ControlConfig>>;

// control.json in `dir` (an empty `dir` means the working directory), or the
// defaults: silently when the file is missing, with a WARN line (target
// "config") when it cannot be read or is not a valid ControlConfig.
project::ControlConfig load_control_config(const std::filesystem::path& dir);

SharedControlConfig new_shared_control_config(project::ControlConfig config);

}  // namespace glowmere::control
