#include <gtest/gtest.h>

#include <vector>

#include "effects/effect_test_support.hpp"

namespace fx = glowmere::effects;
using namespace glowmere::effects::testing;

namespace {

// 1 for each LED showing `lit`, 0 for the dark pixel; anything else fails.
std::vector<int> lit_mask(const std::vector<fx::LinRgba>& out, const fx::LinRgba& lit) {
    std::vector<int> mask;
    for (const auto& px : out) {
        if (px == lit) {
            mask.push_back(1);
        } else {
            EXPECT_EQ(px, kDark);
            mask.push_back(0);
        }
    }
    return mask;
}

const fx::LinRgba kWhite = rgb(1, 1, 1);

}  // namespace

TEST(Flash, LitWhileThePeriodPositionIsBelowTheDutyCycle) {
    // 5 Hz, duty 0.5: lit in [0, 0.1), dark in [0.1, 0.2), repeating.
    struct Case {
        double time;
        int lit;
    };
    const Case cases[] = {{0.0, 1}, {0.05, 1}, {0.12, 0}, {0.19, 0}, {0.21, 1}, {0.33, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(lit_mask(render_effect("blitz", strip_context(3, c.time)), kWhite), std::vector<int>(3, c.lit))
            << "time " << c.time;
    }
    // The colour keeps all six channels; duty 0 never lights.
    const auto colour = rgba(0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f);
    EXPECT_EQ(render_effect("blitz", strip_context(1), params({{"farbe", colour}}))[0], colour);
    EXPECT_EQ(render_effect("blitz", strip_context(1), params({{"tastverhaeltnis", 0.0}}))[0], kDark);
}

TEST(Strobe, FullPatternIsAFlashWithDutyThreeTenths) {
    // Default pattern, a Float under `muster`, or an unknown option: all "voll".
    const fx::ParameterMap variants[] = {{},
                                         params({{"muster", 2.0}}),
                                         params({{"muster", fx::EnumValue{"blinken"}}}),
                                         params({{"muster", fx::EnumValue{"voll"}}})};
    for (const auto& p : variants) {
        EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(4, 0.02), p), kWhite),
                  std::vector<int>(4, 1));  // frac 0.1
        EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(4, 0.07), p), kWhite),
                  std::vector<int>(4, 0));  // frac 0.35
    }
}

TEST(Strobe, AlternatingBandsFlashInPeriodsOfTheirParity) {
    const auto p = params({{"muster", fx::EnumValue{"alternierend"}}});
    // Period 0, 1, 2 (time 0.02, 0.22, 0.42 at 5 Hz, each at frac 0.1).
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(1, 0.02), p), kWhite), std::vector<int>{1});
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(1, 0.22), p), kWhite), std::vector<int>{0});
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(1, 0.42), p), kWhite), std::vector<int>{1});
    // Band floor(10 p) of f32 positions i / 10: 0 1 2 3 4 5 6 6 8 8 10.
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(11, 0.02), p), kWhite),
              (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(11, 0.22), p), kWhite),
              (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
    // Period -1 has parity -1, which no band number matches.
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(11, -0.18), p), kWhite), std::vector<int>(11, 0));
}

TEST(Strobe, RandomPatternIsFixedWithinAPeriod) {
    const auto p = params({{"muster", fx::EnumValue{"zufall"}}});
    // sine_hash(8 p + 13.7 c) < 0.6 on a strip of 10, periods 0 and 1.
    const std::vector<int> period0{1, 1, 1, 0, 0, 1, 0, 0, 1, 1};
    const std::vector<int> period1{0, 0, 1, 0, 1, 1, 1, 0, 0, 1};
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(10, 0.01), p), kWhite), period0);
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(10, 0.05), p), kWhite), period0);
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(10, 0.21), p), kWhite), period1);
    // Off part of the period: nothing lit.
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_context(10, 0.08), p), kWhite), std::vector<int>(10, 0));
}

TEST(Strobe, WavePatternLightsABandThatTravelsAlong) {
    const auto p = params({{"muster", fx::EnumValue{"welle"}}});
    // Time 0: y = rem1(1 - p / 2); only position 0 (y = 0) is below 0.3.
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_at({0.0f, 0.5f, 1.0f}), p), kWhite),
              (std::vector<int>{1, 0, 0}));
    // frac 0.2 (time 0.04): y = 0.2, 0.1, 0.8, 0.7 for p = 0, 0.2, 0.8, 1.
    EXPECT_EQ(lit_mask(render_effect("stroboskop", strip_at({0.0f, 0.2f, 0.8f, 1.0f}, 0.04), p), kWhite),
              (std::vector<int>{1, 1, 0, 0}));
}

TEST(Police, HalvesFlashAlternatelyInBursts) {
    const auto blue = rgb(0, 0, 1);
    const auto red = rgb(1, 0, 0);
    const auto strip = strip_at({0.0f, 0.25f, 0.4999f, 0.5f, 1.0f});
    auto at = [&](double x) {
        auto ctx = strip;
        ctx.time = x;  // speed 1: x = time
        return render_effect("polizei", ctx, params({{"geschwindigkeit", 1.0}}));
    };
    EXPECT_EQ(at(0.0), (std::vector<fx::LinRgba>{blue, blue, blue, kDark, kDark}));
    EXPECT_EQ(at(0.5), (std::vector<fx::LinRgba>{kDark, kDark, kDark, red, red}));
    EXPECT_EQ(at(0.1), std::vector<fx::LinRgba>(5, kDark));                           // f6 = 0.6: between flashes
    EXPECT_EQ(at(0.36), (std::vector<fx::LinRgba>{blue, blue, blue, kDark, kDark}));  // f6 .16
    EXPECT_EQ(at(0.7), (std::vector<fx::LinRgba>{kDark, kDark, kDark, red, red}));    // f6 .2

    // Default speed 3 at time 1/6: x = 0.5, the right half's turn.
    EXPECT_EQ(render_effect("polizei", strip_context(2, 1.0 / 6.0)), (std::vector<fx::LinRgba>{kDark, red}));
    // A single LED at position 0 belongs to the left half only.
    EXPECT_EQ(render_effect("polizei", strip_context(1, 1.0 / 6.0))[0], kDark);
    EXPECT_EQ(render_effect("polizei", strip_context(1, 0.0))[0], blue);
}
