#pragma once

// A real capture path without a microphone: a folder to use as HOME with an
// .asoundrc that makes ALSA's default capture device play a raw 48 kHz stereo
// S16 sine file (written here) through the file plug-in. PortAudio then lists
// "sinein", "sineplug" and "default" as inputs. The file plug-in loops the file
// and is not paced: capture runs faster than real time.

#include <filesystem>

#include "support/temp_dir.hpp"

namespace glowmere::testing {

class AlsaSineRoute {
public:
    explicit AlsaSineRoute(float frequency_hz = 1000.0f, float amplitude = 0.9f);
    AlsaSineRoute(const AlsaSineRoute&) = delete;
    AlsaSineRoute& operator=(const AlsaSineRoute&) = delete;

    const std::filesystem::path& home() const { return home_.path(); }

private:
    TempDir home_{"glowmere-alsa"};
};

}  // namespace glowmere::testing
