#pragma once

// The LED fixtures of one device: add, change and remove them. Changes reach
// the outputs with the next applied device configuration. Adding, updating,
// removing and the alignment and reverse flags announce a success with
// "geraete-aktualisiert"; change_fixture, a building block, announces nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "project/led_fixture.hpp"

namespace glowmere::operations {

// The fields every add and update sets.
struct FixtureFields {
    std::string name;
    project::LedType led_type{};
    std::uint16_t universe = 0;
    std::uint16_t start_address = 0;
    std::uint64_t led_count = 0;
    std::uint64_t pixel_offset = 0;
};

// How a new fixture is wired as a matrix; the defaults make a strip.
struct FixtureMatrix {
    std::uint64_t breite = 0;  // 0: a strip
    bool serpentin = true;
    bool vertikal = false;
    project::MatrixStart start = project::MatrixStart::ObenLinks;
};

// A new fixture; the rest take their defaults (4000 K, no channel alignment,
// not reversed).
struct NewFixture {
    FixtureFields fields;
    std::vector<std::uint8_t> color_order;
    FixtureMatrix matrix;
};

// Appends the fixture with a fresh id to the device and returns it.
// StatePoisoned, DeviceNotFound.
OpResult<project::LedFixture> add_fixture(const Services& services, std::string_view device_id, NewFixture fixture);

// A whole update: the required fields always, the optional ones only when
// given (an empty colour order clears it).
struct FixtureUpdate {
    FixtureFields fields;
    std::optional<std::vector<std::uint8_t>> color_order;
    std::optional<std::uint16_t> color_temperature_kelvin;
    std::optional<std::uint64_t> matrix_breite;
    std::optional<bool> matrix_serpentin;
    std::optional<bool> matrix_vertikal;
    std::optional<project::MatrixStart> matrix_start;
};

// StatePoisoned, DeviceNotFound, FixtureNotFound.
OpStatus update_fixture(const Services& services, std::string_view device_id, std::string_view fixture_id,
                        FixtureUpdate update);
OpStatus set_fixture_channel_align(const Services& services, std::string_view device_id, std::string_view fixture_id,
                                   bool channel_align);
OpStatus set_fixture_reverse(const Services& services, std::string_view device_id, std::string_view fixture_id,
                             bool reverse);

// Runs `change` on the fixture under the device store's lock.
// StatePoisoned, DeviceNotFound, FixtureNotFound.
OpStatus change_fixture(const Services& services, std::string_view device_id, std::string_view fixture_id,
                        const std::function<void(project::LedFixture&)>& change);

// Removes the fixture and drops it from the device's groups (canvas
// placements stay). StatePoisoned, DeviceNotFound, FixtureNotFound.
OpStatus remove_fixture(const Services& services, std::string_view device_id, std::string_view fixture_id);

}  // namespace glowmere::operations
