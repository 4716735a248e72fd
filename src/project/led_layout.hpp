#pragma once

// The LED layout: preview positions per fixture, the preview switch and an
// optional canvas on which fixtures are placed at integer cell coordinates.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace glowmere::project {

struct FixturePosition {
    double x = 0.0;  // normalised 0..1
    double y = 0.0;
    friend bool operator==(const FixturePosition&, const FixturePosition&) = default;
};

struct CanvasPlatzierung {
    std::int32_t x = 0;  // column of the top-left cell
    std::int32_t y = 0;  // row of the top-left cell
    std::uint16_t rotation = 0;
    friend bool operator==(const CanvasPlatzierung&, const CanvasPlatzierung&) = default;
};

struct CanvasConfig {
    std::uint32_t breite = 100;
    std::uint32_t hoehe = 100;
    std::uint32_t polsterung = 0;
    std::map<std::string, CanvasPlatzierung> platzierungen;  // by fixture id
    friend bool operator==(const CanvasConfig&, const CanvasConfig&) = default;
};

struct LedLayout {
    std::map<std::string, FixturePosition> fixture_positionen;  // by fixture id
    bool vorschau_sichtbar = true;
    std::optional<CanvasConfig> canvas;
    friend bool operator==(const LedLayout&, const LedLayout&) = default;
};

}  // namespace glowmere::project
