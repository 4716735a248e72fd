/*
 * Takes a segment from its description to pixels: the runtime comes from the caller's cache, its
 * effect is rendered into a layer, and a finished frame can be mixed with a tail. The runtime must
 * have come from cached_segment_runtime first, because rendering dereferences its instance
 * unchecked. Failures stay inside: an effect that cannot be built gives nullptr, and an exception
 * while rendering ends in a log call.
 */
#include "engine/timeline/segment_rendering.hpp"

#include <algorithm>
#include <exception>

#include "effects/instantiate_effect.hpp"
#include "engine/timeline/layer_batch.hpp"

namespace glowmere::engine {
namespace {

// Both passes run backwards so that the last match wins, and both skip tracks without fixtures. A
// track named by id but empty thus falls through to the index: with track_id "a" empty and track
// 2, the last track of index 2 that has fixtures is used. The pointer refers into `sequence` and
// lasts only as long as its tracks stay unchanged.
const FixtureIdList* track_targets(const Sequence& sequence, const SequenceSegment& segment) {
    const auto& tracks = sequence.tracks;
    if (segment.track_id) {
        for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
            if (!it->target_fixture_ids.empty() && it->id == *segment.track_id) return &it->target_fixture_ids;
    }
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        if (!it->target_fixture_ids.empty() && it->index == segment.track) return &it->target_fixture_ids;
    return nullptr;
}

// False when the effect failed; its layer is then undefined.
bool render_effect(SegmentRuntime& runtime, const SequenceSegment& segment, const effects::RenderContext& ctx,
                   std::span<effects::LinRgba> out, LayerThreads threads) {
    try {
        effects::EffectInstance& instance = *runtime.instance;
        // Under Caller, render_range over the whole written span replaces render(), but only for
        // an effect whose LEDs are independent and all written. Other effects take render() even
        // when Caller was asked for.
        if (threads == LayerThreads::Caller && instance.independent_leds() && instance.writes_every_led())
            instance.render_range(ctx, runtime.parameters.map(), out, {0, effects::written_leds(ctx, out.size())});
        else instance.render(ctx, runtime.parameters.map(), out);
        return true;
    } catch (...) {
        log_render_failure(runtime, segment, std::current_exception());
    }
    return false;
}

}  // namespace

const FixtureIdList* segment_targets(const Sequence& sequence, const SequenceSegment& segment) {
    if (segment.target_fixture_ids && !segment.target_fixture_ids->empty()) return &*segment.target_fixture_ids;
    return track_targets(sequence, segment);
}

// Entries are found by segment id alone, so a changed effect_definition keeps its old instance
// until the caller removes the entry. The returned pointer survives later insertions, as
// unordered_map does not move its elements.
SegmentRuntime* cached_segment_runtime(std::unordered_map<std::string, SegmentRuntime>& cache,
                                       const effects::EffectRegistry* registry, const SequenceSegment& segment,
                                       InstantiationFailed failed) {
    if (auto it = cache.find(segment.id); it != cache.end()) return &it->second;
    if (!registry) return nullptr;
    auto instance = effects::instantiate_effect(*registry, segment.effect_definition);
    if (!instance) {
        if (failed) failed(segment, instance.error());
        return nullptr;
    }
    SegmentRuntime runtime;
    runtime.instance = std::move(instance).value();
    return &cache.emplace(segment.id, std::move(runtime)).first->second;
}

// The first test keeps the unsigned subtraction from wrapping, the second avoids a modulo by zero.
// With start 1000, loop 400 and t 1900, the local time is 900 % 400 = 100.
std::uint64_t segment_local_ms(const SequenceSegment& segment, std::uint64_t t) {
    std::uint64_t local = t >= segment.start_ms ? t - segment.start_ms : 0;
    if (segment.loop_dauer_ms && *segment.loop_dauer_ms != 0) local %= *segment.loop_dauer_ms;
    return local;
}

void render_segment_layer(SegmentRuntime& runtime, const SequenceSegment& segment, const effects::RenderContext& ctx,
                          std::vector<effects::LinRgba>& layer, LayerThreads threads) {
    // A failed effect whose layer was not cleared ahead leaves old pixels: blank them.
    if (!render_effect(runtime, segment, ctx, layer, threads) && runtime.instance->writes_every_led())
        std::fill(layer.begin(), layer.end(), effects::kBlankPixel);
}

void mix_crossfade_tail(std::span<effects::LinRgba> frame, std::span<const effects::LinRgba> tail, std::uint64_t t,
                        std::uint64_t crossfade) {
    // The order of the arguments matters: for 0 / 0 the quotient is NaN, and std::min then returns
    // its first argument, 1, which keeps the frame. At t 250 of 1000, k is 0.25, so tail 0.8 and
    // frame 0.4 mix to 0.7.
    const float k = std::min(1.0f, static_cast<float>(t) / static_cast<float>(crossfade));
    auto mix = [k](float tail_value, float frame_value) { return tail_value + (frame_value - tail_value) * k; };
    // Where the tail is shorter, the remaining pixels of the frame keep their values.
    const std::size_t n = std::min(frame.size(), tail.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto& p = frame[i];
        const auto& q = tail[i];
        p = {mix(q.r, p.r), mix(q.g, p.g), mix(q.b, p.b), mix(q.a, p.a), mix(q.w, p.w), mix(q.ct, p.ct)};
    }
}

}  // namespace glowmere::engine
