#pragma once

// The autosave copy of the project being edited, `autosave.glowmere` in the
// application data directory. The text is stored and handed back as given.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::project {

inline constexpr std::string_view kAutosaveFileName = "autosave.glowmere";

// Writes `project_json` unchanged (atomically) and returns the file's full path.
util::Result<std::string> project_autosave(std::string_view project_json);

// The file's full path when it exists, else nothing. The file is not read.
util::Result<std::optional<std::string>> check_project_autosave();

// Removes the file; a missing file is no error.
util::Status delete_project_autosave();

}  // namespace glowmere::project
