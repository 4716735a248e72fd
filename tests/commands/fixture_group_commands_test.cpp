// The fixture group commands: the worked reorder and reassign examples, the
// reply of a new group, the event after every success and the failure texts.

#include <regex>

#include "command_harness.hpp"

using glowmere::testing::CommandHarness;
using glowmere::testing::StateView;
using nlohmann::json;
namespace project = glowmere::project;

namespace {

// Drives the group commands against one device whose fixtures have short, known ids. A test
// creates its groups by command, sets their members directly in the state, runs the command under
// test and reads the result back through list_devices. Groups are addressed by id in commands but
// by index in set_members and members, so the order of the add_group calls matters.
class GroupCommands : public ::testing::Test {
protected:
    // A device with the fixtures a, b, c (by these ids) and no groups.
    GroupCommands() {
        device = h.call("add_device", R"({"name":"D","ip":"127.0.0.1","port":6454})").value()["id"];
        // Written directly into the state because add_fixture assigns its own ids, and the tables
        // below need ids known in advance.
        h.with_state([&](StateView& s) {
            for (const char* id : {"a", "b", "c"}) {
                project::LedFixture f;
                f.id = id;
                s.devices[0].fixtures.push_back(f);
            }
        });
        // Drops the events of the setup, so each test counts from zero.
        h.clear_events();
    }

    // Goes through the real command, so each call also adds one event to the count in updates().
    std::string add_group(const std::string& name) {
        auto r = h.call("add_fixture_gruppe", json{{"deviceId", device}, {"name", name}}.dump());
        EXPECT_TRUE(r.ok) << r.json;
        return r.value()["id"];
    }
    // Replaces the member list without any check or event, which lets a test plant ids that no
    // fixture has, or one id twice. The group at this index must already exist.
    void set_members(std::size_t group, std::vector<std::string> ids) {
        h.with_state([&](StateView& s) { s.devices[0].fixture_gruppen[group].fixture_ids = ids; });
    }
    // Returns one id list per group, in the order the device holds its groups.
    std::vector<std::vector<std::string>> members() {
        std::vector<std::vector<std::string>> out;
        const json devices = h.call("list_devices").value();
        for (const auto& g : devices[0]["fixture_gruppen"]) out.push_back(g["fixture_ids"]);
        return out;
    }
    // Starts with the device id and then writes the given pairs over it, so a pair with the key
    // deviceId would replace the default.
    json call_args(std::initializer_list<std::pair<const std::string, json>> more) const {
        json a = {{"deviceId", device}};
        for (const auto& [k, v] : more) a[k] = v;
        return a;
    }
    // Counts only events with this name and a null payload, adding 0 or 1 for each. Checks that no
    // event at all was sent use h.events() instead.
    std::size_t updates() {
        std::size_t n = 0;
        for (const auto& e : h.events()) n += e.name == "geraete-aktualisiert" && e.payload_json == "null";
        return n;
    }

    CommandHarness h;
    std::string device;
};

}  // namespace

TEST_F(GroupCommands, AddAnswersTheNewGroupAndAppendsIt) {
    auto r = h.call("add_fixture_gruppe", json{{"deviceId", device}, {"name", "A"}}.dump());
    ASSERT_TRUE(r.ok);
    const std::string id = r.value()["id"];
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // Compares the raw text, which fixes the key order and shows that a new group starts without
    // members.
    EXPECT_EQ(r.json, R"({"id":")" + id + R"(","name":"A","fixture_ids":[]})");
    // The same name again is allowed and gives a second group with its own id.
    const auto second = add_group("A");
    EXPECT_NE(second, id);
    auto groups = h.call("list_devices").value()[0]["fixture_gruppen"];
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]["id"], id);
    EXPECT_EQ(groups[1]["id"], second);
    // One event comes from the direct call and one from add_group; reading the device list adds
    // none.
    EXPECT_EQ(updates(), 2u);
}

