/*
 * Works out where each LED sits within its strip, grid or canvas and packs those positions with
 * the frame's time into a RenderContext. build_target_render_context picks the shape: the canvas
 * if the layout places at least one target, else a grid if the targets agree on a matrix width,
 * else a strip. Strip and grid shapes come from process-wide caches behind mutexes. Canvas shapes
 * are kept in the caller's ContextScratch, which is used without a lock and so by one thread at a
 * time. Contexts share position lists by pointer, so a stored list must not be modified.
 */
#include "engine/render_context/render_context_builders.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "util/unit_interval.hpp"

namespace glowmere::engine {
namespace {

// Shapes are cached per process and never dropped: a frame then costs one
// lookup under a short lock instead of rebuilding thousands of pairs.
struct PositionCaches {
    // Each cache has its own mutex, so strip and grid lookups do not wait for each other. A
    // missing shape is built under the lock, so two threads never build it twice.
    std::mutex strip_1d_mutex;
    std::unordered_map<std::size_t, Positions1D> strip_1d;
    std::mutex strip_mutex;
    std::unordered_map<std::size_t, Positions2D> strip;
    using MatrixKey = std::tuple<std::size_t, std::size_t, std::size_t, bool, bool, MatrixStart>;
    std::mutex matrix_mutex;
    std::map<MatrixKey, Positions2D> matrix;
};

PositionCaches& caches() {
    static PositionCaches instance;
    return instance;
}

// Saturates at SIZE_MAX, because a wrapped product would clamp valid indices to a much smaller
// cell.
std::size_t grid_cells(std::size_t w, std::size_t h) {
    std::size_t cells = 0;
    if (__builtin_mul_overflow(w, h, &cells)) return SIZE_MAX;
    return cells;
}

float ratio(std::size_t i, std::size_t n) {
    // i / (n - 1); a single LED (or none) sits at 0.
    return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
}

RenderContext make_context(std::uint64_t frame, std::size_t n, Positions1D p1, Positions2D p2, std::size_t w,
                           std::size_t h, double time, double delta) {
    RenderContext ctx;
    ctx.positions_1d = std::move(p1);
    ctx.positions = std::move(p2);
    ctx.time = time;
    ctx.delta = delta;
    ctx.frame = frame;
    ctx.led_count = n;
    ctx.matrix_breite = w;
    ctx.matrix_hoehe = h;
    return ctx;
}

}  // namespace

// Splits i into a run q and a place p within it, turns them into column and row, then mirrors for
// the start corner. In a 4 x 3 serpentine grid wired in rows, i = 5 gives q = 1 and p = 1,
// reversed to 2, so column 2, row 1; starting at ObenRechts makes it column 1.
GridCell matrix_index_to_xy(std::size_t i, std::size_t w, std::size_t h, bool serpentine, bool vertical,
                            MatrixStart corner) {
    if (w == 0 || h == 0) return {};
    // Indices past the grid land on its last cell: i = 20 in 4 x 3 becomes 11. The zero check has
    // to come first, since 0 - 1 would wrap and run could be 0 as a divisor.
    i = std::min(i, grid_cells(w, h) - 1);
    const std::size_t run = vertical ? h : w;
    const std::size_t q = i / run;
    std::size_t p = i % run;
    if (serpentine && (q % 2 == 1)) p = run - 1 - p;
    std::size_t column = vertical ? q : p;
    std::size_t row = vertical ? p : q;
    column = std::min(column, w - 1);
    row = std::min(row, h - 1);
    if (corner == MatrixStart::ObenRechts || corner == MatrixStart::UntenRechts) column = w - 1 - column;
    if (corner == MatrixStart::UntenLinks || corner == MatrixStart::UntenRechts) row = h - 1 - row;
    return {column, row};
}

// Spreads the LEDs evenly over 0 to 1: five get 0, 0.25, 0.5, 0.75 and 1. The shared pointer is
// copied for the caller while the lock is still held.
Positions1D strip_positions_1d(std::size_t n) {
    auto& c = caches();
    std::lock_guard lock(c.strip_1d_mutex);
    auto& slot = c.strip_1d[n];
    if (!slot) {
        auto list = std::make_shared<std::vector<float>>(n);
        for (std::size_t i = 0; i < n; ++i) (*list)[i] = ratio(i, n);
        slot = std::move(list);
    }
    return slot;
}

RenderContext build_strip_render_context(std::uint64_t frame, std::size_t n, double time, double delta) {
    auto p1 = strip_positions_1d(n);
    Positions2D p2;
    {
        auto& c = caches();
        std::lock_guard lock(c.strip_mutex);
        auto& slot = c.strip[n];
        if (!slot) {
            auto list = std::make_shared<std::vector<Position2D>>(n);
            for (std::size_t i = 0; i < n; ++i) (*list)[i] = {ratio(i, n), 0.5f};
            slot = std::move(list);
        }
        p2 = slot;
    }
    return make_context(frame, n, std::move(p1), std::move(p2), 0, 0, time, delta);
}

RenderContext build_matrix_render_context(std::uint64_t frame, std::size_t n, std::size_t w, std::size_t h,
                                          bool serpentine, bool vertical, MatrixStart corner, double time,
                                          double delta) {
    auto p1 = strip_positions_1d(n);
    Positions2D p2;
    {
        auto& c = caches();
        std::lock_guard lock(c.matrix_mutex);
        // n is part of the key because the list has one entry per LED, even where the grid has
        // fewer cells: n = 10 in 4 x 2 puts LEDs 8 and 9 on the same cell as LED 7.
        auto& slot = c.matrix[{n, w, h, serpentine, vertical, corner}];
        if (!slot) {
            auto list = std::make_shared<std::vector<Position2D>>();
            if (h != 0) {
                list->resize(n);
                // With w = 0 this wraps to SIZE_MAX, and matrix_index_to_xy then answers each
                // index with the default cell.
                const std::size_t last = grid_cells(w, h) - 1;
                const float dx = w > 1 ? static_cast<float>(w - 1) : 1.0f;
                const float dy = h > 1 ? static_cast<float>(h - 1) : 1.0f;
                for (std::size_t i = 0; i < n; ++i) {
                    const auto cell = matrix_index_to_xy(std::min(i, last), w, h, serpentine, vertical, corner);
                    (*list)[i] = {static_cast<float>(cell.column) / dx, static_cast<float>(cell.row) / dy};
                }
            }
            slot = std::move(list);
        }
        p2 = slot;
    }
    return make_context(frame, n, std::move(p1), std::move(p2), w, h, time, delta);
}

RenderContext build_render_context(std::uint64_t frame, std::int32_t canvas_w, std::int32_t canvas_h,
                                   std::span<const CanvasFixture> fixtures, double time, double delta) {
    std::size_t n = 0;
    for (const auto& f : fixtures) n += f.pixel_count;
    auto list = std::make_shared<std::vector<Position2D>>();
    list->reserve(n);
    const float div_x = canvas_w >= 2 ? static_cast<float>(canvas_w - 1) : 1.0f;
    const float div_y = canvas_h >= 2 ? static_cast<float>(canvas_h - 1) : 1.0f;
    for (const auto& f : fixtures) {
        const std::int64_t w = static_cast<std::int64_t>(f.breite);
        const std::int64_t h = static_cast<std::int64_t>(f.hoehe);
        // Last column and row before rotation, or 0 for an empty fixture, where w - 1 could push
        // rotated cells to -1.
        const std::int64_t w1 = w > 0 && h > 0 ? w - 1 : 0;
        const std::int64_t h1 = w > 0 && h > 0 ? h - 1 : 0;
        for (std::size_t j = 0; j < f.pixel_count; ++j) {
            const auto cell =
                matrix_index_to_xy(j, f.breite, f.hoehe, f.matrix_serpentin, f.matrix_vertikal, f.matrix_start);
            const auto c = static_cast<std::int64_t>(cell.column);
            const auto r = static_cast<std::int64_t>(cell.row);
            std::int64_t X = c;
            std::int64_t Y = r;
            // Quarter turns clockwise, with row 0 at the top. A 4 x 2 fixture at 90 has h1 = 1:
            // cell (0, 0) goes to (1, 0) and (3, 1) to (0, 3), filling a 2 x 4 area. Any other
            // value leaves the fixture unrotated.
            switch (f.rotation) {
                case 90:
                    X = h1 - r;
                    Y = c;
                    break;
                case 180:
                    X = w1 - c;
                    Y = h1 - r;
                    break;
                case 270:
                    X = r;
                    Y = w1 - c;
                    break;
                default: break;
            }
            // Fixture offsets count in canvas cells: on a canvas 101 wide, column 5 of an
            // unrotated fixture at x = 10 gives 15 / 100 = 0.15.
            const float x = (static_cast<float>(X) + static_cast<float>(f.x)) / div_x;
            const float y = (static_cast<float>(Y) + static_cast<float>(f.y)) / div_y;
            list->push_back({util::unit_level(x), util::unit_level(y)});
        }
    }
    // A negative size becomes 0; cast directly it would turn into a huge size_t.
    const auto W = static_cast<std::size_t>(std::max<std::int32_t>(canvas_w, 0));
    const auto H = static_cast<std::size_t>(std::max<std::int32_t>(canvas_h, 0));
    return make_context(frame, n, strip_positions_1d(n), std::move(list), W, H, time, delta);
}

// Sorts pointers so that each fixture is copied only once; fixtures with equal starts keep their
// input order.
std::vector<CanvasFixture> placed_fixtures_by_pixel_start(std::span<const CanvasFixture> fixtures) {
    std::vector<const CanvasFixture*> order;
    order.reserve(fixtures.size());
    for (const auto& f : fixtures) order.push_back(&f);
    std::stable_sort(order.begin(), order.end(),
                     [](const CanvasFixture* a, const CanvasFixture* b) { return a->pixel_start < b->pixel_start; });
    std::vector<CanvasFixture> out;
    out.reserve(order.size());
    for (const auto* f : order) out.push_back(*f);
    return out;
}

// The first fixture with the id wins. The pixel count is taken from the range, so the number of
// LEDs follows the output and not the layout.
std::optional<CanvasFixture> lookup_canvas_fixture(const CanvasLayout& layout, const FixtureGeometry& range) {
    for (const auto& f : layout.fixtures) {
        if (f.fixture_id == range.fixture_id) {
            auto placed = f;
            placed.pixel_count = range.pixel_count;
            return placed;
        }
    }
    return std::nullopt;
}

std::vector<FixtureGeometry> resolve_slot_targets(std::span<const std::string> ids,
                                                  std::span<const PlannedOutput> outputs) {
    const FixtureIndex index(outputs, nullptr);
    ResolvedTargets targets;
    targets.refresh(ids, index);
    return {targets.ranges().begin(), targets.ranges().end()};
}

RenderContext build_target_render_context(std::span<const FixtureGeometry> ranges, std::uint64_t frame,
                                          const CanvasLayout* layout, double time, double delta) {
    std::size_t n = 0;
    for (const auto& r : ranges) n += r.pixel_count;

    if (layout) {
        std::vector<CanvasFixture> placed;
        for (const auto& r : ranges)
            if (auto p = lookup_canvas_fixture(*layout, r)) placed.push_back(*p);
        if (!placed.empty()) return build_render_context(frame, layout->breite, layout->hoehe, placed, time, delta);
    }

    if (!ranges.empty()) {
        const auto& first = ranges.front();
        const std::size_t w = first.matrix_breite;
        const bool uniform = std::all_of(ranges.begin(), ranges.end(), [&](const FixtureGeometry& r) {
            return r.matrix_breite == w && r.matrix_start == first.matrix_start;
        });
        // n / w rounds down, so 10 LEDs at width 4 form 2 rows and the last two share the final
        // cell. Fewer LEDs than one row would give h = 0, so they become a strip.
        if (w != 0 && uniform && n >= w)
            return build_matrix_render_context(frame, n, w, n / w, first.matrix_serpentin, first.matrix_vertikal,
                                               first.matrix_start, time, delta);
    }
    return build_strip_render_context(frame, n, time, delta);
}

RenderContext ContextScratch::canvas_context(std::uint64_t frame, std::int32_t canvas_breite, std::int32_t canvas_hoehe,
                                             double time, double delta) {
    // Rebuilds only if the canvas size or the content of placed differs from last time, so callers
    // fill placed first. The shape is stored with time 0, and the copy below gets this frame's
    // values.
    if (!valid_ || canvas_breite != breite_ || canvas_hoehe != hoehe_ || placed != key_) {
        cached_ = build_render_context(frame, canvas_breite, canvas_hoehe, placed, 0.0, 0.0);
        key_ = placed;
        breite_ = canvas_breite;
        hoehe_ = canvas_hoehe;
        valid_ = true;
    }
    RenderContext ctx = cached_;
    ctx.frame = frame;
    ctx.time = time;
    ctx.delta = delta;
    return ctx;
}

// Makes the same choice of shape with fixtures collected in reused storage. Once the layout has
// matched nothing, the fallback gets a null layout, so the search is not repeated.
RenderContext build_target_render_context(std::span<const FixtureGeometry> ranges, std::uint64_t frame,
                                          const CanvasLayout* layout, double time, double delta,
                                          ContextScratch& scratch) {
    if (layout) {
        scratch.placed.clear();
        for (const auto& r : ranges)
            if (auto p = lookup_canvas_fixture(*layout, r)) scratch.placed.push_back(*p);
        if (!scratch.placed.empty()) return scratch.canvas_context(frame, layout->breite, layout->hoehe, time, delta);
    }
    // The remaining shapes come from the process-wide caches.
    return build_target_render_context(ranges, frame, nullptr, time, delta);
}

RenderContext build_target_render_context(const ResolvedTargets& targets, std::uint64_t frame,
                                          const CanvasLayout* layout, double time, double delta,
                                          ContextScratch& scratch) {
    if (layout && !targets.placed().empty()) {
        scratch.placed.assign(targets.placed().begin(), targets.placed().end());
        return scratch.canvas_context(frame, layout->breite, layout->hoehe, time, delta);
    }
    return build_target_render_context(targets.ranges(), frame, nullptr, time, delta);
}

// With a layout, led_count is ignored and the fixtures' pixel counts are summed instead.
RenderContext build_all_leds_render_context(std::uint64_t frame, std::size_t led_count, const CanvasLayout* layout,
                                            double time, double delta, ContextScratch& scratch) {
    if (!layout) return build_strip_render_context(frame, led_count, time, delta);
    // Stable order by pixel start without a scratch allocation: (start, index) pairs.
    scratch.order.clear();
    for (std::size_t i = 0; i < layout->fixtures.size(); ++i)
        scratch.order.emplace_back(layout->fixtures[i].pixel_start, i);
    // The index breaks ties as a stable sort would: starts 50, 0, 50 become (0, 1), (50, 0), (50,
    // 2).
    std::sort(scratch.order.begin(), scratch.order.end());
    // Assigning over the previous frame's entries keeps their ids' storage.
    scratch.placed.resize(scratch.order.size());
    for (std::size_t k = 0; k < scratch.order.size(); ++k)
        scratch.placed[k] = layout->fixtures[scratch.order[k].second];
    return scratch.canvas_context(frame, layout->breite, layout->hoehe, time, delta);
}

}  // namespace glowmere::engine
