#include <gtest/gtest.h>

#include <vector>

#include "effects/effect_test_support.hpp"

namespace fx = glowmere::effects;
using namespace glowmere::effects::testing;

namespace {

std::vector<fx::LinRgba> greys(std::initializer_list<float> levels) {
    std::vector<fx::LinRgba> out;
    for (float v : levels) out.push_back(rgb(v, v, v));
    return out;
}

void expect_pixels_near(const std::vector<fx::LinRgba>& actual, const std::vector<fx::LinRgba>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(pixel_near(actual[i], expected[i])) << "LED " << i;
    }
}

}  // namespace

TEST(Sparks, HashedSparksFadeInAndOutAcrossSteps) {
    // Strip of 8, speed 3. Per LED: spark now / next step by sine_hash against 0.3.
    struct Case {
        double time;
        std::vector<fx::LinRgba> expected;
    };
    const Case cases[] = {
        // Time 0: frac 0, so fading-out sparks are still full.
        {0.0, greys({1, 1, 0, 1, 0, 1, 0, 0})},
        {0.1, greys({1, 0.7f, 0, 0.7f, 0, 0.7f, 0, 0})},        // x = 0.3
        {0.7, greys({0.9f, 0.1f, 0, 0.1f, 0, 0.1f, 0, 0.1f})},  // step 2: fading in
        {1.1, greys({0, 0.7f, 0, 1, 0.3f, 1, 0.3f, 1})},        // all four cases
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const auto out = render_effect("funken", strip_context(8, c.time));
        expect_pixels_near(out, c.expected);
        EXPECT_EQ(render_effect("funken", strip_context(8, c.time)), out);
    }
    // The background and the spark colour are mixed in all six channels.
    const auto out =
        render_effect("funken", strip_context(8, 0.1),
                      params({{"farbe", rgba(1, 1, 1, 1, 1, 1)}, {"hintergrund", rgba(0, 0, 0, 0, 0, 0)}}));
    EXPECT_TRUE(pixel_near(out[1], rgba(0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f)));
    EXPECT_TRUE(pixel_near(out[2], rgba(0, 0, 0, 0, 0, 0)));
    // Density 1: every LED is a spark in every step.
    const auto colour = rgba(0.2f, 0.4f, 0.6f, 1, 0.3f, 0.1f);
    for (const auto& px :
         render_effect("funken", strip_context(16, 5.55), params({{"dichte", 1.0}, {"farbe", colour}}))) {
        EXPECT_TRUE(pixel_near(px, colour));
    }
}

TEST(Drops, TwentySlotsLightHashedPlaces) {
    // Time 0: every slot's latest drop lies a period back; all dark.
    for (const auto& px : render_effect("tropfen", strip_context(21))) EXPECT_EQ(px, kDark);

    // Time 0.2: thirteen drops alive; a strip of 21 LEDs.
    auto out = render_effect("tropfen", strip_context(21, 0.2));
    EXPECT_TRUE(pixel_near(out[2], rgb(0.102490976f, 0.256227434f, 0.512454867f)));
    EXPECT_TRUE(pixel_near(out[3], rgb(0.162931353f, 0.407328367f, 0.814656734f)));
    EXPECT_TRUE(pixel_near(out[8], rgb(0.147334158f, 0.368335396f, 0.736670792f)));
    EXPECT_TRUE(pixel_near(out[14], rgb(0.229355007f, 0.573387504f, 1)));  // blue capped
    EXPECT_EQ(out[7], kDark);
    EXPECT_EQ(out[10], kDark);

    // Time 7.0: the second period, all twenty alive.
    out = render_effect("tropfen", strip_context(21, 7.0));
    EXPECT_TRUE(pixel_near(out[0], rgb(0.0527911671f, 0.131977916f, 0.263955832f)));
    EXPECT_TRUE(pixel_near(out[2], rgb(0.207042351f, 0.517605901f, 1)));
    EXPECT_TRUE(pixel_near(out[15], rgb(0.191121727f, 0.477804333f, 0.955608666f)));
    EXPECT_EQ(out[9], kDark);

    // Late in the period everything has faded (life 0.5 s).
    for (const auto& px : render_effect("tropfen", strip_context(21, 1.0))) EXPECT_EQ(px, kDark);

    // Large overlapping drops add up and cap at 1; w and ct keep the clear values.
    out = render_effect("tropfen", strip_context(5, 5.0),
                        params({{"farbe", rgba(1, 1, 1, 0.2f, 0.9f, 0.9f)}, {"groesse", 10.0}, {"verblassen", 0.01}}));
    for (const auto& px : out) EXPECT_EQ(px, rgb(1, 1, 1));
    // A non-number under `verblassen` means a life of 0.5 s, not the default rate's.
    EXPECT_EQ(render_effect("tropfen", strip_context(21, 0.2), params({{"verblassen", true}})),
              render_effect("tropfen", strip_context(21, 0.2)));
}

TEST(Fire, HashNoiseMappedRedToWhiteAndDimmedAlongTheStrip) {
    struct Case {
        double intensity, time;
        float position;
        fx::LinRgba expected;
    };
    const Case cases[] = {
        {0.7, 0.0, 0.0f, rgb(0, 0, 0)},                         // noise 0 at the origin
        {1.0, 0.0, 1.0f, rgb(0.129285559f, 0, 0)},              // n = 0.2155, height 0.4
        {1.0, 1.25, 0.3f, rgb(0.819999993f, 0.457380325f, 0)},  // n = 0.672, red clamped
        {0.7, 0.6, 0.8f, rgb(0.131056532f, 0, 0)},
        {1.0, 2.35, 0.0f, rgb(0.620423734f, 0.170423746f, 0)},
        {1.0, 0.05, 0.0f, rgb(1, 0.942247808f, 0.456330419f)},  // n = 0.928: towards white
    };
    for (const auto& c : cases) {
        const auto out = render_effect("feuer", strip_at({c.position}, c.time), params({{"intensitaet", c.intensity}}));
        EXPECT_TRUE(pixel_near(out[0], c.expected)) << "time " << c.time << " p " << c.position;
    }
}
