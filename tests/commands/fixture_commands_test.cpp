// The fixture commands: the new fixture's record, the LED type and colour
// order checks, which fields an update touches, removal from groups and the
// failure texts.

#include <regex>

#include "command_harness.hpp"

using glowmere::testing::CommandHarness;
using glowmere::testing::StateView;
using nlohmann::json;
namespace commands = glowmere::commands;
namespace effects = glowmere::effects;

namespace project = glowmere::project;

namespace {

// Each test gets its own object of this class, so it starts with a new harness holding one device
// and no fixtures. The tests send commands as JSON text through the harness, then check the reply,
// the recorded events and the device list read back through list_devices. States that the commands
// here don't build, such as filled groups or two devices with one id, are written directly through
// with_state.
class FixtureCommands : public ::testing::Test {
protected:
    // The id is taken from the reply because the command assigns it. Tests that count events call
    // clear_events first, so setup calls like this one stay out of the count.
    FixtureCommands() {
        auto r = h.call("add_device", R"({"name":"D","ip":"10.0.0.1","port":6454})");
        device = r.value()["id"];
    }

    // Builds a complete argument set that add_fixture accepts by default. The colour order has
    // three states: nullopt leaves the key out, a json null sends an explicit null, and an array
    // sends the entries. Tests for other failures overwrite single keys in the returned object.
    json add_args(std::string led_type = "RGB", std::optional<json> color_order = std::nullopt) const {
        json a = {{"deviceId", device}, {"universe", 2},   {"name", "Strip"}, {"ledType", led_type},
                  {"startAddress", 7},  {"ledCount", 150}, {"pixelOffset", 9}};
        if (color_order) a["colorOrder"] = *color_order;
        return a;
    }
    // Adds through the real command and returns the assigned id. The check is an EXPECT because
    // the ASSERT macros return without a value and so can't be used in a function that returns a
    // string.
    std::string add(std::string led_type = "RGB") {
        auto r = h.call("add_fixture", add_args(std::move(led_type)).dump());
        EXPECT_TRUE(r.ok) << r.json;
        return r.value()["id"];
    }
    // Reads the fixture anew on each call, always from the first device. The result is a copy, so
    // a test has to call this again after a command to see the change.
    json fixture(std::size_t index = 0) { return h.call("list_devices").value()[0]["fixtures"][index]; }

