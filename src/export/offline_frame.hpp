#pragma once

// One exported device's pixels at one timeline time: every segment active
// then, each with its cached effect, its parameters at that moment and its
// weight, rendered over the device's fixtures it lights and blended onto the
// segments before it. The loop crossfade mixes in the end of the sequence.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/effect_registry.hpp"
#include "effects/lin_rgba.hpp"
#include "engine/timeline/sequence.hpp"
#include "engine/timeline/timeline_state.hpp"
#include "export/offline_device_scope.hpp"

namespace glowmere::exports {

// What one rendering thread keeps of one device from frame to frame.
struct OfflineDeviceWork {
    std::unordered_map<std::string, engine::SegmentRuntime> segments;  // by segment id
    std::vector<const engine::SequenceSegment*> active;
    std::vector<effects::LinRgba> frame;  // the device's pixel buffer (H pixels)
    std::vector<effects::LinRgba> tail;   // the crossfade's end of the sequence
    std::vector<effects::LinRgba> layer;  // one segment's effect pixels
};

struct OfflineFrameInputs {
    const engine::Sequence* sequence = nullptr;
    const effects::EffectRegistry* registry = nullptr;
    const OfflineDeviceScope* device = nullptr;
    double delta_s = 0.0;  // 1 ÷ frame rate
    // Frames are rendered side by side: each layer stays on its frame's thread.
    bool frames_side_by_side = false;
};

// Renders the segments active at t into `frame` (blanked first).
void render_offline_frame(const OfflineFrameInputs& in, OfflineDeviceWork& work, std::uint64_t t,
                          std::uint64_t frame_index, std::span<effects::LinRgba> frame);

// The device's frame at t into work.frame, with the sequence's end mixed in
// while t is inside the loop crossfade (`effective_ms`: the duration less the crossfade).
void render_offline_device_frame(const OfflineFrameInputs& in, OfflineDeviceWork& work, std::uint64_t t,
                                 std::uint64_t frame_index, std::uint64_t effective_ms);

}  // namespace glowmere::exports
