#pragma once

// Loading the remote-control settings (control.json) at start-up.

#include <filesystem>

#include "project/settings.hpp"
#include "project/settings_file_load.hpp"

namespace glowmere::control {

// control.json in `dir` (an empty `dir` means the working directory), or the
// defaults: silently when the file is missing, with a WARN line (target
// "config") when it cannot be read or is not a valid ControlConfig; with
// the file's path and what came of reading it.
project::LoadedSettings<project::ControlConfig> load_control_config(const std::filesystem::path& dir);

}  // namespace glowmere::control
