/*
 * Renders the sequence held in the render loop's state at time t. The frame is blanked, then the
 * active segments are drawn from the bottom up, each with an effect cached by segment id and
 * parameters evaluated at its local time. An effect draws into a scratch buffer, either for its
 * target fixtures or for the whole canvas, and the result is blended onto the frame by the
 * segment's envelope. Cache and buffers live in the state, so one state can serve only one render
 * at a time. A segment without an effect is skipped, while one whose effect throws is still
 * blended with whatever it had written.
 */
#include "engine/timeline_frame.hpp"

#include <algorithm>
#include <exception>

#include "effects/instantiate_effect.hpp"
#include "engine/keyframe_interpolation.hpp"
#include "engine/render_context_builders.hpp"
#include "engine/render_loop_state.hpp"
#include "engine/timeline_evaluation.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

constexpr const char* kTarget = "render_loop";

// The fixture list of the last track (in list order) with fixtures whose id,
// or else whose index, the segment names; nullptr when none applies.
const FixtureIdList* track_targets(const Sequence& sequence, const SequenceSegment& segment) {
    const auto& tracks = sequence.tracks;
    // A match by id beats a match by index wherever the two tracks stand. An id that finds no
    // track with fixtures falls through to the index.
    if (segment.track_id) {
        // Walking backwards lets the last of several tracks with the same id win, and one with an
        // empty list does not hide an earlier one.
        for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
            if (!it->target_fixture_ids.empty() && it->id == *segment.track_id) return &it->target_fixture_ids;
    }
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        if (!it->target_fixture_ids.empty() && it->index == segment.track) return &it->target_fixture_ids;
    return nullptr;
}

const FixtureIdList* segment_targets(const Sequence& sequence, const SequenceSegment& segment) {
    // The segment's own list goes before its track's, but an empty list counts as none. With
    // nullptr the segment covers all LEDs.
    if (segment.target_fixture_ids && !segment.target_fixture_ids->empty()) return &*segment.target_fixture_ids;
    return track_targets(sequence, segment);
}

// The segment's cached runtime, instantiating its effect on first use;
// nullptr when it cannot be had in this frame.
SegmentRuntime* segment_runtime(TimelineState& tl, const SequenceSegment& segment) {
    // Segments with equal ids share one runtime, including its effect and parameter storage.
    if (auto it = tl.segment_cache.find(segment.id); it != tl.segment_cache.end()) return &it->second;
    if (!tl.registry) return nullptr;
    auto instance = effects::instantiate_effect(tl.registry->effects, segment.effect_definition);
    if (!instance) {
        // The failure is not cached, so the effect is tried, and the error logged, again in each
        // frame that shows the segment.
        log::error(kTarget, "Failed to instantiate segment effect: {}", instance.error());
        return nullptr;
    }
    SegmentRuntime runtime;
    runtime.instance = std::move(instance).value();
    // Further insertions into an unordered_map leave this pointer valid; erasing the entry or
    // clearing the cache ends it.
    return &tl.segment_cache.emplace(segment.id, std::move(runtime)).first->second;
}

// Needs a runtime that has an instance and whose parameters are already evaluated for this moment.
void render_effect(SegmentRuntime& runtime, const SequenceSegment& segment, const RenderContext& ctx,
                   std::span<effects::LinRgba> out) {
    try {
        runtime.instance->render(ctx, runtime.parameters.map(), out);
    } catch (const std::exception& e) {
        // The frame must outlive a faulty effect; say so once per instance.
        if (!runtime.render_failure_logged)
            log::error(kTarget, "Effect render failed in segment {}: {}", segment.id, e.what());
        // The flag lives in the runtime, so a new runtime after a cache release may log again.
        runtime.render_failure_logged = true;
    } catch (...) {
        if (!runtime.render_failure_logged)
            log::error(kTarget, "Effect render failed in segment {}: unknown error", segment.id);
        runtime.render_failure_logged = true;
    }
}

}  // namespace

