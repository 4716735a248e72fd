#pragma once

// File helpers shared by the project stores: whole-file UTF-8 reads, the
// existence test, and the application data directory with the stores' texts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/text_file.hpp"

namespace glowmere::project {

inline constexpr std::string_view kNoDataDirPrefix = "App-Datenverzeichnis konnte nicht ermittelt werden: ";
inline constexpr std::string_view kCreateDirPrefix = "Verzeichnis konnte nicht erstellt werden: ";
using util::kInvalidUtf8Text;

// Reads the whole file, a regular file of at most `limit` bytes; the error is
// the system's text, the reader's text or kInvalidUtf8Text.
using util::read_utf8_file;

// A file exists when its metadata can be read (symbolic links followed).
bool file_exists(const std::filesystem::path& path);

// The application data directory, or kNoDataDirPrefix and the resolver's text.
util::Result<std::filesystem::path> data_directory();

// The path of `file_name` in the application data directory.
util::Result<std::filesystem::path> data_file_path(std::string_view file_name);

// Creates `dir` with every missing parent (0777 less the umask); the error is
// kCreateDirPrefix and the system's text.
util::Status create_directory_tree(const std::filesystem::path& dir);

}  // namespace glowmere::project