TEST_F(GroupCommands, AssignFollowsTheWorkedExamples) {
    // A missing position and an explicit null are separate rows, and both append at the end.
    struct Case {
        std::optional<json> position;
        std::vector<std::string> g2;
    };
    // G1 = [a], G2 = [b, c]; a goes to G2.
    const Case cases[] = {{std::nullopt, {"b", "c", "a"}},
                          {json(0), {"a", "b", "c"}},
                          {json(99), {"b", "c", "a"}},
                          {json(nullptr), {"b", "c", "a"}}};
    const auto g1 = add_group("G1");
    const auto g2 = add_group("G2");
    for (const auto& c : cases) {
        // Both groups are reset in each round, because the round before has already moved a into
        // G2.
        set_members(0, {"a"});
        set_members(1, {"b", "c"});
        auto args = call_args({{"gruppeId", g2}, {"fixtureId", "a"}});
        if (c.position) args["position"] = *c.position;
        ASSERT_EQ(h.call("assign_fixture_to_gruppe", args.dump()).json, "null");
        // The fixture moves and is not copied: G1 ends up empty in every row. Position 0 puts a in
        // front of b, and 99 is past the end of [b, c], so it is cut down to an append.
        EXPECT_EQ(members(), (std::vector<std::vector<std::string>>{{}, c.g2}));
    }
    // [a, b, c]: a to the same group at position 2.
    set_members(0, {"a", "b", "c"});
    // G2 still holds a from the last round, so it is emptied to leave a move within G1 alone.
    set_members(1, {});
    // The position counts in the list after a has been taken out. [a, b, c] becomes [b, c], and
    // inserting at 2 gives [b, c, a]. Counted in the old list, 2 would mean in front of c and give
    // [b, a, c].
    ASSERT_TRUE(
        h.call("assign_fixture_to_gruppe", call_args({{"gruppeId", g1}, {"fixtureId", "a"}, {"position", 2}}).dump())
            .ok);
    EXPECT_EQ(members()[0], (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(GroupCommands, ReorderFollowsTheWorkedExamples) {
    struct Case {
        std::string fixture;
        std::uint64_t index;
        std::vector<std::string> after;
    };
    // The index also applies after the removal. Moving a to 1 goes through [b, c] to [b, a, c];
    // index 10 is cut down to the end; moving c to 0 goes through [a, b] to [c, a, b].
    const Case cases[] = {{"a", 1, {"b", "a", "c"}}, {"a", 10, {"b", "c", "a"}}, {"c", 0, {"c", "a", "b"}}};
    const auto g = add_group("G");
    for (const auto& c : cases) {
        set_members(0, {"a", "b", "c"});
        ASSERT_EQ(h.call("reorder_fixture_in_gruppe",
                         call_args({{"gruppeId", g}, {"fixtureId", c.fixture}, {"newIndex", c.index}}).dump())
                      .json,
                  "null");
        EXPECT_EQ(members()[0], c.after);
    }
    // A stale id goes first, also when the reorder then fails.
    set_members(0, {"a", "x", "b"});
    EXPECT_EQ(
        h.call("reorder_fixture_in_gruppe", call_args({{"gruppeId", g}, {"fixtureId", "x"}, {"newIndex", 0}}).dump())
            .text(),
        "Fixture 'x' ist nicht in Gruppe '" + g + "'");
    EXPECT_EQ(members()[0], (std::vector<std::string>{"a", "b"}));
    // Listed twice: the first occurrence moves.
    set_members(0, {"a", "b", "a"});
    ASSERT_TRUE(
        h.call("reorder_fixture_in_gruppe", call_args({{"gruppeId", g}, {"fixtureId", "a"}, {"newIndex", 2}}).dump())
            .ok);
    EXPECT_EQ(members()[0], (std::vector<std::string>{"b", "a", "a"}));
}

TEST_F(GroupCommands, RemoveRenameAndUnassign) {
    const auto g1 = add_group("G1");
    add_group("G2");
    h.with_state([&](StateView& s) { s.devices[0].fixture_gruppen[1].id = g1; });  // two groups share an id
    // With a shared id, the rename reaches just the first match.
    ASSERT_TRUE(h.call("rename_fixture_gruppe", call_args({{"gruppeId", g1}, {"name", "Neu"}}).dump()).ok);
    auto groups = h.call("list_devices").value()[0]["fixture_gruppen"];
    EXPECT_EQ(groups[0]["name"], "Neu");
    EXPECT_EQ(groups[1]["name"], "G2");

    // Fixture a is in both groups, since unassign names no group and has to clear it from each of
    // them.
    set_members(0, {"a", "b"});
    set_members(1, {"a"});
    h.clear_events();
    ASSERT_EQ(h.call("unassign_fixture_from_gruppe", call_args({{"fixtureId", "a"}}).dump()).json, "null");
    EXPECT_EQ(members(), (std::vector<std::vector<std::string>>{{"b"}, {}}));
    // Nothing to take out: still answered and announced.
    ASSERT_EQ(h.call("unassign_fixture_from_gruppe", call_args({{"fixtureId", "nobody"}}).dump()).json, "null");
    EXPECT_EQ(updates(), 2u);

    ASSERT_TRUE(h.call("remove_fixture_gruppe", call_args({{"gruppeId", g1}}).dump()).ok);
    // Unlike the rename, the removal takes out every group with the id, so both are gone.
    EXPECT_TRUE(h.call("list_devices").value()[0]["fixture_gruppen"].empty());
}

TEST_F(GroupCommands, FailuresSayWhatIsMissingAndChangeNothing) {
    const auto g = add_group("G");
    set_members(0, {"a"});
    // The whole device list is kept as text, so any changed field or order shows up in the
    // comparison after the loop.
    const auto before = h.call("list_devices").json;
    h.clear_events();
    struct Case {
        std::string command;
        json args;
        std::string text;
    };
    // Apart from the id named in the expected text, the ids in each row are valid or not reached.
    // Fixture b, for example, belongs to the device but not to group G, which gives the "nicht in
    // Gruppe" text and not the "nicht gefunden" one. G holds no stale id, so the failed reorder
    // leaves it as it was.
    const Case cases[] = {
        {"add_fixture_gruppe", {{"deviceId", "nope"}, {"name", "X"}}, "Device mit ID 'nope' nicht gefunden"},
        {"remove_fixture_gruppe", call_args({{"gruppeId", "g9"}}), "Gruppe mit ID 'g9' nicht gefunden"},
        {"rename_fixture_gruppe", call_args({{"gruppeId", "g9"}, {"name", "X"}}), "Gruppe mit ID 'g9' nicht gefunden"},
        {"assign_fixture_to_gruppe", call_args({{"gruppeId", g}, {"fixtureId", "x"}}),
         "Fixture mit ID 'x' nicht gefunden"},
        {"assign_fixture_to_gruppe", call_args({{"gruppeId", "g9"}, {"fixtureId", "b"}}),
         "Gruppe mit ID 'g9' nicht gefunden"},
        {"reorder_fixture_in_gruppe", call_args({{"gruppeId", "g9"}, {"fixtureId", "a"}, {"newIndex", 0}}),
         "Gruppe mit ID 'g9' nicht gefunden"},
        {"reorder_fixture_in_gruppe", call_args({{"gruppeId", g}, {"fixtureId", "b"}, {"newIndex", 0}}),
         "Fixture 'b' ist nicht in Gruppe '" + g + "'"},
        {"unassign_fixture_from_gruppe",
         {{"deviceId", "nope"}, {"fixtureId", "a"}},
         "Device mit ID 'nope' nicht gefunden"},
    };
    for (const auto& c : cases) EXPECT_EQ(h.call(c.command, c.args.dump()).text(), c.text) << c.command;
    EXPECT_EQ(h.call("list_devices").json, before);
    EXPECT_TRUE(h.events().empty());

    // Group and fixture are valid here, so the negative index is the only cause of the refusal.
    // Its wording is left open.
    EXPECT_FALSE(
        h.call("reorder_fixture_in_gruppe", call_args({{"gruppeId", g}, {"fixtureId", "a"}, {"newIndex", -1}}).dump())
            .ok);
    // Last, because the poisoned lock would answer in place of the specific texts checked above.
    h.poison_state();
    EXPECT_EQ(h.call("add_fixture_gruppe", json{{"deviceId", device}, {"name", "X"}}.dump()).text(),
              "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside");
}
