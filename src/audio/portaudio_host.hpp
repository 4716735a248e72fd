#pragma once

// The real audio host: PortAudio (over ALSA on Linux). PortAudio is
// initialised on first use and its device list is read then; every library
// call is serialised here, since PortAudio is not thread-safe. The host must
// outlive the streams it built.

#include <memory>
#include <mutex>

#include "audio/audio_host.hpp"

namespace glowmere::audio {

class PortAudioHost final : public AudioHost {
public:
    PortAudioHost();
    ~PortAudioHost() override;
    PortAudioHost(const PortAudioHost&) = delete;
    PortAudioHost& operator=(const PortAudioHost&) = delete;

    std::optional<DeviceId> default_input_device() override;
    util::Result<std::vector<DeviceId>> input_devices() override;
    std::optional<std::string> device_name(DeviceId device) override;
    util::Result<StreamConfig> default_input_config(DeviceId device) override;
    util::Result<std::vector<ConfigRange>> supported_input_configs(DeviceId device) override;
    util::Result<std::unique_ptr<InputStream>> build_input_stream(DeviceId device, const StreamConfig& config,
                                                                  InputHandler& handler) override;

private:
    class Stream;
    util::Status ensure_initialized();  // with mutex_ held

    std::shared_ptr<std::mutex> mutex_;
    bool initialized_ = false;
    std::string init_error_;
};

}  // namespace glowmere::audio
