#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace glowmere::app {

// Log line timestamps: UTC "YYYY-MM-DD HH:MM:SS.mmm", milliseconds truncated,
// no time zone applied. A clock set before 1970 gives the epoch itself.
std::string format_log_timestamp();
std::string format_log_timestamp(std::chrono::system_clock::time_point time);
std::string format_log_timestamp(std::int64_t seconds_since_epoch, std::int64_t nanoseconds);

}  // namespace glowmere::app
