/*
 * Writes, finds and deletes one fixed file in the data directory. Each function works out the path
 * anew and keeps no state, so the file on disk is the only record that an autosave exists.
 * Failures come back as text for the caller.
 */
#include "project/autosave.hpp"

#include <errno.h>
#include <unistd.h>

#include "project/data_files.hpp"
#include "util/atomic_file.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace glowmere::project {
namespace {

constexpr std::string_view kInvalidPathText = "Pfad enthaelt ungueltige Unicode-Zeichen";

// Paths are raw bytes on Linux, so they are checked before being handed out as UTF-8 text.
util::Result<std::string> path_text(const std::filesystem::path& path) {
    std::string text = path.string();
    if (!util::is_valid_utf8(text)) return util::Err(std::string(kInvalidPathText));
    return text;
}

}  // namespace

util::Result<std::string> project_autosave(std::string_view project_json) {
    auto dir = data_directory();
    if (!dir) return util::Err(std::move(dir).error());
    // The directory may not exist yet on the first save.
    if (auto made = create_directory_tree(*dir); !made) return util::Err(std::move(made).error());
    const auto path = *dir / std::string(kAutosaveFileName);
    if (auto written = util::write_file_atomic(path, project_json); !written)
        return util::Err("Autosave konnte nicht geschrieben werden: " + written.error());
    // The file is already written here: an error from this step concerns only the path's text.
    return path_text(path);
}

util::Result<std::optional<std::string>> check_project_autosave() {
    auto path = data_file_path(kAutosaveFileName);
    if (!path) return util::Err(std::move(path).error());
    // An empty optional inside a success means "no autosave", which callers can tell apart from an
    // error.
    if (!file_exists(*path)) return std::optional<std::string>();
    auto text = path_text(*path);
    if (!text) return util::Err(std::move(text).error());
    return std::optional<std::string>(std::move(text).value());
}

util::Status delete_project_autosave() {
    auto path = data_file_path(kAutosaveFileName);
    if (!path) return util::Err(std::move(path).error());
    if (!file_exists(*path)) return util::Ok();
    if (::unlink(path->c_str()) != 0)
        return util::Err("Autosave konnte nicht geloescht werden: " + util::os_error_text(errno));
    return util::Ok();
}

}  // namespace glowmere::project
