// The one canvas layout rule of the live output and the exports: a placed
// fixture's cell, the canvas around the cells, and the one point where the two
// differ, a matrix whose last row is not full.

#include "project/output_plan/canvas_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gp = glowmere::project;

namespace {

gp::LedFixture fixture(std::string id, std::uint64_t leds, std::uint64_t matrix_width, std::uint64_t offset) {
    gp::LedFixture f;
    f.id = std::move(id);
    f.led_count = leds;
    f.matrix_breite = matrix_width;
    f.pixel_offset = offset;
    f.matrix_serpentin = true;
    f.matrix_start = gp::MatrixStart::UntenRechts;
    return f;
}

}  // namespace

TEST(CanvasLayout, AMatrixRowCountFollowsTheRuleAskedFor) {
    struct Case {
        const char* what;
        std::uint64_t leds, matrix_width;
        gp::MatrixRows rows;
        std::size_t cell_width, cell_height;
    };
    const Case cases[] = {
        // 10 LEDs in rows of 4: two full rows and a started third.
        {"live, last row not full", 10, 4, gp::MatrixRows::Full, 4, 2},
        {"export, last row not full", 10, 4, gp::MatrixRows::Started, 4, 3},
        {"live, full rows", 12, 4, gp::MatrixRows::Full, 4, 3},
        {"export, full rows", 12, 4, gp::MatrixRows::Started, 4, 3},
        // A strip is one row of its LEDs either way.
        {"live strip", 7, 0, gp::MatrixRows::Full, 7, 1},
        {"export strip", 7, 0, gp::MatrixRows::Started, 7, 1},
    };
    for (const auto& c : cases) {
        const auto f = fixture("f", c.leds, c.matrix_width, 0);
        gp::CanvasConfig canvas;
        canvas.platzierungen["f"] = {0, 0, 0};
        const std::vector<const gp::LedFixture*> fixtures{&f};
        auto built = gp::build_canvas_layout(canvas, fixtures, c.rows);
        ASSERT_TRUE(built.ok()) << c.what;
        ASSERT_TRUE(*built) << c.what;
        const auto& layout = **built;
        ASSERT_EQ(layout.fixtures.size(), 1u) << c.what;
        EXPECT_EQ(layout.fixtures[0].breite, c.cell_width) << c.what;
        EXPECT_EQ(layout.fixtures[0].hoehe, c.cell_height) << c.what;
        // Without padding the canvas is the one cell.
        EXPECT_EQ(layout.breite, static_cast<std::int32_t>(c.cell_width)) << c.what;
        EXPECT_EQ(layout.hoehe, static_cast<std::int32_t>(c.cell_height)) << c.what;
    }
}

TEST(CanvasLayout, CellsKeepTheFixturesShapeAndOrderRelativeToThePaddedCanvas) {
    const auto a = fixture("a", 6, 3, 40);
    const auto unplaced = fixture("unplaced", 5, 0, 0);
    const auto b = fixture("b", 4, 0, 10);
    gp::CanvasConfig canvas;
    canvas.polsterung = 2;
    canvas.platzierungen["a"] = {-3, 8, 0};
    canvas.platzierungen["b"] = {5, 1, 270};
    canvas.platzierungen["elsewhere"] = {-100, -100, 0};
    const std::vector<const gp::LedFixture*> fixtures{&a, &unplaced, &b};
    auto built = gp::build_canvas_layout(canvas, fixtures, gp::MatrixRows::Full);
    ASSERT_TRUE(built.ok());
    ASSERT_TRUE(*built);
    const auto& layout = **built;
    ASSERT_EQ(layout.fixtures.size(), 2u);
    const auto& ca = layout.fixtures[0];
    EXPECT_EQ(ca.fixture_id, "a");
    EXPECT_EQ(ca.pixel_start, 40u);
    EXPECT_EQ(ca.pixel_count, 6u);
    EXPECT_EQ(ca.matrix_breite, 3u);
    EXPECT_TRUE(ca.matrix_serpentin);
    EXPECT_EQ(ca.matrix_start, gp::MatrixStart::UntenRechts);
    EXPECT_EQ(ca.breite, 3u);
    EXPECT_EQ(ca.hoehe, 2u);
    // Origin: smallest x −3 and smallest y 1, each less the padding 2.
    EXPECT_EQ(ca.x, -3 - (-5));
    EXPECT_EQ(ca.y, 8 - (-1));
    const auto& cb = layout.fixtures[1];
    EXPECT_EQ(cb.fixture_id, "b");
    EXPECT_EQ(cb.pixel_start, 10u);
    EXPECT_EQ(cb.breite, 4u) << "the cell keeps its unturned size";
    EXPECT_EQ(cb.hoehe, 1u);
    EXPECT_EQ(cb.rotation, 270);
    EXPECT_EQ(cb.x, 5 - (-5));
    EXPECT_EQ(cb.y, 1 - (-1));
    // b turned sideways covers x from 5 to 6 and y from 1 to 5; a covers x
    // from −3 to 0 and y from 8 to 10.
    // Width (6 − (−3)) + 2 × 2, height (10 − 1) + 2 × 2.
    EXPECT_EQ(layout.breite, 13);
    EXPECT_EQ(layout.hoehe, 13);
}

TEST(CanvasLayout, NoneWhenNothingIsPlacedAndTooLargeARefusal) {
    const auto f = fixture("f", 3'000'000'000, 0, 0);
    const std::vector<const gp::LedFixture*> fixtures{&f};
    gp::CanvasConfig empty;
    auto none = gp::build_canvas_layout(empty, fixtures, gp::MatrixRows::Full);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);

    gp::CanvasConfig canvas;
    canvas.platzierungen["f"] = {0, 0, 0};
    for (const auto rows : {gp::MatrixRows::Full, gp::MatrixRows::Started}) {
        auto refused = gp::build_canvas_layout(canvas, fixtures, rows);
        ASSERT_FALSE(refused.ok());
        // The side is held just above the largest one.
        EXPECT_EQ(refused.error(), "Canvas-Layout zu gross: 2147483648 x 1 (hoechstens 2147483647 je Seite)");
    }
}
