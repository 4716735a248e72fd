// The log commands: the front end writes its own records into app.log, reads
// and empties the file, and shows it in the file manager. The file actions
// are the log-file operations'; the texts are these commands' own.

#include <string>

#include "commands/register_commands.hpp"
#include "operations/log_file_operations.hpp"

namespace glowmere::commands {
namespace {

constexpr std::string_view kNoDataDir = "App data directory not found: ";

// The missing data directory as every log command says it, else `prefix` and the detail.
std::string log_error_text(const operations::OperationError& error, std::string_view prefix) {
    if (error.kind == operations::ErrorKind::DataDirMissing) return std::string(kNoDataDir) + error.detail;
    return std::string(prefix) + error.detail;
}

CommandResult read_log_file(const CommandEnv&) {
    auto text = operations::read_log_file();
    if (!text) return util::Err(log_error_text(text.error(), "Failed to read log file: "));
    return ok_text(*text);
}

CommandResult clear_log_file(const CommandEnv&) {
    auto cleared = operations::clear_log_file();
    if (!cleared) return util::Err(log_error_text(cleared.error(), "Failed to clear log file: "));
    return ok_null();
}

CommandResult reveal_log_file(const CommandEnv&) {
    auto revealed = operations::reveal_log_file();
    if (!revealed) {
        if (revealed.error().kind == operations::ErrorKind::PathNotUtf8)
            return util::Err(std::string("Log path contains invalid characters"));
        return util::Err(log_error_text(revealed.error(), "Failed to open Finder: "));
    }
    return ok_null();
}

}  // namespace

void register_log_commands(Dispatcher& d) {
    d.about("Write a front-end record into app.log (level error or warn; anything else is info)", Answer::null());
    d.add_sync("log_frontend_error",
               args(arg<std::string>("level"), arg<std::string>("source"), arg<std::string>("message")), Uses::Nothing,
               [](const CommandEnv&, std::string level, std::string source, std::string message) -> CommandResult {
                   operations::log_frontend_record(level, source, message);
                   return ok_null();
               });
    d.about("Read app.log", Answer::text("the log file's content"));
    d.add_file_sync("read_log_file", no_args(), Uses::Nothing, read_log_file);
    d.about("Empty app.log", Answer::null());
    d.add_file_sync("clear_log_file", no_args(), Uses::Nothing, clear_log_file);
    d.about("Open the folder holding app.log with xdg-open", Answer::null());
    d.add_sync("reveal_log_file", no_args(), Uses::Nothing, reveal_log_file);
}

}  // namespace glowmere::commands
