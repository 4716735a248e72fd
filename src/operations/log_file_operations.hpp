#pragma once

// The application's log file as the front end handles it: its records go
// in, the file is read, emptied and shown in the file manager. Every file
// action fails with DataDirMissing first (detail: why the data directory
// could not be found).

#include <filesystem>
#include <string>
#include <string_view>

#include "operations/operation_error.hpp"

namespace glowmere::operations {

// Writes a front-end record under "frontend::<source>" at "warn", "error" or,
// for any other level text, info.
void log_frontend_record(std::string_view level, std::string_view source, std::string_view message);

// <data directory>/app.log.
OpResult<std::filesystem::path> log_file_path();

// The file's text (within the log read limit); Refused with the reading error.
OpResult<std::string> read_log_file();

// Empties the file in place, creating it when missing: the logger keeps
// appending through its own descriptor, so the file is never replaced.
// Refused with the system's text.
OpStatus clear_log_file();

// Opens the file manager on the log's folder. PathNotUtf8, LaunchFailed.
OpStatus reveal_log_file();

}  // namespace glowmere::operations
