// The canvas edits the front doors share: a first size makes a 100 x 100
// canvas, placing needs a canvas, clearing keeps the preview, and a poisoned
// state refuses every edit.

#include "operations/layout_operations.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;

namespace {

// Runs the canvas and layout edits on fresh services and reads the outcome back after each one.
// Edits answer with a status, while canvas_config answers with a result around an optional: the
// result says whether the state could be read, the optional whether there is a canvas. A canvas
// has to be made, by size or by setting a whole layout, before canvas_of may be used.
std::shared_ptr<operations::Services> services() { return operations::make_services({}); }

// The first star opens the result and the second the optional, so the state must be readable and a
// canvas must exist. The canvas is returned by value, so each call shows the state at that moment.
project::CanvasConfig canvas_of(const operations::Services& s) { return **operations::canvas_config(s); }

}  // namespace

TEST(CanvasSize, AFirstSizeStartsFromTheDefaultCanvas) {
    struct Case {
        std::optional<std::uint32_t> breite, hoehe, polsterung;
        std::uint32_t want_breite, want_hoehe, want_polsterung;
    };
    // An empty optional leaves the default in place: with only 32 and 2 given, breite stays 100
    // while hoehe becomes 32 and polsterung 2.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, 100, 100, 0},
        {64, std::nullopt, std::nullopt, 64, 100, 0},
        {std::nullopt, 32, 2, 100, 32, 2},
        {10, 20, 3, 10, 20, 3},
    };
    for (const auto& c : cases) {
        auto s = services();
        // One star only: the read succeeds and the optional inside is empty.
        ASSERT_FALSE(*operations::canvas_config(*s));
        ASSERT_TRUE(operations::set_canvas_size(*s, c.breite, c.hoehe, c.polsterung));
        const auto canvas = canvas_of(*s);
        EXPECT_EQ(canvas.breite, c.want_breite);
        EXPECT_EQ(canvas.hoehe, c.want_hoehe);
        EXPECT_EQ(canvas.polsterung, c.want_polsterung);
    }
}

TEST(CanvasSize, ALaterSizeChangesOnlyWhatItNames) {
    auto s = services();
    ASSERT_TRUE(operations::set_canvas_size(*s, 10, 20, 3));
    // From 10, 20, 3 only the middle value is named, so the canvas becomes 10, 40, 3 and does not
    // fall back to the defaults.
    ASSERT_TRUE(operations::set_canvas_size(*s, std::nullopt, 40, std::nullopt));
    const auto canvas = canvas_of(*s);
    EXPECT_EQ(canvas.breite, 10u);
    EXPECT_EQ(canvas.hoehe, 40u);
    EXPECT_EQ(canvas.polsterung, 3u);
}

TEST(CanvasPlacement, NeedsACanvasAndReplacesAnEarlierPlacement) {
    auto s = services();
    // The test adds no fixture "f1", so the missing canvas is the reason for the refusal and the
    // later placements work on the id alone.
    auto refused = operations::place_canvas_fixture(*s, "f1", 1, 2, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), operations::operation_error(ErrorKind::NoCanvas));

    ASSERT_TRUE(operations::set_canvas_size(*s, 50, 50, 0));
    ASSERT_TRUE(operations::place_canvas_fixture(*s, "f1", 1, 2, std::nullopt));
    // The omitted last value is stored as 0.
    EXPECT_EQ(canvas_of(*s).platzierungen.at("f1"), (project::CanvasPlatzierung{1, 2, 0}));
    // Negative coordinates are accepted, and the same id overwrites its entry, so the map still
    // holds one placement.
    ASSERT_TRUE(operations::place_canvas_fixture(*s, "f1", -3, 4, 90));
    EXPECT_EQ(canvas_of(*s).platzierungen.at("f1"), (project::CanvasPlatzierung{-3, 4, 90}));
    EXPECT_EQ(canvas_of(*s).platzierungen.size(), 1u);

    ASSERT_TRUE(operations::remove_canvas_fixture(*s, "f1"));
    // Removing an id that has no placement succeeds, so callers need not check first.
    ASSERT_TRUE(operations::remove_canvas_fixture(*s, "never-placed"));
    EXPECT_TRUE(canvas_of(*s).platzierungen.empty());
}

TEST(CanvasClear, RemovesTheCanvasAndKeepsThePreview) {
    auto s = services();
    project::LedLayout layout;
    // One position and a hidden preview mark the parts of the layout that must outlive the canvas.
    layout.fixture_positionen["f1"] = {};
    layout.vorschau_sichtbar = false;
    layout.canvas = project::CanvasConfig{};
    ASSERT_TRUE(operations::set_led_layout(*s, layout));
    ASSERT_TRUE(operations::clear_canvas(*s));
    EXPECT_FALSE(*operations::canvas_config(*s));
    // The layout is copied out while the temporary guard holds the lock, so the checks below work
    // on a private copy.
    const auto kept = *s->layout->lock_ignoring_poison();
    EXPECT_EQ(kept.fixture_positionen.size(), 1u);
    EXPECT_FALSE(kept.vorschau_sichtbar);
}

TEST(LayoutOperations, APoisonedStateRefusesEveryEdit) {
    auto s = services();
    s->poison->store(true);
    // All five calls run after the flag is set, including a size change that succeeds on a fresh
    // state.
    const operations::OpStatus results[] = {
        operations::set_canvas_size(*s, 1, 1, 0),   operations::place_canvas_fixture(*s, "f", 0, 0, std::nullopt),
        operations::remove_canvas_fixture(*s, "f"), operations::clear_canvas(*s),
        operations::set_led_layout(*s, {}),
    };
    for (const auto& result : results) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ErrorKind::StatePoisoned);
    }
    // Here the result itself has failed, unlike the empty canvas of a readable state.
    EXPECT_FALSE(operations::canvas_config(*s));
}
