#include "effects/range_rendering.hpp"

#include <algorithm>

namespace glowmere::effects {
namespace {

// A few ranges per thread, so a thread that wakes late or is preempted on a
// busy machine holds up less of the frame.
constexpr std::size_t kRangesPerThread = 4;
constexpr std::size_t kMaxRanges = 64;

}  // namespace

void render_effect(const Effect& effect, const RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                   platform::WorkerPool& pool, std::size_t min_leds, std::size_t range_leds) {
    const std::size_t leds = std::min(ctx.led_count, out.size());
    const std::size_t threads = pool.worker_count() + 1;
    if (!effect.independent_leds() || leds < std::max<std::size_t>(min_leds, 2) || threads < 2) {
        effect.render(ctx, params, out);
        return;
    }
    const std::size_t by_size = std::max<std::size_t>(leds / std::max<std::size_t>(range_leds, 1), 2);
    const std::size_t ranges = std::min({threads * kRangesPerThread, by_size, kMaxRanges});
    pool.run_each(ranges, [&](std::size_t k) {
        effect.render_range(ctx, params, out, LedRange{leds * k / ranges, leds * (k + 1) / ranges});
    });
}

}  // namespace glowmere::effects
