/*
 * Checks the edits on a device's fixture groups: adding, renaming and removing groups, and
 * assigning, unassigning and reordering the fixtures in them. Helpers build a small device with
 * fixtures a, b and c, an edit changes it in place, and the resulting id lists are compared with
 * the expected ones. Refused edits are also checked for what they leave behind: assigning,
 * renaming and removing change nothing on an error, but reordering may already have dropped stale
 * ids.
 */
#include "project/fixture_groups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace project = glowmere::project;
using project::GroupEditError;
using Ids = std::vector<std::string>;

namespace {

// Only the id is set, because groups refer to fixtures by id; the other fields keep their
// defaults.
project::LedFixture fixture(std::string id) {
    project::LedFixture f;
    f.id = std::move(id);
    return f;
}

// A device with fixtures a, b, c and the given groups (ids G1, G2, …).
project::Device device_with(std::vector<Ids> groups) {
    project::Device d;
    d.id = "dev";
    d.fixtures = {fixture("a"), fixture("b"), fixture("c")};
    int n = 0;
    // Ids follow the position in the argument, so the first list becomes G1 and the second G2. All
    // groups share one name, which lets a rename stand out.
    for (auto& ids : groups) d.fixture_gruppen.push_back({"G" + std::to_string(++n), "Gruppe", std::move(ids)});
    return d;
}

// Reduces the groups to their id lists in device order, so one comparison covers both the order of
// groups and the order within each.
std::vector<Ids> members(const project::Device& d) {
    std::vector<Ids> out;
    for (const auto& g : d.fixture_gruppen) out.push_back(g.fixture_ids);
    return out;
}

}  // namespace

TEST(FixtureGroups, AddAppendsEmptyGroupsWithFreshIds) {
    auto d = device_with({});
    auto first = project::add_fixture_group(d, "A");
    auto second = project::add_fixture_group(d, "A");
    ASSERT_EQ(d.fixture_gruppen.size(), 2u);
    // The returned group must equal the stored one, so a caller can use its id without searching
    // the device.
    EXPECT_EQ(d.fixture_gruppen[0], first);
    EXPECT_EQ(d.fixture_gruppen[1], second);
    // 36 characters is the length of a UUID written with hyphens. The id tells the two groups
    // apart, since both carry the name A.
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(second.name, "A");
    EXPECT_TRUE(second.fixture_ids.empty());
    EXPECT_EQ(project::add_fixture_group(d, "").name, "");
}

TEST(FixtureGroups, RemoveTakesEveryGroupWithTheIdAndRenameOnlyTheFirst) {
    auto d = device_with({{"a"}, {"b"}, {"c"}});
    // Gives the first and third group the same id. The rename then reaches index 0 only, while the
    // removal takes both and leaves G2 alone.
    d.fixture_gruppen[2].id = "G1";
    ASSERT_TRUE(project::rename_fixture_group(d, "G1", "Neu").ok());
    EXPECT_EQ(d.fixture_gruppen[0].name, "Neu");
    EXPECT_EQ(d.fixture_gruppen[2].name, "Gruppe");
    ASSERT_TRUE(project::remove_fixture_group(d, "G1").ok());
    ASSERT_EQ(d.fixture_gruppen.size(), 1u);
    EXPECT_EQ(d.fixture_gruppen[0].id, "G2");

    // The copy is compared after both failed edits, so a refusal that had changed any compared
    // field would be noticed.
    const auto before = d;
    auto missing = project::remove_fixture_group(d, "G9");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), GroupEditError::GroupNotFound);
    auto rename_missing = project::rename_fixture_group(d, "G9", "x");
    ASSERT_FALSE(rename_missing.ok());
    EXPECT_EQ(rename_missing.error(), GroupEditError::GroupNotFound);
    EXPECT_EQ(d, before);
}

