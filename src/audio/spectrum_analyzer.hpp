#pragma once

// One capture's analysis state: the 2048-point transform planned once, the
// Hann window, the bins of the three bands and the 32 spectrum bands, the
// smoothed values and the beat history. `analyse` turns one window of
// samples into the published levels; it allocates nothing.

#include <array>
#include <complex>
#include <cstddef>
#include <optional>
#include <span>

#include "audio/audio_levels.hpp"
#include "audio/band_bins.hpp"

namespace glowmere::audio {

inline constexpr std::size_t kBeatHistory = 43;

// What one analysis produced before smoothing, for callers and tests.
struct RawLevels {
    float bass = 0.0f;
    float mids = 0.0f;
    float highs = 0.0f;
    float volume = 0.0f;
    float rms = 0.0f;
};

// sqrt(mean of x^2) over the window, before gain and window function.
float window_rms(std::span<const float> samples);

// The automatic gain's next value for gain g and RMS r: none in silence
// (r <= 0.001), else g * 1.05 while g * r < 0.15 and g * 0.95 otherwise,
// clamped to 0.5..50.
std::optional<float> automatic_gain_step(float gain, float rms);

// w[i] = (1 - cos(i * 2pi / 2047)) / 2 in 32-bit floats.
const std::array<float, kFftSize>& hann_window();

// The 33 edges of the 32 logarithmic bands from 20 Hz to about 20 kHz.
const std::array<float, kSpectrumBands + 1>& spectrum_band_edges();

// Bass onsets: a value is a beat when at least 8 values are held and it
// exceeds both 1.5 times the mean of the last 43 (itself included) and 0.15.
class BeatDetector {
public:
    bool push(float bass);

private:
    std::array<float, kBeatHistory> history_{};
    std::size_t next_ = 0;   // slot of the next value
    std::size_t count_ = 0;  // values held, at most 43
};

class SpectrumAnalyzer {
public:
    explicit SpectrumAnalyzer(float sample_rate);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // Analyses the newest 2048 samples at gain g, moves the smoothing and
    // the beat history on, and returns the levels to publish.
    const AudioLevels& analyse(std::span<const float, kFftSize> samples, float gain);

    const AudioLevels& levels() const { return levels_; }
    const RawLevels& raw() const { return raw_; }
    // The transform of the last analysed window (2048 values).
    std::span<const std::complex<float>> transform() const;

    BinRange spectrum_bins(std::size_t band) const { return spectrum_[band]; }

private:
    struct Plan;
    Plan* plan_;
    std::array<float, kHalfFft> magnitudes_{};
    BinRange bass_, mids_, highs_;
    std::array<BinRange, kSpectrumBands> spectrum_{};
    AudioLevels levels_;
    RawLevels raw_;
    BeatDetector beat_;
};

}  // namespace glowmere::audio
