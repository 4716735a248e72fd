/*
 * Turns a band in hertz into a half-open range of bins and averages the magnitudes there. Both
 * averages divide by the bin count and then by the transform size, so complex values and their
 * precomputed magnitudes give results on the same scale.
 */
#include "audio/band_bins.hpp"

#include <algorithm>
#include <cmath>

#include "util/saturating_cast.hpp"

namespace glowmere::audio {

namespace {

// Nearest whole bin, halves away from zero; negatives and NaN give 0.
std::size_t nearest_bin(float hz, float bin_width) {
    return util::saturating_cast<std::size_t>(std::round(hz / bin_width));
}

}  // namespace

BinRange band_bins(float lo_hz, float hi_hz, float bin_width) {
    // At 48000 Hz a bin is 23.4375 Hz wide: a band of 20 to 60 Hz rounds 0.85 to 1 and 2.56 to 3,
    // so it reads bins 1 and 2.
    std::size_t start = std::max<std::size_t>(nearest_bin(lo_hz, bin_width), 1);
    if (start >= kHalfFft) return {};
    // A narrow band still gets one bin: 100 to 105 Hz rounds to 4 at both ends, and start + 1
    // makes the range 4 to 5.
    std::size_t end = std::min(std::max(nearest_bin(hi_hz, bin_width), start + 1), kHalfFft);
    return {start, end};
}

float band_magnitude(std::span<const std::complex<float>> spectrum, BinRange bins) {
    // A range reaching past the data yields 0 as a whole, not the mean of the part that fits.
    if (bins.empty() || bins.end > spectrum.size()) return 0.0f;
    float sum = 0.0f;
    for (std::size_t k = bins.start; k < bins.end; ++k) sum += std::hypot(spectrum[k].real(), spectrum[k].imag());
    return sum / static_cast<float>(bins.end - bins.start) / static_cast<float>(kFftSize);
}

float band_magnitude(std::span<const std::complex<float>> spectrum, float lo_hz, float hi_hz, float bin_width) {
    return band_magnitude(spectrum, band_bins(lo_hz, hi_hz, bin_width));
}

}  // namespace glowmere::audio

namespace glowmere::audio {

float band_mean(std::span<const float> magnitudes, BinRange bins) {
    if (bins.empty() || bins.end > magnitudes.size()) return 0.0f;
    float sum = 0.0f;
    for (std::size_t k = bins.start; k < bins.end; ++k) sum += magnitudes[k];
    return sum / static_cast<float>(bins.end - bins.start) / static_cast<float>(kFftSize);
}

}  // namespace glowmere::audio
