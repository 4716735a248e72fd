/*
 * Works out once, in the constructor, what a device's frames reuse. It sums the fixtures' LEDs,
 * builds a mapper slice for each, tries to match them to canvas cells, and has scope_over turn
 * each segment's fixtures into a scope with positions from offline_render_context. slices_ follows
 * the order of fixtures_ and segments_ that of the sequence, so entries are found by position
 * alone.
 */
#include "export/offline_device_scope.hpp"

#include <algorithm>
#include <limits>

#include "engine/render_context/render_context_builders.hpp"
#include "engine/timeline/segment_rendering.hpp"
#include "export/saturating_math.hpp"

namespace glowmere::exports {
namespace {

// Clamps instead of truncating, so where size_t has 32 bits a count of 2^32 + 5 becomes the
// largest size and not 5.
std::size_t to_size(std::uint64_t v) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::size_t>::max()));
}

// The canvas positions of the listed cells, each cell with its fixture's LEDs.
effects::RenderContext canvas_context(std::uint64_t frame, const engine::CanvasLayout& canvas,
                                      std::span<const ExportFixture* const> fixtures,
                                      std::span<const engine::CanvasFixture* const> layout, double time_s,
                                      double delta_s) {
    std::vector<engine::CanvasFixture> cells;
    cells.reserve(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        engine::CanvasFixture cell = *layout[i];
        // Two fixtures sharing an offset share a cell; each keeps its own LED
        // count, so the positions always match the effect's buffer.
        cell.pixel_count = to_size(fixtures[i]->led_count);
        cells.push_back(std::move(cell));
    }
    return engine::build_render_context(frame, canvas.breite, canvas.hoehe, cells, time_s, delta_s);
}

}  // namespace

effects::RenderContext offline_render_context(std::uint64_t frame, std::size_t led_count,
                                              std::span<const ExportFixture* const> fixtures,
                                              const engine::CanvasLayout* canvas,
                                              std::span<const engine::CanvasFixture* const> layout, double time_s,
                                              double delta_s) {
    // canvas_context pairs layout[i] with fixtures[i], so lists of different lengths must not get
    // that far.
    if (canvas && !layout.empty() && layout.size() == fixtures.size())
        return canvas_context(frame, *canvas, fixtures, layout, time_s, delta_s);
    if (!fixtures.empty()) {
        const ExportFixture& first = *fixtures.front();
        // A width of 0 fails one_matrix, which also keeps the division below from dividing by
        // zero, and a width above led_count would give a matrix without rows. For 64 LEDs and a
        // width of 16 the matrix gets 64 / 16 = 4 rows.
        const std::uint64_t w = first.matrix_breite;
        const bool one_matrix =
            w != 0 && w <= led_count && std::all_of(fixtures.begin(), fixtures.end(), [&](const auto* f) {
                return f->matrix_breite == w && f->matrix_start == first.matrix_start;
            });
        if (one_matrix)
            return engine::build_matrix_render_context(frame, led_count, to_size(w), led_count / to_size(w),
                                                       first.matrix_serpentin, first.matrix_vertikal,
                                                       first.matrix_start, time_s, delta_s);
    }
    return engine::build_strip_render_context(frame, led_count, time_s, delta_s);
}

