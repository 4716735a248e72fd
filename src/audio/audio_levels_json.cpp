/*
 * Writes the levels as one JSON object; the order of the writer calls is the order of the members
 * in the output.
 */
#include "audio/audio_levels_json.hpp"

namespace glowmere::audio {

void write_value(json::Writer& w, const AudioLevels& levels) {
    w.begin_object();
    w.member("bass", levels.bass).member("mids", levels.mids).member("highs", levels.highs);
    w.member("volume", levels.volume).member("beat", levels.beat);
    w.key("spectrum").begin_array();
    for (float v : levels.spectrum) w.f32(v);
    w.end_array();
    w.end_object();
}

}  // namespace glowmere::audio
