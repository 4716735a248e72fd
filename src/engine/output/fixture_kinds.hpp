#pragma once

// What a fixture is made of: the type of its LEDs (and so the DMX channels
// one LED takes) and the corner where a matrix's first LED sits. Fixture
// concepts, not wire ones; they sit here, beside the fixture's geometry,
// because the mapping and the LED layouts below the project's records need
// them, and this is the lowest layer that knows fixtures.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glowmere::engine {

// The LED type of a fixture, in declared order.
enum class LedType : std::uint8_t { RGB, RGBW, RGBCCT, CCT };

// The corner of a matrix where its first LED sits (German names as stored).
enum class MatrixStart : std::uint8_t { ObenLinks, ObenRechts, UntenLinks, UntenRechts };

constexpr std::size_t led_type_channel_count(LedType type) {
    switch (type) {
        case LedType::RGB: return 3;
        case LedType::RGBW: return 4;
        case LedType::RGBCCT: return 5;
        case LedType::CCT: return 2;
    }
    return 3;
}

constexpr std::string_view led_type_name(LedType type) {
    switch (type) {
        case LedType::RGB: return "RGB";
        case LedType::RGBW: return "RGBW";
        case LedType::RGBCCT: return "RGBCCT";
        case LedType::CCT: return "CCT";
    }
    return "RGB";
}

constexpr std::string_view matrix_start_name(MatrixStart start) {
    switch (start) {
        case MatrixStart::ObenLinks: return "ObenLinks";
        case MatrixStart::ObenRechts: return "ObenRechts";
        case MatrixStart::UntenLinks: return "UntenLinks";
        case MatrixStart::UntenRechts: return "UntenRechts";
    }
    return "ObenLinks";
}

}  // namespace glowmere::engine
