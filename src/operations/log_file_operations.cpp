/*
 * Writes front-end messages to the log and reads, empties or reveals the log file. The file
 * operations all get their path from log_file_path and hand on its error unchanged.
 */
#include "operations/log_file_operations.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/data_directory.hpp"
#include "platform/launcher.hpp"
#include "project/data_files.hpp"
#include "project/file_size_limits.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace glowmere::operations {
namespace {

// The match is exact, so "WARN", "debug" or an empty level is logged as Info.
log::Level frontend_level(std::string_view level) {
    if (level == "warn") return log::Level::Warn;
    if (level == "error") return log::Level::Error;
    return log::Level::Info;
}

}  // namespace

void log_frontend_record(std::string_view level, std::string_view source, std::string_view message) {
    const log::Level lv = frontend_level(level);
    // Checked first so that a suppressed level costs no string building.
    if (log::enabled(lv)) log::write(lv, "frontend::" + std::string(source), message);
}

OpResult<std::filesystem::path> log_file_path() {
    auto dir = platform::app_data_dir();
    if (!dir) return op_err(ErrorKind::DataDirMissing, std::move(dir).error());
    return *dir / platform::kLogFileName;
}

OpResult<std::string> read_log_file() {
    auto path = log_file_path();
    if (!path) return util::Err(std::move(path).error());
    // The limit bounds how much of a grown log is loaded into memory.
    auto text = project::read_utf8_file(*path, project::kLogFileReadLimit);
    if (!text) return op_err(ErrorKind::Refused, std::move(text).error());
    return std::move(text).value();
}

OpStatus clear_log_file() {
    auto path = log_file_path();
    if (!path) return util::Err(std::move(path).error());
    // O_TRUNC empties the file in place instead of deleting it, and O_CREAT makes clearing a
    // missing log succeed with an empty file.
    util::UniqueFd fd(::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    // errno is read at once, before another call can overwrite it.
    if (!fd) return op_err(ErrorKind::Refused, util::os_error_text(errno));
    return op_ok();
}

OpStatus reveal_log_file() {
    auto path = log_file_path();
    if (!path) return util::Err(std::move(path).error());
    // Checked before launching, so a path that is not UTF-8 gets its own error instead of a failed
    // launch.
    if (!util::is_valid_utf8(path->native())) return op_err(ErrorKind::PathNotUtf8);
    if (auto started = platform::reveal_in_file_manager(*path); !started)
        return op_err(ErrorKind::LaunchFailed, std::move(started).error());
    return op_ok();
}

}  // namespace glowmere::operations
