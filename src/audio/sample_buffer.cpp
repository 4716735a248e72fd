/*
 * Collects captured audio as floats in a shared list and hands the newest part of it on. An input
 * callback enters through intake_block, which tries the lock and passes the block to a conversion
 * chosen by its format. The reader calls take_window on the same list, and must hold the lock
 * while it does.
 */
#include "audio/sample_buffer.hpp"

#include <algorithm>
#include <cstdint>

namespace glowmere::audio {

namespace {

template <class T>
void append_converted(std::vector<float>& buffer, const SampleBlock& block) {
    const auto* data = static_cast<const T*>(block.data);
    const std::size_t channels = block.channels;
    // Rounds up so that a trailing partial frame counts: 5 samples in 2 channels make 3 frames.
    // The division relies on append_first_channel having turned away blocks with zero channels.
    const std::size_t frames = (block.samples + channels - 1) / channels;
    // Only the newest kSampleBufferLimit frames can survive the trim.
    const std::size_t taken = std::min(frames, kSampleBufferLimit);
    const std::size_t first_frame = frames - taken;
    // With 8000 samples held and 512 coming in, 8512 - 8192 = 320 leave the front. Since `taken`
    // is at most the limit, this can't exceed the current size.
    const std::size_t overflow =
        buffer.size() + taken > kSampleBufferLimit ? buffer.size() + taken - kSampleBufferLimit : 0;
    if (overflow > 0) buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(overflow));
    for (std::size_t f = first_frame; f < frames; ++f) buffer.push_back(sample_to_float(data[f * channels]));
}

}  // namespace

SharedSampleBuffer make_sample_buffer() {
    auto buffer = std::make_shared<SampleBuffer>();
    buffer->lock_ignoring_poison()->reserve(kSampleBufferInitialRoom);
    return buffer;
}

void append_first_channel(std::vector<float>& buffer, const SampleBlock& block) {
    if (block.channels == 0 || block.samples == 0 || block.data == nullptr) return;
    switch (block.format) {
        case SampleFormat::I16: append_converted<std::int16_t>(buffer, block); break;
        case SampleFormat::I32: append_converted<std::int32_t>(buffer, block); break;
        case SampleFormat::U16: append_converted<std::uint16_t>(buffer, block); break;
        case SampleFormat::F32: append_converted<float>(buffer, block); break;
        case SampleFormat::F64: append_converted<double>(buffer, block); break;
        default: break;
    }
}

void intake_block(SampleBuffer& buffer, const SampleBlock& block) noexcept {
    auto locked = buffer.try_lock();
    if (!locked) return;
    append_first_channel(**locked, block);
}

bool take_window(std::vector<float>& buffer, std::span<float> out, std::size_t keep) {
    if (buffer.size() < out.size()) return false;
    std::copy(buffer.end() - static_cast<std::ptrdiff_t>(out.size()), buffer.end(), out.begin());
    // A `keep` smaller than the window lets the next window overlap this one by that many samples.
    if (buffer.size() > keep) buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(keep));
    return true;
}

}  // namespace glowmere::audio
