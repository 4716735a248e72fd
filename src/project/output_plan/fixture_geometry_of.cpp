/*
 * Copies the fixture's id and matrix wiring, but takes the pixel range from the caller, since a
 * slice may cover only part of the fixture's LEDs.
 */
#include "project/output_plan/fixture_geometry_of.hpp"

namespace glowmere::project {

engine::FixtureGeometry fixture_geometry_of(const LedFixture& fixture, std::size_t pixel_start,
                                            std::size_t pixel_count) {
    engine::FixtureGeometry g;
    g.fixture_id = fixture.id;
    g.pixel_start = pixel_start;
    g.pixel_count = pixel_count;
    g.matrix_breite = static_cast<std::size_t>(fixture.matrix_breite);
    g.matrix_serpentin = fixture.matrix_serpentin;
    g.matrix_vertikal = fixture.matrix_vertikal;
    g.matrix_start = fixture.matrix_start;
    return g;
}

}  // namespace glowmere::project
