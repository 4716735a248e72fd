#include <gtest/gtest.h>

#include <vector>

#include "effects/effect_test_support.hpp"

namespace fx = glowmere::effects;
namespace effects = glowmere::effects;
using namespace glowmere::effects::testing;

namespace {

fx::LinRgba ring_at(effects::Position2D point, double time, const fx::ParameterMap& p = {}) {
    return render_effect("ringwellen2d", matrix_at({point}, time), p)[0];
}

effects::RenderContext with_audio(effects::RenderContext ctx, float bass, float mids, float highs, bool beat) {
    ctx.audio = glowmere::audio::AudioLevels{bass, mids, highs, 0.5f, {}, beat};
    return ctx;
}

}  // namespace

TEST(RingWaves2d, SumsTheCrestsOfTheSourcesRingWaves) {
    struct Case {
        effects::Position2D point;
        double time;
        fx::ParameterMap p;
        fx::LinRgba expected;
    };
    const Case cases[] = {
        {{0.2f, 0.7f}, 1.3, {}, rgb(0.177450597f, 0.0391764343f, 0.274062544f)},
        {{0.2f, 0.7f}, 1.3, params({{"quellen", std::int64_t{1}}}), rgb(1, 0, 0.458333492f)},
        {{0.2f, 0.7f}, 1.3, params({{"quellen", std::int64_t{6}}}), rgb(0.665267229f, 0.0367947817f, 0.556576073f)},
        {{0.6f, 0.1f}, 4.1, {}, rgb(0.0221563596f, 0.00565751456f, 0.0220568143f)},
        // A negative hue sum is brought back into [0, 360).
        {{0.1f, 0.2f},
         0.3,
         params({{"geschwindigkeit", std::int64_t{2}}, {"schaerfe", 2.0}, {"farbversatz", -400.0}}),
         rgb(0.434625804f, 0.972107112f, 0.00409597158f)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(pixel_near(ring_at(c.point, c.time, c.p), c.expected)) << "time " << c.time;
    }
    // On a strip every LED is taken at y = 0.5.
    EXPECT_TRUE(pixel_near(render_effect("ringwellen2d", strip_at({0.3f}, 2.0))[0], rgb(1, 0, 0.166666508f)));
    const auto strip = strip_context(9, 2.0);
    std::vector<effects::Position2D> on_mid_line;
    for (float p : *strip.positions_1d) on_mid_line.push_back({p, 0.5f});
    EXPECT_EQ(render_effect("ringwellen2d", strip), render_effect("ringwellen2d", matrix_at(on_mid_line, 2.0)));
}

TEST(RingWaves2d, SourceCountIsLimitedAndReadOnlyFromIntegers) {
    const auto grid = grid_context(6, 6, 2.7);
    auto with = [&](fx::ParameterValue quellen) {
        return render_effect("ringwellen2d", grid, params({{"quellen", quellen}}));
    };
    const auto one = with(std::int64_t{1});
    const auto three = with(std::int64_t{3});
    const auto six = with(std::int64_t{6});
    EXPECT_NE(one, three);
    EXPECT_NE(three, six);
    EXPECT_EQ(with(std::int64_t{0}), one);
    EXPECT_EQ(with(std::int64_t{-5}), one);
    EXPECT_EQ(with(std::int64_t{9}), six);
    EXPECT_EQ(with(1.0), three);  // a Float is ignored: the default of 3
    EXPECT_EQ(render_effect("ringwellen2d", grid), three);

    // Time 0, one source: it sits at (0.5, 0.92), where s = sin(0) = 0: black.
    EXPECT_TRUE(pixel_near(ring_at({0.5f, 0.92f}, 0.0, params({{"quellen", std::int64_t{1}}})), rgb(0, 0, 0)));
}

TEST(LightToMusic, ThreeAudioLayersAndTheBeatFlash) {
    // Ten LEDs, time 1.7, sensitivity 5: B = 0.75, M = 0.5, H = 0.25.
    const auto ctx = with_audio(strip_context(10, 1.7), 0.15f, 0.1f, 0.05f, false);
    const auto out = render_effect("licht_zur_musik", ctx);
    EXPECT_TRUE(pixel_near(out[0], rgb(0, 0.0697185844f, 0.232395262f)));  // ends: highs only
    EXPECT_TRUE(pixel_near(out[3], rgb(0.119999997f, 0.406483054f, 0.250412613f)));
    EXPECT_TRUE(pixel_near(out[5], rgb(0.45547083f, 0, 0.091094166f)));  // middle: bass only
    EXPECT_TRUE(pixel_near(out[8], rgb(0.0707028285f, 0.0932704061f, 0.183376133f)));
    EXPECT_TRUE(pixel_near(out[9], rgb(0, 0.0114768017f, 0.0382560045f)));
    const auto beat = render_effect("licht_zur_musik", with_audio(strip_context(10, 1.7), 0.15f, 0.1f, 0.05f, true));
    EXPECT_TRUE(pixel_near(beat[5], rgb(1, 0.6f, 0.69109416f)));

    // Positions play no part: only the index over the LED count.
    auto matrix = with_audio(grid_context(5, 2, 1.7), 0.15f, 0.1f, 0.05f, false);
    EXPECT_EQ(render_effect("licht_zur_musik", matrix), out);
    // A shorter output keeps p = i / led_count.
    const auto shorter = render_effect("licht_zur_musik", ctx, {}, 6);
    EXPECT_EQ(shorter, std::vector<fx::LinRgba>(out.begin(), out.begin() + 6));
}

TEST(LightToMusic, SilenceBeatAndSaturation) {
    const auto colours = params({{"bass_farbe", rgb(1, 1, 1)}, {"hoehen_farbe", rgb(1, 1, 1)}});
    // No audio snapshot: black whatever the colours.
    for (const auto& px : render_effect("licht_zur_musik", strip_context(12, 3.0), colours)) {
        EXPECT_EQ(px, rgb(0, 0, 0));
    }
    // A beat and no other sound: 0.6 grey everywhere.
    for (const auto& px :
         render_effect("licht_zur_musik", with_audio(strip_context(12, 3.0), 0, 0, 0, true), colours)) {
        EXPECT_TRUE(pixel_near(px, rgb(0.6f, 0.6f, 0.6f)));
    }
    // Bass alone at full level: the middle LED (q = 0) gets 0.4 to 1 of the
    // bass colour, LEDs at q >= 2/3 nothing.
    const auto bass = render_effect("licht_zur_musik", with_audio(strip_context(12, 0.8), 1, 0, 0, false),
                                    params({{"bass_farbe", rgb(1, 0, 0)}}));
    EXPECT_GE(bass[6].r, 0.4f);
    EXPECT_LE(bass[6].r, 1.0f);
    for (std::size_t i : {0u, 1u, 2u, 10u, 11u}) EXPECT_TRUE(pixel_near(bass[i], rgb(0, 0, 0))) << i;
    // Sensitivity 100 with a bass level of 0.02 already saturates.
    EXPECT_EQ(render_effect("licht_zur_musik", with_audio(strip_context(12, 0.8), 0.02f, 0, 0, false),
                            params({{"empfindlichkeit", 100.0}})),
              render_effect("licht_zur_musik", with_audio(strip_context(12, 0.8), 1, 0, 0, false),
                            params({{"empfindlichkeit", 1.0}})));
}
