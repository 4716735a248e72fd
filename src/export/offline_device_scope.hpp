#pragma once

// What the offline renderer needs to know of one exported device, worked
// out once per export: its fixtures (whose stored pixel offsets place their
// LEDs in the device's own pixel buffer), the mappers that turn those pixels
// into channel bytes, and for every segment of the sequence which of the
// device's fixtures it lights, over how many LEDs and with which LED
// positions. Nothing outside the device plays a part: a device exports the
// same whatever else the rig holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "effects/render_context.hpp"
#include "engine/output/fixture_mapper.hpp"
#include "engine/output/output_config.hpp"
#include "engine/timeline/sequence.hpp"
#include "export/export_fixture.hpp"

namespace glowmere::exports {

// How one segment renders on the device.
struct OfflineSegmentScope {
    // The segment names fixtures (its own or its track's). With none of them
    // on this device it renders nothing here.
    bool targeted = false;
    // The fixtures it renders over, in export order: the matched ones, or all.
    std::vector<std::size_t> fixtures;
    std::size_t led_count = 0;  // Σ of their LEDs: the effect's buffer
    // Its pixels go to each fixture's own LEDs; otherwise position by position.
    bool per_fixture = true;
    // The LED positions and sizes the effect sees; frame, time and step are
    // set per frame.
    effects::RenderContext context;
};

// The LED positions for an effect over `fixtures` (`led_count` LEDs): on the
// canvas when the device's layout places every one of them (`layout` then
// holds their cells, in the same order), as one matrix when they all share
// the first one's width and start corner, else as a strip.
effects::RenderContext offline_render_context(std::uint64_t frame, std::size_t led_count,
                                              std::span<const ExportFixture* const> fixtures,
                                              const engine::CanvasLayout* canvas,
                                              std::span<const engine::CanvasFixture* const> layout, double time_s,
                                              double delta_s);

class OfflineDeviceScope {
public:
    OfflineDeviceScope(const engine::Sequence& sequence, std::vector<ExportFixture> fixtures,
                       const std::optional<engine::CanvasLayout>& canvas);

    // Segment `index` of the sequence the scope was made for.
    const OfflineSegmentScope& segment(std::size_t index) const { return segments_[index]; }

    std::size_t total_leds() const { return total_leds_; }
    // H: the largest pixel offset + LED count: the frame buffer's length.
    std::size_t buffer_leds() const { return buffer_leds_; }
    std::span<const ExportFixture> fixtures() const { return fixtures_; }
    // One per fixture, over its pixels, with its mapper (no colour order, no reversal).
    std::span<const engine::FixtureSlice> slices() const { return slices_; }

private:
    OfflineSegmentScope scope_over(std::vector<std::size_t> fixtures, bool targeted, const engine::CanvasLayout* canvas,
                                   std::span<const engine::CanvasFixture* const> layout) const;

    std::vector<ExportFixture> fixtures_;
    std::vector<engine::FixtureSlice> slices_;
    std::size_t total_leds_ = 0;
    std::size_t buffer_leds_ = 0;
    bool per_fixture_placement_ = false;
    std::vector<OfflineSegmentScope> segments_;
};

}  // namespace glowmere::exports
