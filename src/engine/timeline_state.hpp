#pragma once

// The render thread's timeline playback state. The timeline model and its
// evaluation fill in how a loaded sequence plays; the render loop reads only
// what decides a frame's path and the preview time.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/effect_instance.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/parameter_value.hpp"
#include "engine/opaque_box.hpp"
#include "engine/playback_state.hpp"
#include "engine/render_command.hpp"
#include "platform/clock.hpp"

namespace glowmere::engine {

struct TimelineState {
    OpaqueBox<Sequence> sequence = empty_opaque_box<Sequence>();
    OpaqueBox<TimelineEffectRegistry> registry = empty_opaque_box<TimelineEffectRegistry>();
    PlaybackState playback_state = PlaybackState::Stopped;
    std::uint64_t position_ms = 0;
    std::optional<platform::TimePoint> playback_clock;
    bool seek = false;
    std::optional<std::uint64_t> preview_override;
    std::unordered_map<std::string, effects::EffectInstancePtr> segment_cache;
    std::unordered_map<std::string, effects::ParameterMap> segment_overrides;
    std::vector<effects::LinRgba> crossfade_buffer;

    bool loaded() const { return sequence != nullptr; }

    // The timeline is shown (not only cleared) in this frame.
    bool shown() const {
        return loaded() && (playback_state != PlaybackState::Stopped || seek || preview_override.has_value());
    }
};

}  // namespace glowmere::engine
