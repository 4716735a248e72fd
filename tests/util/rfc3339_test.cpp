#include <gtest/gtest.h>

#include <regex>

#include "util/civil_date.hpp"
#include "util/rfc3339.hpp"

using glowmere::util::format_rfc3339_utc;

TEST(Rfc3339, FractionOnlyWhenNonZeroWithThreeSixOrNineDigits) {
    struct Case {
        std::int64_t seconds;
        std::uint32_t nanos;
        const char* text;
    };
    // Seconds computed independently (calendar.timegm).
    for (const Case& c : {
             Case{0, 0, "1970-01-01T00:00:00+00:00"},
             Case{1738314902, 123456000, "2025-01-31T09:15:02.123456+00:00"},
             Case{1738314902, 123000000, "2025-01-31T09:15:02.123+00:00"},
             Case{1738314902, 100000000, "2025-01-31T09:15:02.100+00:00"},
             Case{1738314902, 123456789, "2025-01-31T09:15:02.123456789+00:00"},
             Case{1738314902, 1000, "2025-01-31T09:15:02.000001+00:00"},
             Case{1738314902, 1, "2025-01-31T09:15:02.000000001+00:00"},
             Case{1709251199, 500000000, "2024-02-29T23:59:59.500+00:00"},
             Case{951868800, 0, "2000-03-01T00:00:00+00:00"},
             Case{-1, 0, "1969-12-31T23:59:59+00:00"},
             Case{-2203934400, 0, "1900-02-28T12:00:00+00:00"},
             Case{253402300799, 0, "9999-12-31T23:59:59+00:00"},
         }) {
        EXPECT_EQ(format_rfc3339_utc(c.seconds, c.nanos), c.text);
    }
}

TEST(Rfc3339, TimePointAndNowUseTheSameForm) {
    using namespace std::chrono;
    const system_clock::time_point half_second_before =
        system_clock::time_point(seconds(1709251200)) - milliseconds(500);
    EXPECT_EQ(format_rfc3339_utc(half_second_before), "2024-02-29T23:59:59.500+00:00");
    const std::regex form(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.(\d{3}|\d{6}|\d{9}))?\+00:00$)");
    EXPECT_TRUE(std::regex_match(glowmere::util::rfc3339_utc_now(), form));
}

TEST(CivilDate, LeapDaysAndEraBoundaries) {
    using glowmere::util::civil_from_days;
    using glowmere::util::CivilDate;
    EXPECT_EQ(civil_from_days(0), (CivilDate{1970, 1, 1}));
    EXPECT_EQ(civil_from_days(19782), (CivilDate{2024, 2, 29}));
    EXPECT_EQ(civil_from_days(19783), (CivilDate{2024, 3, 1}));
    EXPECT_EQ(civil_from_days(11016), (CivilDate{2000, 2, 29}));
    EXPECT_EQ(civil_from_days(-1), (CivilDate{1969, 12, 31}));
    EXPECT_EQ(civil_from_days(-719468), (CivilDate{0, 3, 1}));
}
