#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::util {

// Replaces the file at `target` whole: the bytes go to a new temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over
// the target. A failure at any step removes the temporary file and leaves the
// old file as it was, so readers see either the old or the new content.
//
// `mode` sets the new file's permission bits exactly (0600 for settings that
// hold a token hash); without it an existing file keeps its bits and a new one
// gets 0666 less the process's file-creation mask. A symbolic link at the
// target is written through, not replaced. The error is the operating
// system's text ("No space left on device"), for callers to prefix.
Status write_file_atomic(const std::filesystem::path& target, std::string_view contents,
                         std::optional<mode_t> mode = std::nullopt);

}  // namespace glowmere::util
