#pragma once

// The steps every timeline renderer takes per segment, whatever pixels it
// renders over: which fixtures the segment lights, its cached effect, its
// local time, one layer rendered safely, and the loop crossfade's mix. The
// live timeline frame and the offline export renderer both build on them.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/effect_registry.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/render_context.hpp"
#include "engine/timeline/sequence.hpp"
#include "engine/timeline/timeline_state.hpp"

namespace glowmere::engine {

// The segment's own non-empty target list, else that of the last track (in
// list order) with fixtures whose id, or else whose index, the segment
// names; nullptr when none applies (the segment lights everything).
const FixtureIdList* segment_targets(const Sequence& sequence, const SequenceSegment& segment);

using InstantiationFailed = void (*)(const SequenceSegment& segment, const std::string& error);

// The segment's cached runtime, its effect instantiated on first use;
// nullptr when it cannot be had in this frame (`failed` is told; nothing is
// cached, so the next frame tries again).
SegmentRuntime* cached_segment_runtime(std::unordered_map<std::string, SegmentRuntime>& cache,
                                       const effects::EffectRegistry* registry, const SequenceSegment& segment,
                                       InstantiationFailed failed);

// Milliseconds into the segment at timeline time t (0 before it starts),
// wrapped by its loop length when it has one.
std::uint64_t segment_local_ms(const SequenceSegment& segment, std::uint64_t t);

// Where one layer's LEDs are rendered: spread over the worker pool where the
// effect allows it, or all on the calling thread (for a caller that already
// keeps every thread busy with whole frames side by side). The same pixels either way.
enum class LayerThreads { Pool, Caller };

// Renders one layer of the segment's effect into `layer`, already prepared
// for the context. A failing effect is logged once and its layer blanked
// where it may hold old pixels.
void render_segment_layer(SegmentRuntime& runtime, const SequenceSegment& segment, const effects::RenderContext& ctx,
                          std::vector<effects::LinRgba>& layer, LayerThreads threads = LayerThreads::Pool);

// The loop crossfade's mix at timeline time t (< crossfade): the tail's share
// falls linearly from all at 0 to none at the crossfade's end.
void mix_crossfade_tail(std::span<effects::LinRgba> frame, std::span<const effects::LinRgba> tail, std::uint64_t t,
                        std::uint64_t crossfade);

}  // namespace glowmere::engine
