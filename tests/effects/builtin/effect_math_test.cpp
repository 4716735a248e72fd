/*
 * Compares fmod_small_divisor with std::fmod for divisors 360, 3 and 2, first on fixed special
 * values, then on seeded random ones and points around exact multiples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "effects/builtin/effect_math.hpp"

namespace fxb = glowmere::effects::builtin;

namespace {

// Any two NaNs match whatever their payload; otherwise the bytes decide, so 0.0 and -0.0 differ,
// which == would miss.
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
        for (double a :
             {0.0, -0.0, 720.0, -720.0, 359.99999999999994, -1e-300, 1e300, -1e300, kInf, -kInf, std::nan("")}) {
            EXPECT_TRUE(same_bits(fxb::fmod_small_divisor(a, m), std::fmod(a, m))) << a << " " << m;
        }
        for (int i = 0; i < 100000; ++i) {
            for (double a : {near(rng), far(rng)}) {
                ASSERT_TRUE(same_bits(fxb::fmod_small_divisor(a, m), std::fmod(a, m))) << a << " mod " << m;
            }
            // For m = 360 and k = 720 the remainder is 0, but one step below it is almost 360, so
            // a misrounded quotient shows here.
            const double k = std::trunc(near(rng)) * m;  // exact multiples and their neighbours
            for (double a : {k, std::nextafter(k, kInf), std::nextafter(k, -kInf)}) {
                ASSERT_TRUE(same_bits(fxb::fmod_small_divisor(a, m), std::fmod(a, m))) << a << " mod " << m;
            }
        }
    }
}