    CommandHarness h;
    std::string device;
};

TEST_F(FixtureCommands, AddAnswersTheNewFixtureWithItsDefaultsInKeyOrder) {
    // The count of one below must cover this call alone, not the add_device call from the
    // constructor.
    h.clear_events();
    auto r = h.call("add_fixture", add_args().dump());
    ASSERT_TRUE(r.ok) << r.json;
    const std::string id = r.value()["id"];
    // The pattern is a version 4 UUID in lower case: the third block starts with 4 and the fourth
    // with 8, 9, a or b. regex_match needs the whole string to fit, so extra characters fail too.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // Compares the raw reply text, because a parsed nlohmann::json object sorts its keys and would
    // hide a changed order. Everything from color_order onwards was not passed in, so those values
    // are the defaults.
    EXPECT_EQ(r.json, "{\"id\":\"" + id +
                          "\",\"name\":\"Strip\",\"led_type\":\"RGB\",\"start_address\":7,\"universe\":2,"
                          "\"led_count\":150,\"pixel_offset\":9,\"color_order\":[],\"color_temperature_kelvin\":4000,"
                          "\"matrix_breite\":0,\"matrix_serpentin\":true,\"matrix_vertikal\":false,"
                          "\"matrix_start\":\"ObenLinks\",\"channel_align\":false,\"reverse\":false}");
    // An ASSERT, since the next lines index the first event and must not run on an empty list.
    ASSERT_EQ(h.events().size(), 1u);
    EXPECT_EQ(h.events()[0].name, "geraete-aktualisiert");
    // The payload is the text of a JSON null, so the event carries no fixture data.
    EXPECT_EQ(h.events()[0].payload_json, "null");

    // A second one with equal arguments: appended last with its own id.
    const auto second = add();
    // Equal name, universe and start address are no conflict: both fixtures stay, told apart by id
    // alone.
    EXPECT_NE(second, id);
    EXPECT_EQ(fixture(1)["id"], second);
}

// The rows run against one device, so accepted fixtures pile up there. The checks therefore look
// at each reply and not at a position in the list.
TEST_F(FixtureCommands, LedTypeAndColourOrderChecks) {
    struct Case {
        std::string led_type;
        std::optional<json> color_order;
        std::string error;  // empty: accepted
    };
    // The type must match exactly, so lower case and a trailing space are both refused. For each
    // of the four types the table tries one entry too few and one too many; for RGBW these are 3
    // and 5 around the required 4. With nlohmann::json, braces around plain numbers build an
    // array, so json{0} is a list with one entry.
    const std::vector<Case> cases = {
        {"rgb", std::nullopt, "Unbekannter LED-Typ: 'rgb'. Erlaubt: RGB, RGBW, RGBCCT, CCT"},
        {"RGBW ", std::nullopt, "Unbekannter LED-Typ: 'RGBW '. Erlaubt: RGB, RGBW, RGBCCT, CCT"},
        // One entry per channel (RGB 3, RGBW 4, RGBCCT 5, CCT 2), or none.
        {"RGB", json{1, 0}, "color_order hat 2 Eintraege, aber RGB braucht 3"},
        {"RGB", json{0, 1, 2, 0}, "color_order hat 4 Eintraege, aber RGB braucht 3"},
        {"RGBW", json{2, 1, 0}, "color_order hat 3 Eintraege, aber RGBW braucht 4"},
        {"RGBW", json{0, 1, 2, 3, 0}, "color_order hat 5 Eintraege, aber RGBW braucht 4"},
        {"CCT", json{0}, "color_order hat 1 Eintraege, aber CCT braucht 2"},
        {"CCT", json{0, 1, 2}, "color_order hat 3 Eintraege, aber CCT braucht 2"},
        {"RGBCCT", json{0, 1, 2, 3}, "color_order hat 4 Eintraege, aber RGBCCT braucht 5"},
        {"RGBCCT", json{0, 1, 2, 3, 4, 0}, "color_order hat 6 Eintraege, aber RGBCCT braucht 5"},
        {"RGBW", json::array(), ""},
        {"RGB", json{0, 1, 9}, ""},  // only the count is checked
        {"RGBW", json{3, 2, 1, 0}, ""},
        {"RGBCCT", json{4, 3, 2, 1, 0}, ""},
        {"CCT", json{1, 0}, ""},
        {"CCT", nullptr, ""},
    };
    for (const auto& c : cases) {
        // Clearing in each round keeps the no-event check of a refused row valid wherever that row
        // stands in the table.
        h.clear_events();
        auto r = h.call("add_fixture", add_args(c.led_type, c.color_order).dump());
        if (c.error.empty()) {
            ASSERT_TRUE(r.ok) << c.led_type << " " << r.json;
            EXPECT_EQ(r.value()["led_type"], c.led_type);
            // A missing colour order and an explicit null are both stored as an empty array. A
            // given one comes back unchanged, so {0, 1, 9} stays {0, 1, 9} even though RGB has
            // three channels.
            const json stored = c.color_order && !c.color_order->is_null() ? *c.color_order : json::array();
            EXPECT_EQ(r.value()["color_order"], stored);
        } else {
            // The full text is compared, so the wording, the quoted input and the order of the
            // allowed types are all fixed here.
            EXPECT_EQ(r.text(), c.error) << c.led_type;
            EXPECT_TRUE(h.events().empty());
        }
    }
    // The type is checked before the device is looked up.
    auto bad = add_args("rgb");
    // Type and device are now both wrong, so the text that comes back shows which check runs
    // first.
    bad["deviceId"] = "missing";
    EXPECT_EQ(h.call("add_fixture", bad.dump()).text(), "Unbekannter LED-Typ: 'rgb'. Erlaubt: RGB, RGBW, RGBCCT, CCT");
    // A colour order entry outside 0..255 is refused by the argument reading.
    auto r = h.call("add_fixture", add_args("RGB", json{0, 1, 256}).dump());
    // Here only the failure and the argument's name in the text are fixed, not the full wording.
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text().find("colorOrder"), std::string::npos) << r.text();
}

