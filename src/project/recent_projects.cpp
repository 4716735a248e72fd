/*
 * Stores and returns the recent-projects list as plain text without parsing it, creating the data
 * directory on the way to a save.
 */
#include "project/recent_projects.hpp"

#include "project/data_files.hpp"
#include "project/file_size_limits.hpp"
#include "util/atomic_file.hpp"

namespace glowmere::project {

util::Result<std::string> load_recent_projects() {
    auto path = data_file_path(kRecentProjectsFileName);
    if (!path) return util::Err(std::move(path).error());
    // Checked before reading so that first use, with no file yet, gives an empty list, while a
    // file that exists but cannot be read is reported as an error.
    if (!file_exists(*path)) return std::string("[]");
    auto text = read_utf8_file(*path, kRecentProjectsFileLimit);
    if (!text) return util::Err("Datei konnte nicht gelesen werden: " + text.error());
    return std::move(text).value();
}

util::Status save_recent_projects(std::string_view list_json) {
    auto dir = data_directory();
    if (!dir) return util::Err(std::move(dir).error());
    if (auto made = create_directory_tree(*dir); !made) return made;
    if (auto written = util::write_file_atomic(*dir / std::string(kRecentProjectsFileName), list_json); !written)
        return util::Err("Datei konnte nicht geschrieben werden: " + written.error());
    return util::Ok();
}

}  // namespace glowmere::project
