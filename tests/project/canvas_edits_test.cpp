/*
 * Tests the edits on the optional canvas of an LedLayout: setting its size, placing and removing
 * fixtures, and clearing it. set_canvas_size creates the canvas, so it has to come before
 * place_canvas_fixture, which refuses without one. Placements are keyed by fixture id inside the
 * canvas and vanish with it, while the layout's other fields stay.
 */
#include "project/canvas_edits.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace project = glowmere::project;

TEST(CanvasEdits, SizesCreateACanvasWithDefaultsThenChangeOnlyWhatIsGiven) {
    project::LedLayout layout;
    project::set_canvas_size(layout, std::nullopt, 50, std::nullopt);
    ASSERT_TRUE(layout.canvas);
    // The width that was not given falls back to 100 and polsterung to 0.
    EXPECT_EQ(*layout.canvas, (project::CanvasConfig{100, 50, 0, {}}));

    ASSERT_TRUE(project::place_canvas_fixture(layout, "f", 1, 2, 90).ok());
    project::set_canvas_size(layout, 200, std::nullopt, std::nullopt);
    EXPECT_EQ(*layout.canvas, (project::CanvasConfig{200, 50, 0, {{"f", {1, 2, 90}}}}));

    // The extremes are stored without clamping, and a canvas of width 0 keeps its placement.
    project::set_canvas_size(layout, 0, UINT32_MAX, 7);
    EXPECT_EQ(layout.canvas->breite, 0u);
    EXPECT_EQ(layout.canvas->hoehe, UINT32_MAX);
    EXPECT_EQ(layout.canvas->polsterung, 7u);
    EXPECT_EQ(layout.canvas->platzierungen.size(), 1u);
}

TEST(CanvasEdits, PlacingNeedsACanvasAndStoresValuesAsGiven) {
    project::LedLayout layout;
    auto refused = project::place_canvas_fixture(layout, "f", 0, 0, std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), project::CanvasEditError::NoCanvas);
    EXPECT_FALSE(layout.canvas);

    project::set_canvas_size(layout, {}, {}, {});
    ASSERT_TRUE(project::place_canvas_fixture(layout, "f", 3, 4, 180).ok());
    // A second placement replaces the first; no rotation means 0 again.
    ASSERT_TRUE(project::place_canvas_fixture(layout, "f", -5, INT32_MAX, std::nullopt).ok());
    ASSERT_TRUE(project::place_canvas_fixture(layout, "g", 5000, INT32_MIN, 400).ok());
    // Neither positions nor angles are corrected: 5000 lies far outside the default canvas of 100
    // by 100, and 400 is not reduced to 40.
    EXPECT_EQ(layout.canvas->platzierungen, (std::map<std::string, project::CanvasPlatzierung>{
                                                {"f", {-5, INT32_MAX, 0}}, {"g", {5000, INT32_MIN, 400}}}));
}

TEST(CanvasEdits, RemoveAndClear) {
    project::LedLayout layout;
    layout.fixture_positionen["f"] = {0.25, 0.5};
    layout.vorschau_sichtbar = false;
    project::remove_canvas_fixture(layout, "f");  // no canvas: nothing happens
    EXPECT_FALSE(layout.canvas);

    project::set_canvas_size(layout, 10, 10, 1);
    ASSERT_TRUE(project::place_canvas_fixture(layout, "f", 1, 1, 0).ok());
    project::remove_canvas_fixture(layout, "other");
    EXPECT_EQ(layout.canvas->platzierungen.size(), 1u);
    project::remove_canvas_fixture(layout, "f");
    EXPECT_TRUE(layout.canvas->platzierungen.empty());

    project::clear_canvas(layout);
    EXPECT_FALSE(layout.canvas);
    EXPECT_EQ(layout.fixture_positionen.size(), 1u);
    EXPECT_FALSE(layout.vorschau_sichtbar);
    // After clearing, a canvas without arguments is the default one.
    project::set_canvas_size(layout, {}, {}, {});
    // 100 by 100 with polsterung 0, not the earlier 10, 10 and 1, shows that nothing of the old
    // canvas survived.
    EXPECT_EQ(*layout.canvas, (project::CanvasConfig{100, 100, 0, {}}));
}
