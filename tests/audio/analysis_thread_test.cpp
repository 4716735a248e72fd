/*
 * Checks the audio analysis through the cells it shares with its surroundings: samples go in
 * through a locked buffer, while levels and gain come out through cells of their own. Most tests
 * call the worker's cycle by hand on generated sine tones, so each step has a predictable result.
 * The last one runs the real thread against the system clock until the stop flag ends it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

#include "audio/analysis_thread.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::audio {
namespace {

template <class Cell>
void poison(Cell& cell) {
    try {
        auto held = cell.lock();
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
}

struct Rig {
    // The rate of 48000 must agree with the divisor in fill_sine, or the tones would land on other
    // frequencies than the tests name.
    AnalysisInputs inputs{make_sample_buffer(), std::make_shared<AudioLevelsCell>(),
                          make_stop_flag(),     make_gain_cell(),
                          make_agc_cell(),      48000.0f};

    void fill_sine(std::size_t n, float frequency, float amplitude) {
        auto locked = inputs.samples->lock();
        for (std::size_t i = 0; i < n; ++i)
            (*locked)->push_back(
                amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / 48000.0)));
    }
    std::size_t buffered() { return inputs.samples->lock_ignoring_poison()->size(); }
    // Takes the plain mutex and ignores the poisoned flag, so a test can still see which values
    // were left in place.
    AudioLevels published() {
        std::lock_guard lock(inputs.levels->mutex);
        return inputs.levels->levels;
    }
    float gain() { return inputs.gain->lock_ignoring_poison().get(); }
};

TEST(AnalysisWorker, SkipsWithFewerThan2048Samples) {
    Rig rig;
    AnalysisWorker worker(rig.inputs);
    // One sample short of a window: the cycle reports false and leaves both buffer and levels
    // alone.
    rig.fill_sine(2047, 1000.0f, 1.0f);
    EXPECT_FALSE(worker.cycle());
    EXPECT_EQ(rig.buffered(), 2047u);
    EXPECT_EQ(rig.published().mids, 0.0f);
}

TEST(AnalysisWorker, AnalysesTheNewest2048AndKeeps1024) {
    Rig rig;
    AnalysisWorker worker(rig.inputs);
    // Of 3000 samples the newest 2048 are analysed and 1024 stay behind, so another 1024 would
    // complete the next window.
    rig.fill_sine(3000, 1000.0f, 1.0f);
    ASSERT_TRUE(worker.cycle());
    EXPECT_EQ(rig.buffered(), 1024u);
    const AudioLevels l = rig.published();
    EXPECT_NEAR(l.mids, 0.3f * 0.427f, 0.002f);
    EXPECT_NEAR(l.volume, 0.3f, 1e-6f);
    EXPECT_FALSE(l.beat);
}

TEST(AnalysisWorker, AutomaticGainStepsFromTheGainReadAtTheStart) {
    Rig rig;
    AnalysisWorker worker(rig.inputs);
    **rig.inputs.agc->lock() = true;
    // r = 0.0707: g * r < 0.15 while g < 2.12, so the gain rises by 5 % a cycle.
    float expected = 1.0f;
    // Five steps reach 1.05^5 = 1.28, well below 2.12, so the gain must rise in each of them.
    for (int i = 0; i < 5; ++i) {
        rig.fill_sine(2048, 1000.0f, 0.1f);
        ASSERT_TRUE(worker.cycle());
        expected *= 1.05f;
        EXPECT_FLOAT_EQ(rig.gain(), expected) << i;
    }
    // Silence leaves it where it is.
    {
        // assign replaces the 1024 tone samples kept from the last cycle, so the window is pure
        // silence.
        auto locked = rig.inputs.samples->lock();
        (*locked)->assign(2048, 0.0f);
    }
    ASSERT_TRUE(worker.cycle());
    EXPECT_FLOAT_EQ(rig.gain(), expected);
}

TEST(AnalysisWorker, AutomaticGainSettlesAroundTheTarget) {
    Rig rig;
    AnalysisWorker worker(rig.inputs);
    **rig.inputs.agc->lock() = true;
    // The gain passes 2.12 in the 16th cycle (1.05^16 = 2.18), so 60 cycles leave plenty of time
    // to settle. The tolerance of 0.015 is a tenth of the target, wider than one 5 % step.
    for (int i = 0; i < 60; ++i) {
        rig.fill_sine(2048, 1000.0f, 0.1f);
        worker.cycle();
    }
    // Alternating steps around g * 0.0707 = 0.15.
    EXPECT_NEAR(rig.gain() * 0.0707f, 0.15f, 0.015f);
}

TEST(AnalysisWorker, ZeroGainSilencesEveryLevel) {
    Rig rig;
    AnalysisWorker worker(rig.inputs);
    **rig.inputs.gain->lock() = 0.0f;
    rig.fill_sine(2048, 100.0f, 1.0f);
    ASSERT_TRUE(worker.cycle());
    const AudioLevels l = rig.published();
    EXPECT_EQ(l.bass, 0.0f);
    EXPECT_EQ(l.volume, 0.0f);
}

TEST(AnalysisWorker, PoisonedCellsFallBack) {
    Rig rig;
    poison(*rig.inputs.gain);  // reads as 1.0, blocks the automatic gain
    **rig.inputs.agc->lock() = true;
    AnalysisWorker worker(rig.inputs);
    rig.fill_sine(2048, 1000.0f, 0.01f);
    ASSERT_TRUE(worker.cycle());
    // The signal is far below the target, so a working automatic gain would have stepped to 1.05.
    EXPECT_EQ(rig.gain(), 1.0f);
    // The quiet tone keeps the volume at about 0.042, below the 0.3 that a full-scale tone gives
    // after one cycle, so the gain of 1.0 shows in the result.
    EXPECT_NEAR(rig.published().volume, 0.3f * 20.0f * 0.00707f, 1e-4f);

    Rig agc_rig;
    poison(*agc_rig.inputs.agc);  // reads as off
    AnalysisWorker agc_worker(agc_rig.inputs);
    agc_rig.fill_sine(2048, 1000.0f, 0.1f);
    ASSERT_TRUE(agc_worker.cycle());
    EXPECT_EQ(agc_rig.gain(), 1.0f);

    Rig buffer_rig;
    buffer_rig.fill_sine(4096, 1000.0f, 1.0f);
    poison(*buffer_rig.inputs.samples);  // every later cycle is skipped
    AnalysisWorker buffer_worker(buffer_rig.inputs);
    EXPECT_FALSE(buffer_worker.cycle());

    Rig levels_rig;
    levels_rig.inputs.levels->poisoned.store(true);  // publication dropped
    AnalysisWorker levels_worker(levels_rig.inputs);
    levels_rig.fill_sine(2048, 1000.0f, 1.0f);
    // True means that a window was analysed, not that its levels were published.
    EXPECT_TRUE(levels_worker.cycle());
    EXPECT_EQ(levels_rig.published().volume, 0.0f);
}

TEST(AnalysisThread, PublishesAndEndsSoonAfterTheStop) {
    log::ScopedCapture capture;
    Rig rig;
    // Enough for one cycle, which cuts the buffer to 1024; later cycles find too little to
    // analyse, so the published bass stays put while the loop below polls.
    rig.fill_sine(8192, 100.0f, 1.0f);
    platform::SystemClock clock;
    std::thread thread([&] { run_audio_analysis_thread(rig.inputs, clock); });
    for (int i = 0; i < 200 && rig.published().bass == 0.0f; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Not a fatal check: returning here would destroy a thread that is still joinable, which ends
    // the whole process.
    EXPECT_GT(rig.published().bass, 0.0f);
    signal_audio_stop(*rig.inputs.stop_flag);
    thread.join();
    EXPECT_TRUE(capture.sink().contains("Audio analysis thread ended"));
    EXPECT_TRUE(capture.sink().contains("Audio capture stopped"));
}

}  // namespace
}  // namespace glowmere::audio
