/*
 * Holds fast_sin and fast_cos to within an absolute 1e-15 of the standard library, on seeded
 * random arguments and then at chosen points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "effects/builtin/fast_trig.hpp"

namespace fxb = glowmere::effects::builtin;

TEST(FastTrig, AgreesWithTheLibraryWithinAFewUlp) {
    std::mt19937_64 rng(7);
    // Drawn from the widest range alone, only about one value in 1.5 million would fall within ±1.
    for (double range : {1.0, 100.0, 1e4, 1.5e6}) {
        std::uniform_real_distribution<double> d(-range, range);
        for (int i = 0; i < 100000; ++i) {
            const double x = d(rng);
            ASSERT_NEAR(fxb::fast_sin(x), std::sin(x), 1e-15) << x;
            ASSERT_NEAR(fxb::fast_cos(x), std::cos(x), 1e-15) << x;
        }
    }
    // Quadrant boundaries, and arguments beyond the reduction range go to the library.
    for (double x : {0.0, -0.0, 1.5707963267948966, 3.141592653589793, -4.71238898038469, 1e7, -3e12}) {
        EXPECT_NEAR(fxb::fast_sin(x), std::sin(x), 1e-15) << x;
        EXPECT_NEAR(fxb::fast_cos(x), std::cos(x), 1e-15) << x;
    }
    // EXPECT_NEAR fails on NaN even when both sides are NaN, hence isnan.
    EXPECT_TRUE(std::isnan(fxb::fast_sin(std::nan(""))));
    EXPECT_TRUE(std::isnan(fxb::fast_cos(std::numeric_limits<double>::infinity())));
}
