#pragma once

// Editing the fixture groups of one device: named, ordered lists of fixture
// ids. Callers find the device and hold whatever lock guards it; these
// functions change only the device they are given, and leave it unchanged
// when they fail (the tidying of `reorder_fixture_in_group` excepted).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "project/device.hpp"
#include "util/result.hpp"

namespace glowmere::project {

enum class GroupEditError {
    GroupNotFound,      // no group of the device has the id
    FixtureNotFound,    // the device has no fixture with the id
    FixtureNotInGroup,  // the group does not list the fixture
};

using GroupEditStatus = util::Result<util::Unit, GroupEditError>;

// Appends an empty group with a new random id and returns a copy of it.
FixtureGruppe add_fixture_group(Device& device, std::string name);

// Removes every group with this id.
GroupEditStatus remove_fixture_group(Device& device, std::string_view group_id);

// Renames the first group with this id.
GroupEditStatus rename_fixture_group(Device& device, std::string_view group_id, std::string name);

// Takes the fixture out of every group of the device and inserts it into the
// group at min(position, length) — appended without a position. The fixture
// must belong to the device.
GroupEditStatus assign_fixture_to_group(Device& device, std::string_view group_id, std::string_view fixture_id,
                                        std::optional<std::uint64_t> position);

// Takes the fixture out of every group of the device; never fails.
void unassign_fixture_from_groups(Device& device, std::string_view fixture_id);

// First drops from every group the ids that name no fixture of the device
// (this stays even when the move then fails), then moves the first occurrence
// of the fixture in the group to min(new_index, length without it).
GroupEditStatus reorder_fixture_in_group(Device& device, std::string_view group_id, std::string_view fixture_id,
                                         std::uint64_t new_index);

}  // namespace glowmere::project
