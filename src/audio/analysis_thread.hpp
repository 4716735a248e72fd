#pragma once

// The analysis thread: every 20 ms it takes the newest 2048 samples (keeping
// the newest 1024 for the next, overlapping window), applies the gain and the
// automatic gain, analyses them and publishes the levels. It ends at the first
// cycle that finds the stop flag set.

#include <array>

#include "audio/audio_levels.hpp"
#include "audio/capture_cells.hpp"
#include "audio/sample_buffer.hpp"
#include "audio/spectrum_analyzer.hpp"
#include "platform/clock.hpp"

namespace glowmere::audio {

inline constexpr auto kAnalysisPeriod = std::chrono::milliseconds(20);

struct AnalysisInputs {
    SharedSampleBuffer samples;
    SharedAudioLevels levels;
    SharedStopFlag stop_flag;
    SharedGain gain;
    SharedAgc agc;
    float sample_rate = 48000.0f;
};

// One cycle after the sleep and the stop check, for the thread and for tests.
class AnalysisWorker {
public:
    explicit AnalysisWorker(AnalysisInputs inputs);

    // False when the cycle was skipped (too few samples, poisoned buffer).
    bool cycle();

    const SpectrumAnalyzer& analyzer() const { return analyzer_; }

private:
    AnalysisInputs in_;
    SpectrumAnalyzer analyzer_;
    std::array<float, kFftSize> window_{};
};

// Writes the whole record under its lock; a poisoned cell is left alone.
void publish_levels(AudioLevelsCell& cell, const AudioLevels& levels);

// The thread body. Logs "Audio analysis thread ended" when it ends.
void run_audio_analysis_thread(AnalysisInputs inputs, platform::Clock& clock);

}  // namespace glowmere::audio
