#include "effects/range_rendering.hpp"

#include <algorithm>
#include <array>
#include <exception>

namespace glowmere::effects {
namespace {

// A few ranges per thread, so a thread that wakes late or is preempted on a
// busy machine holds up less of the frame.
constexpr std::size_t kRangesPerThread = 4;
constexpr std::size_t kMaxRanges = 64;

struct RangeJob {
    const Effect* effect;
    const RenderContext* ctx;
    const ParameterMap* params;
    std::span<LinRgba> out;
    std::size_t leds;
    std::size_t ranges;
    std::array<std::exception_ptr, kMaxRanges> failures{};
};

void render_one_range(void* context, std::size_t k) {
    auto& job = *static_cast<RangeJob*>(context);
    const LedRange range{job.leds * k / job.ranges, job.leds * (k + 1) / job.ranges};
    try {
        job.effect->render_range(*job.ctx, *job.params, job.out, range);
    } catch (...) {
        job.failures[k] = std::current_exception();
    }
}

}  // namespace

void render_effect(const Effect& effect, const RenderContext& ctx, const ParameterMap& params,
                   std::span<LinRgba> out, platform::WorkerPool& pool, std::size_t min_leds,
                   std::size_t range_leds) {
    const std::size_t leds = std::min(ctx.led_count, out.size());
    const std::size_t threads = pool.worker_count() + 1;
    if (!effect.independent_leds() || leds < std::max<std::size_t>(min_leds, 2) || threads < 2) {
        effect.render(ctx, params, out);
        return;
    }
    const std::size_t by_size = std::max<std::size_t>(leds / std::max<std::size_t>(range_leds, 1), 2);
    const std::size_t ranges = std::min({threads * kRangesPerThread, by_size, kMaxRanges});
    RangeJob job{&effect, &ctx, &params, out, leds, ranges};
    pool.run(ranges, render_one_range, &job);
    for (std::size_t k = 0; k < ranges; ++k)
        if (job.failures[k]) std::rethrow_exception(job.failures[k]);
}

}  // namespace glowmere::effects
