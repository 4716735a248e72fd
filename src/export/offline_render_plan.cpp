/*
 * Sums the fixtures' LEDs and bytes and derives the frame count from the effective duration; the
 * sums saturate, so oversized input stays at the maximum and does not wrap to a small number.
 */
#include "export/offline_render_plan.hpp"

#include <algorithm>
#include <cmath>

#include "export/saturating_math.hpp"
#include "util/saturating_cast.hpp"

namespace glowmere::exports {

util::Result<OfflineRenderPlan> plan_offline_render(const engine::Sequence& sequence,
                                                    std::span<const ExportFixture> fixtures, std::uint32_t framerate) {
    OfflineRenderPlan plan;
    for (const auto& f : fixtures) {
        plan.total_leds = sat_add(plan.total_leds, f.led_count);
        plan.bytes_per_frame = sat_add(plan.bytes_per_frame, sat_mul(f.led_count, channels_of(f.led_type)));
        plan.buffer_leds = std::max(plan.buffer_leds, sat_add(f.pixel_offset, f.led_count));
    }
    if (fixtures.empty() || plan.total_leds == 0) return util::Err("No LEDs configured");

    // A crossfade as long as the sequence or longer is ignored, which keeps the subtraction below
    // from going under zero.
    plan.crossfade =
        sequence.loop_active && sequence.loop_crossfade_ms != 0 && sequence.loop_crossfade_ms < sequence.duration_ms;
    plan.crossfade_ms = plan.crossfade ? sequence.loop_crossfade_ms : 0;
    plan.duration_ms = sequence.duration_ms - plan.crossfade_ms;
    plan.interval_ms = 1000.0 / static_cast<double>(framerate);
    // Rounded up so a partial last interval still gets a frame: 1010 ms at 40 frames per second is
    // 40.4 intervals, so 41 frames.
    plan.frame_count =
        util::saturating_cast<std::uint64_t>(std::ceil(static_cast<double>(plan.duration_ms) / plan.interval_ms));
    if (plan.frame_count == 0) return util::Err("Sequence has duration of 0");
    return plan;
}

std::uint64_t offline_frame_time(const OfflineRenderPlan& plan, std::uint64_t frame_index) {
    // Multiplying from the index keeps truncation from adding up: at 30 frames per second, frame 2
    // lands on 66 ms and frame 4 on 133.
    return util::saturating_cast<std::uint64_t>(static_cast<double>(frame_index) * plan.interval_ms);
}

}  // namespace glowmere::exports
