#pragma once

// The checks and counts of an offline render, computed before anything is
// rendered or allocated: the effective duration (a loop crossfade is folded
// into the start), the frame count and times, and the frame's byte size.

#include <cstdint>
#include <span>

#include "engine/timeline/sequence.hpp"
#include "export/export_fixture.hpp"
#include "util/result.hpp"

namespace glowmere::exports {

struct OfflineRenderPlan {
    std::uint64_t duration_ms = 0;  // effective: less the crossfade when it is folded in
    std::uint64_t frame_count = 0;
    double interval_ms = 0.0;  // 1000 ÷ framerate
    bool crossfade = false;
    std::uint64_t crossfade_ms = 0;
    std::uint64_t bytes_per_frame = 0;  // Σ led_count × channels
    std::uint64_t total_leds = 0;       // Σ led_count
    std::uint64_t buffer_leds = 0;      // H: the largest pixel_offset + led_count
};

// "No LEDs configured" when there is no fixture or no LED; "Sequence has
// duration of 0" when the frame count is 0.
util::Result<OfflineRenderPlan> plan_offline_render(const engine::Sequence& sequence,
                                                    std::span<const ExportFixture> fixtures, std::uint32_t framerate);

// Frame i's timeline time: i × interval truncated to whole milliseconds.
std::uint64_t offline_frame_time(const OfflineRenderPlan& plan, std::uint64_t frame_index);

}  // namespace glowmere::exports
