#pragma once

// Reading a whole text file that must be UTF-8.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::util {

inline constexpr std::string_view kInvalidUtf8Text = "stream did not contain valid UTF-8";

// The whole file, a regular file of at most `limit` bytes (see
// util/regular_file.hpp); the error is the system's text, the reader's text
// for a file that is not regular, too large or a path with NUL, or
// kInvalidUtf8Text.
Result<std::string> read_utf8_file(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace glowmere::util
