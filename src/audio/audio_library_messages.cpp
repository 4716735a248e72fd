/*
 * Routes what ALSA and JACK would print themselves into the debug log. Call quiet_audio_libraries
 * before a JACK client is opened, since the environment variable is consulted then.
 */
#include "audio/audio_library_messages.hpp"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "audio/log_targets.hpp"
#include "util/log.hpp"

namespace glowmere::audio {
namespace {

void alsa_message(const char* /*file*/, int /*line*/, const char* function, int /*err*/, const char* format, ...) {
    // Skips the formatting when nobody would see the line.
    if (!log::enabled(log::Level::Debug)) return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Bounded by the buffer: text beyond 511 characters is cut, and the result still ends in a
    // null.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log::debug(kAudioTarget, "{}", alsa_message_line(function, text));
}

void jack_message(const char* message) { log::debug(kAudioTarget, "JACK: {}", message ? message : ""); }

}  // namespace

std::string alsa_message_line(const char* function, std::string_view message) {
    std::string line = "ALSA: ";
    // A null or empty function name is left out: "open" and "busy" give "ALSA: open: busy",
    // without a name "ALSA: busy".
    if (function && *function) {
        line += function;
        line += ": ";
    }
    line += message;
    return line;
}

void quiet_audio_libraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::setenv("JACK_NO_START_SERVER", "1", 0);  // 0: a value the user set stays
        snd_lib_error_set_handler(alsa_message);
        jack_set_error_function(jack_message);
        jack_set_info_function(jack_message);
    });
}

}  // namespace glowmere::audio
