#pragma once

// Rendering a built-in effect whose LEDs are independent in ranges spread over
// the worker pool. Each range is rendered by the same code a whole render
// runs, so the pixels are bit for bit those of one serial render; small
// outputs stay serial, where waking workers costs more than it saves.

#include <cstddef>
#include <span>

#include "effects/effect.hpp"
#include "platform/worker_pool.hpp"

namespace glowmere::effects {

// Below this many LEDs a render stays on the calling thread (chosen from the
// effects benchmark: the lightest effects gain nothing below it, and the
// heaviest lose little by waiting for it).
inline constexpr std::size_t kParallelRenderMinLeds = 4096;

// The smallest range handed to one thread.
inline constexpr std::size_t kRenderRangeMinLeds = 1024;

// Renders `effect` into `out`: serially when its LEDs are not independent,
// when fewer than `min_leds` LEDs are written or the pool has no workers;
// otherwise in ranges on `pool` and the calling thread, returning when all
// are done. An exception from a range is rethrown here after the others end.
// `range_leds` is the smallest range handed to one thread.
void render_effect(const Effect& effect, const RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                   platform::WorkerPool& pool, std::size_t min_leds = kParallelRenderMinLeds,
                   std::size_t range_leds = kRenderRangeMinLeds);

}  // namespace glowmere::effects
