#include "engine/timeline/timeline_frame.hpp"

#include <algorithm>
#include <exception>

#include "effects/instantiate_effect.hpp"
#include "engine/output/render_context_builders.hpp"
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

}  // namespace

void render_timeline_frame(const TimelineFrameInputs& in, const TimelineFrameWork& work, std::uint64_t t,
                           std::span<effects::LinRgba> frame) {
    if (!in.sequence) {
        std::fill(frame.begin(), frame.end(), effects::kBlankPixel);
        return;
    }
    const Sequence& sequence = *in.sequence;
    auto& scratch = *work.scratch;
    collect_active_segments_into(sequence.segments, t, scratch.active);

    // Whole-canvas layers of independent LEDs wait in the batch and are
    // rendered together; any other layer renders the waiting ones first. The
    // frame is blanked by whichever comes first.
    auto& batch = scratch.batch;
    batch.clear();  // a frame that threw may have left layers whose runtimes are gone
    bool frame_blank = false;
    auto render_batch = [&] {
        if (batch.empty() && frame_blank) return;
        batch.render(frame, *work.canvas, in.led_count, !frame_blank, platform::WorkerPool::shared(),
                     in.parallel_min_work);
        frame_blank = true;
    };

    static const std::optional<audio::AudioLevels> kNoAudio;
    const std::optional<audio::AudioLevels>& audio = in.audio ? *in.audio : kNoAudio;
    const std::size_t led_count = in.led_count;
    for (const SequenceSegment* segment_ptr : scratch.active) {
        const SequenceSegment& segment = *segment_ptr;
        const float weight = static_cast<float>(segment_envelope(segment, t));
        SegmentRuntime* runtime =
            cached_segment_runtime(*work.segments, in.registry, segment,
                                   in.instantiation_failed ? in.instantiation_failed : log_instantiation_failure);
        if (!runtime || !runtime->instance) continue;

        const std::uint64_t local = segment_local_ms(segment, t);
        const double time = static_cast<double>(local) / 1000.0;

        const effects::ParameterMap* overrides = nullptr;
        if (in.overrides)
            if (const auto found = in.overrides->find(segment.id); found != in.overrides->end())
                overrides = &found->second;
        // A runtime shared by two segments (equal ids) holds one parameter
        // map: a waiting layer must be rendered before it is overwritten.
        if (batch.holds(runtime)) render_batch();
        evaluate_segment_parameters_into(segment, local, overrides, runtime->parameters);

        if (const FixtureIdList* targets = segment_targets(sequence, segment)) {
            if (!in.fixtures) continue;
            runtime->targets.refresh(*targets, *in.fixtures);
            const auto ranges = runtime->targets.ranges();
            if (ranges.empty()) continue;
            render_batch();
            RenderContext ctx = build_target_render_context(runtime->targets, in.frame_index, in.layout, time, in.delta,
                                                            runtime->context);
            ctx.audio = audio;
            ctx.script_budget = in.script_budget;
            auto& pixels = scratch.target_pixels;
            prepare_layer(runtime->instance.get(), ctx, pixels, ctx.led_count);
            render_segment_layer(*runtime, segment, ctx, pixels);
            // The effect's pixels are numbered consecutively in range order;
            // a range is blended as far as both the frame and the pixels reach.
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
            continue;
        }

        RenderContext ctx =
            build_all_leds_render_context(in.frame_index, led_count, in.layout, time, in.delta, runtime->context);
        ctx.audio = audio;
        ctx.script_budget = in.script_budget;
        effects::EffectInstance& instance = *runtime->instance;
        if (instance.independent_leds() && instance.writes_every_led()) {
            batch.add(
                {&instance, &runtime->parameters.map(), std::move(ctx), segment.blend_mode, weight, &segment, runtime});
            continue;
        }
        render_batch();
        auto& canvas = *work.canvas;
        prepare_layer(runtime->instance.get(), ctx, canvas, canvas.size());
        render_segment_layer(*runtime, segment, ctx, canvas);
        const std::size_t n = std::min({led_count, frame.size(), canvas.size()});
        blend_layer_span(frame.first(n), std::span<const effects::LinRgba>(canvas).first(n), segment.blend_mode,
                         weight);
    }
    render_batch();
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
