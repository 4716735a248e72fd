/*
 * Locates the stores' files and creates directories, turning failures into results that carry a
 * fixed prefix plus the underlying text. data_file_path builds on data_directory and passes its
 * error on unchanged.
 */
#include "project/data_files.hpp"

#include <sys/stat.h>

#include "platform/data_directory.hpp"
#include "util/regular_file.hpp"
#include "util/utf8.hpp"

namespace glowmere::project {

bool file_exists(const std::filesystem::path& path) {
    struct stat info {};
    // stat also succeeds for a directory, so true does not promise a regular file.
    return ::stat(path.c_str(), &info) == 0;
}

util::Result<std::filesystem::path> data_directory() {
    auto dir = platform::app_data_dir();
    if (!dir) return util::Err(std::string(kNoDataDirPrefix) + dir.error());
    return std::move(dir).value();
}

util::Result<std::filesystem::path> data_file_path(std::string_view file_name) {
    auto dir = data_directory();
    if (!dir) return util::Err(std::move(dir).error());
    return *dir / std::string(file_name);
}

util::Status create_directory_tree(const std::filesystem::path& dir) {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing, and an existing
    // directory counts as success.
    std::filesystem::create_directories(dir, ec);
    if (ec) return util::Err(std::string(kCreateDirPrefix) + ec.message());
    return util::Ok();
}

}  // namespace glowmere::project
