/*
 * Checks the arithmetic that divides a run of LEDs among universes of 512 channels, without
 * fixtures or logging. Each table row gives an input and the complete list of ranges expected for
 * it. The cases cover exact fits, pixels straddling a border, start addresses outside 1 to 512,
 * reversed runs and the highest universe number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "project/output_plan/universe_split.hpp"

namespace gp = glowmere::project;
using Range = gp::UniverseSliceRange;

namespace {

struct Case {
    const char* name;
    gp::UniverseSplitInput in;
    std::vector<Range> expected;
};

// channels_per_led, universe, start_address, led_count, pixel_base, align, reverse
gp::UniverseSplitInput in(unsigned c, std::uint16_t u, std::uint16_t a, std::uint64_t n, std::size_t base, bool align,
                          bool reverse = false) {
    // The braces fill the input struct in member order, so these arguments must keep the same
    // order as its fields.
    return {c, u, a, n, base, align, reverse};
}

}  // namespace

TEST(UniversePlan, Table) {
    // A range reads universe, first pixel, pixel count, channels to skip, start address. In the
    // RGBCCT row 512 channels hold 102 pixels and two channels, so the first range counts 103. The
    // second starts at pixel 102, skips 2, and ends four channels into pixel 204. The third starts
    // there, skips 4 and takes the remaining 46 of 250.
    const std::vector<Case> cases = {
        {"no LEDs", in(3, 1, 1, 0, 0, true), {}},
        {"170 RGB fill one universe", in(3, 1, 1, 170, 0, false), {{1, 0, 170, 0, 1}}},
        {"170 RGB aligned", in(3, 1, 1, 170, 0, true), {{1, 0, 170, 0, 1}}},
        {"171 RGB aligned straddles", in(3, 1, 1, 171, 0, true), {{1, 0, 171, 0, 1}, {2, 170, 1, 2, 1}}},
        {"171 RGB unaligned moves whole", in(3, 1, 1, 171, 0, false), {{1, 0, 170, 0, 1}, {2, 170, 1, 0, 1}}},
        {"128 RGBW fill exactly", in(4, 1, 1, 128, 0, true), {{1, 0, 128, 0, 1}}},
        {"129 RGBW aligned", in(4, 1, 1, 129, 0, true), {{1, 0, 128, 0, 1}, {2, 128, 1, 0, 1}}},
        {"129 RGBW unaligned", in(4, 1, 1, 129, 0, false), {{1, 0, 128, 0, 1}, {2, 128, 1, 0, 1}}},
        {"address 0 moves to next universe", in(3, 4, 0, 10, 7, false), {{5, 7, 10, 0, 1}}},
        {"address 513 moves to next universe", in(3, 4, 513, 10, 7, true), {{5, 7, 10, 0, 1}}},
        {"address 512 aligned", in(3, 1, 512, 5, 0, true), {{1, 0, 1, 0, 512}, {2, 0, 5, 1, 1}}},
        {"address 511 unaligned skips the universe", in(3, 1, 511, 5, 40, false), {{2, 40, 5, 0, 1}}},
        {"address 511 aligned", in(3, 1, 511, 2, 0, true), {{1, 0, 1, 0, 511}, {2, 0, 2, 2, 1}}},
        {"universe 65535 saturates", in(3, 65535, 1, 200, 0, false), {{65535, 0, 170, 0, 1}, {65535, 170, 30, 0, 1}}},
        {"200 RGB aligned", in(3, 1, 1, 200, 0, true), {{1, 0, 171, 0, 1}, {2, 170, 30, 2, 1}}},
        {"200 RGB unaligned", in(3, 1, 1, 200, 0, false), {{1, 0, 170, 0, 1}, {2, 170, 30, 0, 1}}},
        {"200 RGB aligned reverse", in(3, 1, 1, 200, 0, true, true), {{1, 29, 171, 0, 1}, {2, 0, 30, 2, 1}}},
        {"200 RGB unaligned reverse", in(3, 1, 1, 200, 0, false, true), {{1, 30, 170, 0, 1}, {2, 0, 30, 0, 1}}},
        {"pixel base shifts starts", in(3, 1, 1, 171, 1000, true), {{1, 1000, 171, 0, 1}, {2, 1170, 1, 2, 1}}},
        {"RGBCCT three universes",
         in(5, 0, 1, 250, 0, true),
         {{0, 0, 103, 0, 1}, {1, 102, 103, 2, 1}, {2, 204, 46, 4, 1}}},
        {"CCT fills exactly", in(2, 3, 1, 256, 0, true), {{3, 0, 256, 0, 1}}},
    };
    for (const auto& c : cases) {
        // The whole list is compared, so an extra or missing range fails as well as a wrong
        // number.
        EXPECT_EQ(gp::split_universes(c.in), c.expected) << c.name;
    }
}

TEST(UniversePlan, AbsurdLedCountStaysBounded) {
    // Following the LED count alone would take about 3 × 2^53 ranges. The plan has to end once it
    // has passed the last universe, whatever the count still demands.
    auto plan = gp::split_universes(in(3, 0, 1, 1ull << 62, 0, true));
    // universes 0..65535, then one more slice on 65535
    ASSERT_EQ(plan.size(), 65537u);
    EXPECT_EQ(plan.back().universe, 65535);
    EXPECT_EQ(plan[65535].universe, 65535);
}
