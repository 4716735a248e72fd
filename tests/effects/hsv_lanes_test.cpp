// The lane-wise hue helpers against the scalar functions they stand in for:
// every pixel and remainder must carry the very same bits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "effect_test_support.hpp"
#include "effects/builtin/effect_math.hpp"
#include "effects/builtin/fmod_lanes.hpp"
#include "effects/builtin/rainbow_lanes.hpp"
#include "effects/color.hpp"
#include "effects/hsv_lanes.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"  // the wide vectors are only used inline
#endif

namespace fx = glowmere::effects;
namespace lanes = glowmere::effects::builtin::lanes;
using glowmere::effects::builtin::fmod_small_divisor;
using namespace glowmere::effects::testing;

namespace {

constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares the stored bytes, not the values: 0.0 and -0.0 count as different, and a NaN equals a
// NaN with the same bits. A plain == would give the opposite answer in both cases and hide a lost
// sign or fail on every NaN.
bool same_bits(const fx::LinRgba& a, const fx::LinRgba& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Edge hues: zeros, the wrap points, each sector boundary and its float
// neighbours on both signs, huge values, infinities and NaN.
std::vector<float> edge_hues() {
    std::vector<float> h = {0.0f,   -0.0f, 360.0f, -360.0f, 720.0f, -720.0f,    1e-30f,      -1e-30f,  1e30f,
                            -1e30f, kInfF, -kInfF, kNanF,   -kNanF, 359.99997f, -359.99997f, 0.00001f, -0.00001f};
    // Five boundaries (60 to 300) times two signs times three values add 30 hues to the 18 above,
    // 48 in all. For b = 60 and s = -1 they are -60, about -59.999996 and about -60.000004, so the
    // sector choice is tried on both sides of the step.
    for (float b = 60.0f; b < 360.0f; b += 60.0f) {
        for (float s : {1.0f, -1.0f}) {
            h.push_back(s * b);
            h.push_back(std::nextafter(s * b, 0.0f));
            h.push_back(std::nextafter(s * b, s * 1000.0f));
        }
    }
    return h;
}

std::vector<float> many_hues() {
    std::vector<float> h = edge_hues();
    // The fixed seed repeats the same hues on each run with one standard library, so a reported
    // index can be looked up again.
    std::mt19937 gen(1234);
    std::uniform_real_distribution<float> wide(-2000.0f, 2000.0f), unit(0.0f, 360.0f);
    // Odd i draws across several turns of both signs, even i within the first turn. With the edge
    // hues the list has 20048 entries.
    for (int i = 0; i < 20000; ++i) h.push_back(i % 2 ? wide(gen) : unit(gen));
    return h;
}

// The rainbow's pixels as the per-LED formula writes them.
std::vector<fx::LinRgba> scalar_rainbow(const fx::RenderContext& ctx, double speed, double segments, bool mirror) {
    std::vector<fx::LinRgba> out;
    for (float p : *ctx.positions_1d) {
        double x = p;
        // Folds the strip about its middle: positions 0, 0.5 and 1 become 1, 0 and 1.
        if (mirror) x = std::fabs(2.0 * x - 1.0);
        // The phase stays in double until after the remainder; narrowing to float earlier would
        // change the low bits the tests compare. With x = 0.5, one segment, speed 1 and time 1 it
        // is 180 + 60 = 240. A negative phase keeps its sign here and goes to hsv_to_rgb as a
        // negative hue.
        const float h = static_cast<float>(fmod_small_divisor(x * 360.0 * segments + speed * ctx.time * 60.0, 360.0));
        out.push_back(fx::hsv_to_rgb(h, 1.0f, 1.0f));
    }
    return out;
}

}  // namespace

TEST(HsvLanes, RunMatchesTheScalarConversionBitForBit) {
    const auto hues = many_hues();
    // Besides ordinary values, the pairs take saturation and value outside 0 to 1 and a NaN
    // saturation, so the order of clamping and comparing in the lanes must agree with the scalar
    // code there too.
    const std::pair<float, float> sv[] = {{1.0f, 1.0f}, {0.5f, 0.25f}, {-1.0f, 2.0f}, {0.0f, 0.7f}, {kNanF, 1.0f}};
    for (const auto& [s, v] : sv) {
        // Every start offset, so each hue passes through every lane and the tail.
        for (std::size_t offset = 0; offset < 4; ++offset) {
            // The runs hold 20048, 20047, 20046 and 20045 hues. Divided by 8 they leave 0, 7, 6
            // and 5 over, divided by 4 they leave 0, 3, 2 and 1, so full vectors and several tail
            // lengths are both tried.
            const std::span<const float> run(hues.data() + offset, hues.size() - offset);
            // Pre-filling with kUntouched makes a skipped pixel fail the comparison instead of
            // passing on a leftover value.
            std::vector<fx::LinRgba> out(run.size(), kUntouched), wide(run.size(), kUntouched);
            fx::hsv_to_rgb_run(run, s, v, out);
            // Called directly with the eight-lane types, so this width is checked whatever path
            // hsv_to_rgb_run takes.
            fx::lanes::hsv_run_lanes<fx::lanes::F8, fx::lanes::I8>(run.data(), run.size(), s, v, wide.data());
            for (std::size_t i = 0; i < run.size(); ++i) {
                const auto expected = fx::hsv_to_rgb(run[i], s, v);
                ASSERT_TRUE(same_bits(out[i], expected))
                    << "hue " << run[i] << " s " << s << " v " << v << " index " << i;
                ASSERT_TRUE(same_bits(wide[i], expected)) << "8 lanes: hue " << run[i] << " s " << s << " v " << v;
            }
        }
    }
}

// The pixel count is the smaller of the two lengths: five hues into three pixels stop after hue
// 30, and five hues into seven pixels stop after hue 50, leaving the last two as they were.
TEST(HsvLanes, WritesNoMoreThanTheShorterOfHuesAndPixels) {
    const std::vector<float> hues = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
    std::vector<fx::LinRgba> out(3, kUntouched);
    fx::hsv_to_rgb_run(hues, 1.0f, 1.0f, out);
    EXPECT_TRUE(same_bits(out[2], fx::hsv_to_rgb(30.0f, 1.0f, 1.0f)));
    std::vector<fx::LinRgba> longer(7, kUntouched);
    fx::hsv_to_rgb_run(hues, 1.0f, 1.0f, longer);
    EXPECT_TRUE(same_bits(longer[4], fx::hsv_to_rgb(50.0f, 1.0f, 1.0f)));
    EXPECT_EQ(longer[5], kUntouched);
    EXPECT_EQ(longer[6], kUntouched);
}

// fmod_small_divisor2 takes two dividends at once and reports in `ok`, lane by lane, whether its
// result may be used. A lane is usable while the quotient's magnitude is below 2^40; for the
// others the test requires only the cleared flag, not a particular remainder.
TEST(FmodLanes, MatchesTheScalarRemainderWhereTheLaneHoldsIt) {
    std::vector<double> a = {0.0,
                             -0.0,
                             360.0,
                             -360.0,
                             720.0,
                             -720.0,
                             1e-300,
                             -1e-300,
                             359.99999999999994,
                             -359.99999999999994,
                             0x1p40 * 360.0,
                             -0x1p40 * 360.0,
                             std::nextafter(0x1p40 * 360.0, 0.0),
                             0x1p52,
                             1e20,
                             -1e20,
                             kInf,
                             -kInf,
                             kNan};
    // Neighbours of each multiple from -1800 to 1800, where a quotient rounded the wrong way would
    // be off by a whole divisor. At k = 0 they are the smallest subnormal numbers of either sign.
    for (double k = -5; k <= 5; ++k) {
        a.push_back(std::nextafter(k * 360.0, -kInf));
        a.push_back(std::nextafter(k * 360.0, kInf));
    }
    std::mt19937_64 gen(99);
    std::uniform_real_distribution<double> small(-1e4, 1e4), large(-1e13, 1e13);
    // Every third value comes from the large range. Up to 1e13 the quotient by 360 stays near
    // 2.8e10, below 2^40, while by 3 or 2 it can pass 2^40, so the same inputs fall on different
    // sides of the limit as m changes.
    for (int i = 0; i < 20000; ++i) a.push_back(i % 3 ? small(gen) : large(gen));
    for (double m : {360.0, 3.0, 2.0}) {
        // The pairs overlap, so apart from the first and last entry each value is tried in both
        // lanes, and an infinity or NaN also sits beside ordinary numbers. One lane's flag must
        // not depend on its partner.
        for (std::size_t i = 0; i + 1 < a.size(); ++i) {
            lanes::L2 ok;
            const lanes::D2 r = lanes::fmod_small_divisor2(lanes::D2{a[i], a[i + 1]}, m, ok);
            for (int k = 0; k < 2; ++k) {
                const double x = a[i + k];
                // NaN compares false and an infinite quotient is not below the limit, so both
                // count as not ordinary without a test of their own.
                const bool ordinary = std::fabs(x / m) < 0x1p40;
                ASSERT_EQ(ok[k] != 0, ordinary) << x;
                if (ordinary) {
                    ASSERT_TRUE(same_bits(r[k], fmod_small_divisor(x, m))) << x << " mod " << m;
                }
            }
        }
    }
}

TEST(FmodLanes, TruncMatchesBelowTwoToTheFiftyTwo) {
    // 4503599627370495.5 is 2^52 - 0.5, the largest double that still has a fraction. -0.3 must
    // become -0.0, not 0.0, and the double just below 1 must give 0, which an addition that rounds
    // to nearest would turn into 1.
    const double xs[] = {0.0,
                         -0.0,
                         0.3,
                         -0.3,
                         0.5,
                         -0.5,
                         1.5,
                         -1.5,
                         2.5,
                         0.99999999999999989,
                         -0.99999999999999989,
                         4503599627370495.5,
                         -4503599627370495.5,
                         1e15 + 0.5,
                         123456.789};
    for (std::size_t i = 0; i + 1 < std::size(xs); ++i) {
        const lanes::D2 t = lanes::trunc2(lanes::D2{xs[i], xs[i + 1]});
        EXPECT_TRUE(same_bits(t[0], std::trunc(xs[i]))) << xs[i];
        EXPECT_TRUE(same_bits(t[1], std::trunc(xs[i + 1]))) << xs[i + 1];
    }
}

// Checks three renderings against scalar_rainbow: the registered effect, and the kernel called
// directly with the narrow and the wide vector types. The LED counts include 1, 3, 65, 129 and
// 257, so the vectors do not always divide the strip evenly.
TEST(RainbowLanes, RendersThePerLedFormulaBitForBit) {
    struct Case {
        std::size_t leds;
        double time, speed, segments;
        bool mirror;
    };
    const Case cases[] = {
        {1, 0.0, 1.0, 1.0, false},        {3, 0.25, 1.0, 1.0, false}, {130, 7.3, 2.5, 3.5, true},
        {257, 123.456, 10.0, 5.0, false}, {64, -3.0, 0.1, 0.5, true}, {10000, 600.0, 1.0, 1.0, false},
        {129, 1e12, 10.0, 5.0, false},  // hues whose quotient passes 2^40: the scalar lanes
        {65, kNan, 1.0, 1.0, false},
    };
    for (const auto& c : cases) {
        const auto ctx = strip_context(c.leds, c.time);
        const auto out = render_effect(
            "regenbogen", ctx, params({{"geschwindigkeit", c.speed}, {"segmente", c.segments}, {"spiegel", c.mirror}}));
        const auto expected = scalar_rainbow(ctx, c.speed, c.segments, c.mirror);
        // Both builds of the kernel, whichever one this processor runs, and
        // from an odd first LED so the blocks end mid-vector.
        const double shift = c.speed * c.time * 60.0;
        // A one-LED strip starts at 0, otherwise the kernels would have nothing to draw.
        const std::size_t first = c.leds > 1 ? 1 : 0;
        std::vector<fx::LinRgba> narrow(c.leds, kUntouched), wide(c.leds, kUntouched);
        glowmere::effects::builtin::rainbow_lanes<lanes::D2, lanes::L2, fx::lanes::F4, fx::lanes::I4>(
            *ctx.positions_1d, first, c.leds, c.segments, shift, c.mirror, narrow);
        glowmere::effects::builtin::rainbow_lanes<lanes::D4, lanes::L4, fx::lanes::F8, fx::lanes::I8>(
            *ctx.positions_1d, first, c.leds, c.segments, shift, c.mirror, wide);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(same_bits(out[i], expected[i])) << c.leds << " LEDs, time " << c.time << ", LED " << i;
            // Pixels before `first` belong to the caller and must keep their old content; only the
            // effect's own output is compared there.
            if (i < first) {
                ASSERT_EQ(narrow[i], kUntouched);
                ASSERT_EQ(wide[i], kUntouched);
                continue;
            }
            ASSERT_TRUE(same_bits(narrow[i], expected[i])) << "2 lanes: " << c.leds << " LEDs, LED " << i;
            ASSERT_TRUE(same_bits(wide[i], expected[i])) << "4 lanes: " << c.leds << " LEDs, LED " << i;
        }
    }
}
