#pragma once

// The capture thread: opens one input device, chooses its stream
// configuration, starts the stream, reports the sample rate (or an error
// text) to its starter and then only waits for the stop flag, checking every
// 100 ms. The stream's blocks land in the sample buffer meanwhile.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "audio/audio_host.hpp"
#include "audio/capture_cells.hpp"
#include "audio/sample_buffer.hpp"
#include "audio/startup_report.hpp"

namespace glowmere::audio {

inline constexpr auto kCapturePollPeriod = std::chrono::milliseconds(100);

// Without a name the default input; with one the first input device of
// exactly that name. Errors are the report texts.
util::Result<DeviceId> find_input_device(AudioHost& host, const std::optional<std::string>& name);

// The device's default input configuration when its format can be captured,
// else the first supported range in F32, I32, I16, U16, F64 order with the
// default rate clamped into it. `device_label` names the device in texts.
util::Result<StreamConfig> choose_stream_config(AudioHost& host, DeviceId device, const std::string& device_label);

// The input callbacks: drop every block once the stop flag is set (or its
// lock is busy), keep the first channel of the rest in the sample buffer.
class CaptureIntake final : public InputHandler {
public:
    CaptureIntake(SharedSampleBuffer samples, SharedStopFlag stop_flag)
        : samples_(std::move(samples)), stop_flag_(std::move(stop_flag)) {}
    void on_block(const SampleBlock& block) noexcept override;
    void on_error(std::string_view description) override;

private:
    SharedSampleBuffer samples_;
    SharedStopFlag stop_flag_;
};

struct CaptureInputs {
    std::optional<std::string> device_name;
    SharedSampleBuffer samples;
    SharedStopFlag stop_flag;
};

void run_audio_capture_thread(AudioHost& host, CaptureInputs inputs, StartupSender startup);

}  // namespace glowmere::audio
