/*
 * Brings a capture up in a fixed order: permission, capture thread, its report, analysis thread.
 * The analysis comes last because it needs the sample rate carried by the report. Both threads
 * share one stop flag and one sample buffer, so a single signal ends them together.
 */
#include "audio/capture_start.hpp"

#include "audio/analysis_thread.hpp"
#include "audio/capture_thread.hpp"
#include "audio/sample_buffer.hpp"
#include "audio/startup_report.hpp"

namespace glowmere::audio {

namespace {

platform::Clock& thread_clock() {
    static platform::SystemClock clock;
    return clock;
}

}  // namespace

util::Result<AudioCaptureHandles> start_capture_threads(const CaptureEnvironment& env,
                                                        std::optional<std::string> device_name) {
    if (auto allowed = obtain_microphone_permission(*env.permission, *env.clock); !allowed)
        return util::Err(std::move(allowed).error());

    auto levels = std::make_shared<AudioLevelsCell>();
    auto stop_flag = make_stop_flag();
    auto samples = make_sample_buffer();
    auto startup = std::make_shared<StartupChannel>();

    // Taken before the spawn, so the time needed to start the thread counts towards the five
    // seconds.
    const auto started_at = env.clock->now();
    // std::function requires a copyable callable, which the shared pointer around the sender
    // provides without copying the sender. The body moves its captures away, so it can run only
    // once.
    auto spawned = env.workers->spawn(
        stop_flag, [host = env.host, inputs = CaptureInputs{std::move(device_name), samples, stop_flag},
                    sender = std::make_shared<StartupSender>(startup)]() mutable {
            run_audio_capture_thread(*host, std::move(inputs), std::move(*sender));
        });
    if (!spawned) return util::Err(std::move(spawned).error());

    auto received = startup->receive_until(*env.clock, started_at + kStartupReportTimeout);
    if (received.outcome == StartupChannel::Outcome::TimedOut) {
        // A thread still opening the device must not keep it once it answers.
        startup->abandon();
        // No handles exist yet whose release would set the flag, so it is set directly.
        signal_audio_stop(*stop_flag);
    }
    if (received.outcome != StartupChannel::Outcome::Reported)
        return util::Err("Audio-Stream Timeout: Thread antwortet nicht");
    if (!*received.report) return util::Err(std::move(*received.report).error());
    const float sample_rate = received.report->value();

    auto gain = make_gain_cell();
    auto agc = make_agc_cell();
    // Built before the second spawn, so that leaving this function early from here on also signals
    // the stop.
    AudioCaptureHandles handles(levels, stop_flag, gain, agc);
    auto analysis = env.workers->spawn(
        stop_flag, [inputs = AnalysisInputs{samples, levels, stop_flag, gain, agc, sample_rate}]() mutable {
            run_audio_analysis_thread(std::move(inputs), thread_clock());
        });
    if (!analysis) return util::Err(std::move(analysis).error());  // dropping the handles stops the capture
    return handles;
}

}  // namespace glowmere::audio
