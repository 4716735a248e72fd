#pragma once

// Reading a whole text file that must be UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::util {

inline constexpr std::string_view kInvalidUtf8Text = "stream did not contain valid UTF-8";

// The whole file; the error is the system's text, or kInvalidUtf8Text.
Result<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace glowmere::util
