/*
 * Turns a window of samples into smoothed band levels, a volume, a 32-band spectrum and a beat
 * flag. The constructor plans the transform and works out the bins of each band for the sample
 * rate, so that analyse only fills the buffer, runs the plan and averages magnitudes. Smoothed
 * levels and the beat history carry over from one call to the next, which makes the results depend
 * on the order of the windows. The planner lock is shared by all analyzers, while each one runs
 * its transform on its own buffer.
 */
#include "audio/spectrum_analyzer.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace glowmere::audio {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kLn20 = 2.9957323f;
constexpr float kLn1000 = 6.9077549f;

constexpr float kBassGain = 40.0f;
constexpr float kMidsGain = 60.0f;
constexpr float kHighsGain = 100.0f;
constexpr float kVolumeGain = 20.0f;
constexpr float kNew = 0.3f;
constexpr float kKept = 0.7f;

// FFTW's planner keeps global state; only executing a plan is thread-safe.
std::mutex& planner_mutex() {
    static std::mutex m;
    return m;
}

// A step from 0 to a steady 1 reads 0.3, then 0.51, then 0.657, so a level needs several windows
// to settle.
float smooth(float previous, float value) { return kNew * value + kKept * previous; }

}  // namespace

// `data` is both input and output of the plan, which is tied to this address: the two must live
// and die together.
struct SpectrumAnalyzer::Plan {
    fftwf_complex* data = nullptr;
    fftwf_plan plan = nullptr;
};

