#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace glowmere::util {

// Stored timestamps: UTC as "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]+00:00".
// The fraction appears only when it is not zero, with the fewest of 3, 6 or 9
// digits that hold it exactly; the offset is always "+00:00", never "Z".
std::string format_rfc3339_utc(std::chrono::system_clock::time_point time);
std::string format_rfc3339_utc(std::int64_t seconds_since_epoch, std::uint32_t nanoseconds);

// The current time from the real-time clock.
std::string rfc3339_utc_now();

}  // namespace glowmere::util
