// The one brightness clamp every door goes through, and the cell that hands
// the latest value to the render loop.

#include "engine/master_brightness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "util/saturating_cast.hpp"

using glowmere::engine::clamp_master_brightness;
using glowmere::engine::MasterBrightnessCell;

// NaN of either sign becomes 0, infinities go to the nearer end, and values already inside the
// range come back unchanged, down to the smallest subnormal.
TEST(MasterBrightnessClamp, EveryFloatLandsInZeroToOne) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float given;
        float expected;
    };
    const Case cases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"-NaN", -std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"+inf", inf, 1.0f},
        {"-inf", -inf, 0.0f},
        // 1e39 is beyond the float range: it arrives as +inf (REST text, OSC double).
        {"1e39", glowmere::util::narrow_to_float(1e39), 1.0f},
        {"-1e39", glowmere::util::narrow_to_float(-1e39), 0.0f},
        {"largest float", std::numeric_limits<float>::max(), 1.0f},
        {"-0", -0.0f, 0.0f},
        {"0", 0.0f, 0.0f},
        {"smallest subnormal", std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
        {"0.5", 0.5f, 0.5f},
        {"1", 1.0f, 1.0f},
        {"just above 1", std::nextafter(1.0f, 2.0f), 1.0f},
        {"1.5", 1.5f, 1.0f},
        {"-0.2", -0.2f, 0.0f},
    };
    for (const auto& c : cases) {
        const float got = clamp_master_brightness(c.given);
        // Negative zero compares equal to 0.0f, so this check alone would let it pass; the sign
        // bit is tested separately for that reason.
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_FALSE(std::signbit(got)) << c.name;  // never -0: it would be stored and reported as -0.0
    }
}

// A new cell reads as full brightness with zero writes, so a reader can tell the initial value
// from a published 1.0 by the counter.
TEST(MasterBrightnessCell, HoldsTheLatestValueAndCountsWrites) {
    MasterBrightnessCell cell;
    EXPECT_EQ(cell.latest().value, 1.0f);
    EXPECT_EQ(cell.latest().writes, 0u);
    cell.publish(0.25f);
    cell.publish(0.25f);  // the same value again is a new write
    EXPECT_EQ(cell.latest().value, 0.25f);
    EXPECT_EQ(cell.latest().writes, 2u);
}

// Each writer publishes one fixed value, so a read that is neither one of these four nor the
// initial 1.0 must mix bytes of two writes.
TEST(MasterBrightnessCell, ConcurrentWritersLoseNoWriteAndTearNoValue) {
    MasterBrightnessCell cell;
    constexpr int kThreads = 4, kEach = 20000;
    const std::vector<float> values = {0.125f, 0.25f, 0.5f, 0.75f};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) cell.publish(values[t]);
        });
    std::set<float> seen;
    for (int i = 0; i < 20000; ++i) seen.insert(cell.latest().value);
    // The count is final only after the join: 4 threads with 20000 writes each make 80000.
    for (auto& w : writers) w.join();
    EXPECT_EQ(cell.latest().writes, static_cast<std::uint32_t>(kThreads * kEach));
    // 1.0 is allowed because the reader may run before the first publish.
    for (const float v : seen)
        EXPECT_TRUE(v == 1.0f || std::find(values.begin(), values.end(), v) != values.end()) << v;
}
