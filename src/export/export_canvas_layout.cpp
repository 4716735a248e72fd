#include "export/export_canvas_layout.hpp"

#include "project/canvas_bounds.hpp"
#include "project/output_plan/output_plan.hpp"

namespace glowmere::exports {
namespace {

// A matrix's last row counts even when it is not full.
CanvasFixtureLayout cell_of(const project::LedFixture& f, const project::CanvasPlatzierung& at) {
    CanvasFixtureLayout e;
    e.pixel_offset = f.pixel_offset;
    e.led_count = f.led_count;
    if (f.matrix_breite != 0) {
        e.width = f.matrix_breite;
        e.height = f.led_count / f.matrix_breite + (f.led_count % f.matrix_breite != 0 ? 1 : 0);
    } else {
        e.width = f.led_count;
        e.height = 1;
    }
    e.x = at.x;
    e.y = at.y;
    e.rotation = at.rotation;
    e.matrix_start = f.matrix_start;
    e.matrix_serpentin = f.matrix_serpentin;
    e.matrix_vertikal = f.matrix_vertikal;
    return e;
}

}  // namespace

util::Result<std::optional<CanvasLayout>> build_canvas_layout(const std::optional<project::CanvasConfig>& canvas,
                                                              std::span<const project::LedFixture> fixtures) {
    if (!canvas) return std::optional<CanvasLayout>{};
    CanvasLayout layout;
    std::vector<project::PlacedCell> cells;
    for (const auto& f : fixtures) {
        const auto placed = canvas->platzierungen.find(f.id);
        if (placed == canvas->platzierungen.end()) continue;
        layout.fixtures.push_back(cell_of(f, placed->second));
        const auto& e = layout.fixtures.back();
        cells.push_back({e.x, e.y, e.rotation, e.width, e.height});
    }
    const auto bounds = project::canvas_bounds(cells, canvas->polsterung);
    if (!bounds) return std::optional<CanvasLayout>{};
    if (auto size = project::check_canvas_size(bounds); !size) return util::Err(size.error());
    for (auto& e : layout.fixtures) {
        e.x = static_cast<std::int32_t>(e.x - bounds->origin_x);
        e.y = static_cast<std::int32_t>(e.y - bounds->origin_y);
    }
    layout.width = static_cast<std::uint32_t>(bounds->width);
    layout.height = static_cast<std::uint32_t>(bounds->height);
    return std::optional<CanvasLayout>{std::move(layout)};
}

}  // namespace glowmere::exports
