#pragma once

// The three ways a render context gets its LED positions (a straight strip,
// one matrix, the 2-D canvas), the process-wide caches of strip and matrix
// positions, and the resolution of target fixture ids into pixel ranges.
// Used by the render thread and by the offline renderer on its own thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "effects/lin_rgba.hpp"
#include "effects/render_context.hpp"
#include "engine/output/fixture_index.hpp"
#include "engine/output/fixture_kinds.hpp"
#include "engine/output/output_config.hpp"

namespace glowmere::engine {

using effects::Position2D;
using effects::Positions1D;
using effects::Positions2D;
using effects::RenderContext;

struct GridCell {
    std::size_t column = 0;
    std::size_t row = 0;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// Index along the wiring chain -> cell of a w x h grid.
GridCell matrix_index_to_xy(std::size_t index, std::size_t width, std::size_t height, bool serpentine, bool vertical,
                            MatrixStart corner);

// i / (n - 1) per LED, shared from the cache.
Positions1D strip_positions_1d(std::size_t led_count);

RenderContext build_strip_render_context(std::uint64_t frame, std::size_t led_count, double time, double delta);

RenderContext build_matrix_render_context(std::uint64_t frame, std::size_t led_count, std::size_t width,
                                          std::size_t height, bool serpentine, bool vertical, MatrixStart corner,
                                          double time, double delta);

// Positions on a canvas of W x H cells, fixture by fixture, each with its
// pixel count of LEDs (not cached).
RenderContext build_render_context(std::uint64_t frame, std::int32_t canvas_breite, std::int32_t canvas_hoehe,
                                   std::span<const CanvasFixture> fixtures, double time, double delta);

// Sorted by pixel start (stable).
std::vector<CanvasFixture> placed_fixtures_by_pixel_start(std::span<const CanvasFixture> fixtures);

// The first canvas fixture with the range's id, its pixel count taken from the range.
std::optional<CanvasFixture> lookup_canvas_fixture(const CanvasLayout& layout, const FixtureGeometry& range);

// The outputs' slices in output order; one merged range per matched
// fixture, sorted by pixel start. Builds an index: rendering keeps one per
// configuration and resolves through it instead.
std::vector<FixtureGeometry> resolve_slot_targets(std::span<const std::string> ids,
                                                  std::span<const PlannedOutput> outputs);

RenderContext build_target_render_context(std::span<const FixtureGeometry> ranges, std::uint64_t frame,
                                          const CanvasLayout* layout, double time, double delta);

// Per-caller scratch for the builders below: the canvas positions of the
// previous call are reused while the placed fixtures and the canvas size stay
// the same, so a frame whose targets and layout did not change allocates nothing.
class ContextScratch {
public:
    RenderContext canvas_context(std::uint64_t frame, std::int32_t canvas_breite, std::int32_t canvas_hoehe,
                                 double time, double delta);

    std::vector<CanvasFixture> placed;  // input of canvas_context, filled by the caller
    std::vector<std::pair<std::size_t, std::size_t>> order;

private:
    std::vector<CanvasFixture> key_;
    std::int32_t breite_ = 0;
    std::int32_t hoehe_ = 0;
    bool valid_ = false;
    RenderContext cached_;
};

// build_target_render_context with reused scratch (same result).
RenderContext build_target_render_context(std::span<const FixtureGeometry> ranges, std::uint64_t frame,
                                          const CanvasLayout* layout, double time, double delta,
                                          ContextScratch& scratch);

// The same for targets resolved through the fixture index: their canvas
// cells are known already, so nothing is looked up per frame.
RenderContext build_target_render_context(const ResolvedTargets& targets, std::uint64_t frame,
                                          const CanvasLayout* layout, double time, double delta,
                                          ContextScratch& scratch);

// The context for all LEDs: the layout's placed fixtures by pixel start on
// its canvas, or a strip of `led_count` LEDs without a layout.
RenderContext build_all_leds_render_context(std::uint64_t frame, std::size_t led_count, const CanvasLayout* layout,
                                            double time, double delta, ContextScratch& scratch);

}  // namespace glowmere::engine
