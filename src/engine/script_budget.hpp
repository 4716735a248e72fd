#pragma once

// How long one render call of a script may take in the live loop: a few frame
// periods, so a runaway script costs a short hitch once (and is then switched
// off) instead of a long one on every frame. A floor keeps slow but working
// scripts on a loaded machine; the ceiling is the scripts' own budget.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace glowmere::engine {

inline constexpr int kScriptBudgetFrames = 4;
inline constexpr std::chrono::milliseconds kMinScriptBudget{50};
inline constexpr std::chrono::milliseconds kMaxScriptBudget{1000};

inline std::chrono::milliseconds script_render_budget(std::uint32_t target_fps) {
    const std::uint32_t fps = std::max<std::uint32_t>(target_fps, 1);
    const auto frames = std::chrono::milliseconds(kScriptBudgetFrames * 1000 / fps);
    return std::clamp(frames, kMinScriptBudget, kMaxScriptBudget);
}

}  // namespace glowmere::engine