// Runs in steps on one fixture: set everything, update without the optional arguments, clear the
// colour order, then send a bad corner. Each step relies on the values the one before it left
// behind.
TEST_F(FixtureCommands, UpdateReplacesTheMainFieldsAndOnlyTheOptionalOnesGiven) {
    // Starts as RGBW so that the four-entry colour order below fits the type.
    const auto id = add("RGBW");
    // Every optional argument gets a value other than its default, for example 2700 instead of
    // 4000 and 16 instead of 0. Otherwise a later reset to the defaults would go unnoticed. The
    // corner is sent here as an object with one key and a null value. Start address 0 and LED
    // count 0 are accepted.
    ASSERT_TRUE(h.call("update_fixture", json{{"deviceId", device},
                                              {"fixtureId", id},
                                              {"universe", 3},
                                              {"name", "N"},
                                              {"ledType", "RGBW"},
                                              {"startAddress", 0},
                                              {"ledCount", 0},
                                              {"pixelOffset", 5},
                                              {"colorOrder", {3, 2, 1, 0}},
                                              {"colorTemperatureKelvin", 2700},
                                              {"matrixBreite", 16},
                                              {"matrixSerpentin", false},
                                              {"matrixVertikal", true},
                                              {"matrixStart", {{"UntenRechts", nullptr}}}}
                                             .dump())
                    .ok);
    // Channel alignment and reverse have commands of their own. Both are switched from their
    // default false to true, so an update that reset them would show up below.
    ASSERT_TRUE(h.call("set_fixture_channel_align",
                       json{{"deviceId", device}, {"fixtureId", id}, {"channelAlign", true}}.dump())
                    .ok);
    ASSERT_TRUE(
        h.call("set_fixture_reverse", json{{"deviceId", device}, {"fixtureId", id}, {"reverse", true}}.dump()).ok);
    auto f = fixture();
    EXPECT_EQ(f["universe"], 3);
    EXPECT_EQ(f["start_address"], 0);
    EXPECT_EQ(f["led_count"], 0);
    EXPECT_EQ(f["color_order"], (json{3, 2, 1, 0}));
    EXPECT_EQ(f["color_temperature_kelvin"], 2700);
    EXPECT_EQ(f["matrix_breite"], 16);
    EXPECT_EQ(f["matrix_serpentin"], false);
    EXPECT_EQ(f["matrix_vertikal"], true);
    EXPECT_EQ(f["matrix_start"], "UntenRechts");

    // Without the optional arguments (absent or null) they keep their values;
    // id, channel alignment and reverse never change here.
    h.clear_events();
    // Most optional arguments are left out and matrixStart is sent as null, which covers both ways
    // of not giving a value. The type changes from RGBW to RGB while the colour order is absent.
    auto r = h.call("update_fixture", json{{"deviceId", device},
                                           {"fixtureId", id},
                                           {"universe", 4},
                                           {"name", "M"},
                                           {"ledType", "RGB"},
                                           {"startAddress", 1},
                                           {"ledCount", 10},
                                           {"pixelOffset", 0},
                                           {"matrixStart", nullptr}}
                                          .dump());
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, "null");
    EXPECT_EQ(h.events().size(), 1u);
    // The earlier copy still holds the values from before this update, so it has to be read again.
    f = fixture();
    EXPECT_EQ(f["id"], id);
    EXPECT_EQ(f["led_type"], "RGB");
    // The stored order keeps four entries while the type is now RGB, a pair that add_fixture
    // refuses. Code reading a fixture can't assume that the entry count matches the type.
    EXPECT_EQ(f["color_order"], (json{3, 2, 1, 0}));  // not re-checked against the new type either
    EXPECT_EQ(f["matrix_start"], "UntenRechts");
    EXPECT_EQ(f["matrix_breite"], 16);
    EXPECT_EQ(f["channel_align"], true);
    EXPECT_EQ(f["reverse"], true);

    // An empty colour order clears it; the corner also comes as a bare name.
    ASSERT_TRUE(h.call("update_fixture", json{{"deviceId", device},
                                              {"fixtureId", id},
                                              {"universe", 4},
                                              {"name", "M"},
                                              {"ledType", "RGB"},
                                              {"startAddress", 1},
                                              {"ledCount", 10},
                                              {"pixelOffset", 0},
                                              {"colorOrder", json::array()},
                                              {"matrixStart", "ObenRechts"}}
                                             .dump())
                    .ok);
    // An empty array counts as a given value and replaces the four entries, whereas leaving the
    // key out kept them.
    EXPECT_EQ(fixture()["color_order"], json::array());
    EXPECT_EQ(fixture()["matrix_start"], "ObenRechts");

    // A corner outside the four names is refused before the body runs.
    auto bad = h.call("update_fixture", json{{"deviceId", device},
                                             {"fixtureId", id},
                                             {"universe", 4},
                                             {"name", "M"},
                                             {"ledType", "RGB"},
                                             {"startAddress", 1},
                                             {"ledCount", 10},
                                             {"pixelOffset", 0},
                                             {"matrixStart", "Mitte"}}
                                            .dump());
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.text().find("matrixStart"), std::string::npos) << bad.text();
}

