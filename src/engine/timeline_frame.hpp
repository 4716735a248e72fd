#pragma once

// Renders the loaded sequence at one timeline time into a frame buffer: the
// active segments in layer order, each with its cached effect, its parameters
// at that moment, its targets and its weight, blended onto the layers below.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/audio_levels.hpp"
#include "effects/lin_rgba.hpp"

namespace glowmere::engine {

struct RenderLoopState;

// The time step every segment effect is given, whatever the frame rate.
inline constexpr double kSegmentTimeStep = 0.016666666666666666;

// Requires a loaded sequence. Segments whose effect cannot be made log
// "Failed to instantiate segment effect: <text>" and contribute nothing.
void render_timeline_frame(RenderLoopState& state, std::uint64_t t, const std::optional<audio::AudioLevels>& audio,
                           std::span<effects::LinRgba> frame, std::size_t led_count);

}  // namespace glowmere::engine
