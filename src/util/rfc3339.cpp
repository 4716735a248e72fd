/*
 * Formats instants as RFC 3339 text in UTC. The time_point overload splits a time into whole
 * seconds and nanoseconds for the integer overload, which does all the formatting.
 */
#include "util/rfc3339.hpp"

#include <fmt/format.h>

#include "util/civil_date.hpp"

namespace glowmere::util {

std::string format_rfc3339_utc(std::int64_t seconds, std::uint32_t nanoseconds) {
    // Floor division, so instants before 1970 land on the right day.
    std::int64_t days = seconds / 86400;
    std::int64_t second_of_day = seconds % 86400;
    // C++ division truncates toward zero. For -1 this turns day 0, second -1 into day -1, second
    // 86399, which is 1969-12-31T23:59:59.
    if (second_of_day < 0) {
        second_of_day += 86400;
        days -= 1;
    }
    const CivilDate date = civil_from_days(days);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month, date.day,
                                   second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
    // Expects nanoseconds below 1000000000, unchecked; 1500000 gives ".001500".
    if (nanoseconds != 0) {
        if (nanoseconds % 1000000 == 0) text += fmt::format(".{:03}", nanoseconds / 1000000);
        else if (nanoseconds % 1000 == 0) text += fmt::format(".{:06}", nanoseconds / 1000);
        else text += fmt::format(".{:09}", nanoseconds);
    }
    text += "+00:00";
    return text;
}

std::string format_rfc3339_utc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
    // Rounding down keeps the remainder non-negative: -0.5 s becomes second -1 plus 500000000 ns.
    const auto whole = floor<seconds>(since_epoch);
    return format_rfc3339_utc(whole.count(), static_cast<std::uint32_t>((since_epoch - whole).count()));
}

std::string rfc3339_utc_now() { return format_rfc3339_utc(std::chrono::system_clock::now()); }

}  // namespace glowmere::util
