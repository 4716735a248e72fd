#pragma once

// The samples handed from the input callbacks to the analysis thread: the
// first channel of every frame as floats, newest last, at most 8192 once a
// callback has finished. The callbacks only ever try its lock; the analysis
// thread waits for it.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "audio/sample_block.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::audio {

inline constexpr std::size_t kSampleBufferLimit = 8192;
inline constexpr std::size_t kSampleBufferInitialRoom = 4096;

using SampleBuffer = util::PoisonableMutex<std::vector<float>>;
using SharedSampleBuffer = std::shared_ptr<SampleBuffer>;

// Empty, with room for 4096 samples.
SharedSampleBuffer make_sample_buffer();

// Appends the first sample of every frame of `block` (a trailing partial
// frame counts), converted to float, and keeps only the newest 8192. The
// oldest are dropped before appending, so the list never grows past the limit
// and allocates nothing once it has reached it. Formats that cannot be
// captured, and blocks without channels, append nothing.
void append_first_channel(std::vector<float>& buffer, const SampleBlock& block);

// The input callback's intake: drops the block when the buffer is busy or
// poisoned. Never waits, logs or allocates once the buffer is warm.
void intake_block(SampleBuffer& buffer, const SampleBlock& block) noexcept;

// Copies the newest `out.size()` samples (oldest first) and keeps only the
// newest `keep`. False, with nothing changed, when fewer than `out.size()`
// are buffered.
bool take_window(std::vector<float>& buffer, std::span<float> out, std::size_t keep);

}  // namespace glowmere::audio
