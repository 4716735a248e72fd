/*
 * Writes one second of stereo sine as raw samples, then an .asoundrc that refers to that file by
 * its full path, both in the temporary home.
 */
#include "support/alsa_sine_route.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace glowmere::testing {

AlsaSineRoute::AlsaSineRoute(float frequency_hz, float amplitude) {
    // One second of a whole number of periods, so the loop joins smoothly.
    constexpr int kRate = 48000;
    std::vector<std::int16_t> frames(2 * kRate);
    for (int i = 0; i < kRate; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * frequency_hz * i / kRate);
        // With amplitude 0.9 the peak is 0.9 * 32767, rounded to 29490. An amplitude beyond 1
        // would leave the 16-bit range.
        frames[2 * i] = frames[2 * i + 1] = static_cast<std::int16_t>(std::lround(v * 32767.0));
    }
    const auto raw = home() / "sine.raw";
    // The temporary stream closes at the end of this statement, so the samples are written out
    // before the configuration names them.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(frames.size() * 2));

    std::ofstream rc(home() / ".asoundrc");
    rc << "pcm.sinein { type file; slave.pcm null; file \"/dev/null\"; infile \"" << raw.string()
       << "\"; format \"raw\" }\n"
       << "pcm.sineplug { type plug; slave { pcm \"sinein\"; rate 48000; channels 2; format S16_LE } }\n"
       << "pcm.!default { type asym; playback.pcm \"null\"; capture.pcm \"sineplug\" }\n";
}

}  // namespace glowmere::testing
