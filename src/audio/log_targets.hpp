#pragma once

#include <string_view>

namespace glowmere::audio {

// Log targets of the capture and analysis code, and of the permission check.
inline constexpr std::string_view kAudioTarget = "audio";
inline constexpr std::string_view kPermissionTarget = "permission";

}  // namespace glowmere::audio
