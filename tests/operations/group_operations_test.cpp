// The fixture groups of a device: a fixture sits in one place at a time, at
// min(position, length); a reorder first drops stale ids (kept even when the
// move fails); every refusal has its kind with the id asked for.

#include "operations/group_operations.hpp"

#include <gtest/gtest.h>

#include "operations/device_operations.hpp"
#include "operations/fixture_operations.hpp"

namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;

namespace {

using Ids = std::vector<std::string>;

// Drives the group operations on a fresh rig per test: one device with three fixtures and two
// groups that start empty, front before back. Tests change the groups through the operations and
// read them back with members(), which turns ids into digits so that one string shows both content
// and order. The rig keeps the ids as first handed out, and later comparisons go by those.
// Refusals are compared as whole errors, kind and detail together, except for the poisoned state,
// where the kind is enough.
struct Rig {
    Rig() {
        // The services member has its own initialiser, so it exists before this body runs. The
        // device has to come first because fixtures and groups are added under its id.
        device_id =
            operations::add_device(*services, {"Bar", "10.0.0.2", 6454}, {project::OutputProtocol::ArtNet, "ArtNet"})
                ->id;
        for (const char* name : {"A", "B", "C"})
            fixtures.push_back(
                operations::add_fixture(*services, device_id, {{name, project::LedType::RGB, 0, 1, 1, 0}, {}, {}})->id);
        front = operations::add_fixture_group(*services, device_id, "Front")->id;
        back = operations::add_fixture_group(*services, device_id, "Back")->id;
    }
    // The group's fixtures by their position in `fixtures` ("0", "1", ...; "?" for an unknown id).
    std::string members(const std::string& group_id) const {
        std::string out;
        const auto devices = operations::list_devices(*services);  // held: the loop reads into it
        // Looking at the first device is enough, since the rig adds only one.
        for (const auto& g : devices->front().fixture_gruppen) {
            // A group id that matches nothing gives "", the same as an empty group, so an empty
            // string alone does not prove that the group exists.
            if (g.id != group_id) continue;
            for (const auto& id : g.fixture_ids) {
                auto it = std::find(fixtures.begin(), fixtures.end(), id);
                // The offset in fixtures becomes the digit: a group holding B, C, A reads "120".
                // This stays unambiguous only with fewer than ten fixtures.
                out += it == fixtures.end() ? "?" : std::to_string(it - fixtures.begin());
            }
        }
        return out;
    }
    // Without a position the fixture goes to the end of the group. The index must be below the
    // rig's three fixtures, and only success is reported, so tests that need the error call the
    // operation directly.
    bool assign(const std::string& group, std::size_t fixture, std::optional<std::uint64_t> position = std::nullopt) {
        return operations::assign_fixture_to_group(*services, device_id, group, fixtures[fixture], position).ok();
    }

    std::shared_ptr<operations::Services> services = operations::make_services({});
    std::string device_id;
    // Ids of A, B and C in that order. They are not refreshed when a fixture's id changes later.
    Ids fixtures;
    std::string front;
    std::string back;
};

}  // namespace

TEST(GroupOperations, AFixtureSitsInOnePlaceAtMinOfPositionAndLength) {
    Rig rig;
    ASSERT_TRUE(rig.assign(rig.front, 0));
    ASSERT_TRUE(rig.assign(rig.front, 1, 0));
    // 99 lies past the end, so it counts as the length: "0", then "10" after the insert at 0, then
    // "102".
    ASSERT_TRUE(rig.assign(rig.front, 2, 99));
    EXPECT_EQ(rig.members(rig.front), "102");
    ASSERT_TRUE(rig.assign(rig.back, 1));  // moved out of the front group
    EXPECT_EQ(rig.members(rig.front), "02");
    EXPECT_EQ(rig.members(rig.back), "1");
    // No group is named here: the fixture leaves the group that holds it.
    ASSERT_TRUE(operations::unassign_fixture_from_groups(*rig.services, rig.device_id, rig.fixtures[1]).ok());
    EXPECT_EQ(rig.members(rig.back), "");
}

