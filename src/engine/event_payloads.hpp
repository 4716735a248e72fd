#pragma once

// Compact JSON payloads of the events about live playback, keys in their
// documented order: the render thread's own and those the front doors emit
// for the slots they start, stop and tune.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace glowmere::engine {

// {"fps":…,"render_ms":…,"target_fps":…}
std::string render_stats_payload(double fps, double render_ms, std::uint32_t target_fps);
// The same appended to `out`: with a buffer reserved ahead, it allocates nothing.
void append_render_stats_payload(std::string& out, double fps, double render_ms, std::uint32_t target_fps);

// {"slot_id":…,"message":…}
std::string script_error_payload(std::string_view slot_id, std::string_view message);

// {"slot_id":…|null} (null: every slot was stopped)
std::string effect_stopped_payload(std::optional<std::string_view> slot_id);

// {"effect_id":…,"slot_id":…,"target_fixture_ids":[…]|null}
std::string effect_started_payload(std::string_view slot_id, std::string_view effect_id,
                                   const std::optional<std::vector<std::string>>& targets);

// {"effect_id":…,"slot_id":…,"source_code":…,"target_fixture_ids":[…]|null}
// (a script started by an assistant: the front end shows its text)
std::string script_effect_started_payload(std::string_view slot_id, std::string_view effect_id,
                                          std::string_view source_code,
                                          const std::optional<std::vector<std::string>>& targets);

// {"parameter_id":…,"slot_id":…,"value":<the value as sent>}
std::string parameter_changed_payload(std::string_view slot_id, std::string_view parameter_id,
                                      const json::Value& value);

// One route as the DMX monitor shows it.
struct DmxMonitorUniverseView {
    std::uint16_t number = 0;
    std::string_view target_address;
    std::span<const std::uint8_t> dmx_data;  // 512 bytes
};

// {"index":…,"total":…,"universe":{"number":…,"target_address":…,"dmx_data":[…]}|null}
std::string dmx_monitor_payload(std::size_t index, std::size_t total, const DmxMonitorUniverseView* universe);

// The bare number, the f32's shortest text (0.3, 1.0).
std::string master_brightness_payload(float value);

// {"kind":"look"|"show","label":…,"number":…}
std::string cue_triggered_payload(std::string_view number, std::string_view label, std::string_view kind);

}  // namespace glowmere::engine
