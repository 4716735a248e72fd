/*
 * Checks hsv_to_rgb against a table of hues in degrees with saturation and value, within the
 * tolerance of pixel_near.
 */
#include <gtest/gtest.h>

#include "effect_test_support.hpp"
#include "effects/color.hpp"

namespace fx = glowmere::effects;
using namespace glowmere::effects::testing;

TEST(HsvToRgb, SectorsWrappingAndClamping) {
    struct Case {
        float h, s, v;
        fx::LinRgba expected;
    };
    // The row with hue 200, s 0.5 and v 0.8 shows the arithmetic: the spread is 0.8 * 0.5 = 0.4,
    // so red falls to 0.8 - 0.4 = 0.4, blue stays at 0.8, and green lies (240 - 200) / 60 of the
    // way up, 0.4 + 0.4 * 2/3 = 0.6667.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, rgb(1, 0, 0)},
        {60.0f, 1.0f, 1.0f, rgb(1, 1, 0)},  // boundary belongs to the higher sector
        {90.0f, 1.0f, 1.0f, rgb(0.5f, 1, 0)},
        {120.0f, 1.0f, 1.0f, rgb(0, 1, 0)},
        {180.0f, 1.0f, 1.0f, rgb(0, 1, 1)},
        {240.0f, 1.0f, 1.0f, rgb(0, 0, 1)},
        {300.0f, 1.0f, 1.0f, rgb(1, 0, 1)},
        {330.0f, 1.0f, 1.0f, rgb(1, 0, 0.5f)},
        {-30.0f, 1.0f, 1.0f, rgb(1, 0, 0.5f)},  // counted backwards from 360
        {720.0f, 1.0f, 1.0f, rgb(1, 0, 0)},
        {-720.0f, 1.0f, 1.0f, rgb(1, 0, 0)},
        {200.0f, 0.5f, 0.8f, rgb(0.4f, 0.6666667f, 0.8f)},
        {120.0f, 2.0f, 1.0f, rgb(0, 1, 0)},  // saturation above 1 acts as 1
        {120.0f, -1.0f, 0.5f, rgb(0.5f, 0.5f, 0.5f)},
        {45.0f, 1.0f, 0.0f, rgb(0, 0, 0)},
        {45.0f, 1.0f, 3.0f, rgb(1, 0.75f, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(pixel_near(fx::hsv_to_rgb(c.h, c.s, c.v), c.expected))
            << "h=" << c.h << " s=" << c.s << " v=" << c.v;
    }
}
