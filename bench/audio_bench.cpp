// Audio figures:
//  - one analysis step (window, 2048-point transform, bands, spectrum,
//    smoothing, beat) and one whole analysis cycle (copy out of the shared
//    buffer, gain cells, step, publish);
//  - one capture block of 512 stereo frames through the input callback, as
//    F32 and as I16;
//  - effective analyses per second with the fake host feeding a sine in real
//    time at 44.1 and 48 kHz in blocks of 256, 512 and 1024 frames (the
//    analysis needs 1024 new samples per window and sleeps 20 ms per cycle,
//    so about min(rate / 1024, 50) is expected).

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "audio/analysis_thread.hpp"
#include "audio/capture_thread.hpp"
#include "audio/spectrum_analyzer.hpp"
#include "support/fake_audio_host.hpp"

using namespace glowmere;
using namespace glowmere::audio;

namespace {

std::array<float, kFftSize> music_like_window() {
    std::array<float, kFftSize> w{};
    for (std::size_t i = 0; i < kFftSize; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        w[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 80 * t) + 0.3 * std::sin(2 * M_PI * 1000 * t) +
                                  0.1 * std::sin(2 * M_PI * 6000 * t));
    }
    return w;
}

void BM_AnalysisStep(benchmark::State& state) {
    SpectrumAnalyzer analyzer(48000.0f);
    const auto window = music_like_window();
    for (auto _ : state) benchmark::DoNotOptimize(analyzer.analyse(window, 1.0f));
}
BENCHMARK(BM_AnalysisStep);

void BM_AnalysisCycle(benchmark::State& state) {
    AnalysisInputs inputs{make_sample_buffer(), std::make_shared<AudioLevelsCell>(),
                          make_stop_flag(),     make_gain_cell(),
                          make_agc_cell(),      48000.0f};
    **inputs.agc->lock() = true;
    AnalysisWorker worker(inputs);
    const auto window = music_like_window();
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto locked = inputs.samples->lock();
            (*locked)->assign(window.begin(), window.end());
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(worker.cycle());
    }
}
BENCHMARK(BM_AnalysisCycle);

template <class T>
void capture_block(benchmark::State& state, SampleFormat format) {
    auto samples = make_sample_buffer();
    CaptureIntake intake(samples, make_stop_flag());
    std::vector<T> block(512 * 2);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<T>(i % 100);
    const SampleBlock sb{format, block.data(), block.size(), 2};
    for (auto _ : state) intake.on_block(sb);
    state.SetItemsProcessed(state.iterations() * 512);
}
void BM_CaptureBlock512StereoF32(benchmark::State& state) { capture_block<float>(state, SampleFormat::F32); }
void BM_CaptureBlock512StereoI16(benchmark::State& state) { capture_block<std::int16_t>(state, SampleFormat::I16); }
BENCHMARK(BM_CaptureBlock512StereoF32);
BENCHMARK(BM_CaptureBlock512StereoI16);

// The capture thread and the analysis loop over the fake host for 3 s of real time.
void BM_EffectiveAnalysesPerSecond(benchmark::State& state) {
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    const auto block = static_cast<std::size_t>(state.range(1));
    constexpr auto kRun = std::chrono::seconds(3);
    for (auto _ : state) {
        testing::FakeAudioHost host;
        testing::FakeDevice device;
        device.name = "fake";
        device.default_config = {2, rate, SampleFormat::F32};
        device.signal = testing::sine_signal(1000.0f, 0.8f);
        device.block_frames = block;
        host.devices = {device};
        host.default_device = 0;

        AnalysisInputs inputs{make_sample_buffer(), std::make_shared<AudioLevelsCell>(),
                              make_stop_flag(),     make_gain_cell(),
                              make_agc_cell(),      static_cast<float>(rate)};
        auto channel = std::make_shared<StartupChannel>();
        std::thread capture([&] {
            run_audio_capture_thread(host, CaptureInputs{std::nullopt, inputs.samples, inputs.stop_flag},
                                     StartupSender(channel));
        });
        // The analysis thread's loop, counting the cycles that analysed.
        AnalysisWorker worker(inputs);
        std::uint64_t analysed = 0;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kRun) {
            std::this_thread::sleep_for(kAnalysisPeriod);
            if (worker.cycle()) ++analysed;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        signal_audio_stop(*inputs.stop_flag);
        capture.join();
        state.counters["analyses_per_s"] = static_cast<double>(analysed) / seconds;
        state.counters["ceiling_per_s"] = std::min(rate / 1024.0, 50.0);
    }
}
BENCHMARK(BM_EffectiveAnalysesPerSecond)
    ->ArgsProduct({{44100, 48000}, {256, 512, 1024}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