OfflineDeviceScope::OfflineDeviceScope(const engine::Sequence& sequence, std::vector<ExportFixture> fixtures,
                                       const std::optional<engine::CanvasLayout>& canvas)
    : fixtures_(std::move(fixtures)) {
    std::uint64_t total = 0, buffer = 0;
    for (const auto& f : fixtures_) {
        total = sat_add(total, f.led_count);
        // The buffer reaches to the highest LED, while total only counts LEDs. One fixture of 20
        // LEDs at offset 100 gives a total of 20 but a buffer of 120, and since 120 > 20 the
        // device places its pixels per fixture.
        buffer = std::max(buffer, sat_add(f.pixel_offset, f.led_count));
        engine::FixtureSlice slice;
        slice.fixture_id = f.id;
        slice.pixel_start = to_size(f.pixel_offset);
        slice.pixel_count = to_size(f.led_count);
        slice.mapper = engine::create_fixture_mapper(f.led_type, f.color_temperature_kelvin);
        slices_.push_back(std::move(slice));
    }
    total_leds_ = to_size(total);
    buffer_leds_ = to_size(buffer);

    // The canvas decides the positions only when it places every fixture;
    // a fixture takes the first cell with its pixel offset.
    std::vector<const engine::CanvasFixture*> layout;
    if (canvas) {
        for (const auto& f : fixtures_) {
            const auto cell = std::find_if(canvas->fixtures.begin(), canvas->fixtures.end(),
                                           [&](const auto& e) { return e.pixel_start == to_size(f.pixel_offset); });
            if (cell == canvas->fixtures.end()) {
                // One unmatched fixture drops the cells found so far, so layout ends up with
                // either a cell for each fixture or none at all.
                layout.clear();
                break;
            }
            layout.push_back(&*cell);
        }
    }
    const engine::CanvasLayout* placed_canvas = layout.empty() ? nullptr : &*canvas;
    // Fixture by fixture on the canvas and across matrices; a fixture whose
    // LEDs lie beyond the effect's pixels (a device whose fixtures do not
    // start at pixel 0) would otherwise show pixels no effect lit.
    per_fixture_placement_ = placed_canvas != nullptr ||
                             (fixtures_.size() >= 2 && fixtures_.front().matrix_breite != 0) ||
                             std::any_of(fixtures_.begin(), fixtures_.end(),
                                         [&](const auto& f) { return sat_add(f.pixel_offset, f.led_count) > total; });

    // scope_over reads fixtures_ and per_fixture_placement_, so both must be final before this
    // first call. Segments that name no fixtures each get a copy of this one result.
    std::vector<std::size_t> all(fixtures_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const OfflineSegmentScope everything = scope_over(all, false, placed_canvas, layout);
    segments_.reserve(sequence.segments.size());
    for (const auto& segment : sequence.segments) {
        const engine::FixtureIdList* targets = engine::segment_targets(sequence, segment);
        if (!targets) {
            segments_.push_back(everything);
            continue;
        }
        std::vector<std::size_t> matched;
        std::vector<const engine::CanvasFixture*> matched_layout;
        // Walking the fixtures and not the targets keeps export order and takes a fixture once
        // even if it is listed twice: with fixtures a, b, c and targets c, a, c, matched becomes
        // 0, 2.
        for (std::size_t i = 0; i < fixtures_.size(); ++i) {
            if (std::find(targets->begin(), targets->end(), fixtures_[i].id) == targets->end()) continue;
            matched.push_back(i);
            if (placed_canvas) matched_layout.push_back(layout[i]);
        }
        segments_.push_back(scope_over(std::move(matched), true, placed_canvas, matched_layout));
    }
}

OfflineSegmentScope OfflineDeviceScope::scope_over(std::vector<std::size_t> fixtures, bool targeted,
                                                   const engine::CanvasLayout* canvas,
                                                   std::span<const engine::CanvasFixture* const> layout) const {
    OfflineSegmentScope scope;
    scope.targeted = targeted;
    std::vector<const ExportFixture*> listed;
    std::uint64_t leds = 0;
    for (const std::size_t i : fixtures) {
        // The pointers go to fixtures_, not to the index list, so they stay valid when that list
        // is moved into the scope below.
        listed.push_back(&fixtures_[i]);
        leds = sat_add(leds, fixtures_[i].led_count);
    }
    scope.led_count = to_size(leds);
    scope.per_fixture = targeted || per_fixture_placement_;
    scope.fixtures = std::move(fixtures);
    // A targeted segment without a match keeps the default context, as render_offline_frame skips
    // it before using one. The zeros stand in for frame, time and step, which are overwritten in
    // each frame's own copy.
    if (!targeted || !scope.fixtures.empty())
        scope.context = offline_render_context(0, scope.led_count, listed, canvas, layout, 0.0, 0.0);
    return scope;
}

}  // namespace glowmere::exports
