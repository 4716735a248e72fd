#include "control/control_config_load.hpp"

#include "json/record.hpp"
#include "project/data_files.hpp"
#include "util/log.hpp"

namespace glowmere::control {
namespace {

constexpr std::string_view kTarget = "config";

// The record reading of control.json: rest and osc may be left out (their
// default records), enabled and port are required inside each.
json::Status read_rest(const json::Value& v, project::RestConfig& out) {
    return json::read_record(v, "RestConfig", out,
                             {
                                 json::field("enabled", &project::RestConfig::enabled),
                                 json::field("port", &project::RestConfig::port),
                                 json::field("bind", &project::RestConfig::bind, json::Presence::Default),
                                 json::field("password_hash", &project::RestConfig::password_hash,
                                             json::Presence::Default),
                             });
}

json::Status read_osc(const json::Value& v, project::OscConfig& out) {
    return json::read_record(v, "OscConfig", out,
                             {
                                 json::field("enabled", &project::OscConfig::enabled),
                                 json::field("port", &project::OscConfig::port),
                                 json::field("bind", &project::OscConfig::bind, json::Presence::Default),
                             });
}

json::Status read_control(const json::Value& v, project::ControlConfig& out) {
    return json::read_record(v, "ControlConfig", out,
                             {
                                 json::field("rest", &project::ControlConfig::rest, json::Presence::Default, read_rest),
                                 json::field("osc", &project::ControlConfig::osc, json::Presence::Default, read_osc),
                             });
}

}  // namespace

project::ControlConfig load_control_config(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / kControlConfigFileName;
    if (!project::file_exists(path)) return {};
    auto text = project::read_utf8_file(path);
    if (!text) {
        log::warn(kTarget, "Failed to read control config: {}", text.error());
        return {};
    }
    auto config = json::read_text<project::ControlConfig>(*text, read_control);
    if (!config) {
        log::warn(kTarget, "Control config invalid, using defaults: {}", config.error().to_string());
        return {};
    }
    return std::move(config).value();
}

SharedControlConfig new_shared_control_config(project::ControlConfig config) {
    return std::make_shared<util::PoisonableMutex<project::ControlConfig>>(std::move(config));
}

}  // namespace glowmere::control
