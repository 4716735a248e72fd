/*
 * Compares the fast replacements for `fmod`, `sin` and `cos` with the standard library, on chosen
 * edge values and on random ones from fixed seeds. The remainder must match bit for bit, while
 * sine and cosine may differ by a small absolute tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "effects/builtin/effect_math.hpp"
#include "effects/builtin/fast_trig.hpp"

namespace fxb = glowmere::effects::builtin;

namespace {

bool same_bits(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(FmodSmallDivisor, MatchesTheLibraryBitForBit) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> near(-2000.0, 2000.0), far(-1e15, 1e15);
    for (double m : {360.0, 3.0, 2.0}) {
        for (double a : {0.0, -0.0, 720.0, -720.0, 359.99999999999994, -1e-300, 1e300, -1e300,
                         kInf, -kInf, std::nan("")}) {
            EXPECT_TRUE(same_bits(fxb::fmod_small_divisor(a, m), std::fmod(a, m))) << a << " " << m;
        }
        for (int i = 0; i < 100000; ++i) {
            for (double a : {near(rng), far(rng)}) {
                ASSERT_TRUE(same_bits(fxb::fmod_small_divisor(a, m), std::fmod(a, m)))
                    << a << " mod " << m;
            }
            // A quotient rounded the wrong way shows up here: for k = 720 and m = 360 the
            // remainder is 0, but just below k it is almost 360.
            const double k = std::trunc(near(rng)) * m;  // exact multiples and their neighbours
            for (double a : {k, std::nextafter(k, kInf), std::nextafter(k, -kInf)}) {
                ASSERT_TRUE(same_bits(fxb::fmod_small_divisor(a, m), std::fmod(a, m)))
                    << a << " mod " << m;
            }
        }
    }
}

TEST(FastTrig, AgreesWithTheLibraryWithinAFewUlp) {
    std::mt19937_64 rng(7);
    // Narrow ranges get draws of their own, since a wide one would hardly ever yield small
    // arguments.
    for (double range : {1.0, 100.0, 1e4, 1.5e6}) {
        std::uniform_real_distribution<double> d(-range, range);
        for (int i = 0; i < 100000; ++i) {
            const double x = d(rng);
            ASSERT_NEAR(fxb::fast_sin(x), std::sin(x), 1e-15) << x;
            ASSERT_NEAR(fxb::fast_cos(x), std::cos(x), 1e-15) << x;
        }
    }
    // Quadrant boundaries, and arguments beyond the reduction range go to the library.
    for (double x : {0.0, -0.0, 1.5707963267948966, 3.141592653589793, -4.71238898038469, 1e7,
                     -3e12}) {
        EXPECT_NEAR(fxb::fast_sin(x), std::sin(x), 1e-15) << x;
        EXPECT_NEAR(fxb::fast_cos(x), std::cos(x), 1e-15) << x;
    }
    // Checked apart because `EXPECT_NEAR` fails on NaN, which is the right result here.
    EXPECT_TRUE(std::isnan(fxb::fast_sin(std::nan(""))));
    EXPECT_TRUE(std::isnan(fxb::fast_cos(std::numeric_limits<double>::infinity())));
}
