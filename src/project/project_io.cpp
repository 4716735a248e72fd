/*
 * Both directions parse the whole document into records, but only saving writes from them:
 * `save_project` stamps and serializes the parsed project, while `load_project` uses it as a check
 * and hands back the text it read.
 */
#include "project/project_io.hpp"

#include "project/data_files.hpp"
#include "project/file_size_limits.hpp"
#include "project/project_file.hpp"
#include "util/atomic_file.hpp"
#include "util/rfc3339.hpp"

namespace glowmere::project {
namespace {
constexpr std::string_view kInvalidProject = "Ungueltige Projektdatei: ";
}

util::Status save_project(std::string_view project_json, const std::filesystem::path& path) {
    auto project = deserialize_project_file(project_json);
    if (!project) return util::Err(std::string(kInvalidProject) + project.error());
    // Set before serializing, replacing any time the caller sent.
    project->metadata.saved_at = util::rfc3339_utc_now();
    const std::string text = serialize_project_file_pretty(*project);
    if (auto written = util::write_file_atomic(path, text); !written)
        return util::Err("Datei konnte nicht geschrieben werden: " + written.error());
    return util::Ok();
}

util::Result<std::string> load_project(const std::filesystem::path& path) {
    auto text = read_utf8_file(path, kProjectFileLimit);
    if (!text) return util::Err("Datei konnte nicht gelesen werden: " + text.error());
    auto project = deserialize_project_file(*text);
    if (!project) return util::Err(std::string(kInvalidProject) + project.error());
    // Checked after parsing, so a newer document whose fields do not fit is reported as invalid
    // instead. Versions 0 and 1 pass, 2 is refused.
    if (project->format_version > kProjectFormatVersion)
        return util::Err("Nicht unterstuetzte Format-Version: " + std::to_string(project->format_version) +
                         ". Maximal unterstuetzt: 1");
    return std::move(text).value();
}

}  // namespace glowmere::project
