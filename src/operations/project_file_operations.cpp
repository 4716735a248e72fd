/*
 * Passes project, autosave and recent-list calls on to the project layer and converts each outcome
 * with from_store, so callers see one error type whichever file was involved. No state is kept
 * here and no services handle is needed.
 */
#include "operations/project_file_operations.hpp"

#include "operations/store_outcome.hpp"
#include "project/autosave.hpp"
#include "project/project_io.hpp"
#include "project/recent_projects.hpp"

namespace glowmere::operations {

OpStatus save_project(std::string_view project_json, const std::filesystem::path& path) {
    return from_store(project::save_project(project_json, path));
}

OpResult<std::string> load_project(const std::filesystem::path& path) {
    return from_store(project::load_project(path));
}

OpResult<std::string> project_autosave(std::string_view project_json) {
    return from_store(project::project_autosave(project_json));
}

// Two levels of result: success holding an empty optional means there is no copy, while an error
// means the check itself failed.
OpResult<std::optional<std::string>> check_project_autosave() { return from_store(project::check_project_autosave()); }

OpStatus delete_project_autosave() { return from_store(project::delete_project_autosave()); }

OpResult<std::string> load_recent_projects() { return from_store(project::load_recent_projects()); }

OpStatus save_recent_projects(std::string_view list_json) {
    return from_store(project::save_recent_projects(list_json));
}

}  // namespace glowmere::operations