TEST_F(FixtureCommands, RemoveTakesTheFixtureOutOfEveryGroupOfItsDevice) {
    // The declarations run from left to right, so a, b and c stand at indices 0, 1 and 2 of the
    // device's fixtures.
    const auto a = add(), b = add(), c = add();
    // The first group lists a twice, so taking out just one occurrence would fail the check below.
    h.with_state([&](StateView& s) {
        s.devices[0].fixture_gruppen = {{"g1", "G1", {a, b, a, c}}, {"g2", "G2", {b, a}}};
    });
    h.clear_events();
    ASSERT_TRUE(h.call("remove_fixture", json{{"deviceId", device}, {"fixtureId", a}}.dump()).ok);
    auto d = h.call("list_devices").value()[0];
    ASSERT_EQ(d["fixtures"].size(), 2u);
    // The remaining fixtures close up and keep their order.
    EXPECT_EQ(d["fixtures"][0]["id"], b);
    EXPECT_EQ(d["fixtures"][1]["id"], c);
    // The first group goes from [a, b, a, c] to [b, c] and the second from [b, a] to [b], so the
    // remaining members keep their order as well.
    EXPECT_EQ(d["fixture_gruppen"][0]["fixture_ids"], (json{b, c}));
    EXPECT_EQ(d["fixture_gruppen"][1]["fixture_ids"], (json{b}));
    // One command gives one event, although the fixture list and two groups changed.
    EXPECT_EQ(h.events().size(), 1u);
}

TEST_F(FixtureCommands, NotFoundAndLockTexts) {
    // This fixture exists for the lock checks at the end, which need ids that would otherwise be
    // found.
    const auto id = add();
    h.clear_events();
    const auto device_text = "Device mit ID 'x' nicht gefunden";
    const auto fixture_text = "Fixture mit ID 'y' nicht gefunden";
    EXPECT_EQ(h.call("add_fixture",
                     [&] {
                         auto a = add_args();
                         a["deviceId"] = "x";
                         return a.dump();
                     }())
                  .text(),
              device_text);
    // Both ids are unknown and the device text comes back, so the device is looked up before the
    // fixture.
    EXPECT_EQ(h.call("remove_fixture", R"({"deviceId":"x","fixtureId":"y"})").text(), device_text);
    EXPECT_EQ(h.call("remove_fixture", json{{"deviceId", device}, {"fixtureId", "y"}}.dump()).text(), fixture_text);
    EXPECT_EQ(
        h.call("set_fixture_reverse", json{{"deviceId", device}, {"fixtureId", "y"}, {"reverse", true}}.dump()).text(),
        fixture_text);
    EXPECT_EQ(h.call("set_fixture_channel_align",
                     json{{"deviceId", device}, {"fixtureId", "y"}, {"channelAlign", true}}.dump())
                  .text(),
              fixture_text);
    EXPECT_EQ(h.call("update_fixture", json{{"deviceId", device},
                                            {"fixtureId", "y"},
                                            {"universe", 4},
                                            {"name", "M"},
                                            {"ledType", "RGB"},
                                            {"startAddress", 1},
                                            {"ledCount", 10},
                                            {"pixelOffset", 0}}
                                           .dump())
                  .text(),
              fixture_text);
    // Covers all the refused calls since clear_events: none of them announced a change.
    EXPECT_TRUE(h.events().empty());

    // Has to come last, because the commands sent after it fail to take the lock. The ids used
    // from here on are real, so the lock is the only reason left to refuse.
    h.poison_state();
    const std::string lock_text = "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside";
    EXPECT_EQ(h.call("add_fixture", add_args().dump()).text(), lock_text);
    EXPECT_EQ(h.call("remove_fixture", json{{"deviceId", device}, {"fixtureId", id}}.dump()).text(), lock_text);
    EXPECT_EQ(
        h.call("set_fixture_reverse", json{{"deviceId", device}, {"fixtureId", id}, {"reverse", true}}.dump()).text(),
        lock_text);
    EXPECT_TRUE(h.events().empty());
}

// The second device is a copy of the first, id included. The lookup stops at the first match, so
// the new fixture lands in devices[0] and the copy stays empty.
TEST_F(FixtureCommands, TwoDevicesWithOneIdChangeOnlyTheFirst) {
    h.with_state([&](StateView& s) { s.devices.push_back(s.devices[0]); });
    add();
    h.with_state([&](StateView& s) {
        EXPECT_EQ(s.devices[0].fixtures.size(), 1u);
        EXPECT_TRUE(s.devices[1].fixtures.empty());
    });
}

}  // namespace
