/*
 * Writes log records to app.log and repeats the serious ones on standard error. init_program_log
 * picks the sink from what is at hand: the plain file logger, the mirror alone, or both joined in
 * one sink. With neither, it installs nothing.
 */
#include "app/stderr_mirrored_log.hpp"

#include <string>

#include "app/log_timestamp.hpp"

namespace glowmere::app {

StderrMirroredLog::StderrMirroredLog(std::shared_ptr<FileLogger> file, std::shared_ptr<platform::StderrWriter> mirror)
    : file_(std::move(file)), mirror_(std::move(mirror)) {}

void StderrMirroredLog::write(log::Level level, std::string_view target, std::string_view message) {
    // Formatted once, so both places carry the same line, timestamp included.
    const std::string line = format_log_line(format_log_timestamp(), level, target, message);
    if (file_) file_->write_line(line);
    if (mirror_ && (level == log::Level::Warn || level == log::Level::Error)) mirror_->write_line(line);
}

// Only the file is flushed; nothing here waits for mirrored lines.
void StderrMirroredLog::flush() {
    if (file_) file_->flush();
}

void init_program_log(const util::Result<std::filesystem::path>& data_dir,
                      std::shared_ptr<platform::StderrWriter> mirror) {
    std::shared_ptr<FileLogger> file = data_dir ? open_app_log(*data_dir) : nullptr;
    if (!mirror) {
        if (file) install_app_log(std::move(file));
        return;
    }
    // Without a file, write would drop records below WARN anyway, so Warn is enough as the sink's
    // level.
    if (!file) {
        (void)log::install_sink(std::make_shared<StderrMirroredLog>(nullptr, std::move(mirror)), log::Level::Warn);
        return;
    }
    install_app_log(std::make_shared<StderrMirroredLog>(std::move(file), std::move(mirror)));
}

}  // namespace glowmere::app
