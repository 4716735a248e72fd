// Each exported device is rendered over its own fixtures alone: its LED
// count, its stored pixel offsets, its own canvas layout, and the positions
// the effect sees (strip, one matrix, or the canvas) worked out from its
// fixtures. Expected bytes are computed here from the positions and colours
// the rules give, through the RGB channel's quantising and gamma 2.2.

#include "export/offline_device_scope.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "export/export_rig.hpp"

namespace glowmere::exports {
namespace {

using namespace testing;

// A colour component as the RGB channel sends it: quantised to 0..255, then gamma 2.2.
std::uint8_t channel(float v) {
    const float q = std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f);
    return static_cast<std::uint8_t>(std::clamp(std::round(255.0f * std::pow(q / 255.0f, 2.2f)), 0.0f, 255.0f));
}

Bytes rgb(std::initializer_list<std::array<float, 3>> leds) {
    Bytes out;
    for (const auto& c : leds) out.insert(out.end(), {channel(c[0]), channel(c[1]), channel(c[2])});
    return out;
}

// The rainbow at time 0 over n LEDs on a strip: hue = i ÷ (n − 1) × 360°.
// The LED counts used here put every hue on a multiple of 60°, where the
// colour's components are exactly 0 or 1.
Bytes rainbow(std::size_t n) {
    constexpr std::array<std::array<float, 3>, 6> kSixths{
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}}};
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t sixth = n > 1 ? (i * 6 / (n - 1)) % 6 : 0;
        EXPECT_EQ((i * 6) % (n - 1), 0u) << "hue of LED " << i << " is not a multiple of 60";
        const auto& c = kSixths[sixth];
        out.insert(out.end(), {channel(c[0]), channel(c[1]), channel(c[2])});
    }
    return out;
}

// A script that shows the position it is given: x as red, y as green.
engine::SequenceSegment position_probe(std::string id = "probe") {
    engine::SequenceSegment s = solid(std::move(id), kRed, 0, 1000, 0);
    s.effect_definition.computation = effects::LuaComputation{
        "function render() for i = 0, led_count - 1 do set_led_rgb(i, pos_x(i), pos_y(i), 0) end end"};
    return s;
}

engine::SequenceSegment rainbow_segment(std::string id = "rainbow") {
    return segment(std::move(id), "regenbogen", 0, 1000);
}

project::LedFixture matrix(std::string id, std::uint64_t width, std::uint64_t height, std::uint64_t offset) {
    auto f = strip(std::move(id), width * height);
    f.matrix_breite = width;
    f.matrix_serpentin = false;
    f.matrix_vertikal = false;
    f.pixel_offset = offset;
    return f;
}

project::LedFixture at(project::LedFixture f, std::uint64_t offset) {
    f.pixel_offset = offset;
    return f;
}

TEST(OfflineDeviceScope, EachDeviceRendersAnUntargetedEffectOverItsOwnLeds) {
    // Whatever else the rig holds: the second device (pixels 4..10 of the
    // rig) gets a rainbow of its own 7 LEDs, not the rig's LEDs 4..10.
    const auto rig = applied({device("a", {strip("a1", 4)}), device("b", {strip("b1", 7)})});
    const auto seq = sequence(100, {rainbow_segment()});
    EXPECT_EQ(render_device_frames(rig[0], seq, 10).at(0), rainbow(4));
    EXPECT_EQ(render_device_frames(rig[1], seq, 10).at(0), rainbow(7));
}

TEST(OfflineDeviceScope, TargetsSpanningDevicesLightOnlyTheExportedDevicesMatches) {
    const auto rig = applied({device("a", {strip("a1", 4), strip("a2", 3)}), device("b", {strip("b1", 7)})});
    auto seq = sequence(100, {rainbow_segment()});
    seq.segments[0].target_fixture_ids = engine::FixtureIdList{"b1", "a1"};
    Bytes a = rainbow(4);
    a.resize(7 * 3, 0);  // a2 is not named
    EXPECT_EQ(render_device_frames(rig[0], seq, 10).at(0), a);
    EXPECT_EQ(render_device_frames(rig[1], seq, 10).at(0), rainbow(7));
}