void render_timeline_frame(RenderLoopState& state, std::uint64_t t, const std::optional<audio::AudioLevels>& audio,
                           std::span<effects::LinRgba> frame, std::size_t led_count) {
    auto& tl = state.timeline;
    // Blanking comes before the sequence check, so without a sequence the frame is blank and does
    // not keep old pixels.
    std::fill(frame.begin(), frame.end(), effects::kBlankPixel);
    if (!tl.sequence) return;
    const Sequence& sequence = *tl.sequence;
    auto& scratch = tl.scratch;
    collect_active_segments_into(sequence.segments, t, scratch.active);

    const CanvasLayout* layout = state.canvas_layout ? &*state.canvas_layout : nullptr;
    for (const SequenceSegment* segment_ptr : scratch.active) {
        const SequenceSegment& segment = *segment_ptr;
        const float weight = static_cast<float>(segment_envelope(segment, t));
        SegmentRuntime* runtime = segment_runtime(tl, segment);
        if (!runtime || !runtime->instance) continue;

        std::uint64_t local = t >= segment.start_ms ? t - segment.start_ms : 0;
        // With a start of 1000, a loop length of 400 and t = 1900, local goes from 900 to 100 and
        // time is 0.1 s. A length of 0 is skipped, as it cannot be a divisor. The envelope uses
        // the unlooped t, so fades do not repeat.
        if (segment.loop_dauer_ms && *segment.loop_dauer_ms != 0) local %= *segment.loop_dauer_ms;
        const double time = static_cast<double>(local) / 1000.0;

        const auto overrides = tl.segment_overrides.find(segment.id);
        // Writes into the runtime's parameter map, which render_effect reads, so it must run
        // before the effect is rendered.
        evaluate_segment_parameters_into(segment, local,
                                         overrides == tl.segment_overrides.end() ? nullptr : &overrides->second,
                                         runtime->parameters);

        if (const FixtureIdList* targets = segment_targets(sequence, segment)) {
            // Must come before the ranges are read and the context is built, since both use the
            // refreshed targets.
            runtime->targets.refresh(*targets, state.fixtures);
            const auto ranges = runtime->targets.ranges();
            // Targets that give no range skip the segment; it must not spread over all LEDs
            // instead.
            if (ranges.empty()) continue;
            RenderContext ctx = build_target_render_context(runtime->targets, state.frame_counter, layout, time,
                                                            kSegmentTimeStep, runtime->context);
            ctx.audio = audio;
            auto& pixels = scratch.target_pixels;
            // The buffer is shared by all targeted segments, so it is sized and blanked for each
            // one. Otherwise old pixels would show wherever an effect writes nothing.
            pixels.assign(ctx.led_count, effects::kBlankPixel);
            render_effect(*runtime, segment, ctx, pixels);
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
                // Moves on by the full count even when a range was cut, so later ranges keep their
                // own pixels. In a frame of 10, a range of 4 at 8 blends pixels 0 and 1, and a
                // following range of 3 at 0 takes pixels 4 to 6.
                j += range.pixel_count;
            }
            continue;
        }

        RenderContext ctx = build_all_leds_render_context(state.frame_counter, led_count, layout, time,
                                                          kSegmentTimeStep, runtime->context);
        ctx.audio = audio;
        auto& canvas = state.canvas_scratch;
        // Clears what the previous whole-canvas segment left in the shared buffer.
        std::fill(canvas.begin(), canvas.end(), effects::kBlankPixel);
        render_effect(*runtime, segment, ctx, canvas);
        // The canvas is not resized here, so the blend covers only as many LEDs as count, frame
        // and canvas all have.
        const std::size_t n = std::min({led_count, frame.size(), canvas.size()});
        blend_layer_span(frame.first(n), std::span<const effects::LinRgba>(canvas).first(n), segment.blend_mode, weight);
    }
}

}  // namespace glowmere::engine