TEST(FixtureGroups, AssignReproducesTheWorkedExamples) {
    struct Case {
        std::vector<Ids> groups;
        std::string group;
        std::string fixture;
        std::optional<std::uint64_t> position;
        std::vector<Ids> after;
    };
    // No position means append, and a position past the end is held at the end, even for the
    // largest 64-bit value. Position 2 for a in [a, b, c] counts in [b, c], so a lands last;
    // counting in the full list would put it elsewhere.
    const Case cases[] = {
        // G1 = [a], G2 = [b, c]: a into G2.
        {{{"a"}, {"b", "c"}}, "G2", "a", std::nullopt, {{}, {"b", "c", "a"}}},
        {{{"a"}, {"b", "c"}}, "G2", "a", 0, {{}, {"a", "b", "c"}}},
        {{{"a"}, {"b", "c"}}, "G2", "a", 99, {{}, {"b", "c", "a"}}},
        {{{"a"}, {"b", "c"}}, "G2", "a", UINT64_MAX, {{}, {"b", "c", "a"}}},
        // The position counts in the list without the fixture.
        {{{"a", "b", "c"}}, "G1", "a", 2, {{"b", "c", "a"}}},
        // Listed twice (a project may say so): every occurrence goes first.
        {{{"a", "b", "a"}, {"a"}}, "G2", "a", 0, {{"b"}, {"a"}}},
    };
    for (const auto& c : cases) {
        // The edits work in place, so each case starts from a new device.
        auto d = device_with(c.groups);
        ASSERT_TRUE(project::assign_fixture_to_group(d, c.group, c.fixture, c.position).ok());
        EXPECT_EQ(members(d), c.after);
    }
}

TEST(FixtureGroups, AssignRefusesUnknownFixturesAndGroupsWithoutChange) {
    struct Case {
        std::string group;
        std::string fixture;
        GroupEditError error;
    };
    // "x" is listed by a group but is no fixture of the device; the fixture check comes first.
    const Case cases[] = {
        {"G1", "x", GroupEditError::FixtureNotFound},
        {"G9", "x", GroupEditError::FixtureNotFound},
        {"G9", "a", GroupEditError::GroupNotFound},
    };
    for (const auto& c : cases) {
        auto d = device_with({{"a", "x"}, {"b"}});
        const auto before = d;
        auto r = project::assign_fixture_to_group(d, c.group, c.fixture, 0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
        // The stale x must still be listed in G1 after the refusal. Reordering behaves differently
        // and drops such ids even when it fails.
        EXPECT_EQ(d, before);
    }
}

TEST(FixtureGroups, UnassignRemovesEveryOccurrenceAndNeverFails) {
    auto d = device_with({{"a", "b", "a"}, {"a"}, {"c"}});
    project::unassign_fixture_from_groups(d, "a");
    // The second group loses its only member but stays as an empty group. An unknown id then
    // changes nothing.
    EXPECT_EQ(members(d), (std::vector<Ids>{{"b"}, {}, {"c"}}));
    project::unassign_fixture_from_groups(d, "nobody");
    EXPECT_EQ(members(d), (std::vector<Ids>{{"b"}, {}, {"c"}}));
}

TEST(FixtureGroups, ReorderReproducesTheWorkedExamples) {
    struct Case {
        Ids group;
        std::string fixture;
        std::uint64_t index;
        Ids after;
    };
    // The index counts in the list after the fixture has been taken out. For [a, b, a] and index
    // 2, removing the first a gives [b, a] and inserting at the end gives [b, a, a]; moving the
    // last a instead would leave [a, b, a].
    const Case cases[] = {
        {{"a", "b", "c"}, "a", 1, {"b", "a", "c"}},
        {{"a", "b", "c"}, "a", 10, {"b", "c", "a"}},
        {{"a", "b", "c"}, "c", 0, {"c", "a", "b"}},
        {{"a", "b", "c"}, "b", UINT64_MAX, {"a", "c", "b"}},
        // Only the first occurrence moves.
        {{"a", "b", "a"}, "a", 2, {"b", "a", "a"}},
    };
    for (const auto& c : cases) {
        auto d = device_with({c.group});
        ASSERT_TRUE(project::reorder_fixture_in_group(d, "G1", c.fixture, c.index).ok());
        EXPECT_EQ(d.fixture_gruppen[0].fixture_ids, c.after) << c.fixture << " to " << c.index;
    }
}

TEST(FixtureGroups, ReorderTidiesStaleIdsEvenWhenItThenFails) {
    struct Case {
        std::string group;
        std::string fixture;
        GroupEditError error;
    };
    const Case cases[] = {
        {"G1", "x", GroupEditError::FixtureNotInGroup},  // x was listed, but is no fixture
        {"G2", "a", GroupEditError::FixtureNotInGroup},
        {"G9", "a", GroupEditError::GroupNotFound},
    };
    for (const auto& c : cases) {
        auto d = device_with({{"a", "x", "b"}, {"y", "c"}});
        auto r = project::reorder_fixture_in_group(d, c.group, c.fixture, 0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
        // The ids x and y are gone from both groups in all three cases, even when the named group
        // does not exist. A caller therefore cannot take an error as proof that the device is
        // unchanged.
        EXPECT_EQ(members(d), (std::vector<Ids>{{"a", "b"}, {"c"}}));
    }
}
