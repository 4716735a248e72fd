#pragma once

// The input devices as the front end lists them: names in the system's
// order, each marked when it carries the default input's name.

#include <string>
#include <vector>

#include "audio/audio_host.hpp"
#include "util/result.hpp"

namespace glowmere::audio {

struct InputDeviceEntry {
    std::string name;
    bool is_default = false;
    friend bool operator==(const InputDeviceEntry&, const InputDeviceEntry&) = default;
};

// Devices whose name cannot be read are left out. Several devices sharing
// the default's name are all marked, since only the name is compared. The
// error is the host's own text.
util::Result<std::vector<InputDeviceEntry>> list_input_devices(AudioHost& host);

}  // namespace glowmere::audio
