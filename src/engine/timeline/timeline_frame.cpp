#include "engine/timeline/timeline_frame.hpp"

#include <algorithm>
#include <exception>

#include "effects/instantiate_effect.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "engine/timeline/keyframe_interpolation.hpp"
#include "engine/timeline/layer_batch.hpp"
#include "engine/timeline/layer_buffer.hpp"
#include "engine/timeline/segment_rendering.hpp"
#include "engine/timeline/timeline_evaluation.hpp"
#include "platform/worker_pool.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

constexpr const char* kTarget = "render_loop";

void log_instantiation_failure(const SequenceSegment&, const std::string& error) {
    log::error(kTarget, "Failed to instantiate segment effect: {}", error);
}

const std::optional<audio::AudioLevels> kNoAudio;

// One frame's layers, bottom up. Whole-canvas layers of independent LEDs wait
// in the batch and are rendered together; any other layer renders the waiting
// ones first. The frame is blanked by whichever comes first.
struct FrameLayers {
    const TimelineFrameInputs& in;
    const TimelineFrameWork& work;
    std::span<effects::LinRgba> frame;
    LayerBatch& batch;
    const std::optional<audio::AudioLevels>& audio;
    bool frame_blank = false;

    void render_batch() {
        if (batch.empty() && frame_blank) return;
        batch.render(frame, *work.canvas, in.led_count, !frame_blank, platform::WorkerPool::shared(),
                     in.parallel_min_work);
        frame_blank = true;
    }

    // What every layer's context carries in this frame: the audio and the script budget.
    void complete(RenderContext& ctx) const {
        ctx.audio = audio;
        ctx.script_budget = in.script_budget;
    }
};

// The live parameter changes made to this segment, if any.
const effects::ParameterMap* segment_overrides(const TimelineFrameInputs& in, const std::string& segment_id) {
    if (!in.overrides) return nullptr;
    const auto found = in.overrides->find(segment_id);
    return found != in.overrides->end() ? &found->second : nullptr;
}

// A segment on its target fixtures: the effect renders one pixel per target
// LED, numbered consecutively in range order; a range is blended as far as
// both the frame and the pixels reach.
void render_targeted_layer(FrameLayers& layers, const FixtureIdList& targets, const SequenceSegment& segment,
                           SegmentRuntime& runtime, double time, float weight) {
    const TimelineFrameInputs& in = layers.in;
    if (!in.fixtures) return;
    runtime.targets.refresh(targets, *in.fixtures);
    const auto ranges = runtime.targets.ranges();
    if (ranges.empty()) return;
    layers.render_batch();
    RenderContext ctx =
        build_target_render_context(runtime.targets, in.frame_index, in.layout, time, in.delta, runtime.context);
    layers.complete(ctx);
    auto& pixels = layers.work.scratch->target_pixels;
    prepare_layer(runtime.instance.get(), ctx, pixels, ctx.led_count);
    render_segment_layer(runtime, segment, ctx, pixels);
    const std::span<effects::LinRgba> frame = layers.frame;
    std::size_t j = 0;
    for (const auto& range : ranges) {
        const std::size_t i = range.pixel_start;
        if (i < frame.size() && j < pixels.size()) {
            const std::size_t n = std::min({range.pixel_count, frame.size() - i, pixels.size() - j});
            blend_layer_span(frame.subspan(i, n), std::span<const effects::LinRgba>(pixels).subspan(j, n),
                             segment.blend_mode, weight);
        }
        j += range.pixel_count;
    }
}

// A segment over all LEDs: it waits in the batch when its LEDs are independent
// and it writes every one, else it renders on the canvas buffer at once.
void render_all_leds_layer(FrameLayers& layers, const SequenceSegment& segment, SegmentRuntime& runtime, double time,
                           float weight) {
    const TimelineFrameInputs& in = layers.in;
    const std::size_t led_count = in.led_count;
    RenderContext ctx =
        build_all_leds_render_context(in.frame_index, led_count, in.layout, time, in.delta, runtime.context);
    layers.complete(ctx);
    effects::EffectInstance& instance = *runtime.instance;
    if (instance.independent_leds() && instance.writes_every_led()) {
        layers.batch.add(
            {&instance, &runtime.parameters.map(), std::move(ctx), segment.blend_mode, weight, &segment, &runtime});
        return;
    }
    layers.render_batch();
    auto& canvas = *layers.work.canvas;
    prepare_layer(runtime.instance.get(), ctx, canvas, canvas.size());
    render_segment_layer(runtime, segment, ctx, canvas);
    const std::size_t n = std::min({led_count, layers.frame.size(), canvas.size()});
    blend_layer_span(layers.frame.first(n), std::span<const effects::LinRgba>(canvas).first(n), segment.blend_mode,
                     weight);
}

// One active segment at timeline time t: its cached effect with its
// parameters at that moment, rendered and blended with its envelope's weight.
void render_segment(FrameLayers& layers, const SequenceSegment& segment, std::uint64_t t) {
    const TimelineFrameInputs& in = layers.in;
    const float weight = static_cast<float>(segment_envelope(segment, t));
    SegmentRuntime* runtime =
        cached_segment_runtime(*layers.work.segments, in.registry, segment,
                               in.instantiation_failed ? in.instantiation_failed : log_instantiation_failure);
    if (!runtime || !runtime->instance) return;

    const std::uint64_t local = segment_local_ms(segment, t);
    const double time = static_cast<double>(local) / 1000.0;
    // A runtime shared by two segments (equal ids) holds one parameter map: a
    // waiting layer must be rendered before it is overwritten.
    if (layers.batch.holds(runtime)) layers.render_batch();
    evaluate_segment_parameters_into(segment, local, segment_overrides(in, segment.id), runtime->parameters);

    if (const FixtureIdList* targets = segment_targets(*in.sequence, segment))
        render_targeted_layer(layers, *targets, segment, *runtime, time, weight);
    else render_all_leds_layer(layers, segment, *runtime, time, weight);
}

}  // namespace

void render_timeline_frame(const TimelineFrameInputs& in, const TimelineFrameWork& work, std::uint64_t t,
                           std::span<effects::LinRgba> frame) {
    if (!in.sequence) {
        std::fill(frame.begin(), frame.end(), effects::kBlankPixel);
        return;
    }
    auto& scratch = *work.scratch;
    collect_active_segments_into(in.sequence->segments, t, scratch.active);
    scratch.batch.clear();  // a frame that threw may have left layers whose runtimes are gone
    FrameLayers layers{in, work, frame, scratch.batch, in.audio ? *in.audio : kNoAudio};
    for (const SequenceSegment* segment : scratch.active) render_segment(layers, *segment, t);
    layers.render_batch();
}

bool loop_crossfade_active(const Sequence& sequence) {
    return sequence.loop_active && sequence.loop_crossfade_ms != 0 && sequence.loop_crossfade_ms < sequence.duration_ms;
}

void render_crossfaded_timeline_frame(const TimelineFrameInputs& in, const TimelineFrameWork& work, std::uint64_t t,
                                      std::span<effects::LinRgba> frame, std::vector<effects::LinRgba>& tail) {
    render_timeline_frame(in, work, t, frame);
    if (!in.sequence || !loop_crossfade_active(*in.sequence)) return;
    const Sequence& sequence = *in.sequence;
    const std::uint64_t crossfade = sequence.loop_crossfade_ms;
    if (t >= crossfade) return;
    tail.resize(frame.size(), effects::kBlankPixel);
    render_timeline_frame(in, work, t + sequence.duration_ms - crossfade, tail);
    mix_crossfade_tail(frame, tail, t, crossfade);
}

}  // namespace glowmere::engine
