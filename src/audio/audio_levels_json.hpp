#pragma once

// The JSON form of the levels: bass, mids, highs, volume, beat, spectrum (32
// numbers), in that order.

#include "audio/audio_levels.hpp"
#include "json/writer.hpp"

namespace glowmere::audio {

void write_value(json::Writer& w, const AudioLevels& levels);

}  // namespace glowmere::audio
