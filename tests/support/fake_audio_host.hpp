#pragma once

// An audio host for tests and benchmarks: devices are plain records, streams
// deliver blocks when the test says so or, once started, from a feeder thread
// that plays a generated signal in real time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_host.hpp"

namespace glowmere::testing {

// Fills one block of interleaved frames; `first_frame` counts from the stream's start.
using SignalGenerator = std::function<void(std::vector<float>& interleaved, std::uint64_t first_frame,
                                           std::uint16_t channels, std::uint32_t rate)>;

SignalGenerator sine_signal(float frequency_hz, float amplitude);

struct FakeDevice {
    std::optional<std::string> name;  // none: the name cannot be read
    audio::StreamConfig default_config{2, 48000, audio::SampleFormat::F32};
    std::optional<std::string> default_config_error;
    std::vector<audio::ConfigRange> ranges;
    std::optional<std::string> build_error;
    std::optional<std::string> start_error;
    // With a signal, a started stream feeds blocks of `block_frames` paced in real time.
    SignalGenerator signal;
    std::size_t block_frames = 512;
};

class FakeAudioHost final : public audio::AudioHost {
public:
    std::vector<FakeDevice> devices;
    std::optional<audio::DeviceId> default_device;
    std::optional<std::string> list_error;
    bool throw_on_default = false;  // makes a capture thread die without a report

    std::optional<audio::DeviceId> default_input_device() override;
    util::Result<std::vector<audio::DeviceId>> input_devices() override;
    std::optional<std::string> device_name(audio::DeviceId device) override;
    util::Result<audio::StreamConfig> default_input_config(audio::DeviceId device) override;
    util::Result<std::vector<audio::ConfigRange>> supported_input_configs(audio::DeviceId device) override;
    util::Result<std::unique_ptr<audio::InputStream>> build_input_stream(audio::DeviceId device,
                                                                         const audio::StreamConfig& config,
                                                                         audio::InputHandler& handler) override;

    // Holds every build_input_stream until release_builds().
    void hold_builds();
    void release_builds();
    // Waits (up to 5 s) until a build is being held.
    bool wait_for_held_build();

    // Sends one block to every open stream's handler; returns how many got it.
    int deliver(const audio::SampleBlock& block);
    // Reports an error on every open stream.
    void fail_streams(const std::string& description);

    int open_streams() const { return open_streams_.load(); }
    int streams_built() const { return streams_built_.load(); }
    std::optional<audio::StreamConfig> last_config();

private:
    class Stream;
    friend class Stream;

    std::mutex mutex_;
    std::condition_variable cv_;
    bool holding_ = false;
    int held_ = 0;
    std::vector<Stream*> live_;
    std::optional<audio::StreamConfig> last_config_;
    std::atomic<int> open_streams_{0};
    std::atomic<int> streams_built_{0};
};

}  // namespace glowmere::testing
