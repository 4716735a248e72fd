#pragma once

// Saving and loading project files (the bodies of `save_project` and
// `load_project`). Neither touches the application state.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::project {

// Checks `project_json`, stamps `metadata.saved_at` with the current UTC time
// and writes the document indented to `path` (atomically: a failed write
// leaves an existing file as it was). No directory is created.
util::Status save_project(std::string_view project_json, const std::filesystem::path& path);

// Reads the file, checks that it is a project of a supported format version
// and returns its text unchanged.
util::Result<std::string> load_project(const std::filesystem::path& path);

}  // namespace glowmere::project
