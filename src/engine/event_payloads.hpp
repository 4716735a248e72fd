#pragma once

// Compact JSON payloads of the events the render thread emits, keys in their
// documented order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glowmere::engine {

// {"fps":…,"render_ms":…,"target_fps":…}
std::string render_stats_payload(double fps, double render_ms, std::uint32_t target_fps);

// {"slot_id":…,"message":…}
std::string script_error_payload(std::string_view slot_id, std::string_view message);

// {"slot_id":…}
std::string effect_stopped_payload(std::string_view slot_id);

// One route as the DMX monitor shows it.
struct DmxMonitorUniverseView {
    std::uint16_t number = 0;
    std::string_view target_address;
    std::span<const std::uint8_t> dmx_data;  // 512 bytes
};

// {"index":…,"total":…,"universe":{"number":…,"target_address":…,"dmx_data":[…]}|null}
std::string dmx_monitor_payload(std::size_t index, std::size_t total, const DmxMonitorUniverseView* universe);

}  // namespace glowmere::engine
