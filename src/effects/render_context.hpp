#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/audio_levels.hpp"

namespace glowmere::effects {

struct Position2D {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Position2D&, const Position2D&) = default;
};

using Positions1D = std::shared_ptr<const std::vector<float>>;
using Positions2D = std::shared_ptr<const std::vector<Position2D>>;

// What an effect gets for one render call.
struct RenderContext {
    Positions1D positions_1d;  // i / (n - 1) per LED; [0] for one LED
    Positions2D positions;     // (x, y) in 0..1 per LED, origin top left
    double time = 0.0;         // seconds since the slot / segment started
    double delta = 0.0;        // seconds since the previous frame
    std::uint64_t frame = 0;
    std::size_t led_count = 0;
    std::size_t matrix_breite = 0;  // grid width, 0 for a strip
    std::size_t matrix_hoehe = 0;   // grid height, 0 for a strip
    std::optional<audio::AudioLevels> audio;
    // The live render loop bounds a script's render call by its frame period;
    // zero leaves the script its own budget (offline renders, direct calls).
    std::chrono::milliseconds script_budget{0};
};

}  // namespace glowmere::effects
