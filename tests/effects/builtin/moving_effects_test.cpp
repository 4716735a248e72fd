#include <gtest/gtest.h>

#include <vector>

#include "effects/effect_test_support.hpp"

namespace fx = glowmere::effects;
using namespace glowmere::effects::testing;

TEST(Wave, SineBrightnessTravelsAlongTheStrip) {
    struct Case {
        fx::ParameterMap p;
        double time;
        float position;
        fx::LinRgba expected;
    };
    const Case cases[] = {
        {{}, 0.0, 0.0f, rgb(0, 0.25f, 0.5f)},  // v = 0.5
        {{}, 0.3, 0.1f, rgb(0, 0.103053689f, 0.206107378f)},
        {params({{"min_helligkeit", 0.5}}), 0.3, 0.1f, rgb(0, 0.301526845f, 0.603053689f)},
        {{}, 0.0, 0.375f, rgb(0, 0, 0)},                                        // trough
        {params({{"min_helligkeit", 0.5}}), 0.0, 0.375f, rgb(0, 0.25f, 0.5f)},  // half the colour
        {{}, 0.25, 0.0f, rgb(0, 0, 0)},                                         // single LED: sin(-phase), phase pi/2
        // Only r, g, b of the colour are used.
        {params({{"farbe", rgba(1, 1, 1, 0.2f, 0.9f, 0.1f)}}), 0.0, 0.125f, rgb(1, 1, 1)},
    };
    for (const auto& c : cases) {
        const auto out = render_effect("welle", strip_at({c.position}, c.time), c.p);
        EXPECT_TRUE(pixel_near(out[0], c.expected)) << "time " << c.time << " p " << c.position;
    }
}

TEST(ColorChase, CosineBandsBetweenTheTwoColours) {
    // Time 0, 3 segments on a strip of 7: B at 0, A at 1/6, 1/2 and 5/6.
    const auto out = render_effect("farbjagd", strip_context(7));
    EXPECT_TRUE(pixel_near(out[0], rgb(0, 0, 1)));
    EXPECT_TRUE(pixel_near(out[1], rgb(1, 0, 0)));
    EXPECT_TRUE(pixel_near(out[2], rgb(0, 0, 1)));
    EXPECT_TRUE(pixel_near(out[3], rgb(1, 0, 0)));
    EXPECT_TRUE(pixel_near(out[5], rgb(1, 0, 0)));

    // m = cos(2 pi rem1(p n + T)) / 2 + 1/2 at p = 0.1, time 0.37.
    auto at = [](const fx::ParameterMap& p) { return render_effect("farbjagd", strip_at({0.1f}, 0.37), p)[0]; };
    EXPECT_TRUE(pixel_near(at({}), rgb(0.740876824f, 0, 0.259123176f)));
    const auto four = rgb(0.437333345f, 0, 0.562666655f);
    EXPECT_TRUE(pixel_near(at(params({{"segmente", std::int64_t{4}}})), four));
    EXPECT_TRUE(pixel_near(at(params({{"segmente", 4.0}})), four));
    EXPECT_TRUE(pixel_near(at(params({{"segmente", true}})), rgb(0.740876824f, 0, 0.259123176f)));

    // All six channels are mixed.
    const auto mixed = render_effect(
        "farbjagd", strip_at({0.25f}),
        params(
            {{"farbe_a", rgba(0, 0, 0, 0, 0, 0)}, {"farbe_b", rgba(1, 1, 1, 1, 1, 1)}, {"segmente", std::int64_t{1}}}));
    EXPECT_TRUE(pixel_near(mixed[0], rgba(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f)));
}

