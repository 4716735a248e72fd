#include <gtest/gtest.h>

#include "effects/effect_test_support.hpp"

namespace fx = glowmere::effects;
using namespace glowmere::effects::testing;

TEST(SolidColor, WritesTheColourWithAllSixChannels) {
    const auto ctx = strip_context(4);
    for (const auto& px : render_effect("volltonfarbe", ctx)) EXPECT_EQ(px, rgb(1, 0, 0));
    const auto custom = rgba(0.1f, 0.2f, 0.3f, 0.4f, 0.7f, 0.2f);
    for (const auto& px : render_effect("volltonfarbe", ctx, params({{"farbe", custom}}))) {
        EXPECT_EQ(px, custom);
    }
    // A value of another variant counts as missing.
    for (const auto& px : render_effect("volltonfarbe", ctx, params({{"farbe", 0.5}}))) {
        EXPECT_EQ(px, rgb(1, 0, 0));
    }
}

TEST(ColorFade, EasesThroughTheThreeColours) {
    struct Case {
        double speed, time;
        fx::LinRgba expected;
    };
    const Case cases[] = {
        {0.5, 0.0, rgb(1, 0, 0)},                         // farbe_a exactly
        {0.5, 1.0, rgb(0.5f, 0.5f, 0)},                   // speed x time = 0.5: even mix of a and b
        {0.5, 2.0, rgb(0, 1, 0)},                         // 1.0: farbe_b
        {1.0, 1.25, rgb(0, 0.853553391f, 0.146446609f)},  // b->c, t = (1 - cos(pi/4)) / 2
        {1.0, 2.5, rgb(0.5f, 0, 0.5f)},                   // c->a halfway
        {1.0, 3.0, rgb(1, 0, 0)},                         // a full round
        {-1.0, 0.5, rgb(0.5f, 0.5f, 0)},                  // negative: index 0, so a->b only
        {-1.0, 1.5, rgb(0.5f, 0.5f, 0)},
    };
    for (const auto& c : cases) {
        const auto out = render_effect("farbwechsel", strip_context(3, c.time), params({{"geschwindigkeit", c.speed}}));
        for (const auto& px : out) {
            EXPECT_TRUE(pixel_near(px, c.expected)) << "speed " << c.speed << " time " << c.time;
        }
    }
    // All six channels are mixed.
    const auto out = render_effect("farbwechsel", strip_context(1, 1.0),
                                   params({{"farbe_a", rgba(0, 0, 0, 0, 1, 0)}, {"farbe_b", rgba(1, 1, 1, 1, 0, 1)}}));
    EXPECT_TRUE(pixel_near(out[0], rgba(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f)));
}

TEST(Breathing, ScalesTheColourByTheBreathLevel) {
    // Time 0 with defaults: level 0.05 + 0.95 * 0.5 = 0.525.
    for (const auto& px : render_effect("atmen", strip_context(3))) {
        EXPECT_TRUE(pixel_near(px, rgba(0, 0.2625f, 0.525f, 1, 0, 0.5f)));
    }
    // At the crest (speed 1, time 0.25) the colour shows whole; w is scaled and
    // clamped, a and ct are copied unchanged.
    const auto colour = rgba(0.4f, 2.0f, 0.5f, 0.3f, 0.8f, 0.9f);
    auto out = render_effect("atmen", strip_context(2, 0.25), params({{"farbe", colour}}));
    EXPECT_TRUE(pixel_near(out[1], rgba(0.4f, 1.0f, 0.5f, 0.3f, 0.8f, 0.9f)));
    // In the trough the minimum brightness remains.
    out = render_effect("atmen", strip_context(1, 0.75), params({{"farbe", colour}, {"min_helligkeit", 0.25}}));
    EXPECT_TRUE(pixel_near(out[0], rgba(0.1f, 0.5f, 0.125f, 0.3f, 0.2f, 0.9f)));
}

TEST(ColorGradient, RunsFromAToBAlongTheStrip) {
    const auto still = render_effect("farbverlauf", strip_context(5));
    EXPECT_TRUE(pixel_near(still[0], rgb(1, 0, 0)));
    EXPECT_TRUE(pixel_near(still[1], rgb(0.75f, 0, 0.25f)));
    EXPECT_TRUE(pixel_near(still[2], rgb(0.5f, 0, 0.5f)));
    EXPECT_TRUE(pixel_near(still[4], rgb(0, 0, 1)));

    // A single LED at position 0 shows A, mirrored B.
    EXPECT_TRUE(pixel_near(render_effect("farbverlauf", strip_context(1))[0], rgb(1, 0, 0)));
    const auto mirror = params({{"spiegel", true}});
    EXPECT_TRUE(pixel_near(render_effect("farbverlauf", strip_context(1), mirror)[0], rgb(0, 0, 1)));
    const auto mirrored = render_effect("farbverlauf", strip_context(5), mirror);
    EXPECT_TRUE(pixel_near(mirrored[1], rgb(0.5f, 0, 0.5f)));
    EXPECT_TRUE(pixel_near(mirrored[2], rgb(1, 0, 0)));
    EXPECT_TRUE(pixel_near(mirrored[4], rgb(0, 0, 1)));

    // Moving: a sawtooth, x = |rem1(p + time * speed)|.
    const auto moving = render_effect("farbverlauf", strip_context(5, 0.25), params({{"geschwindigkeit", 1.0}}));
    EXPECT_TRUE(pixel_near(moving[0], rgb(0.75f, 0, 0.25f)));
    EXPECT_TRUE(pixel_near(moving[2], rgb(0.25f, 0, 0.75f)));
    EXPECT_TRUE(pixel_near(moving[3], rgb(1, 0, 0)));  // 0.75 + 0.25 wraps to 0
    // A negative speed leaves it still.
    EXPECT_EQ(render_effect("farbverlauf", strip_context(5, 0.25), params({{"geschwindigkeit", -1.0}})), still);
}

TEST(Rainbow, HueFollowsPositionSegmentsAndTime) {
    struct Case {
        fx::ParameterMap p;
        double time;
        std::size_t led;  // on a strip of 5: positions 0, .25, .5, .75, 1
        fx::LinRgba expected;
    };
    const Case cases[] = {
        {{}, 0.0, 0, rgb(1, 0, 0)},
        {{}, 0.0, 1, rgb(0.5f, 1, 0)},  // hue 90
        {{}, 0.0, 4, rgb(1, 0, 0)},     // fmod(360, 360) = 0
        {{}, 1.0, 0, rgb(1, 1, 0)},     // 60 degrees per second
        {params({{"segmente", std::int64_t{2}}}), 0.0, 1, rgb(0, 1, 1)},
        {params({{"geschwindigkeit", 0.5}, {"segmente", 0.5}}), 2.0, 2, rgb(0, 1, 0.5f)},  // 90 + 60
        {params({{"spiegel", true}}), 0.0, 1, rgb(0, 1, 1)},                               // |2 * .25 - 1| = .5
        {params({{"spiegel", true}}), 0.0, 2, rgb(1, 0, 0)},
        {params({{"geschwindigkeit", -1.0}}), 1.0, 0, rgb(1, 0, 1)},  // hue -60 -> 300
    };
    for (const auto& c : cases) {
        const auto out = render_effect("regenbogen", strip_context(5, c.time), c.p);
        EXPECT_TRUE(pixel_near(out[c.led], c.expected)) << "time " << c.time << " led " << c.led;
    }
}
