/*
 * Reads the remote-control settings by giving the general settings loader a directory, the file's
 * name with its labels for messages, and the parser for ControlConfig.
 */
#include "control/control_config_load.hpp"

#include "project/settings_file_load.hpp"
#include "project/settings_json.hpp"
#include "project/settings_store.hpp"

namespace glowmere::control {

project::LoadedSettings<project::ControlConfig> load_control_config(const std::filesystem::path& dir) {
    return project::load_settings_file<project::ControlConfig>(
        dir, {project::kControlConfigFileName, "control config", "Control config"},
        [](std::string_view text) { return project::deserialize_control_config(text); });
}

}  // namespace glowmere::control