TEST(GroupOperations, AReorderDropsStaleIdsEvenWhenTheMoveFails) {
    Rig rig;
    ASSERT_TRUE(rig.assign(rig.front, 0));
    ASSERT_TRUE(rig.assign(rig.front, 1));
    ASSERT_TRUE(rig.assign(rig.front, 2));
    // "012" with the last fixture moved to 0 gives "201".
    ASSERT_TRUE(operations::reorder_fixture_in_group(*rig.services, rig.device_id, rig.front, rig.fixtures[2], 0).ok());
    EXPECT_EQ(rig.members(rig.front), "201");
    // Fixture 2 is taken out before the position is limited, so 99 becomes 2, the length of the
    // remaining "01", and the result is "012".
    ASSERT_TRUE(
        operations::reorder_fixture_in_group(*rig.services, rig.device_id, rig.front, rig.fixtures[2], 99).ok());
    EXPECT_EQ(rig.members(rig.front), "012");

    // A stale id (a fixture changed behind the operations' back) goes even though the move is refused.
    ASSERT_TRUE(operations::change_fixture(*rig.services, rig.device_id, rig.fixtures[1], [](project::LedFixture& f) {
                    // The callback changes the stored id directly and the group lists are not
                    // adjusted, which leaves the front group with an id that no fixture has.
                    f.id = "renamed";
                }).ok());
    EXPECT_EQ(rig.members(rig.front), "012");  // the group still names the old id
    // The move names the back group, which never held the fixture, yet the stale id disappears
    // from the front group: the dropping is not limited to the group being reordered.
    auto refused = operations::reorder_fixture_in_group(*rig.services, rig.device_id, rig.back, rig.fixtures[0], 0);
    EXPECT_EQ(refused.error(), operations::operation_error(ErrorKind::FixtureNotInGroup, rig.fixtures[0]));
    EXPECT_EQ(rig.members(rig.front), "02");
}

TEST(GroupOperations, EachRefusalHasItsKindAndTheIdAskedFor) {
    Rig rig;
    struct Case {
        const char* what;
        operations::OpStatus result;
        operations::OperationError want;
    };
    // The operations run while this array is filled, in the order written. Each one is refused, so
    // none changes the rig for the next. The detail is the id that was not found, even when the
    // call also passes ids that exist.
    const Case cases[] = {
        {"remove", operations::remove_fixture_group(*rig.services, rig.device_id, "g?"),
         operations::operation_error(ErrorKind::GroupNotFound, "g?")},
        {"rename", operations::rename_fixture_group(*rig.services, rig.device_id, "g?", "N"),
         operations::operation_error(ErrorKind::GroupNotFound, "g?")},
        {"assign to no group",
         operations::assign_fixture_to_group(*rig.services, rig.device_id, "g?", rig.fixtures[0], {}),
         operations::operation_error(ErrorKind::GroupNotFound, "g?")},
        {"assign no fixture", operations::assign_fixture_to_group(*rig.services, rig.device_id, rig.front, "f?", {}),
         operations::operation_error(ErrorKind::FixtureNotFound, "f?")},
        {"reorder in no group",
         operations::reorder_fixture_in_group(*rig.services, rig.device_id, "g?", rig.fixtures[0], 0),
         operations::operation_error(ErrorKind::GroupNotFound, "g?")},
        {"no device", operations::unassign_fixture_from_groups(*rig.services, "d?", rig.fixtures[0]),
         operations::operation_error(ErrorKind::DeviceNotFound, "d?")},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.result.ok()) << c.what;
        EXPECT_EQ(c.result.error(), c.want) << c.what;
    }
    // Kept out of the table because adding a group returns the new group on success, not a plain
    // status.
    EXPECT_EQ(operations::add_fixture_group(*rig.services, "d?", "G").error(),
              operations::operation_error(ErrorKind::DeviceNotFound, "d?"));
    // Set last, because from here on even a rename with valid ids is refused.
    rig.services->poison->store(true);
    EXPECT_EQ(operations::rename_fixture_group(*rig.services, rig.device_id, rig.front, "N").error().kind,
              ErrorKind::StatePoisoned);
}

TEST(GroupOperations, RenameTheFirstRemoveEveryGroupWithTheId) {
    Rig rig;
    ASSERT_TRUE(operations::rename_fixture_group(*rig.services, rig.device_id, rig.front, "Stage").ok());
    // auto copies the vector out of a temporary list, so it is a snapshot: the removal below does
    // not show in it and the list has to be fetched again.
    auto groups = operations::list_devices(*rig.services)->front().fixture_gruppen;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Stage");
    ASSERT_TRUE(operations::remove_fixture_group(*rig.services, rig.device_id, rig.front).ok());
    groups = operations::list_devices(*rig.services)->front().fixture_gruppen;
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, rig.back);
}
