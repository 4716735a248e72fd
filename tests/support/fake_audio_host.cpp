/*
 * Simulates an audio host in memory: device records decide what each query or build returns, and
 * built streams push blocks straight into the caller's handler. A stream joins the host's live
 * list when constructed and leaves it when destroyed, so blocks and errors sent by a test reach
 * streams whether or not they were started. The host's mutex guards that list, the build gate and
 * the last configuration. Streams keep references to the host and the handler, so both must
 * outlive them.
 */
#include "support/fake_audio_host.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace glowmere::testing {

SignalGenerator sine_signal(float frequency_hz, float amplitude) {
    return [=](std::vector<float>& out, std::uint64_t first_frame, std::uint16_t channels, std::uint32_t rate) {
        const std::size_t frames = out.size() / channels;
        for (std::size_t f = 0; f < frames; ++f) {
            // Time comes from the absolute frame number, which keeps the phase continuous across
            // blocks. At 48000 Hz, frame 25 of a 480 Hz tone is a quarter period in, so the sample
            // equals the amplitude.
            const double t = static_cast<double>(first_frame + f) / rate;
            const float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency_hz * t));
            for (std::size_t c = 0; c < channels; ++c) out[f * channels + c] = v;
        }
    };
}

class FakeAudioHost::Stream final : public audio::InputStream {
public:
    Stream(FakeAudioHost& host, const FakeDevice& device, const audio::StreamConfig& config,
           audio::InputHandler& handler)
        : host_(host), device_(device), config_(config), handler_(handler) {
        std::lock_guard lock(host_.mutex_);
        host_.live_.push_back(this);
        ++host_.open_streams_;
    }
    ~Stream() override {
        // The feeder is joined before the lock is taken, so a callback that is waiting for the
        // host's mutex can still finish. A stream must not be destroyed from its own feeder's
        // callback, as a thread cannot join itself.
        stop_feeder_.store(true);
        if (feeder_.joinable()) feeder_.join();
        std::lock_guard lock(host_.mutex_);
        host_.live_.erase(std::find(host_.live_.begin(), host_.live_.end(), this));
        --host_.open_streams_;
    }
    util::Status start() override {
        if (device_.start_error) return util::Err(*device_.start_error);
        // Without a signal no thread runs, and the stream hears only what the test sends. With
        // one, a second start would assign over a running thread and terminate the program.
        if (device_.signal) feeder_ = std::thread([this] { feed(); });
        return util::Ok();
    }
    audio::InputHandler& handler() { return handler_; }

private:
    // Plays the device's signal in real time, one block per block period.
    void feed() {
        const std::uint16_t channels = std::max<std::uint16_t>(config_.channels, 1);
        std::vector<float> block(device_.block_frames * channels);
        const auto period =
            std::chrono::duration<double>(static_cast<double>(device_.block_frames) / config_.sample_rate);
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t frame = 0;
        for (std::uint64_t n = 0; !stop_feeder_.load(); ++n) {
            // Deadlines count from the fixed start, so delays do not add up. With 512 frames at
            // 48000 Hz, the first block is due after about 10.7 ms.
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      period * static_cast<double>(n + 1)));
            device_.signal(block, frame, channels, config_.sample_rate);
            frame += device_.block_frames;
            // The buffer is refilled for the next block, so its samples hold only during this
            // call.
            handler_.on_block(audio::SampleBlock{audio::SampleFormat::F32, block.data(), block.size(), channels});
        }
    }

    FakeAudioHost& host_;
    FakeDevice device_;
    audio::StreamConfig config_;
    audio::InputHandler& handler_;
    std::atomic<bool> stop_feeder_{false};
    std::thread feeder_;
};

std::optional<audio::DeviceId> FakeAudioHost::default_input_device() {
    if (throw_on_default) throw std::runtime_error("fake host failure");
    return default_device;
}

util::Result<std::vector<audio::DeviceId>> FakeAudioHost::input_devices() {
    if (list_error) return util::Err(*list_error);
    std::vector<audio::DeviceId> ids;
    // An id is the index into the device list, so reordering that list changes what an id means.
    for (std::size_t i = 0; i < devices.size(); ++i) ids.push_back(i);
    return ids;
}

std::optional<std::string> FakeAudioHost::device_name(audio::DeviceId device) {
    if (device >= devices.size()) return std::nullopt;
    return devices[device].name;
}

util::Result<audio::StreamConfig> FakeAudioHost::default_input_config(audio::DeviceId device) {
    if (device >= devices.size()) return util::Err("no such device");
    if (devices[device].default_config_error) return util::Err(*devices[device].default_config_error);
    return devices[device].default_config;
}

util::Result<std::vector<audio::ConfigRange>> FakeAudioHost::supported_input_configs(audio::DeviceId device) {
    if (device >= devices.size()) return util::Err("no such device");
    return devices[device].ranges;
}

util::Result<std::unique_ptr<audio::InputStream>> FakeAudioHost::build_input_stream(audio::DeviceId device,
                                                                                    const audio::StreamConfig& config,
                                                                                    audio::InputHandler& handler) {
    {
        std::unique_lock lock(mutex_);
        ++held_;
        cv_.notify_all();
        // Waiting releases the mutex, so a test sees the raised count only while a build is really
        // held.
        cv_.wait(lock, [&] { return !holding_; });
        --held_;
        // Recorded before the checks below, so failed builds leave their configuration too.
        last_config_ = config;
    }
    if (device >= devices.size()) return util::Err("no such device");
    if (devices[device].build_error) return util::Err(*devices[device].build_error);
    ++streams_built_;
    // The stream's constructor locks the same mutex, so the gate's lock must be gone by now.
    return std::unique_ptr<audio::InputStream>(std::make_unique<Stream>(*this, devices[device], config, handler));
}

void FakeAudioHost::hold_builds() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeAudioHost::release_builds() {
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    cv_.notify_all();
}

bool FakeAudioHost::wait_for_held_build() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return held_ > 0; });
}

int FakeAudioHost::deliver(const audio::SampleBlock& block) {
    std::lock_guard lock(mutex_);
    // Handlers run with the mutex held, so they must not call back into host methods that lock it,
    // nor destroy a stream.
    for (Stream* s : live_) s->handler().on_block(block);
    return static_cast<int>(live_.size());
}

void FakeAudioHost::fail_streams(const std::string& description) {
    std::lock_guard lock(mutex_);
    for (Stream* s : live_) s->handler().on_error(description);
}

std::optional<audio::StreamConfig> FakeAudioHost::last_config() {
    std::lock_guard lock(mutex_);
    return last_config_;
}

}  // namespace glowmere::testing
