/*
 * Renders a device's frame by taking the segments active at t in turn and blending each one's
 * layer into the frame buffer. render_offline_device_frame makes a second such pass for the loop
 * crossfade. Both passes share the active list, the layer and the cached effects in
 * OfflineDeviceWork, so they must run one after the other, and a work object belongs to one thread
 * at a time.
 */
#include "export/offline_frame.hpp"

#include <algorithm>

#include "engine/timeline/keyframe_interpolation.hpp"
#include "engine/timeline/layer_buffer.hpp"
#include "engine/timeline/segment_rendering.hpp"
#include "engine/timeline/timeline_evaluation.hpp"
#include "engine/timeline/timeline_frame.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::exports {
namespace {

void log_instantiation_failure(const engine::SequenceSegment& segment, const std::string& error) {
    log::error(util::kOfflineRendererLogTarget, "Offline renderer: Effect instantiation for '{}' failed: {}",
               segment.id, error);
}

// The effect's pixels (its fixtures' LEDs one after another) onto each
// fixture's own LEDs, as far as both reach.
void place_per_fixture(const OfflineDeviceScope& device, const OfflineSegmentScope& scope,
                       std::span<const effects::LinRgba> layer, std::span<effects::LinRgba> frame,
                       engine::BlendMode mode, float weight) {
    // c is the read position in the layer. Fixtures of 10 and 5 LEDs at offsets 20 and 0 take
    // layer pixels 0 to 9 into frame pixels 20 to 29, and 10 to 14 into 0 to 4.
    std::size_t c = 0;
    for (const std::size_t i : scope.fixtures) {
        const auto& slice = device.slices()[i];
        const std::size_t start = slice.pixel_start;
        // Checked before the unsigned subtractions below, which would otherwise wrap and let
        // subspan run past the end.
        if (c < layer.size() && start < frame.size()) {
            const std::size_t n = std::min({slice.pixel_count, layer.size() - c, frame.size() - start});
            engine::blend_layer_span(frame.subspan(start, n), layer.subspan(c, n), mode, weight);
        }
        // Advances even for a fixture outside the frame, so the next one still reads its own
        // pixels.
        c += std::min(slice.pixel_count, layer.size());
    }
}

}  // namespace

void render_offline_frame(const OfflineFrameInputs& in, OfflineDeviceWork& work, std::uint64_t t,
                          std::uint64_t frame_index, std::span<effects::LinRgba> frame) {
    std::fill(frame.begin(), frame.end(), effects::kBlankPixel);
    const engine::Sequence& sequence = *in.sequence;
    const OfflineDeviceScope& device = *in.device;
    engine::collect_active_segments_into(sequence.segments, t, work.active);
    for (const engine::SequenceSegment* segment_ptr : work.active) {
        const engine::SequenceSegment& segment = *segment_ptr;
        engine::SegmentRuntime* runtime =
            engine::cached_segment_runtime(work.segments, in.registry, segment, log_instantiation_failure);
        if (!runtime || !runtime->instance) continue;
        const std::uint64_t local = engine::segment_local_ms(segment, t);
        engine::evaluate_segment_parameters_into(segment, local, nullptr, runtime->parameters);
        const auto weight = static_cast<float>(engine::segment_envelope(segment, t));

        // work.active points into sequence.segments, so the pointer difference is the segment's
        // index, the same one its scope was stored under.
        const OfflineSegmentScope& scope =
            device.segment(static_cast<std::size_t>(segment_ptr - sequence.segments.data()));
        if (scope.targeted && scope.fixtures.empty()) continue;  // it lights nothing of this device

        effects::RenderContext ctx = scope.context;
        ctx.frame = frame_index;
        ctx.time = static_cast<double>(local) / 1000.0;
        ctx.delta = in.delta_s;
        engine::prepare_layer(runtime->instance.get(), ctx, work.layer, scope.led_count);
        engine::render_segment_layer(
            *runtime, segment, ctx, work.layer,
            in.frames_side_by_side ? engine::LayerThreads::Caller : engine::LayerThreads::Pool);

        // Taken only now because prepare_layer is handed the vector itself, and a resize would
        // leave an earlier span dangling.
        const std::span<const effects::LinRgba> layer(work.layer);
        if (scope.per_fixture) {
            place_per_fixture(device, scope, layer, frame, segment.blend_mode, weight);
        } else {
            const std::size_t n = std::min({scope.led_count, frame.size(), layer.size()});
            engine::blend_layer_span(frame.first(n), layer.first(n), segment.blend_mode, weight);
        }
    }
}

void render_offline_device_frame(const OfflineFrameInputs& in, OfflineDeviceWork& work, std::uint64_t t,
                                 std::uint64_t frame_index, std::uint64_t effective_ms) {
    const std::size_t pixels = in.device->buffer_leds();
    work.frame.resize(pixels, effects::kBlankPixel);
    render_offline_frame(in, work, t, frame_index, work.frame);
    const engine::Sequence& sequence = *in.sequence;
    if (!engine::loop_crossfade_active(sequence) || t >= sequence.loop_crossfade_ms) return;
    work.tail.resize(pixels, effects::kBlankPixel);
    // With a duration of 10000 ms and a crossfade of 2000 ms, effective_ms is 8000, so the frame
    // at 500 is mixed with the sequence at 8500.
    render_offline_frame(in, work, t + effective_ms, frame_index, work.tail);
    engine::mix_crossfade_tail(work.frame, work.tail, t, sequence.loop_crossfade_ms);
}

}  // namespace glowmere::exports
