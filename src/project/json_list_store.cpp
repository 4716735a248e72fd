/*
 * Resolves a list file's name through data_file_path, then reads or replaces its text whole. An
 * I/O error gets the store's own prefix, while an error from finding the path or making the
 * directory is passed on as it is.
 */
#include "project/json_list_store.hpp"

#include "project/data_files.hpp"
#include "util/atomic_file.hpp"

namespace glowmere::project {

util::Result<std::optional<std::string>> read_list_file(const JsonListFile& file) {
    auto path = data_file_path(file.file_name);
    if (!path) return util::Err(std::move(path).error());
    // An absent file is a success without text, which callers can tell apart from a file that
    // exists but can't be read.
    if (!file_exists(*path)) return std::optional<std::string>();
    auto text = read_utf8_file(*path, file.size_limit);
    if (!text) return util::Err(std::string(file.read_failed) + text.error());
    return std::optional<std::string>(std::move(text).value());
}

util::Status write_list_file(const JsonListFile& file, std::string_view text) {
    auto path = data_file_path(file.file_name);
    if (!path) return util::Err(std::move(path).error());
    // A bare file name has an empty parent path, so there is no directory to make.
    if (path->has_parent_path())
        if (auto made = create_directory_tree(path->parent_path()); !made) return made;
    if (auto written = util::write_file_atomic(*path, text); !written)
        return util::Err(std::string(file.write_failed) + written.error());
    return util::Ok();
}

std::string entry_not_found(const JsonListFile& file, std::string_view id) {
    return std::string(file.entry_name) + " mit ID '" + std::string(id) + "' nicht gefunden";
}

}  // namespace glowmere::project
