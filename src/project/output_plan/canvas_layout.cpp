/*
 * Turns the fixtures a canvas places into engine cells. One pass makes two parallel entries per
 * placed fixture, a PlacedCell for measuring and a CanvasFixture for the result. canvas_bounds
 * then measures the first list, the size is checked, and only after that are the coordinates in
 * the second list shifted to the canvas origin. Pixel offsets are taken as stored, so they must be
 * up to date if the layout is to be used.
 */
#include "project/output_plan/canvas_layout.hpp"

#include <string>
#include <utility>
#include <vector>

#include "project/output_plan/fixture_geometry_of.hpp"

namespace glowmere::project {
namespace {

// A fixture's cell before rotation.
std::pair<std::uint64_t, std::uint64_t> cell_size(const LedFixture& f, MatrixRows rows) {
    // Width 0 marks a strip and must be handled first, because the lines below divide by the
    // width.
    if (f.matrix_breite == 0) return {f.led_count, 1};
    // 10 LEDs at width 4 fill 2 rows and start a third: Full gives 2 rows, Started gives 3. With 8
    // LEDs both give 2.
    const bool started_row = rows == MatrixRows::Started && f.led_count % f.matrix_breite != 0;
    return {f.matrix_breite, f.led_count / f.matrix_breite + (started_row ? 1 : 0)};
}

}  // namespace

util::Status check_canvas_size(const std::optional<CanvasBounds>& bounds) {
    // No bounds means nothing was placed, which is no error.
    if (!bounds || (bounds->width <= kMaxCanvasSide && bounds->height <= kMaxCanvasSide)) return util::Ok();
    return util::Err("Canvas-Layout zu gross: " + std::to_string(bounds->width) + " x " +
                     std::to_string(bounds->height) + " (hoechstens " + std::to_string(kMaxCanvasSide) + " je Seite)");
}

util::Result<std::optional<engine::CanvasLayout>> build_canvas_layout(const CanvasConfig& canvas,
                                                                      std::span<const LedFixture* const> fixtures,
                                                                      MatrixRows rows) {
    engine::CanvasLayout layout;
    std::vector<PlacedCell> cells;
    for (const LedFixture* f : fixtures) {
        const auto placed = canvas.platzierungen.find(f->id);
        // A fixture without a placement is left out of the canvas, and it doesn't count towards
        // its size.
        if (placed == canvas.platzierungen.end()) continue;
        const auto [width, height] = cell_size(*f, rows);
        const CanvasPlatzierung& at = placed->second;
        cells.push_back({at.x, at.y, at.rotation, width, height});
        engine::CanvasFixture e;
        // Assigns only the base-class part of the cell; size, position and rotation are set
        // separately below.
        static_cast<engine::FixtureGeometry&>(e) =
            fixture_geometry_of(*f, static_cast<std::size_t>(f->pixel_offset), static_cast<std::size_t>(f->led_count));
        e.breite = static_cast<std::size_t>(width);
        e.hoehe = static_cast<std::size_t>(height);
        e.x = at.x;
        e.y = at.y;
        e.rotation = at.rotation;
        layout.fixtures.push_back(std::move(e));
    }
    const auto bounds = canvas_bounds(cells, canvas.polsterung);
    if (!bounds) return std::optional<engine::CanvasLayout>{};
    // Has to come before the casts to 32 bits below, which would not keep a larger side.
    if (auto size = check_canvas_size(bounds); !size) return util::Err(std::move(size).error());
    // The left-most and top-most fixtures sit `polsterung` from the edges.
    for (auto& e : layout.fixtures) {
        // With padding 2 and the left-most unrotated cell at x = -5, the origin is -7, so that
        // cell moves to 2 and one at x = 3 moves to 10.
        e.x = static_cast<std::int32_t>(e.x - bounds->origin_x);
        e.y = static_cast<std::int32_t>(e.y - bounds->origin_y);
    }
    layout.breite = static_cast<std::int32_t>(bounds->width);
    layout.hoehe = static_cast<std::int32_t>(bounds->height);
    return std::optional<engine::CanvasLayout>{std::move(layout)};
}

}  // namespace glowmere::project
