/*
 * Serialises one AudioLevels value with the compact writer and compares the whole text, which pins
 * the key order and the spelling of the floats.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/audio_levels_json.hpp"

namespace glowmere::audio {
namespace {

TEST(AudioLevelsJson, KeysInOrderWithF32Texts) {
    AudioLevels levels;
    levels.bass = 0.5f;
    // 0.1f is not exactly one tenth, so the expected "0.1" fails if the value is widened to double
    // and printed in full.
    levels.mids = 0.1f;
    levels.highs = 0.0f;
    levels.volume = 1.0f;
    levels.beat = true;
    levels.spectrum[0] = 0.25f;
    levels.spectrum[31] = 0.3f;
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    write_value(w, levels);
    std::string spectrum = "0.25";
    for (int i = 1; i < 31; ++i) spectrum += ",0.0";
    spectrum += ",0.3";
    EXPECT_EQ(out, R"({"bass":0.5,"mids":0.1,"highs":0.0,"volume":1.0,"beat":true,"spectrum":[)" + spectrum + "]}");
}

}  // namespace
}  // namespace glowmere::audio
