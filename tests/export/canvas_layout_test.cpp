/*
 * Checks how placed LED fixtures become one canvas: its overall size and each fixture's cell
 * inside it. Fixtures are matched to placements by id, and those without a placement drop out. The
 * bounds come from the placements and the fixture sizes, with the sides swapped on odd quarter
 * turns, and the padding is then added around them.
 */
#include "export/canvas_layout.hpp"

#include <gtest/gtest.h>

namespace glowmere::exports {
namespace {

project::LedFixture led_fixture(std::string id, std::uint64_t leds, std::uint64_t offset, std::uint64_t width = 0) {
    project::LedFixture f;
    f.id = std::move(id);
    f.led_count = leds;
    f.pixel_offset = offset;
    f.matrix_breite = width;
    return f;
}

TEST(CanvasLayout, PlacedFixturesRelativeToTheirBounds) {
    project::CanvasConfig canvas;
    canvas.polsterung = 2;
    canvas.platzierungen["strip"] = {5, 3, 0};
    canvas.platzierungen["matrix"] = {8, 10, 90};
    auto matrix = led_fixture("matrix", 10, 10, 4);
    matrix.matrix_start = protocol::MatrixStart::UntenRechts;
    matrix.matrix_vertikal = true;
    const std::vector<project::LedFixture> fixtures{led_fixture("strip", 10, 0), led_fixture("loose", 5, 20), matrix};

    // The result follows the order of the fixture vector, so the strip comes first although
    // "matrix" sorts before it among the placements.
    const auto layout = build_canvas_layout(canvas, fixtures);
    ASSERT_TRUE(layout.has_value());
    // Strip: x 5..15, y 3..4. Matrix 4 × ceil(10/4) = 3, turned: x 8..11, y 10..14.
    EXPECT_EQ(layout->width, 14u);   // 15 - 5 + 2 × 2
    EXPECT_EQ(layout->height, 15u);  // 14 - 3 + 2 × 2
    ASSERT_EQ(layout->fixtures.size(), 2u);  // "loose" has no placement
    CanvasFixtureLayout strip{0, 10, 1, 10, 2, 2, 0, protocol::MatrixStart::ObenLinks, true, false};
    EXPECT_EQ(layout->fixtures[0], strip);
    // A cell's position is its placement minus the lowest corner of all cells plus the padding: x
    // = 8 - 5 + 2 = 5 and y = 10 - 3 + 2 = 9.
    CanvasFixtureLayout turned{10, 4, 3, 10, 5, 9, 90, protocol::MatrixStart::UntenRechts, true, true};
    EXPECT_EQ(layout->fixtures[1], turned);  // the entry keeps its own width and height
}

TEST(CanvasLayout, OnlyQuarterTurnsSwap) {
    project::CanvasConfig canvas;
    const std::vector<PlacedSize> sizes{{"a", 6, 2}};
    for (std::uint16_t rotation : {0, 45, 180, 360}) {
        canvas.platzierungen["a"] = {0, 0, rotation};
        EXPECT_EQ(canvas_bounds(canvas, sizes), (CanvasBounds{6, 2, 0, 0})) << rotation;
    }
    // 450 is one full turn plus 90, so it swaps 6 x 2 to 2 x 6 just as 90 does; the corner stays
    // at the placement, even a negative one.
    for (std::uint16_t rotation : {90, 270, 450}) {
        canvas.platzierungen["a"] = {-4, 7, rotation};
        EXPECT_EQ(canvas_bounds(canvas, sizes), (CanvasBounds{2, 6, -4, 7})) << rotation;
    }
}

TEST(CanvasLayout, NoneWithoutCanvasOrPlacement) {
    const std::vector<project::LedFixture> fixtures{led_fixture("a", 3, 0)};
    EXPECT_FALSE(build_canvas_layout(std::nullopt, fixtures).has_value());
    project::CanvasConfig canvas;
    canvas.platzierungen["other"] = {1, 1, 0};
    EXPECT_FALSE(build_canvas_layout(canvas, fixtures).has_value());
}

TEST(CanvasLayout, SizesAreAtLeastOne) {
    project::CanvasConfig canvas;
    canvas.platzierungen["empty"] = {3, 3, 0};
    // No LEDs and no padding would give a side of zero, yet both sides must come out as 1.
    const std::vector<project::LedFixture> fixtures{led_fixture("empty", 0, 0)};
    const auto layout = build_canvas_layout(canvas, fixtures);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->width, 1u);
    EXPECT_EQ(layout->height, 1u);
}

}  // namespace
}  // namespace glowmere::exports
