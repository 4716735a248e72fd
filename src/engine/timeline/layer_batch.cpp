#include "engine/timeline/layer_batch.hpp"

#include <algorithm>
#include <array>
#include <exception>

#include "engine/timeline/segment_runtime.hpp"
#include "engine/timeline/timeline_evaluation.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

constexpr const char* kTarget = "render_loop";

// A few ranges per thread, so a worker that wakes late on a busy machine
// holds up little of the frame; each range carries at least this much work
// (LEDs × layers) and this many LEDs, so that per-range costs (parameter
// look-ups, the shared cache lines at its ends) stay small.
constexpr std::size_t kRangesPerThread = 4;
constexpr std::size_t kMaxRanges = 64;
constexpr std::size_t kRangeMinWork = 1024;
constexpr std::size_t kRangeMinLeds = 64;

// The first render failure of one range.
struct RangeFailure {
    std::exception_ptr error;
    std::size_t layer = 0;
};

struct BatchJob {
    std::span<const BatchedLayer> layers;
    std::span<effects::LinRgba> frame;
    std::span<effects::LinRgba> canvas;
    std::size_t leds = 0;
    std::size_t ranges = 1;
    bool blank_frame = false;
    std::array<RangeFailure, kMaxRanges> failures{};
};

void render_range(const BatchJob& job, std::size_t first, std::size_t end, RangeFailure& failure) {
    const std::size_t count = end - first;
    const auto frame = job.frame.subspan(first, count);
    const auto layer_pixels = job.canvas.subspan(first, count);
    if (job.blank_frame) std::fill(frame.begin(), frame.end(), effects::kBlankPixel);
    for (std::size_t l = 0; l < job.layers.size(); ++l) {
        const BatchedLayer& layer = job.layers[l];
        // The effect writes every LED below `written`; blank the rest first,
        // as a whole-layer render does.
        const std::size_t written = std::clamp(effects::written_leds(layer.ctx, job.canvas.size()), first, end);
        std::fill(job.canvas.begin() + static_cast<std::ptrdiff_t>(written),
                  job.canvas.begin() + static_cast<std::ptrdiff_t>(end), effects::kBlankPixel);
        try {
            layer.instance->render_range(layer.ctx, *layer.params, job.canvas, effects::LedRange{first, end});
        } catch (...) {
            // A failed layer shows blank, as a failed whole-layer render does.
            std::fill(layer_pixels.begin(), layer_pixels.end(), effects::kBlankPixel);
            if (!failure.error) failure = {std::current_exception(), l};
        }
        blend_layer_span(frame, layer_pixels, layer.mode, layer.weight);
    }
}

void render_one_range(void* context, std::size_t k) {
    auto& job = *static_cast<BatchJob*>(context);
    render_range(job, job.leds * k / job.ranges, job.leds * (k + 1) / job.ranges, job.failures[k]);
}

std::size_t range_count(std::size_t leds, std::size_t layers, std::size_t threads, std::size_t min_work) {
    const std::size_t work = leds * layers;
    if (threads < 2 || work < std::max<std::size_t>(min_work, 1) || leds < 2 * kRangeMinLeds) return 1;
    return std::max<std::size_t>(
        std::min({threads * kRangesPerThread, work / kRangeMinWork, leds / kRangeMinLeds, kMaxRanges}), 2);
}

}  // namespace

void log_render_failure(SegmentRuntime& runtime, const SequenceSegment& segment, const std::exception_ptr& error) {
    // The frame must outlive a faulty effect; say so once per instance.
    if (runtime.render_failure_logged) return;
    runtime.render_failure_logged = true;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log::error(kTarget, "Effect render failed in segment {}: {}", segment.id, e.what());
    } catch (...) {
        log::error(kTarget, "Effect render failed in segment {}: unknown error", segment.id);
    }
}

bool LayerBatch::holds(const SegmentRuntime* runtime) const {
    return std::any_of(layers_.begin(), layers_.end(),
                       [runtime](const BatchedLayer& layer) { return layer.runtime == runtime; });
}

void LayerBatch::render(std::span<effects::LinRgba> frame, std::span<effects::LinRgba> canvas, std::size_t led_count,
                        bool blank_frame, platform::WorkerPool& pool, std::size_t min_work) {
    const std::size_t leds = std::min({led_count, frame.size(), canvas.size()});
    if (blank_frame) std::fill(frame.begin() + static_cast<std::ptrdiff_t>(leds), frame.end(), effects::kBlankPixel);
    if (layers_.empty() || leds == 0) {
        if (blank_frame) std::fill(frame.begin(), frame.end(), effects::kBlankPixel);
        layers_.clear();
        return;
    }
    BatchJob job;
    job.layers = layers_;
    job.frame = frame;
    job.canvas = canvas;
    job.leds = leds;
    job.blank_frame = blank_frame;
    job.ranges = range_count(leds, layers_.size(), pool.worker_count() + 1, min_work);
    if (job.ranges == 1) render_range(job, 0, leds, job.failures[0]);
    else pool.run(job.ranges, render_one_range, &job);
    for (std::size_t k = 0; k < job.ranges; ++k)
        if (const RangeFailure& failure = job.failures[k]; failure.error) {
            const BatchedLayer& layer = layers_[failure.layer];
            log_render_failure(*layer.runtime, *layer.segment, failure.error);
        }
    layers_.clear();
}

}  // namespace glowmere::engine
