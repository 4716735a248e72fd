/*
 * Turns playback values into compact JSON text, mostly by letting a json::Writer append to a local
 * string that is then returned. The order of the member calls is the key order in the text, and it
 * often differs from the parameter order, so the two must not be aligned by habit. The stats
 * payload bypasses the writer and can go straight into a caller's buffer.
 */
#include "engine/event_payloads.hpp"

#include "json/number_format.hpp"
#include "json/writer.hpp"

namespace glowmere::engine {

std::string render_stats_payload(double fps, double render_ms, std::uint32_t target_fps) {
    std::string out;
    append_render_stats_payload(out, fps, render_ms, target_fps);
    return out;
}

// Text is added after whatever `out` already holds, so a caller that reuses its buffer must clear
// it first. Only numbers are inserted, so nothing needs escaping; a new field must bring its own
// leading comma.
void append_render_stats_payload(std::string& out, double fps, double render_ms, std::uint32_t target_fps) {
    // Written by hand: the render thread sends it once a second and the
    // writer's nesting stack would allocate.
    out += "{\"fps\":";
    json::append_f64(out, fps);
    out += ",\"render_ms\":";
    json::append_f64(out, render_ms);
    out += ",\"target_fps\":";
    json::append_u64(out, target_fps);
    out += '}';
}

std::string script_error_payload(std::string_view slot_id, std::string_view message) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object().member("slot_id", slot_id).member("message", message).end_object();
    return out;
}

std::string effect_stopped_payload(std::optional<std::string_view> slot_id) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object().member("slot_id", slot_id).end_object();
    return out;
}

std::string effect_started_payload(std::string_view slot_id, std::string_view effect_id,
                                   const std::optional<std::vector<std::string>>& targets) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("effect_id", effect_id).member("slot_id", slot_id).member("target_fixture_ids", targets);
    w.end_object();
    return out;
}

std::string script_effect_started_payload(std::string_view slot_id, std::string_view effect_id,
                                          std::string_view source_code,
                                          const std::optional<std::vector<std::string>>& targets) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("effect_id", effect_id).member("slot_id", slot_id).member("source_code", source_code);
    w.member("target_fixture_ids", targets);
    w.end_object();
    return out;
}

std::string parameter_changed_payload(std::string_view slot_id, std::string_view parameter_id,
                                      const json::Value& value) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("parameter_id", parameter_id).member("slot_id", slot_id).member("value", value);
    w.end_object();
    return out;
}

std::string dmx_monitor_payload(std::size_t index, std::size_t total, const DmxMonitorUniverseView* universe) {
    std::string out;
    // 512 bytes of up to three digits, with 511 commas and two brackets, take at most 2049
    // characters, which leaves about 150 for the keys, counts and address. A longer text still
    // fits, at the cost of another allocation.
    out.reserve(universe ? 2200 : 64);
    json::Writer w(out, json::Layout::Compact);
    // The key is left waiting for its value, so each branch below must write exactly one.
    w.begin_object().member("index", index).member("total", total).key("universe");
    if (!universe) {
        w.null();
    } else {
        w.begin_object().member("number", universe->number).member("target_address", universe->target_address);
        w.key("dmx_data").begin_array();
        // The span's own length sets the array's length; nothing here checks it for 512.
        for (const auto byte : universe->dmx_data) w.unsigned_integer(byte);
        w.end_array().end_object();
    }
    w.end_object();
    return out;
}

std::string master_brightness_payload(float value) {
    std::string out;
    json::Writer(out, json::Layout::Compact).f32(value);
    return out;
}

std::string cue_triggered_payload(std::string_view number, std::string_view label, std::string_view kind) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    // `kind` goes out as given, without a check against the two documented words.
    w.begin_object().member("kind", kind).member("label", label).member("number", number).end_object();
    return out;
}

}  // namespace glowmere::engine
