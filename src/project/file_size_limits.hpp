#pragma once

// How much of each kind of file the program reads at most. Far above any real
// document of its kind; they only keep a wrong path (a disk image, a growing
// file) from exhausting memory.

#include <cstdint>

#include "util/regular_file.hpp"

namespace glowmere::project {

// Projects and the autosave copy. The front end hands a project over in one
// bridge line (at most 64 MiB with its escapes); the file written from it is
// indented, so twice that leaves room for any project the program saved. A
// real show is a few MB; reading costs about eleven times the size at its peak.
inline constexpr std::uint64_t kProjectFileLimit = 128 * util::kMiB;
inline constexpr std::uint64_t kPresetsFileLimit = 256 * util::kMiB;  // presets may hold sequences
inline constexpr std::uint64_t kScriptLibraryFileLimit = 64 * util::kMiB;
inline constexpr std::uint64_t kRecentProjectsFileLimit = 4 * util::kMiB;
inline constexpr std::uint64_t kSettingsFileLimit = 1 * util::kMiB;  // control.json, mcp.json
inline constexpr std::uint64_t kLogFileReadLimit = 16 * util::kMiB;  // the logger caps app.log at 1 MiB

}  // namespace glowmere::project
