#pragma once

#include <cstdint>
#include <string_view>

namespace glowmere::engine {

// Transport state of the timeline, written by its name.
enum class PlaybackState : std::uint8_t { Stopped, Running, Paused };

constexpr std::string_view playback_state_name(PlaybackState state) {
    switch (state) {
        case PlaybackState::Stopped: return "Stopped";
        case PlaybackState::Running: return "Running";
        case PlaybackState::Paused: return "Paused";
    }
    return "Stopped";
}

}  // namespace glowmere::engine
