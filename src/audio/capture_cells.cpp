/*
 * Creates the cells with their defaults and accesses each one under its own lock; a lock attempt
 * that yields no access selects the fallback value.
 */
#include "audio/capture_cells.hpp"

#include <algorithm>

#include "audio/log_targets.hpp"
#include "util/log.hpp"

namespace glowmere::audio {

SharedStopFlag make_stop_flag() { return std::make_shared<StopFlag>(false); }
SharedGain make_gain_cell() { return std::make_shared<GainCell>(kDefaultGain); }
SharedAgc make_agc_cell() { return std::make_shared<AgcCell>(false); }

void signal_audio_stop(StopFlag& flag) {
    if (auto locked = flag.lock()) **locked = true;
    log::info(kAudioTarget, "Audio capture stopped");
}

bool stop_requested(StopFlag& flag) {
    auto locked = flag.lock();
    return locked && **locked;
}

bool stop_requested_or_busy(StopFlag& flag) noexcept {
    // An audio callback must not block, hence try_lock here.
    auto locked = flag.try_lock();
    return !locked || **locked;
}

float read_gain(GainCell& gain) {
    auto locked = gain.lock();
    return locked ? **locked : kDefaultGain;
}

bool read_agc(AgcCell& agc) {
    auto locked = agc.lock();
    return locked && **locked;
}

float sanitize_manual_gain(float gain) {
    // The negated test catches NaN, for which gain <= 0.0f would be false. Positive infinity
    // passes it and becomes 1000.
    if (!(gain > 0.0f)) return 0.0f;  // NaN too
    return std::min(gain, kMaxManualGain);
}

}  // namespace glowmere::audio