float window_rms(std::span<const float> samples) {
    float sum = 0.0f;
    for (float x : samples) sum += x * x;
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

std::optional<float> automatic_gain_step(float gain, float rms) {
    // Written as a negation so that a NaN RMS, which fails every comparison, also counts as
    // silence and leaves the gain alone.
    if (!(rms > 0.001f)) return std::nullopt;
    // Gain 2 at RMS 0.05 gives 0.1, below the target, so the gain goes to 2.1. There is no dead
    // zone: near 0.15 it keeps stepping up and down.
    const float factor = gain * rms < 0.15f ? 1.05f : 0.95f;
    return std::clamp(gain * factor, 0.5f, 50.0f);
}

const std::array<float, kFftSize>& hann_window() {
    // Filled on the first call, with initialisation guarded by the language. The analyzer's
    // constructor makes that call, so analyse finds the table ready.
    static const std::array<float, kFftSize> window = [] {
        std::array<float, kFftSize> w{};
        for (std::size_t i = 0; i < kFftSize; ++i)
            w[i] = (1.0f - std::cos(static_cast<float>(i) * kTwoPi / 2047.0f)) * 0.5f;
        return w;
    }();
    return window;
}

const std::array<float, kSpectrumBands + 1>& spectrum_band_edges() {
    static const std::array<float, kSpectrumBands + 1> edges = [] {
        std::array<float, kSpectrumBands + 1> e{};
        // The edges are evenly spaced in the logarithm: i = 0 gives 20 Hz, i = 16 about 632 Hz and
        // i = 32 gives 20 * 1000 = 20000 Hz.
        for (std::size_t i = 0; i <= kSpectrumBands; ++i)
            e[i] = std::exp(kLn20 + static_cast<float>(i) * 0.03125f * kLn1000);
        return e;
    }();
    return edges;
}

SpectrumAnalyzer::SpectrumAnalyzer(float sample_rate) : plan_(new Plan) {
    {
        std::lock_guard lock(planner_mutex());
        plan_->data = fftwf_alloc_complex(kFftSize);
        if (plan_->data != nullptr)
            plan_->plan =
                fftwf_plan_dft_1d(static_cast<int>(kFftSize), plan_->data, plan_->data, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    // The destructor doesn't run when a constructor throws, so everything acquired so far is
    // released here. A failed allocation also ends up here, because the plan then stays null.
    if (plan_->plan == nullptr) {
        if (plan_->data != nullptr) fftwf_free(plan_->data);
        delete plan_;
        throw std::bad_alloc();
    }
    // fftwf_alloc_complex leaves the memory uninitialised; zeroing it lets transform() be read
    // before the first analyse.
    std::fill_n(reinterpret_cast<float*>(plan_->data), 2 * kFftSize, 0.0f);
    const float width = bin_width_for(sample_rate);
    bass_ = band_bins(60.0f, 250.0f, width);
    mids_ = band_bins(250.0f, 2000.0f, width);
    highs_ = band_bins(2000.0f, 16000.0f, width);
    const auto& edges = spectrum_band_edges();
    for (std::size_t k = 0; k < kSpectrumBands; ++k) spectrum_[k] = band_bins(edges[k], edges[k + 1], width);
    (void)hann_window();
}

SpectrumAnalyzer::~SpectrumAnalyzer() {
    // Destroying a plan touches the planner's global state too, so it takes the same lock as
    // creating one.
    std::lock_guard lock(planner_mutex());
    fftwf_destroy_plan(plan_->plan);
    fftwf_free(plan_->data);
    delete plan_;
}

std::span<const std::complex<float>> SpectrumAnalyzer::transform() const {
    return {reinterpret_cast<const std::complex<float>*>(plan_->data), kFftSize};
}

const AudioLevels& SpectrumAnalyzer::analyse(std::span<const float, kFftSize> samples, float gain) {
    // Measured on the samples as they came in, before gain and window, which is why the volume
    // below multiplies by the gain itself.
    const float rms = window_rms(samples);
    const auto& window = hann_window();
    fftwf_complex* data = plan_->data;
    for (std::size_t j = 0; j < kFftSize; ++j) {
        data[j][0] = samples[j] * window[j] * gain;
        data[j][1] = 0.0f;
    }
    // Runs in place and overwrites the windowed samples, so `data` has to be refilled before every
    // execution.
    fftwf_execute(plan_->plan);
    for (std::size_t k = 0; k < kHalfFft; ++k) magnitudes_[k] = std::hypot(data[k][0], data[k][1]);

    // fmin, not min: a NaN sample clamps to 1 instead of poisoning the levels.
    raw_.rms = rms;
    raw_.bass = std::fmin(kBassGain * band_mean(magnitudes_, bass_), 1.0f);
    raw_.mids = std::fmin(kMidsGain * band_mean(magnitudes_, mids_), 1.0f);
    raw_.highs = std::fmin(kHighsGain * band_mean(magnitudes_, highs_), 1.0f);
    raw_.volume = std::fmin(kVolumeGain * gain * rms, 1.0f);

    levels_.bass = smooth(levels_.bass, raw_.bass);
    levels_.mids = smooth(levels_.mids, raw_.mids);
    levels_.highs = smooth(levels_.highs, raw_.highs);
    levels_.volume = smooth(levels_.volume, raw_.volume);
    for (std::size_t k = 0; k < kSpectrumBands; ++k) {
        // Higher bands get more gain: 40 for band 0, rising by 2.5 a band to 117.5 for band 31.
        const float band_gain = 40.0f + static_cast<float>(k) * 0.03125f * 80.0f;
        const float s = std::fmin(band_gain * band_mean(magnitudes_, spectrum_[k]), 1.0f);
        levels_.spectrum[k] = smooth(levels_.spectrum[k], s);
    }
    // Takes the unsmoothed bass, as smoothing would flatten the jump that marks a beat.
    levels_.beat = beat_.push(raw_.bass);
    return levels_;
}

bool BeatDetector::push(float bass) {
    history_[next_] = bass;
    next_ = (next_ + 1) % kBeatHistory;
    count_ = std::min(count_ + 1, kBeatHistory);
    if (count_ < 8) return false;
    // Summed oldest first, in the order the values arrived.
    const std::size_t oldest = (next_ + kBeatHistory - count_) % kBeatHistory;
    float sum = 0.0f;
    for (std::size_t i = 0; i < count_; ++i) sum += history_[(oldest + i) % kBeatHistory];
    const float mean = sum / static_cast<float>(count_);
    // The mean includes the new value: seven times 0.1 and then 0.3 give a mean of 0.125 and a
    // threshold of 0.1875, so the 0.3 is a beat.
    return bass > 1.5f * mean && bass > 0.15f;
}

}  // namespace glowmere::audio