TEST(Comet, HeadLeadInAndQuadraticTail) {
    const auto cyan = [](float v) { return rgb(0, 0.8f * v, v); };
    const std::vector<float> positions{0.0f, 0.01f, 0.03f, 0.5f, 0.9f, 1.0f};
    // Time 0: head at 0, full at 0, lead-in 1 - 50 p up to 0.02, dark beyond.
    auto out = render_effect("komet", strip_at(positions));
    EXPECT_TRUE(pixel_near(out[0], cyan(1)));
    EXPECT_TRUE(pixel_near(out[1], cyan(0.5f)));
    for (std::size_t i = 2; i < positions.size(); ++i) EXPECT_TRUE(pixel_near(out[i], cyan(0)));

    // Reversed: the LED at position 1 is the head.
    out = render_effect("komet", strip_at(positions), params({{"umkehren", true}}));
    EXPECT_TRUE(pixel_near(out[5], cyan(1)));
    EXPECT_TRUE(pixel_near(out[0], cyan(0)));

    // Head beyond the strip (time 1.6: head = 1.2): only the tail end shows.
    out = render_effect("komet", strip_at(positions, 1.6));
    EXPECT_TRUE(pixel_near(out[5], cyan(0.25f)));    // d = 0.2
    EXPECT_TRUE(pixel_near(out[4], cyan(0.0625f)));  // d = 0.3
    EXPECT_TRUE(pixel_near(out[3], cyan(0)));        // d = 0.7 > tail

    // The head wraps at 1 + tail: time 3.733.. (head 2.8 mod 1.4 = 0) is time 0 again.
    out = render_effect("komet", strip_at(positions, 2.8 / 0.75));
    EXPECT_TRUE(pixel_near(out[0], cyan(1)));
}

TEST(Scanner, DotWithSymmetricGlow) {
    const auto red = [](float v) { return rgb(v, 0, 0); };
    // Time 0: centre 0.5. Distances 0, 0.075, 0.15, 0.3, 0.45, 0.5.
    const std::vector<float> positions{0.5f, 0.425f, 0.35f, 0.2f, 0.95f, 1.0f};
    auto out = render_effect("scanner", strip_at(positions));
    EXPECT_TRUE(pixel_near(out[0], red(1)));
    EXPECT_TRUE(pixel_near(out[1], red(0.5f)));   // core 0.5, glow 0.5
    EXPECT_TRUE(pixel_near(out[2], red(0.5f)));   // edge: glow starts at half
    EXPECT_TRUE(pixel_near(out[3], red(0.25f)));  // glow halfway down
    EXPECT_TRUE(pixel_near(out[4], red(0)));      // width + trail
    EXPECT_TRUE(pixel_near(out[5], red(0)));

    // Without a trail there is no glow.
    out = render_effect("scanner", strip_at(positions), params({{"track", 0.0}}));
    EXPECT_TRUE(pixel_near(out[2], red(0)));
    EXPECT_TRUE(pixel_near(out[3], red(0)));

    // Time pi (speed 1): centre 0.5 + sin(pi / 2) / 2 = 1.
    out = render_effect("scanner", strip_at({1.0f, 0.0f}, 3.141592653589793));
    EXPECT_TRUE(pixel_near(out[0], red(1)));
    EXPECT_TRUE(pixel_near(out[1], red(0)));
}

TEST(Plasma, HueFromASumOfSines) {
    struct Case {
        fx::ParameterMap p;
        double time;
        float position;
        fx::LinRgba expected;
    };
    const Case cases[] = {
        {{}, 0.0, 0.0f, rgb(0, 0.158528566f, 1)},
        {{}, 0.0, 0.25f, rgb(1, 0, 0.0364093781f)},
        {{}, 1.7, 0.6f, rgb(0.396282911f, 1, 0)},
        {{}, 3.2, 1.0f, rgb(0, 0.12033391f, 1)},
        {params({{"skala", 2.5}, {"saettigung", 0.5}, {"helligkeit", 0.8}}), 0.5, 0.3f, rgb(0.474901557f, 0.8f, 0.4f)},
        // No saturation: grey at the brightness, whatever the hue.
        {params({{"saettigung", 0.0}, {"helligkeit", 0.6}}), 2.1, 0.7f, rgb(0.6f, 0.6f, 0.6f)},
    };
    for (const auto& c : cases) {
        const auto out = render_effect("plasma", strip_at({c.position}, c.time), c.p);
        EXPECT_TRUE(pixel_near(out[0], c.expected)) << "time " << c.time << " p " << c.position;
    }
}
