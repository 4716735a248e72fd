#pragma once

// The fixture groups of a device. Each operation holds the device store's
// lock from finding the device until its change is complete. Every one fails
// with StatePoisoned and DeviceNotFound first; the rest as said. Every
// success is announced with "geraete-aktualisiert", also when nothing changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "project/device.hpp"

namespace glowmere::operations {

// The new, empty group (fresh id), appended to the device's groups.
OpResult<project::FixtureGruppe> add_fixture_group(const Services& services, std::string_view device_id,
                                                   std::string name);

// Removes every group with the id; GroupNotFound when there was none.
OpStatus remove_fixture_group(const Services& services, std::string_view device_id, std::string_view group_id);

// Renames the first group with the id; GroupNotFound.
OpStatus rename_fixture_group(const Services& services, std::string_view device_id, std::string_view group_id,
                              std::string name);

// Moves the fixture into the group at min(position, length), out of every
// other place; appended without a position. FixtureNotFound, GroupNotFound.
OpStatus assign_fixture_to_group(const Services& services, std::string_view device_id, std::string_view group_id,
                                 std::string_view fixture_id, std::optional<std::uint64_t> position);

// Takes the fixture out of every group of the device.
OpStatus unassign_fixture_from_groups(const Services& services, std::string_view device_id,
                                      std::string_view fixture_id);

// Drops stale ids from the device's groups (kept even on failure), then
// moves the fixture within the group. GroupNotFound, FixtureNotInGroup.
OpStatus reorder_fixture_in_group(const Services& services, std::string_view device_id, std::string_view group_id,
                                  std::string_view fixture_id, std::uint64_t new_index);

}  // namespace glowmere::operations
