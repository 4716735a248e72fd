#pragma once

// Reading a settings file at start-up: a missing file silently gives the
// defaults, an unreadable or invalid one gives them with a WARN line (target
// "config"), since a broken settings file must never keep the program from
// starting.

#include <filesystem>
#include <string>
#include <string_view>

#include "project/data_files.hpp"
#include "project/file_size_limits.hpp"
#include "util/log.hpp"
#include "util/result.hpp"

namespace glowmere::project {

// How the WARN lines name the file: "Failed to read <read_name>: <error>" and
// "<invalid_name> invalid, using defaults: <error>".
struct SettingsFileNames {
    std::string_view file_name;     // "control.json"
    std::string_view read_name;     // "control config"
    std::string_view invalid_name;  // "Control config"
};

inline constexpr std::string_view kSettingsLogTarget = "config";

// Which file was looked at and what came of it, for the start-up block,
// which names the file where the WARN line does not.
struct SettingsFileOutcome {
    enum class State { Missing, Read, Unreadable, Invalid };
    std::filesystem::path path;
    State state = State::Missing;
    std::string reason;  // Unreadable, Invalid: the error of the WARN line
};

template <class T>
struct LoadedSettings {
    T settings;
    SettingsFileOutcome file;
};

// `file_name` in `dir` (an empty `dir` means the working directory) read with
// `deserialize`, or `T{}`.
template <class T, class Deserialize>
LoadedSettings<T> load_settings_file(const std::filesystem::path& dir, const SettingsFileNames& names,
                                     Deserialize deserialize) {
    using State = SettingsFileOutcome::State;
    const std::filesystem::path path = dir / names.file_name;
    if (!file_exists(path)) return {T{}, {path, State::Missing, {}}};
    auto text = read_utf8_file(path, kSettingsFileLimit);
    if (!text) {
        log::warn(kSettingsLogTarget, "Failed to read {}: {}", names.read_name, text.error());
        return {T{}, {path, State::Unreadable, std::move(text).error()}};
    }
    util::Result<T> settings = deserialize(*text);
    if (!settings) {
        log::warn(kSettingsLogTarget, "{} invalid, using defaults: {}", names.invalid_name, settings.error());
        return {T{}, {path, State::Invalid, std::move(settings).error()}};
    }
    return {std::move(settings).value(), {path, State::Read, {}}};
}

}  // namespace glowmere::project
