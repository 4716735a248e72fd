#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "util/saturating_cast.hpp"

using glowmere::util::saturating_cast;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(SaturatingCast, UnsignedWidths) {
    struct Case {
        double in;
        std::uint8_t u8;
        std::uint16_t u16;
        std::uint32_t u32;
        std::uint64_t u64;
    };
    const std::uint64_t u64max = std::numeric_limits<std::uint64_t>::max();
    for (const Case& c : {
             Case{kNaN, 0, 0, 0, 0}, Case{kInf, 255, 65535, 4294967295u, u64max}, Case{-kInf, 0, 0, 0, 0},
             Case{255.9, 255, 255, 255, 255}, Case{256.0, 255, 256, 256, 256}, Case{-1.0, 0, 0, 0, 0},
             Case{-0.9, 0, 0, 0, 0}, Case{1e30, 255, 65535, 4294967295u, u64max},
             Case{65535.5, 255, 65535, 65535, 65535}, Case{4294967296.0, 255, 65535, 4294967295u, 4294967296u},
             Case{18446744073709551616.0, 255, 65535, 4294967295u, u64max},  // 2^64
         }) {
        EXPECT_EQ(saturating_cast<std::uint8_t>(c.in), c.u8) << c.in;
        EXPECT_EQ(saturating_cast<std::uint16_t>(c.in), c.u16) << c.in;
        EXPECT_EQ(saturating_cast<std::uint32_t>(c.in), c.u32) << c.in;
        EXPECT_EQ(saturating_cast<std::uint64_t>(c.in), c.u64) << c.in;
    }
    // The largest double below 2^64 converts exactly.
    EXPECT_EQ(saturating_cast<std::uint64_t>(18446744073709549568.0), 18446744073709549568u);
}

TEST(SaturatingCast, SignedWidths) {
    struct Case {
        double in;
        std::int8_t i8;
        std::int16_t i16;
        std::int32_t i32;
        std::int64_t i64;
    };
    const auto i64min = std::numeric_limits<std::int64_t>::min();
    const auto i64max = std::numeric_limits<std::int64_t>::max();
    for (const Case& c : {
             Case{kNaN, 0, 0, 0, 0},
             Case{kInf, 127, 32767, 2147483647, i64max},
             Case{-kInf, -128, -32768, -2147483647 - 1, i64min},
             Case{-1.0, -1, -1, -1, -1},
             Case{-1.9, -1, -1, -1, -1},
             Case{127.9, 127, 127, 127, 127},
             Case{-128.9, -128, -128, -128, -128},
             Case{1e30, 127, 32767, 2147483647, i64max},
             Case{-1e30, -128, -32768, -2147483647 - 1, i64min},
             Case{9223372036854775808.0, 127, 32767, 2147483647, i64max},  // 2^63
             Case{-9223372036854775808.0, -128, -32768, -2147483647 - 1, i64min},
         }) {
        EXPECT_EQ(saturating_cast<std::int8_t>(c.in), c.i8) << c.in;
        EXPECT_EQ(saturating_cast<std::int16_t>(c.in), c.i16) << c.in;
        EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.i32) << c.in;
        EXPECT_EQ(saturating_cast<std::int64_t>(c.in), c.i64) << c.in;
    }
}

TEST(SaturatingCast, FloatSource) {
    EXPECT_EQ(saturating_cast<std::uint8_t>(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(saturating_cast<std::uint8_t>(255.9f), 255);
    EXPECT_EQ(saturating_cast<std::uint32_t>(1e30f), 4294967295u);
    EXPECT_EQ(saturating_cast<std::int32_t>(-3e9f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(saturating_cast<std::uint64_t>(std::numeric_limits<float>::infinity()),
              std::numeric_limits<std::uint64_t>::max());
    static_assert(saturating_cast<std::uint8_t>(300.0) == 255);
}
