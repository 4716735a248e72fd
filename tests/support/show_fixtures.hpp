/*
 * Builds JSON fixtures from the inside out: one effect definition goes into a sequence segment or
 * a look slot, and these go into a sequence or a cue. Apart from the ids, numbers and labels
 * passed in, the content is fixed, so equal arguments give equal JSON. Some helpers return JSON
 * values that a test can still change or nest; the others dump such a value to text.
 */
#pragma once

// Sequences and cues as the front end sends them, for the end-to-end tests
// of the bridge and the remote-control doors.

#include <string>

#include <nlohmann/json.hpp>

namespace glowmere::test {

inline nlohmann::json solid_colour_definition() {
    using json = nlohmann::json;
    // nlohmann reads a brace list as an object when every entry is a pair starting with a string,
    // otherwise as an array. An empty brace list would not become an array, so empty lists are
    // spelled json::array().
    return {{"hfx_version", "1.0.0"},
            {"id", "volltonfarbe"},
            {"metadata",
             {{"name", "Volltonfarbe"},
              {"author", {{"name", "Test"}, {"store_id", nullptr}, {"url", nullptr}}},
              {"description", "d"},
              {"detailed_description", nullptr},
              {"version", "1.0.0"},
              {"tags", json::array()},
              {"license", nullptr},
              {"preview_image", nullptr},
              {"preview_animation", nullptr},
              {"created_at", "2025-01-01T00:00:00Z"},
              {"updated_at", "2025-01-01T00:00:00Z"}}},
            {"parameter", json::array()},
            {"computation", {{"model", "BuiltIn"}, {"effect_id", "volltonfarbe"}}},
            {"capabilities",
             {{"category", "Static"},
              {"animated", false},
              {"audio_reactive", false},
              {"composite", false},
              {"min_leds", nullptr},
              {"dimensions", json::array()}}}};
}

// A one-minute sequence with one solid-colour segment "seg-1".
inline nlohmann::json one_minute_sequence_value(const std::string& id) {
    using json = nlohmann::json;
    // The segment runs from 0 to 60000 ms, matching duration_ms below, so it fills the sequence
    // without a gap; g = 1.0 is the same green as #00ff00. Change these values together.
    const json segment = {
        {"id", "seg-1"},
        {"label", "Gruen"},
        {"effect_definition", solid_colour_definition()},
        {"start_ms", 0},
        {"end_ms", 60000},
        {"track", 0},
        {"blend_mode", "Normal"},
        {"opacity", 1.0},
        {"transition",
         {{"fade_in_ms", 0}, {"fade_out_ms", 0}, {"fade_in_easing", "Linear"}, {"fade_out_easing", "Linear"}}},
        {"parameter",
         {{"farbe", {{"Color", {{"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}, {"w", 0.0}, {"ct", 0.5}}}}}}},
        {"automations", json::array()},
        {"color", "#00ff00"}};
    return json{{"id", id}, {"label", "Show"}, {"duration_ms", 60000}, {"segments", {segment}}, {"loop_active", false}};
}

inline std::string one_minute_sequence(const std::string& id) { return one_minute_sequence_value(id).dump(); }

inline std::string look_cue(const std::string& number, const std::string& label) {
    using json = nlohmann::json;
    // The slot passes an empty parameter object, unlike the segment above, which sets farbe.
    const json slot = {{"effect_definition", solid_colour_definition()}, {"parameter", json::object()}};
    return json{{"number", number}, {"label", label}, {"action", {{"kind", "look"}, {"slots", json::array({slot})}}}}
        .dump();
}

inline std::string show_cue(const std::string& number, const std::string& label) {
    using json = nlohmann::json;
    // The embedded sequence has the fixed id "cue-show", so two show cues carry the same sequence
    // id whatever their numbers are.
    return json{{"number", number},
                {"label", label},
                {"action", {{"kind", "show"}, {"sequence", one_minute_sequence_value("cue-show")}}}}
        .dump();
}

}  // namespace glowmere::test
