#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace glowmere::audio {

inline constexpr std::size_t kSpectrumBands = 32;

// The latest analysis result: levels 0..1, a 32-band spectrum and the beat flag.
struct AudioLevels {
    float bass = 0.0f;
    float mids = 0.0f;
    float highs = 0.0f;
    float volume = 0.0f;
    std::array<float, kSpectrumBands> spectrum{};
    bool beat = false;
};

// The published record: written by the analysis thread, copied by the render
// loop with try_lock once per frame. `poisoned` marks a writer that failed
// while holding the lock; readers then keep their previous copy.
struct AudioLevelsCell {
    std::mutex mutex;
    AudioLevels levels;
    std::atomic<bool> poisoned{false};
};

using SharedAudioLevels = std::shared_ptr<AudioLevelsCell>;

}  // namespace glowmere::audio
