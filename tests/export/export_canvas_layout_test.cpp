/*
 * Checks the canvas layout an export builds for one device from the placements and the device's
 * own fixtures. The outcome has three forms: an error when a side exceeds the signed 32-bit range,
 * an empty value when nothing is placed, or a layout whose cells are shifted so that the bounds
 * plus padding start at zero.
 */
#include "export/export_canvas_layout.hpp"

#include <gtest/gtest.h>

namespace glowmere::exports {
namespace {

project::LedFixture fixture(std::string id, std::uint64_t leds, std::uint64_t width = 0, std::uint64_t offset = 0) {
    project::LedFixture f;
    f.id = std::move(id);
    f.led_count = leds;
    f.matrix_breite = width;
    f.pixel_offset = offset;
    return f;
}

project::CanvasConfig canvas(std::map<std::string, project::CanvasPlatzierung> placed, std::uint32_t padding = 0) {
    project::CanvasConfig c;
    c.polsterung = padding;
    c.platzierungen = std::move(placed);
    return c;
}

std::optional<engine::CanvasLayout> layout_of(const std::optional<project::CanvasConfig>& c,
                                              const std::vector<project::LedFixture>& fixtures) {
    // An error and a missing layout both come back as nullopt, so the expectation records the
    // error first; a test that expects no layout would otherwise pass on a failure.
    auto built = build_canvas_layout(c, fixtures);
    EXPECT_TRUE(built.ok());
    return built.ok() ? *built : std::nullopt;
}

TEST(ExportCanvasLayout, CellsAreTheDevicesPlacedFixturesAroundTheirOwnBounds) {
    // A matrix of 10 LEDs, 4 wide: 3 rows (the last one not full).
    const std::vector<project::LedFixture> fixtures{fixture("m", 10, 4, 0), fixture("s", 5, 0, 10),
                                                    fixture("unplaced", 3, 0, 15)};
    // The placement at -500 belongs to no fixture in the list and must not stretch the bounds.
    const auto layout =
        layout_of(canvas({{"m", {10, 20, 0}}, {"s", {12, 30, 0}}, {"other-device", {-500, -500, 0}}}, 2), fixtures);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->fixtures.size(), 2u);
    const auto& m = layout->fixtures[0];
    EXPECT_EQ(m.pixel_start, 0u);
    EXPECT_EQ(m.breite, 4u);
    EXPECT_EQ(m.hoehe, 3u);
    EXPECT_EQ(m.x, 2);  // 10 − (10 − 2)
    EXPECT_EQ(m.y, 2);
    // The origin is the lowest corner less the padding, (8, 18), so the strip lands at 12 - 8 = 4
    // and 30 - 18 = 12.
    const auto& s = layout->fixtures[1];
    EXPECT_EQ(s.pixel_start, 10u);
    EXPECT_EQ(s.breite, 5u);
    EXPECT_EQ(s.hoehe, 1u);
    EXPECT_EQ(s.x, 4);
    EXPECT_EQ(s.y, 12);
    // x from 10 to 17 (the strip ends at 12 + 5), y from 20 to 31, padding 2 on each side.
    EXPECT_EQ(layout->breite, 7 + 4);
    EXPECT_EQ(layout->hoehe, 11 + 4);
}

TEST(ExportCanvasLayout, OnlyQuarterTurnsSwapASidewaysCellForTheSize) {
    struct Case {
        std::uint16_t rotation;
        std::int32_t width, height;
    };
    // 45 degrees keeps the unturned size, and 450 counts as 90.
    for (const Case c :
         {Case{0, 6, 1}, Case{90, 1, 6}, Case{180, 6, 1}, Case{270, 1, 6}, Case{45, 6, 1}, Case{450, 1, 6}}) {
        const auto layout = layout_of(canvas({{"s", {3, 4, c.rotation}}}), {fixture("s", 6)});
        ASSERT_TRUE(layout) << c.rotation;
        EXPECT_EQ(layout->breite, c.width) << c.rotation;
        EXPECT_EQ(layout->hoehe, c.height) << c.rotation;
        // The angle is passed on as given: 450 is not reduced to 90.
        EXPECT_EQ(layout->fixtures[0].rotation, c.rotation);
        EXPECT_EQ(layout->fixtures[0].breite, 6u) << "the cell keeps its own size";
    }
}

TEST(ExportCanvasLayout, NoneWithoutACanvasOrWithoutAPlacedFixture) {
    EXPECT_FALSE(layout_of(std::nullopt, {fixture("s", 6)}));
    EXPECT_FALSE(layout_of(canvas({{"other", {0, 0, 0}}}), {fixture("s", 6)}));
}

TEST(ExportCanvasLayout, ASideBeyondTheCoordinatesIsRefused) {
    // The LED count is 64 bits wide and holds three billion, but a side must fit 2147483647. The
    // message shows 2147483648, one past the limit, instead of the real width.
    const auto built = build_canvas_layout(canvas({{"s", {0, 0, 0}}}), std::vector{fixture("s", 3'000'000'000)});
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error(), "Canvas-Layout zu gross: 2147483648 x 1 (hoechstens 2147483647 je Seite)");
}

}  // namespace
}  // namespace glowmere::exports
