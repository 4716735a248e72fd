#pragma once

// One LED strip or matrix wired to a controller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/fixture_kinds.hpp"

namespace glowmere::project {

using engine::led_type_channel_count;
using engine::led_type_name;
using engine::LedType;
using engine::matrix_start_name;
using engine::MatrixStart;

struct LedFixture {
    std::string id;
    std::string name;
    LedType led_type = LedType::RGB;
    std::uint16_t start_address = 1;  // 1-based DMX address within `universe`
    std::uint16_t universe = 0;
    std::uint64_t led_count = 0;
    std::uint64_t pixel_offset = 0;         // index of LED 0 in the frame's pixel buffer
    std::vector<std::uint8_t> color_order;  // empty: natural channel order
    std::uint16_t color_temperature_kelvin = 4000;
    std::uint64_t matrix_breite = 0;  // 0: a strip
    bool matrix_serpentin = true;
    bool matrix_vertikal = false;
    MatrixStart matrix_start = MatrixStart::ObenLinks;
    bool channel_align = false;
    bool reverse = false;

    friend bool operator==(const LedFixture&, const LedFixture&) = default;
};

// 3, 4, 5 or 2 channels per LED.
constexpr unsigned channels_per_led(LedType type) { return static_cast<unsigned>(led_type_channel_count(type)); }

// Accepts exactly "RGB", "RGBW", "RGBCCT" or "CCT" (case-sensitive, no trimming).
std::optional<LedType> parse_led_type(std::string_view text);

// The refusal texts of the device commands and of the MCP tool.
std::string unknown_led_type_message(std::string_view text);      // "Unbekannter LED-Typ: '…'. Erlaubt: …"
std::string unknown_led_type_message_mcp(std::string_view text);  // "Unknown LED type: '…'. Allowed: …"

}  // namespace glowmere::project
