#pragma once

// Which bins of the 2048-point transform a frequency band reads, and the
// band's mean magnitude. Bin 0 (DC) is never read; bands starting at or above
// half the transform read nothing.

#include <complex>
#include <cstddef>
#include <span>

namespace glowmere::audio {

inline constexpr std::size_t kFftSize = 2048;
inline constexpr std::size_t kHalfFft = kFftSize / 2;

// Bins start <= k < end; empty (start == end == 0) when the band lies at or
// above half the transform.
struct BinRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool empty() const { return end <= start; }
    friend bool operator==(const BinRange&, const BinRange&) = default;
};

// The sample rate divided by 2048.
constexpr float bin_width_for(float sample_rate) { return sample_rate * 0x1p-11f; }

BinRange band_bins(float lo_hz, float hi_hz, float bin_width);

// Mean |X[k]| over the range, divided by 2048; 0 for an empty range.
float band_magnitude(std::span<const std::complex<float>> spectrum, BinRange bins);

float band_magnitude(std::span<const std::complex<float>> spectrum, float lo_hz, float hi_hz, float bin_width);

}  // namespace glowmere::audio

namespace glowmere::audio {

// The same mean over precomputed magnitudes |X[k]| (k < 1024).
float band_mean(std::span<const float> magnitudes, BinRange bins);

}  // namespace glowmere::audio
