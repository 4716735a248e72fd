#pragma once

// A device's fixtures as the exports see them: render inputs (where each LED
// lives in the pixel buffer and which mapper turns it into bytes) and DMX
// placements (which universe and channel its bytes start on). Copies, so an
// export never holds the device list.

#include <cstdint>
#include <string>

#include "engine/output/fixture_kinds.hpp"

namespace glowmere::exports {

using engine::LedType;

// No reverse flag and no colour order: no export reverses LEDs, and the
// colour order is applied (or not) per format after rendering.
struct ExportFixture {
    std::uint64_t led_count = 0;
    std::uint64_t pixel_offset = 0;  // index of the fixture's first LED in the device's pixel buffer
    std::uint16_t color_temperature_kelvin = 4000;
    LedType led_type = LedType::RGB;
    std::string id;                   // segments name the fixtures they light by it
    std::uint64_t matrix_breite = 0;  // 0: a strip
    bool matrix_serpentin = false;
    bool matrix_vertikal = false;
    engine::MatrixStart matrix_start = engine::MatrixStart::ObenLinks;
    friend bool operator==(const ExportFixture&, const ExportFixture&) = default;
};

struct ExportChannelSpan {
    std::uint64_t led_count = 0;
    std::uint64_t channels = 3;  // per LED: RGB 3, RGBW 4, RGBCCT 5, CCT 2
    std::uint16_t universe = 0;
    std::uint16_t start_address = 1;  // 1-based
    bool channel_align = false;       // true: an LED's channels run on across a universe boundary
    friend bool operator==(const ExportChannelSpan&, const ExportChannelSpan&) = default;
};

inline std::uint64_t channels_of(LedType type) { return engine::led_type_channel_count(type); }

}  // namespace glowmere::exports
