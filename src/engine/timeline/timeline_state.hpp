#pragma once

// The render thread's timeline playback state. The render loop itself reads
// only what decides a frame's path and the preview time.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/effect_instance.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/parameter_value.hpp"
#include "engine/output/fixture_index.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "engine/timeline/keyframe_interpolation.hpp"
#include "engine/timeline/layer_batch.hpp"
#include "engine/timeline/opaque_box.hpp"
#include "engine/timeline/playback_state.hpp"
#include "engine/timeline/segment_runtime.hpp"
#include "engine/timeline/sequence.hpp"
#include "platform/clock.hpp"

namespace glowmere::engine {

// Buffers a timeline frame reuses, so that a steady frame allocates nothing.
struct TimelineScratch {
    std::vector<const SequenceSegment*> active;
    std::vector<effects::LinRgba> target_pixels;
    LayerBatch batch;
};

struct TimelineState {
    OpaqueBox<Sequence> sequence = empty_opaque_box<Sequence>();
    OpaqueBox<TimelineEffectRegistry> registry = empty_opaque_box<TimelineEffectRegistry>();
    PlaybackState playback_state = PlaybackState::Stopped;
    std::uint64_t position_ms = 0;
    std::optional<platform::TimePoint> playback_clock;
    bool seek = false;
    std::optional<std::uint64_t> preview_override;
    std::unordered_map<std::string, SegmentRuntime> segment_cache;
    std::unordered_map<std::string, effects::ParameterMap> segment_overrides;
    std::vector<effects::LinRgba> crossfade_buffer;
    TimelineScratch scratch;

    bool loaded() const { return sequence != nullptr; }

    // Releases every segment's effect; the next frame instantiates them anew.
    void clear_segment_cache() { segment_cache.clear(); }

    // The timeline is shown (not only cleared) in this frame.
    bool shown() const {
        return loaded() && (playback_state != PlaybackState::Stopped || seek || preview_override.has_value());
    }
};

}  // namespace glowmere::engine
