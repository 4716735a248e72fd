#pragma once

// Project files, the autosave copy and the list of recent projects. None of
// them touches the application's state. Failures are Refused with the file
// layer's text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "operations/operation_error.hpp"

namespace glowmere::operations {

// Checks the document, stamps its save time and writes it (atomically).
OpStatus save_project(std::string_view project_json, const std::filesystem::path& path);

// The file's text unchanged, once it is checked to be a project of a known version.
OpResult<std::string> load_project(const std::filesystem::path& path);

// Writes the autosave copy and returns its full path.
OpResult<std::string> project_autosave(std::string_view project_json);

// The autosave copy's full path when it exists.
OpResult<std::optional<std::string>> check_project_autosave();

// A missing copy is no error.
OpStatus delete_project_autosave();

// The stored list's text, "[]" without a file.
OpResult<std::string> load_recent_projects();

OpStatus save_recent_projects(std::string_view list_json);

}  // namespace glowmere::operations
