/*
 * Renders a point in time as a fixed-width UTC text by splitting it into whole days for the date
 * and a remainder for the clock.
 */
#include "app/log_timestamp.hpp"

#include <fmt/format.h>

#include "util/civil_date.hpp"

namespace glowmere::app {

// Nanoseconds must be below one second, as they are not carried over. 90061 seconds and 1500000
// nanoseconds are day 1 plus 3661 seconds: "1970-01-02 01:01:01.001".
std::string format_log_timestamp(std::int64_t seconds, std::int64_t nanoseconds) {
    if (seconds < 0 || nanoseconds < 0) seconds = 0, nanoseconds = 0;
    const std::int64_t millis = nanoseconds / 1000000;
    const std::int64_t second_of_day = seconds % 86400;
    const util::CivilDate date = util::civil_from_days(seconds / 86400);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", date.year, date.month, date.day,
                       second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60, millis);
}

std::string format_log_timestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
    if (since_epoch.count() < 0) return format_log_timestamp(0, 0);
    const auto whole = duration_cast<seconds>(since_epoch);
    return format_log_timestamp(whole.count(), (since_epoch - whole).count());
}

std::string format_log_timestamp() { return format_log_timestamp(std::chrono::system_clock::now()); }

}  // namespace glowmere::app
