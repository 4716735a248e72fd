#pragma once

// The sound libraries under PortAudio write their own complaints to standard
// error: probing a machine without a sound card gives dozens of ALSA and
// JACK lines that say nothing to a user of this program. Here they are sent
// into the log at DEBUG (target "audio"), and JACK is kept from trying to
// start a server of its own (JACK_NO_START_SERVER, unless the user set it).

#include <string>
#include <string_view>

namespace glowmere::audio {

// Idempotent. Call once before any thread starts (it sets an environment
// variable); PortAudio's start-up calls it again, which does nothing.
void quiet_audio_libraries();

// The log line of one ALSA library message: "ALSA: <function>: <message>"
// ("ALSA: <message>" without a function name).
std::string alsa_message_line(const char* function, std::string_view message);

}  // namespace glowmere::audio
