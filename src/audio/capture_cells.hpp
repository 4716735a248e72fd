#pragma once

// The shared cells of a running capture, each behind a lock of its own:
// the stop flag (read by the capture thread, the input callbacks and the
// analysis thread), the input gain and the automatic-gain switch. A holder
// that fails inside a locked region poisons the cell; readers then fall back
// to the documented defaults instead of failing.

#include <memory>

#include "util/poisonable_mutex.hpp"

namespace glowmere::audio {

using StopFlag = util::PoisonableMutex<bool>;
using GainCell = util::PoisonableMutex<float>;
using AgcCell = util::PoisonableMutex<bool>;

using SharedStopFlag = std::shared_ptr<StopFlag>;
using SharedGain = std::shared_ptr<GainCell>;
using SharedAgc = std::shared_ptr<AgcCell>;

inline constexpr float kDefaultGain = 1.0f;

// The largest gain a caller can store: far beyond any useful boost (levels
// clamp at 1), but finite, so the analysis never produces infinities.
inline constexpr float kMaxManualGain = 1000.0f;

SharedStopFlag make_stop_flag();  // false
SharedGain make_gain_cell();      // 1.0
SharedAgc make_agc_cell();        // off

// Sets the flag unless its lock is poisoned, then logs "Audio capture stopped".
void signal_audio_stop(StopFlag& flag);

// Waits for the lock; a poisoned lock counts as not stopped.
bool stop_requested(StopFlag& flag);

// Never waits: a busy or poisoned lock counts as stopped, so the input
// callback drops the block.
bool stop_requested_or_busy(StopFlag& flag) noexcept;

// A poisoned gain lock reads as 1.0, a poisoned switch as off.
float read_gain(GainCell& gain);
bool read_agc(AgcCell& agc);

// NaN and negative values become 0, values above kMaxManualGain that maximum.
float sanitize_manual_gain(float gain);

}  // namespace glowmere::audio
