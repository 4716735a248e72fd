#pragma once

// Reading a file the user named: only a regular file is read, the open never
// waits (a named pipe without a writer, a terminal), and nothing beyond a
// size limit is read, so a path to /dev/zero, a pipe or the program's own
// standard input is refused at once instead of stalling or exhausting memory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::util {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// A NUL byte would silently cut the path short in every system call.
// "path contains a NUL byte"
Status check_path_text(std::string_view path);

// The whole file at `path`, at most `limit` bytes. Errors (for callers to put
// behind their own prefix): the NUL text above, the system's text ("No such
// file or directory"), "not a regular file: <path>", "file larger than
// <limit> bytes: <path>" (the limit in MiB when it is whole MiB).
Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t limit);

// The texts above, for tests and callers that check before reading.
std::string not_regular_text(const std::filesystem::path& path);
std::string too_large_text(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace glowmere::util
