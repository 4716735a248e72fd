#pragma once

// Reading a soundtrack file the front end names, whole, for it to decode.
// Only regular files up to 512 MiB are read: a directory, a device or a pipe
// would otherwise hang or exhaust memory.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "util/result.hpp"

namespace glowmere::audio {

inline constexpr std::uint64_t kAudioFileLimit = 512ull << 20;

// The file's bytes, or the system's (or this limit's) description of why not.
util::Result<std::vector<std::uint8_t>> read_audio_file(const std::filesystem::path& path,
                                                        std::uint64_t limit = kAudioFileLimit);

}  // namespace glowmere::audio
