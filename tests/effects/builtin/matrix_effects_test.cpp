#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/effect_test_support.hpp"

namespace fx = glowmere::effects;
namespace effects = glowmere::effects;
using namespace glowmere::effects::testing;

namespace {

fx::LinRgba at(std::string_view id, effects::Position2D point, double time, const fx::ParameterMap& p = {}) {
    return render_effect(id, matrix_at({point}, time), p)[0];
}

const effects::Position2D kPoint{0.2f, 0.7f};

}  // namespace

TEST(MatrixPatterns, ModusIsCutTowardZeroAndTheFourthPatternTakesTheRest) {
    // matrix_test at (0.25, 0.25), time 0, per pattern number.
    const fx::LinRgba by_pattern[4] = {
        rgb(1, 0, 0),             // quadrants: top left red
        rgb(0.5f, 1, 0),          // diagonal: hue 90
        rgb(0, 1, 0.485281467f),  // circles: hue 1440 * 0.3536 mod 360
        rgb(0.5f, 0, 0.5f),       // grid: cell (2, 2) even, pulse 0.5
    };
    struct Case {
        fx::ParameterValue modus;
        int pattern;
    };
    const Case cases[] = {
        {0.0, 0},
        {0.9, 0},
        {-0.9, 0},
        {std::int64_t{1}, 1},
        {1.0, 1},
        {2.7, 2},
        {3.0, 3},
        {-1.0, 3},
        {7.0, 3},
        {1e12, 3},
        {std::nan(""), 0},
        {true, 0},
        {fx::EnumValue{"2"}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(
            pixel_near(at("matrix_test", {0.25f, 0.25f}, 0.0, params({{"modus", c.modus}})), by_pattern[c.pattern]))
            << "pattern " << c.pattern;
    }
}

TEST(MatrixTest, QuadrantsDiagonalCirclesAndGrid) {
    const auto grid = render_effect("matrix_test", grid_context(2, 2));
    EXPECT_EQ(grid, (std::vector<fx::LinRgba>{rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1), rgb(1, 1, 0)}));
    // On a strip y is 0.5: blue on the first half, yellow on the second.
    EXPECT_EQ(render_effect("matrix_test", strip_context(4)),
              (std::vector<fx::LinRgba>{rgb(0, 0, 1), rgb(0, 0, 1), rgb(1, 1, 0), rgb(1, 1, 0)}));

    EXPECT_TRUE(pixel_near(at("matrix_test", kPoint, 1.3, params({{"modus", 1.0}})), rgb(0, 0, 1)));
    EXPECT_TRUE(pixel_near(at("matrix_test", kPoint, 1.3, params({{"modus", 2.0}})), rgb(1, 0.703322828f, 0)));

    // Grid at time 0: pulse 0.5; x = 1.0 falls in column 8.
    const auto grid_mode = params({{"modus", 3.0}});
    const auto even = rgb(0.5f, 0, 0.5f);
    const auto odd = rgb(0, 0.5f, 0);
    const auto cells = render_effect(
        "matrix_test", matrix_at({{0.0f, 0.0f}, {0.125f, 0.0f}, {0.9f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.2f}}), grid_mode);
    EXPECT_EQ(cells, (std::vector<fx::LinRgba>{even, odd, odd, even, odd}));
    // Time 1.3: pulse 0.5 sin(2.6) + 0.5.
    const float pulse = 0.75775069f;
    EXPECT_TRUE(pixel_near(at("matrix_test", {0.0f, 0.0f}, 1.3, grid_mode), rgb(pulse, 0, 1 - pulse)));
    EXPECT_TRUE(pixel_near(at("matrix_test", {0.2f, 0.0f}, 1.3, grid_mode), rgb(0, pulse, 0)));
}

TEST(Wave2d, FourWavePatternsBlendTheTwoColours) {
    const fx::LinRgba expected[4] = {
        rgb(0.00986359827f, 0.495068192f, 0.995068192f),  // ripple
        rgb(0.970208228f, 0.0148958862f, 0.514895916f),   // cross
        rgb(0.182556584f, 0.408721715f, 0.908721685f),    // diagonal
        rgb(0.220263243f, 0.389868379f, 0.889868379f),    // twirl
    };
    for (int m = 0; m < 4; ++m) {
        EXPECT_TRUE(pixel_near(at("welle2d", kPoint, 1.3, params({{"modus", double(m)}})), expected[m]))
            << "mode " << m;
    }
    // Strip: cross varies only through x, at y = 0.5.
    EXPECT_TRUE(pixel_near(render_effect("welle2d", strip_at({0.3f}, 0.4), params({{"modus", 1.0}}))[0],
                           rgb(0.745571733f, 0.127214134f, 0.627214134f)));
    // Centre at time 0.25: s = sin(-pi/2) = -1, k = 0: exactly farbe1's default.
    EXPECT_EQ(at("welle2d", {0.5f, 0.5f}, 0.25), rgb(0, 0.5f, 1));
    // Centre at time 0: k = 0.5, all six channels blended.
    EXPECT_TRUE(
        pixel_near(at("welle2d", {0.5f, 0.5f}, 0.0,
                      params({{"farbe1", rgba(0, 0, 0, 1, 0.4f, 0.9f)}, {"farbe2", rgba(1, 1, 1, 0, 0, 0.5f)}})),
                   rgba(0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 0.7f)));
}

TEST(Rainbow2d, HueFromOneOfFourDistances) {
    const fx::LinRgba expected[4] = {
        rgb(0.0499999523f, 1, 0),  // diagonal
        rgb(0, 1, 0.488424778f),   // radial
        rgb(1, 0, 0.776129246f),   // spiral
        rgb(0, 1, 0.400000095f),   // diamond
    };
    for (int m = 0; m < 4; ++m) {
        EXPECT_TRUE(
            pixel_near(at("regenbogen2d", kPoint, 1.3, params({{"modus", double(m)}, {"segmente", 1.5}})), expected[m]))
            << "mode " << m;
    }
    // Diagonal at time 0: red at (0, 0) and again at (1, 1).
    const auto corners = render_effect("regenbogen2d", matrix_at({{0, 0}, {1, 1}, {0.5f, 0}}));
    EXPECT_TRUE(pixel_near(corners[0], rgb(1, 0, 0)));
    EXPECT_TRUE(pixel_near(corners[1], rgb(1, 0, 0)));
    EXPECT_TRUE(pixel_near(corners[2], rgb(0.5f, 1, 0)));  // hue 90
    // Negative speeds wrap into [0, 360): time 1, speed -1 shifts by -180.
    EXPECT_TRUE(pixel_near(at("regenbogen2d", {0, 0}, 1.0, params({{"geschwindigkeit", -1.0}})), rgb(0, 1, 1)));
}

TEST(Plasma2d, SixOverlaidWaves) {
    EXPECT_TRUE(pixel_near(at("plasma2d", kPoint, 1.3), rgb(0, 1, 0.186006069f)));
    // Complexity 0 drops the two mixed waves and still renders.
    EXPECT_TRUE(pixel_near(at("plasma2d", kPoint, 1.3, params({{"komplexitaet", 0.0}})), rgb(0, 1, 0.546685696f)));
    EXPECT_TRUE(
        pixel_near(at("plasma2d", kPoint, 2.2,
                      params({{"skala", 3.5}, {"komplexitaet", 0.5}, {"saettigung", 0.6}, {"helligkeit", 0.9}})),
                   rgb(0.359999955f, 0.827839017f, 0.899999976f)));
}
