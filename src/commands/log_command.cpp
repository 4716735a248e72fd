// The log commands: the front end writes its own records into app.log, reads
// and empties the file, and shows it in the file manager.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "commands/register_commands.hpp"
#include "platform/data_directory.hpp"
#include "platform/launcher.hpp"
#include "project/data_files.hpp"
#include "project/file_size_limits.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace glowmere::commands {
namespace {

constexpr std::string_view kNoDataDir = "App data directory not found: ";

util::Result<std::filesystem::path> log_file_path() {
    auto dir = platform::app_data_dir();
    if (!dir) return util::Err(std::string(kNoDataDir) + dir.error());
    return *dir / platform::kLogFileName;
}

log::Level frontend_level(std::string_view level) {
    if (level == "warn") return log::Level::Warn;
    if (level == "error") return log::Level::Error;
    return log::Level::Info;
}

}  // namespace

void register_log_commands(Dispatcher& d) {
    d.add_sync("log_frontend_error", args(arg<std::string>("level"), arg<std::string>("source"), arg<std::string>("message")),
               Uses::Nothing,
               [](const CommandEnv&, std::string level, std::string source, std::string message) -> CommandResult {
                   const log::Level lv = frontend_level(level);
                   if (log::enabled(lv)) log::write(lv, "frontend::" + source, message);
                   return ok_null();
               });

    d.add_file_sync("read_log_file", no_args(), Uses::Nothing, [](const CommandEnv&) -> CommandResult {
        auto path = log_file_path();
        if (!path) return util::Err(path.error());
        auto text = project::read_utf8_file(*path, project::kLogFileReadLimit);
        if (!text) return util::Err("Failed to read log file: " + text.error());
        return ok_text(*text);
    });

    d.add_file_sync("clear_log_file", no_args(), Uses::Nothing, [](const CommandEnv&) -> CommandResult {
        auto path = log_file_path();
        if (!path) return util::Err(path.error());
        util::UniqueFd fd(::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd) return util::Err("Failed to clear log file: " + util::os_error_text(errno));
        return ok_null();
    });

    d.add_sync("reveal_log_file", no_args(), Uses::Nothing, [](const CommandEnv&) -> CommandResult {
        auto path = log_file_path();
        if (!path) return util::Err(path.error());
        if (!util::is_valid_utf8(path->native())) return util::Err(std::string("Log path contains invalid characters"));
        if (auto started = platform::reveal_in_file_manager(*path); !started)
            return util::Err("Failed to open Finder: " + started.error());
        return ok_null();
    });
}

}  // namespace glowmere::commands
