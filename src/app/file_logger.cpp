/*
 * Formats log records as single lines, appends them to one open file and empties that file when
 * its count passes the cap. open_app_log prepares the folder and the FileLogger; install_app_log
 * hands the sink to the logging facade and chains the panic hook, so that panics are logged as
 * well. write_line takes the file lock first and the count lock inside it; code that takes both
 * must keep this order, or two threads can block each other. After opening, the count is the
 * logger's own tally and is not read back from the file.
 */
#include "app/file_logger.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <system_error>

#include "app/log_timestamp.hpp"
#include "app/panic.hpp"
#include "util/control_escape.hpp"
#include "util/os_error.hpp"

namespace glowmere::app {
namespace {

// Appending also after an emptying, so that a file emptied by someone else
// while we hold it open is continued from its start, not after a hole.
constexpr int kAppendFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
constexpr int kEmptyFlags = kAppendFlags | O_TRUNC;

util::UniqueFd open_log(const std::filesystem::path& path, int flags) {
    return util::UniqueFd(::open(path.c_str(), flags, 0666));
}

}  // namespace

std::string_view shorten_target(std::string_view target) {
    auto at = target.rfind("::");
    return at == std::string_view::npos ? target : target.substr(at + 2);
}

std::string format_log_line(std::string_view timestamp, log::Level level, std::string_view target,
                            std::string_view message) {
    std::string line;
    // The brackets, spaces and line end take 10 characters, which leaves 6 for the level name.
    // Escaping can lengthen the text; the string then grows by itself.
    line.reserve(timestamp.size() + target.size() + message.size() + 16);
    line += '[';
    line += timestamp;
    line += "] [";
    line += log::level_name(level);
    line += "] [";
    // One record, one line: whatever a target or message carries from outside.
    util::append_escaping_controls(line, shorten_target(target));
    line += "] ";
    util::append_escaping_controls(line, message);
    line += '\n';
    return line;
}

std::string session_start_line(std::string_view timestamp) {
    std::string line(1, '\n');
    line += format_log_line(timestamp, log::Level::Info, "app", "=== Glowmere Studio session started ===");
    return line;
}

std::string truncation_notice(std::string_view timestamp) {
    return format_log_line(timestamp, log::Level::Info, "logging",
                           "=== Log truncated after exceeding " + std::to_string(kLogCapBytes) + " bytes ===");
}

util::Result<std::shared_ptr<FileLogger>> FileLogger::open(const std::filesystem::path& path) {
    struct stat existing {};
    // A failed stat, as for a file that does not exist yet, counts as under the cap, and opening
    // then creates the file. A file of exactly 1048576 bytes is kept.
    const bool over_cap =
        ::stat(path.c_str(), &existing) == 0 && static_cast<std::uint64_t>(existing.st_size) > kLogCapBytes;
    util::UniqueFd file = open_log(path, over_cap ? kEmptyFlags : kAppendFlags);
    if (!file) return util::Err(util::os_error_text(errno));

    struct stat opened {};
    // Measured after opening, so a file just emptied counts from 0 and not from its old size.
    const std::uint64_t size = ::fstat(file.get(), &opened) == 0 ? static_cast<std::uint64_t>(opened.st_size) : 0;
    const std::string start = session_start_line(format_log_timestamp());
    (void)util::write_all(file.get(), start);  // a failed start line does not stop logging
    return std::make_shared<FileLogger>(path, std::move(file), size + start.size());
}

FileLogger::FileLogger(std::filesystem::path path, util::UniqueFd file, std::uint64_t byte_count)
    : path_(std::move(path)), file_(std::move(file)), count_(byte_count) {}

void FileLogger::write(log::Level level, std::string_view target, std::string_view message) {
    write_line(format_log_line(format_log_timestamp(), level, target, message));
}

void FileLogger::write_line(std::string_view line) {
    // Held until the method returns, so lines of different threads do not mix and no other record
    // lands between the emptying and its notice.
    auto file = file_.lock();
    if (!file) return;                               // poisoned: drop the record
    (void)util::write_all(file->get().get(), line);  // write errors are ignored; the count still grows

    auto count = count_.lock();
    if (!count) return;  // poisoned: no cap check
    std::uint64_t& bytes = count->get();
    // The line is already in the file when it is counted. With 1048500 bytes before and a line of
    // 100, the count is 1048600, above the cap, so the file is emptied and the count becomes the
    // length of the notice.
    bytes += line.size();
    if (bytes <= kLogCapBytes) return;

    // Over the cap: start an empty file. If that fails the count stays high
    // and the next record tries again.
    util::UniqueFd fresh = open_log(path_, kEmptyFlags);
    if (!fresh) return;
    // The old descriptor is given up only once the new one is open, so a failed open leaves the
    // logger with a file to write to.
    file->get() = std::move(fresh);
    const std::string notice = truncation_notice(format_log_timestamp());
    (void)util::write_all(file->get().get(), notice);
    bytes = notice.size();
}

void FileLogger::flush() {
    if (auto file = file_.lock(); !file) return;
}

std::uint64_t FileLogger::byte_count() { return *count_.lock_ignoring_poison(); }

void log_panic_hook(const PanicInfo& info) {
    if (!log::enabled(log::Level::Error)) return;
    log::write(log::Level::Error, "logging",
               "[panic] thread '" + std::string(info.thread_name) + "' panicked at " + std::string(info.location) +
                   ": " + std::string(info.payload));
}

std::shared_ptr<FileLogger> open_app_log(const std::filesystem::path& data_dir) {
    std::error_code ignored;
    // The error can be ignored because a missing folder makes the open below fail, and that
    // failure is reported.
    std::filesystem::create_directories(data_dir, ignored);

    auto logger = FileLogger::open(data_dir / kLogFileName);
    if (!logger) {
        const std::string text = "Failed to initialize logger: " + logger.error() + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        return nullptr;
    }
    return std::move(*logger);
}

void init_file_logger(const std::filesystem::path& data_dir) {
    if (auto logger = open_app_log(data_dir)) install_app_log(std::move(logger));
}

void install_app_log(std::shared_ptr<log::Sink> sink) {
    // Returning here also keeps the panic hook from being chained twice, which would log each
    // panic twice.
    if (!log::install_sink(std::move(sink), log::Level::Info)) return;  // one logger per process

    install_panic_runtime();
    // The previous hook is never empty, since take_panic_hook returns the default one when none is
    // set; it can be called without a check.
    PanicHook previous = take_panic_hook();
    set_panic_hook([previous = std::move(previous)](const PanicInfo& info) {
        log_panic_hook(info);
        previous(info);
    });
}

}  // namespace glowmere::app
