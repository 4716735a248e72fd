/*
 * Turns captured samples into published levels, one window per cycle. The loop sleeps first, then
 * checks the stop flag, then runs a cycle, so a stop request is noticed only after the current
 * sleep.
 */
#include "audio/analysis_thread.hpp"

#include <mutex>

#include "audio/log_targets.hpp"
#include "util/log.hpp"

namespace glowmere::audio {

AnalysisWorker::AnalysisWorker(AnalysisInputs inputs) : in_(std::move(inputs)), analyzer_(in_.sample_rate) {}

bool AnalysisWorker::cycle() {
    {
        // The buffer lock covers only the copy into window_, so capture does not wait for the
        // analysis.
        auto locked = in_.samples->lock();
        if (!locked) return false;
        if (!take_window(**locked, window_, kFftSize / 2)) return false;
    }
    const float gain = read_gain(*in_.gain);
    const bool agc = read_agc(*in_.agc);
    const float rms = window_rms(window_);
    if (agc) {
        // The stepped gain is stored for the next cycle; this window is still analysed with the
        // gain read above.
        if (auto next = automatic_gain_step(gain, rms)) {
            if (auto locked = in_.gain->lock()) **locked = *next;
        }
    }
    const AudioLevels& levels = analyzer_.analyse(window_, gain);
    publish_levels(*in_.levels, levels);
    return true;
}

void publish_levels(AudioLevelsCell& cell, const AudioLevels& levels) {
    std::lock_guard lock(cell.mutex);
    if (cell.poisoned.load(std::memory_order_relaxed)) return;
    cell.levels = levels;
}

void run_audio_analysis_thread(AnalysisInputs inputs, platform::Clock& clock) {
    // Copied before `inputs` is moved into the worker, which would leave the pointer null.
    const SharedStopFlag stop = inputs.stop_flag;
    AnalysisWorker worker(std::move(inputs));
    for (;;) {
        clock.sleep_until(clock.now() + kAnalysisPeriod);
        if (stop_requested(*stop)) break;
        worker.cycle();
    }
    log::info(kAudioTarget, "Audio analysis thread ended");
}

}  // namespace glowmere::audio
