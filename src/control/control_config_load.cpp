#include "control/control_config_load.hpp"

#include "project/data_files.hpp"
#include "project/settings_json.hpp"
#include "project/settings_store.hpp"
#include "util/log.hpp"

namespace glowmere::control {
namespace {

constexpr std::string_view kTarget = "config";

}  // namespace

project::ControlConfig load_control_config(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / project::kControlConfigFileName;
    if (!project::file_exists(path)) return {};
    auto text = project::read_utf8_file(path);
    if (!text) {
        log::warn(kTarget, "Failed to read control config: {}", text.error());
        return {};
    }
    auto config = project::deserialize_control_config(*text);
    if (!config) {
        log::warn(kTarget, "Control config invalid, using defaults: {}", config.error());
        return {};
    }
    return std::move(config).value();
}

SharedControlConfig new_shared_control_config(project::ControlConfig config) {
    return std::make_shared<util::PoisonableMutex<project::ControlConfig>>(std::move(config));
}

}  // namespace glowmere::control
