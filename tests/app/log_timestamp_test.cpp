/*
 * Pins down the log timestamp as UTC text with three millisecond digits that are cut, not rounded,
 * and with times before 1970 shown as the epoch. Fixed instants give exact strings; the current
 * time can only be matched against the shape.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/log_timestamp.hpp"

using glowmere::app::format_log_timestamp;

TEST(LogTimestamp, CivilDateAndTruncatedMilliseconds) {
    using namespace std::chrono;
    using Tp = system_clock::time_point;
    struct Case {
        Tp time;
        const char* text;
    };
    // 1709251200 = 2024-03-01T00:00:00Z (calendar.timegm).
    for (const Case& c : {
             Case{Tp(milliseconds(999)), "1970-01-01 00:00:00.999"},
             Case{Tp(seconds(1709251200)) - milliseconds(500), "2024-02-29 23:59:59.500"},
             Case{Tp(nanoseconds(1999999)), "1970-01-01 00:00:00.001"},
             Case{Tp(seconds(-1)), "1970-01-01 00:00:00.000"},
             Case{Tp(nanoseconds(-1)), "1970-01-01 00:00:00.000"},
             Case{Tp(seconds(-86400 * 400)), "1970-01-01 00:00:00.000"},
             Case{Tp(seconds(951868800)), "2000-03-01 00:00:00.000"},
             Case{Tp(seconds(1738314902)) + microseconds(123456), "2025-01-31 09:15:02.123"},
         }) {
        EXPECT_EQ(format_log_timestamp(c.time), c.text);
    }
    // This overload takes whole seconds and the nanoseconds within that second: 999999999 ns ends
    // as .999, with no carry into the next day.
    EXPECT_EQ(format_log_timestamp(-5, 0), "1970-01-01 00:00:00.000");
    EXPECT_EQ(format_log_timestamp(86399, 999999999), "1970-01-01 23:59:59.999");
}

TEST(LogTimestamp, NowHasTheFixedPattern) {
    EXPECT_TRUE(std::regex_match(format_log_timestamp(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})")));
}
