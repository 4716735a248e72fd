#pragma once

// The one record of a fixture's shape: where its LEDs sit in the pixel buffer
// and how they run through its matrix. Output slices, canvas cells and
// resolved targets all are one of these plus what only they need.

#include <cstddef>
#include <string>

#include "engine/output/fixture_kinds.hpp"

namespace glowmere::engine {

struct FixtureGeometry {
    std::string fixture_id;
    std::size_t pixel_start = 0;
    std::size_t pixel_count = 0;
    std::size_t matrix_breite = 0;  // 0: a strip
    bool matrix_serpentin = false;
    bool matrix_vertikal = false;
    MatrixStart matrix_start = MatrixStart::ObenLinks;

    friend bool operator==(const FixtureGeometry&, const FixtureGeometry&) = default;
};

}  // namespace glowmere::engine
