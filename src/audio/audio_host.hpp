#pragma once

// The audio system as the capture code sees it: input devices, their default
// and supported input configurations, and input streams that deliver blocks
// of interleaved samples to a handler. The real host is PortAudio; tests feed
// a fake one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sample_block.hpp"
#include "audio/sample_format.hpp"
#include "util/result.hpp"

namespace glowmere::audio {

// A device as the host numbers it; valid until the host's list changes.
using DeviceId = std::size_t;

struct StreamConfig {
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 48000;  // Hz
    SampleFormat format = SampleFormat::F32;
    // The buffer size is always the device's default.
    friend bool operator==(const StreamConfig&, const StreamConfig&) = default;
};

struct ConfigRange {
    std::uint16_t channels = 2;
    std::uint32_t min_sample_rate = 0;
    std::uint32_t max_sample_rate = 0;
    SampleFormat format = SampleFormat::F32;
};

// Receives a running stream's blocks and errors. on_block runs on the audio
// system's time-critical thread: it must not wait, log or allocate.
class InputHandler {
public:
    virtual ~InputHandler() = default;
    virtual void on_block(const SampleBlock& block) noexcept = 0;
    virtual void on_error(std::string_view description) = 0;
};

// An open input stream; destroying it stops recording and frees the device.
class InputStream {
public:
    virtual ~InputStream() = default;
    virtual util::Status start() = 0;
    // Called by the capture thread about every 100 ms: a host that learns of
    // stream errors on its time-critical thread reports them from here.
    virtual void poll() {}
};

class AudioHost {
public:
    virtual ~AudioHost() = default;
    // None when the system names no default input.
    virtual std::optional<DeviceId> default_input_device() = 0;
    // Devices offering at least one input configuration, in the system's order.
    virtual util::Result<std::vector<DeviceId>> input_devices() = 0;
    // None when the name cannot be read.
    virtual std::optional<std::string> device_name(DeviceId device) = 0;
    virtual util::Result<StreamConfig> default_input_config(DeviceId device) = 0;
    virtual util::Result<std::vector<ConfigRange>> supported_input_configs(DeviceId device) = 0;
    // The handler must outlive the stream.
    virtual util::Result<std::unique_ptr<InputStream>> build_input_stream(DeviceId device, const StreamConfig& config,
                                                                          InputHandler& handler) = 0;
};

}  // namespace glowmere::audio
