#pragma once

// Consecutive whole-canvas timeline layers whose effects colour every LED on
// its own, rendered and blended range by range: each range of the frame takes
// every layer in order (render into the canvas, blend onto the frame) while
// its pixels are still in the cache, and all ranges share one handoff to the
// worker pool instead of one per layer. Every pixel goes through the same
// operations in the same order as with one layer after the other, so the
// frame is bit for bit the same.

#include <cstddef>
#include <exception>
#include <span>
#include <vector>

#include "effects/effect_instance.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/render_context.hpp"
#include "engine/timeline/sequence.hpp"
#include "platform/worker_pool.hpp"

namespace glowmere::engine {

struct SegmentRuntime;

// One layer waiting in a batch. The instance, parameters and runtime belong
// to the segment's runtime and must stay put until the batch is rendered.
struct BatchedLayer {
    effects::EffectInstance* instance = nullptr;  // independent_leds() and writes_every_led()
    const effects::ParameterMap* params = nullptr;
    effects::RenderContext ctx;
    BlendMode mode = BlendMode::Normal;
    float weight = 0.0f;
    const SequenceSegment* segment = nullptr;
    SegmentRuntime* runtime = nullptr;  // says a failed render once
};

// Logs a segment's failed render, once per runtime.
void log_render_failure(SegmentRuntime& runtime, const SequenceSegment& segment, const std::exception_ptr& error);

// Below this much work (LEDs × layers) a batch stays on the calling thread:
// on a busy machine the handoff to the pool costs more than it saves
// (BM_LayerBatchSerialVsPool: even at about 16,000 rainbow LED-layers).
inline constexpr std::size_t kParallelBatchMinWork = 16384;

class LayerBatch {
public:
    bool empty() const { return layers_.empty(); }
    std::size_t size() const { return layers_.size(); }
    // True when a waiting layer uses this runtime (its parameters would be
    // overwritten by the next one's).
    bool holds(const SegmentRuntime* runtime) const;
    void add(BatchedLayer layer) { layers_.push_back(std::move(layer)); }
    // Drops waiting layers unrendered (left over by a frame that threw).
    void clear() { layers_.clear(); }

    // Renders the waiting layers into `canvas` and blends them onto `frame`
    // in order, over the LEDs below led_count, frame and canvas lengths, then
    // empties the batch. With `blank_frame` the whole frame is blanked first.
    // Ranges go to `pool` when the work is large enough.
    void render(std::span<effects::LinRgba> frame, std::span<effects::LinRgba> canvas, std::size_t led_count,
                bool blank_frame, platform::WorkerPool& pool, std::size_t min_work = kParallelBatchMinWork);

private:
    std::vector<BatchedLayer> layers_;
};

}  // namespace glowmere::engine