TEST(OfflineDeviceScope, PositionsComeFromTheDevicesOwnFixtures) {
    struct Case {
        const char* name;
        std::vector<project::LedFixture> fixtures;
        std::optional<project::CanvasConfig> canvas;
        // (x, y) of each exported LED, in byte order.
        std::vector<std::array<float, 2>> positions;
    };
    auto grid = [](std::size_t w, std::size_t h, std::size_t first_row, std::size_t rows, std::size_t cols) {
        std::vector<std::array<float, 2>> p;
        for (std::size_t r = first_row; r < first_row + rows; ++r)
            for (std::size_t c = 0; c < cols; ++c)
                p.push_back({static_cast<float>(c) / static_cast<float>(w - 1),
                             static_cast<float>(r) / static_cast<float>(h - 1)});
        return p;
    };
    auto strip_of = [](std::size_t first, std::size_t count, std::size_t total) {
        std::vector<std::array<float, 2>> p;
        for (std::size_t i = first; i < first + count; ++i)
            p.push_back({static_cast<float>(i) / static_cast<float>(total - 1), 0.5f});
        return p;
    };
    auto join = [](std::vector<std::array<float, 2>> a, const std::vector<std::array<float, 2>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    project::CanvasConfig both_placed;
    both_placed.platzierungen = {{"a1", {7, 3, 0}}, {"a2", {7, 5, 0}}, {"elsewhere", {100, 50, 0}}};
    project::CanvasConfig one_placed;
    one_placed.platzierungen = {{"a1", {7, 3, 0}}};
    project::CanvasConfig turned;
    turned.platzierungen = {{"t", {5, 5, 90}}};

    const std::vector<Case> cases = {
        // One 8 × 4 matrix without a canvas: the matrix's own grid.
        {"matrix", {matrix("m", 8, 4, 0)}, std::nullopt, grid(8, 4, 0, 4, 8)},
        // Two 4 × 2 matrices of one width: one 4 × 4 grid, each matrix
        // placed at its own offset (the first one listed sits at pixel 8).
        {"two matrices",
         {matrix("m1", 4, 2, 8), matrix("m2", 4, 2, 0)},
         std::nullopt,
         join(grid(4, 4, 0, 2, 4), grid(4, 4, 2, 2, 4))},
        // Both strips placed: a 4 × 3 canvas around them alone (the other
        // device's fixture far away plays no part).
        {"canvas",
         {at(strip("a1", 4), 0), at(strip("a2", 4), 4)},
         both_placed,
         join(grid(4, 3, 0, 1, 4), grid(4, 3, 2, 1, 4))},
        // One strip placed, one not: the layout is not used; a strip of 8.
        {"incomplete canvas", {at(strip("a1", 4), 0), at(strip("a2", 4), 4)}, one_placed, strip_of(0, 8, 8)},
        // A strip of 4 turned by 90° at pixel 10 (its device listed second):
        // a 1 × 4 canvas, the strip running down it.
        {"turned strip", {at(strip("t", 4), 10)}, turned, {{0, 0}, {0, 1.0f / 3}, {0, 2.0f / 3}, {0, 1}}},
        // Two strips sharing their pixels: the same bytes for both.
        {"shared offset",
         {at(strip("s1", 4), 0), at(strip("s2", 4), 0)},
         std::nullopt,
         join(strip_of(0, 4, 8), strip_of(0, 4, 8))},
        // A strip whose pixels start at 30: its own LEDs, not black.
        {"strip at 30", {at(strip("late", 5), 30)}, std::nullopt, strip_of(0, 5, 5)},
    };
    for (const auto& c : cases) {
        Bytes expected;
        for (const auto& p : c.positions) {
            const Bytes led = rgb({{p[0], p[1], 0}});
            expected.insert(expected.end(), led.begin(), led.end());
        }
        const auto frames =
            render_device_frames(device("d", c.fixtures), sequence(100, {position_probe()}), 10, c.canvas);
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0], expected) << c.name;
    }
}

TEST(OfflineDeviceScope, ARainbowOnAStripAtOffset30CoversIt) {
    EXPECT_EQ(
        render_device_frames(device("d", {at(strip("late", 7), 30)}), sequence(100, {rainbow_segment()}), 10).at(0),
        rainbow(7));
}

TEST(OfflineDeviceScope, ASegmentsLoopLengthWrapsItsTime) {
    // time × 2 as red on one LED: 300 ms loops, so 500 ms shows 200 ms.
    auto clock = position_probe("clock");
    clock.effect_definition.computation =
        effects::LuaComputation{"function render() set_led_rgb(0, time * 2, 0, 0) end"};
    clock.loop_dauer_ms = 300;
    const auto frames = render_device_frames(device("d", {strip("a", 1)}), sequence(1000, {clock}), 10);
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames[2], rgb({{0.4f, 0, 0}}));  // 200 ms
    EXPECT_EQ(frames[3], rgb({{0, 0, 0}}));     // 300 ms: the loop starts again
    EXPECT_EQ(frames[5], rgb({{0.4f, 0, 0}}));  // 500 ms
}

TEST(OfflineDeviceScope, EveryFixtureIsPlacedPerFixtureWhenItsPixelsLieBeyondTheEffects) {
    // Fixtures at 30 and 10: the effect's 8 pixels land on each fixture's own.
    const std::vector<ExportFixture> fixtures{export_fixture_of(at(strip("a", 4), 30)),
                                              export_fixture_of(at(strip("b", 4), 10))};
    const OfflineDeviceScope scope(sequence(100, {rainbow_segment()}), fixtures, std::nullopt);
    EXPECT_EQ(scope.total_leds(), 8u);
    EXPECT_EQ(scope.buffer_leds(), 34u);
    EXPECT_TRUE(scope.segment(0).per_fixture);
    // Strips from pixel 0 on, one after another: position by position.
    const OfflineDeviceScope packed(sequence(100, {rainbow_segment()}),
                                    {export_fixture_of(at(strip("a", 4), 0)), export_fixture_of(at(strip("b", 4), 4))},
                                    std::nullopt);
    EXPECT_FALSE(packed.segment(0).per_fixture);
}

}  // namespace
}  // namespace glowmere::exports
