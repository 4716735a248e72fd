#pragma once

// Live audio: starting and stopping the capture (which attaches its levels
// to the render loop and detaches them), the input device list, the levels,
// the input gain and automatic gain of the running capture, and reading a
// soundtrack file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "audio/audio_levels.hpp"
#include "audio/input_device_list.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

// Starts capture on the named input (none: the default input), attaches the
// levels to the render loop when there is one and keeps the handles.
// StatePoisoned, AudioRunning, AudioFailed (the audio layer's text: the
// permission, the device, the capture thread's verdict), QueueClosed (the
// threads are ended again). The waits for the system run off the task pool.
boost::asio::awaitable<OpStatus> start_audio_capture(ServicesHandle services, std::optional<std::string> device_name);

// Detaches the levels from the render loop (a closed queue is ignored), then
// drops the handles, which ends both threads. Succeeds when nothing runs.
// StatePoisoned.
boost::asio::awaitable<OpStatus> stop_audio_capture(ServicesHandle services);

// AudioFailed with the audio system's text.
OpResult<std::vector<audio::InputDeviceEntry>> list_audio_devices(const Services& services);

// None when capture is not running. StatePoisoned (also for a poisoned levels record).
OpResult<std::optional<audio::AudioLevels>> audio_levels(const Services& services);

// Stores the gain (NaN and negative values as 0, at most the manual maximum);
// a poisoned gain cell skips it silently. StatePoisoned, AudioNotRunning.
OpStatus set_audio_gain(const Services& services, float gain);

// StatePoisoned, AudioNotRunning; a poisoned switch skips it silently.
OpStatus set_audio_agc(const Services& services, bool enabled);

struct AudioGainInfo {
    float gain = 1.0f;
    bool agc = false;
};

// None when capture is not running. StatePoisoned.
OpResult<std::optional<AudioGainInfo>> audio_gain_info(const Services& services);

// The file's bytes. AudioFailed with the system's description.
OpResult<std::vector<std::uint8_t>> read_audio_file(const std::filesystem::path& path);

}  // namespace glowmere::operations
