#pragma once

// One block of interleaved samples as the audio system delivers it to an
// input callback: `samples` values of `format`, `channels` per frame.

#include <cstddef>
#include <cstdint>

#include "audio/sample_format.hpp"

namespace glowmere::audio {

struct SampleBlock {
    SampleFormat format = SampleFormat::F32;
    const void* data = nullptr;
    std::size_t samples = 0;
    std::uint16_t channels = 1;
};

}  // namespace glowmere::audio
