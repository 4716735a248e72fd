/*
 * Edits a device's groups by scanning its lists and comparing id strings. The editing functions
 * check their ids before changing a group, and assignment first goes through
 * unassign_fixture_from_groups, so an assigned fixture ends up in one group. Pointers from
 * find_group point into the device's group vector and hold only while no group is added or
 * removed.
 */
#include "project/fixture_groups.hpp"

#include <algorithm>
#include <unordered_set>

#include "util/uuid.hpp"

namespace glowmere::project {
namespace {

FixtureGruppe* find_group(Device& device, std::string_view group_id) {
    for (auto& group : device.fixture_gruppen)
        if (group.id == group_id) return &group;
    return nullptr;
}

bool has_fixture(const Device& device, std::string_view fixture_id) {
    return std::any_of(device.fixtures.begin(), device.fixtures.end(),
                       [&](const LedFixture& f) { return f.id == fixture_id; });
}

// Index clamped to the list's length; a u64 from outside never overflows it.
std::size_t insert_index(std::uint64_t wanted, std::size_t length) {
    // The comparison is done in 64 bits before the cast, so a huge index cannot be truncated into
    // a valid one. With length 3, 1 stays 1 and 9 becomes 3.
    return wanted < length ? static_cast<std::size_t>(wanted) : length;
}

}  // namespace

FixtureGruppe add_fixture_group(Device& device, std::string name) {
    FixtureGruppe group{util::new_uuid_v4(), std::move(name), {}};
    device.fixture_gruppen.push_back(group);
    return group;
}

GroupEditStatus remove_fixture_group(Device& device, std::string_view group_id) {
    const auto removed =
        std::erase_if(device.fixture_gruppen, [&](const FixtureGruppe& g) { return g.id == group_id; });
    // Zero erased groups is the failure case, so no search is needed beforehand.
    if (removed == 0) return util::Err(GroupEditError::GroupNotFound);
    return util::Unit{};
}

GroupEditStatus rename_fixture_group(Device& device, std::string_view group_id, std::string name) {
    FixtureGruppe* group = find_group(device, group_id);
    if (!group) return util::Err(GroupEditError::GroupNotFound);
    group->name = std::move(name);
    return util::Unit{};
}

GroupEditStatus assign_fixture_to_group(Device& device, std::string_view group_id, std::string_view fixture_id,
                                        std::optional<std::uint64_t> position) {
    // Both lookups come before the first change, so a failed call leaves the device as it was.
    if (!has_fixture(device, fixture_id)) return util::Err(GroupEditError::FixtureNotFound);
    FixtureGruppe* group = find_group(device, group_id);
    if (!group) return util::Err(GroupEditError::GroupNotFound);
    // This erases ids inside the groups but no group, so the group pointer stays valid.
    unassign_fixture_from_groups(device, fixture_id);
    auto& ids = group->fixture_ids;
    // The length is taken after the removal. For a group [a, b, c], assigning a at position 2
    // leaves [b, c] and gives [b, c, a].
    const std::size_t at = position ? insert_index(*position, ids.size()) : ids.size();
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), std::string(fixture_id));
    return util::Unit{};
}

void unassign_fixture_from_groups(Device& device, std::string_view fixture_id) {
    for (auto& group : device.fixture_gruppen)
        std::erase_if(group.fixture_ids, [&](const std::string& id) { return id == fixture_id; });
}

GroupEditStatus reorder_fixture_in_group(Device& device, std::string_view group_id, std::string_view fixture_id,
                                         std::uint64_t new_index) {
    // The views borrow the fixtures' id strings, which stay untouched while the set is in use.
    std::unordered_set<std::string_view> known;
    known.reserve(device.fixtures.size());
    for (const auto& fixture : device.fixtures) known.insert(fixture.id);
    for (auto& group : device.fixture_gruppen)
        std::erase_if(group.fixture_ids, [&](const std::string& id) { return !known.contains(id); });

    FixtureGruppe* group = find_group(device, group_id);
    if (!group) return util::Err(GroupEditError::GroupNotFound);
    auto& ids = group->fixture_ids;
    auto found = std::find(ids.begin(), ids.end(), fixture_id);
    if (found == ids.end()) return util::Err(GroupEditError::FixtureNotInGroup);
    // The string is moved out first because erase destroys the element.
    std::string moved = std::move(*found);
    ids.erase(found);
    // new_index counts in the list without the moved id: in [a, b, c, d], moving a to 2 gives [b,
    // c, a, d].
    const std::size_t at = insert_index(new_index, ids.size());
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    return util::Unit{};
}

}  // namespace glowmere::project
