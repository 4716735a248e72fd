// libFuzzer target: arbitrary device bytes through the sample intake and the
// analysis. The first two bytes choose the format and the channel count; the
// rest is the block, delivered in pieces. The buffer never passes 8192
// samples and the published levels stay within 0..1 whatever the samples
// hold (NaN and infinities included).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/sample_buffer.hpp"
#include "audio/spectrum_analyzer.hpp"

using namespace glowmere::audio;

namespace {

constexpr SampleFormat kFormats[] = {SampleFormat::I16, SampleFormat::I32, SampleFormat::U16,
                                     SampleFormat::F32, SampleFormat::F64, SampleFormat::I8};

std::size_t sample_size(SampleFormat f) {
    switch (f) {
        case SampleFormat::I16:
        case SampleFormat::U16: return 2;
        case SampleFormat::I32:
        case SampleFormat::F32: return 4;
        case SampleFormat::F64: return 8;
        default: return 1;
    }
}

void check_unit(float v) {
    if (!(v >= 0.0f && v <= 1.0f)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const SampleFormat format = kFormats[data[0] % std::size(kFormats)];
    const std::uint16_t channels = data[1] % 9;  // 0 included
    const std::size_t width = sample_size(format);
    // Aligned copy, as the audio system delivers it.
    std::vector<std::uint64_t> storage((size - 2) / 8 + 1);
    std::memcpy(storage.data(), data + 2, size - 2);
    const std::size_t samples = (size - 2) / width;

    static std::vector<float> buffer;
    buffer.clear();
    for (int round = 0; round < 8; ++round) {
        append_first_channel(buffer, SampleBlock{format, storage.data(), samples, channels});
        if (buffer.size() > kSampleBufferLimit) std::abort();
    }

    static SpectrumAnalyzer analyzer(48000.0f);
    std::vector<float> window(kFftSize, 0.0f);
    std::memcpy(window.data(), storage.data(), std::min(size - 2, kFftSize * sizeof(float)) / 4 * 4);
    const AudioLevels& levels =
        analyzer.analyse(std::span<const float, kFftSize>(window.data(), kFftSize), static_cast<float>(data[0]) / 8.0f);
    check_unit(levels.bass);
    check_unit(levels.mids);
    check_unit(levels.highs);
    check_unit(levels.volume);
    for (float s : levels.spectrum) check_unit(s);
    return 0;
}
