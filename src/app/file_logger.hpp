#pragma once

// The log file: every record of the logging facade becomes one line of
// app.log in the application data directory, written unbuffered. The file is
// kept to about 1 MiB: once the running byte count passes the cap, the file is
// emptied and starts again with a notice.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/panic.hpp"
#include "platform/data_directory.hpp"
#include "util/log.hpp"
#include "util/poisonable_mutex.hpp"
#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace glowmere::app {

inline constexpr std::uint64_t kLogCapBytes = 1048576;
using platform::kLogFileName;

// The part of a target after its last "::" ("frontend::panel" -> "panel").
std::string_view shorten_target(std::string_view target);

// "[<timestamp>] [LEVEL] [<short target>] <message>\n"; control characters of
// target and message are escaped (util/control_escape.hpp).
std::string format_log_line(std::string_view timestamp, log::Level level, std::string_view target,
                            std::string_view message);
// "\n[<timestamp>] [INFO] [app] === Glowmere Studio session started ===\n"
std::string session_start_line(std::string_view timestamp);
// "[<timestamp>] [INFO] [logging] === Log truncated after exceeding 1048576 bytes ===\n"
std::string truncation_notice(std::string_view timestamp);

class FileLogger final : public log::Sink {
public:
    // Opens the file for a new session: a file over the cap is emptied first,
    // otherwise records are appended. Writes the session start line. The
    // error is the operating system's text.
    static util::Result<std::shared_ptr<FileLogger>> open(const std::filesystem::path& path);

    // `byte_count`: bytes already in the file as far as this logger knows.
    FileLogger(std::filesystem::path path, util::UniqueFd file, std::uint64_t byte_count);

    // One record: formatted before any lock is taken; then, under the file
    // lock, written whole and counted (count lock inside the file lock).
    void write(log::Level level, std::string_view target, std::string_view message) override;
    // A line made by format_log_line, written and counted the same way.
    void write_line(std::string_view line);
    // Records are never buffered; this only waits for a write in progress.
    void flush() override;

    std::uint64_t byte_count();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    util::PoisonableMutex<util::UniqueFd> file_;
    util::PoisonableMutex<std::uint64_t> count_;
};

// The panic hook that writes "[panic] thread '<name>' panicked at <location>:
// <payload>" at ERROR (target "logging") when a logger is installed.
void log_panic_hook(const PanicInfo& info);

// Set-up: creates the folder, opens app.log in it, installs the logger with
// INFO as the most detailed level and chains the logging panic hook in front
// of the previous one. When the file cannot be opened it writes "Failed to
// initialize logger: <error>" to standard error and installs nothing.
void init_file_logger(const std::filesystem::path& data_dir);
// Its two halves: the folder and the opened file (null after the message on
// standard error), and the installation of a sink that writes the file.
std::shared_ptr<FileLogger> open_app_log(const std::filesystem::path& data_dir);
void install_app_log(std::shared_ptr<log::Sink> sink);

}  // namespace glowmere::app
