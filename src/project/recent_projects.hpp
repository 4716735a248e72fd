#pragma once

// The front end's list of recently used project files, `letzte_projekte.json`
// in the application data directory, stored and returned as opaque text.

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "util/result.hpp"

namespace glowmere::project {

inline constexpr std::string_view kRecentProjectsFileName = "letzte_projekte.json";

// The file's text unchanged, or "[]" when there is no file.
util::Result<std::string> load_recent_projects();

// Writes `list_json` unchanged (atomically), creating the directory first.
util::Status save_recent_projects(std::string_view list_json);

// Names the list's document for the record reference: any JSON, never read.
struct RecentProjectList {};
inline std::string json_type_text(json::TypeTag<RecentProjectList>) { return json::record_link("RecentProjectList"); }

}  // namespace glowmere::project
