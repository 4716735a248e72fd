#pragma once

// Where the per-user files of the application live (settings, stores, autosave,
// the log): $XDG_DATA_HOME/<bundle identifier>, else
// $HOME/.local/share/<bundle identifier>.

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::platform {

// The application's bundle identifier; it also names the data directory.
inline constexpr std::string_view kBundleIdentifier = "com.harlo.glowmerestudio";

// The log file in the data directory: written by the file logger, read and
// emptied by the log commands.
inline constexpr std::string_view kLogFileName = "app.log";

// Resolves the application data directory. Does not create it.
// XDG_DATA_HOME counts only when it is an absolute path; HOME is taken from the
// environment when set and non-empty, else from the user database.
util::Result<std::filesystem::path> app_data_dir();

}  // namespace glowmere::platform
