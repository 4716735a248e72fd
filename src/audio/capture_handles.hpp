#pragma once

// What the application keeps of a running capture: the levels record, the
// stop flag, the gain and the automatic-gain switch, all shared with the
// threads. Dropping the handles signals the stop first, so every way they are
// discarded (a failed start, a replaced value, the stop command) ends both
// capture threads.

#include <utility>

#include "audio/audio_levels.hpp"
#include "audio/capture_cells.hpp"

namespace glowmere::audio {

class AudioCaptureHandles {
public:
    AudioCaptureHandles(SharedAudioLevels levels, SharedStopFlag stop_flag, SharedGain gain, SharedAgc agc)
        : levels_(std::move(levels)), stop_flag_(std::move(stop_flag)), gain_(std::move(gain)), agc_(std::move(agc)) {}
    AudioCaptureHandles(AudioCaptureHandles&&) noexcept = default;
    AudioCaptureHandles& operator=(AudioCaptureHandles&& other) noexcept {
        if (this != &other) {
            release();
            levels_ = std::move(other.levels_);
            stop_flag_ = std::move(other.stop_flag_);
            gain_ = std::move(other.gain_);
            agc_ = std::move(other.agc_);
        }
        return *this;
    }
    AudioCaptureHandles(const AudioCaptureHandles&) = delete;
    AudioCaptureHandles& operator=(const AudioCaptureHandles&) = delete;
    ~AudioCaptureHandles() { release(); }

    const SharedAudioLevels& levels() const { return levels_; }
    const SharedStopFlag& stop_flag() const { return stop_flag_; }
    const SharedGain& gain() const { return gain_; }
    const SharedAgc& agc() const { return agc_; }

private:
    void release() noexcept {
        if (stop_flag_) signal_audio_stop(*stop_flag_);
        levels_.reset();
        stop_flag_.reset();
        gain_.reset();
        agc_.reset();
    }

    SharedAudioLevels levels_;
    SharedStopFlag stop_flag_;
    SharedGain gain_;
    SharedAgc agc_;
};

}  // namespace glowmere::audio
