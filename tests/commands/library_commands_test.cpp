// The script library and preset commands through the dispatcher: round trips
// through their files, and refusals that leave a file byte for byte as it was.

#include <regex>

#include "command_harness.hpp"
#include "project/store_test_support.hpp"

using glowmere::testing::CommandHarness;
using nlohmann::json;

namespace {

// Saves, updates, deletes and clears scripts and presets through the dispatcher, and checks each
// step both by the answer and by the bytes in the data file. A save answers with a new id, which
// the later update and delete calls take to find the entry again. A change that succeeds answers
// with JSON null, and a refusal with a German text. To show that a refusal wrote nothing, the
// tests read the file before and after it and compare the two strings.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
// Matches a date and time that end in +00:00, so a stamp ending in Z fails. The fraction of a
// second is either absent or exactly 3, 6 or 9 digits: 12:00:00.123+00:00 passes,
// 12:00:00.12+00:00 does not.
const std::regex kStamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)");

// gtest builds a new fixture for each test, so no test sees the entries of another. home_ is
// declared before h_ and is therefore built first and destroyed last, which keeps the data
// directory in place for the whole life of the harness.
class LibraryCommands : public ::testing::Test {
protected:
    std::string library_file() const { return glowmere::test::read_file(home_.file("skript_bibliothek.json")); }
    std::string preset_file() const { return glowmere::test::read_file(home_.file("voreinstellungen.json")); }

    glowmere::test::TempDataHome home_;
    CommandHarness h_{CommandHarness::Options{.render_loop = false}};
};

}  // namespace

TEST_F(LibraryCommands, ScriptsRoundTripThroughTheFile) {
    // A file that does not exist yet reads as an empty list rather than an error, and reading must
    // not create it.
    EXPECT_EQ(h_.call("load_script_library").text(), "[]");
    EXPECT_FALSE(std::filesystem::exists(home_.file("skript_bibliothek.json")));

    auto saved = h_.call("save_script_to_library",
                         R"({"name":"Glut","description":"","sourceCode":"function render() end","parameterJson":""})");
    ASSERT_TRUE(saved.ok) << saved.json;
    const std::string id = saved.text();
    // kUuid takes lowercase hex only, with 4 as the version digit and 8, 9, a or b at the start of
    // the fourth group.
    EXPECT_TRUE(std::regex_match(id, kUuid));
    // The name is the same as before on purpose: names may repeat, and only the id tells the two
    // entries apart.
    const std::string second =
        h_.call("save_script_to_library", R"({"name":"Glut","description":"d","sourceCode":"x","parameterJson":"[]"})")
            .text();

    auto scripts = json::parse(h_.call("load_script_library").text());
    ASSERT_EQ(scripts.size(), 2u);
    // New entries go to the end, so index 0 stays the first script through the update below.
    EXPECT_EQ(scripts[0]["id"], id);
    EXPECT_EQ(scripts[1]["id"], second);
    // An empty parameter text is kept as an empty string and does not turn into null.
    EXPECT_EQ(scripts[0]["parameter_json"], "");
    // Copied into a string of its own, because scripts is assigned anew after the update and the
    // old stamp is still needed then.
    const std::string created = scripts[0]["created_at"];
    EXPECT_TRUE(std::regex_match(created, kStamp)) << created;
    EXPECT_EQ(scripts[0]["updated_at"], created);
    // The file: indented, version 1, the seven members in order.
    EXPECT_EQ(library_file().rfind("{\n  \"version\": 1,\n  \"skripte\": [\n    {\n      \"id\": \"" + id +
                                       "\",\n      \"name\": \"Glut\",",
                                   0),
              0u);

    ASSERT_EQ(
        h_.call("update_script_in_library",
                json{{"id", id}, {"name", "Neu"}, {"description", "n"}, {"sourceCode", "y"}, {"parameterJson", "[]"}}
                    .dump())
            .json,
        "null");
    scripts = json::parse(h_.call("load_script_library").text());
    EXPECT_EQ(scripts[0]["name"], "Neu");
    // An update replaces the texts in place but must keep the time of creation.
    EXPECT_EQ(scripts[0]["created_at"], created);

    ASSERT_EQ(h_.call("delete_script_from_library", json{{"id", id}}.dump()).json, "null");
    EXPECT_EQ(json::parse(h_.call("load_script_library").text()).size(), 1u);
}

TEST_F(LibraryCommands, ScriptRefusalsLeaveTheFileUnchanged) {
    ASSERT_TRUE(
        h_.call("save_script_to_library", R"({"name":"a","description":"","sourceCode":"","parameterJson":""})").ok);
    // Taken after a successful save, so the comparison is against a file with a real entry and not
    // against a missing one.
    const std::string before = library_file();
    EXPECT_EQ(h_.call("update_script_in_library",
                      R"({"id":"nope","name":"n","description":"d","sourceCode":"s","parameterJson":"[]"})")
                  .text(),
              "Skript mit ID 'nope' nicht gefunden");
    EXPECT_EQ(h_.call("delete_script_from_library", R"({"id":"nope"})").text(), "Skript mit ID 'nope' nicht gefunden");
    EXPECT_EQ(library_file(), before);

    // Well-formed JSON that lacks the list. Reading and deleting must both refuse it, and the
    // delete must not repair or overwrite the file.
    glowmere::test::write_file(home_.file("skript_bibliothek.json"), "{\"version\":1}");
    for (const char* command : {"load_script_library", "delete_script_from_library"}) {
        // Both commands get the same arguments; the id that load_script_library has no use for
        // does not stop it from reaching the file.
        auto r = h_.call(command, R"({"id":"x"})");
        EXPECT_EQ(r.text().rfind("Bibliothek-JSON ungueltig: missing field `skripte`", 0), 0u) << r.json;
    }
    EXPECT_EQ(library_file(), "{\"version\":1}");
}

TEST_F(LibraryCommands, PresetsRoundTripThroughTheFile) {
    EXPECT_EQ(h_.call("load_presets").text(), "[]");
    auto saved = h_.call(
        "save_preset",
        R"({"name":"Look","description":"","slotsJson":"[]","color":"#ff0000","sequenceJson":"{\"id\":\"s\"}"})");
    ASSERT_TRUE(saved.ok) << saved.json;
    const std::string id = saved.text();
    EXPECT_TRUE(std::regex_match(id, kUuid));
    auto presets = json::parse(h_.call("load_presets").text());
    ASSERT_EQ(presets.size(), 1u);
    // The sequence travels as a string that holds JSON, and comes back as that same string, not as
    // a nested object.
    EXPECT_EQ(presets[0]["sequence_json"], "{\"id\":\"s\"}");
    EXPECT_EQ(presets[0].begin().key(), "color");  // nlohmann sorts; the text keeps the declared order:
    EXPECT_EQ(h_.call("load_presets")
                  .text()
                  .rfind("[{\"id\":\"" + id +
                             "\",\"name\":\"Look\",\"description\":\"\",\"slots_json\":\"[]\",\"color\":\"#ff0000\","
                             "\"created_at\":",
                         0),
              0u);

    // Updating without a sequence drops it.
    ASSERT_EQ(h_.call("update_preset", json{{"id", id},
                                            {"name", "L2"},
                                            {"description", "d"},
                                            {"slotsJson", "[1]"},
                                            {"color", "c"},
                                            {"sequenceJson", nullptr}}
                                           .dump())
                  .json,
              "null");
    presets = json::parse(h_.call("load_presets").text());
    // The member stays in the record with the value null, rather than keeping the old sequence.
    EXPECT_TRUE(presets[0]["sequence_json"].is_null());
    EXPECT_EQ(presets[0]["name"], "L2");

    // From here to the comparison below come three refusals in a row: two unknown ids and one text
    // without a version. None of them may touch the file.
    const std::string before = preset_file();
    EXPECT_EQ(h_.call("delete_preset", R"({"id":"nope"})").text(), "Preset mit ID 'nope' nicht gefunden");
    EXPECT_EQ(
        h_.call("update_preset", R"({"id":"nope","name":"n","description":"d","slotsJson":"[]","color":"c"})").text(),
        "Preset mit ID 'nope' nicht gefunden");
    EXPECT_EQ(h_.call("write_presets", R"({"presetsJson":"{}"})")
                  .text()
                  .rfind("Preset-JSON ungueltig: missing field `version`", 0),
              0u);
    EXPECT_EQ(preset_file(), before);

    ASSERT_EQ(h_.call("delete_preset", json{{"id", id}}.dump()).json, "null");
    EXPECT_EQ(h_.call("load_presets").text(), "[]");
}

TEST_F(LibraryCommands, WriteAndClearPresetsNeedNoReadableFile) {
    glowmere::test::write_file(home_.file("voreinstellungen.json"), "kaputt");
    EXPECT_EQ(h_.call("load_presets").text().rfind("Voreinstellungen-JSON ungueltig: ", 0), 0u);
    // Two presets share the id p, which write_presets accepts, and the version is 3 so that it can
    // be told from the 2 that clear_presets writes.
    const std::string two_same =
        R"({"version":3,"voreinstellungen":[{"id":"p","name":"a","description":"","slots_json":"[]","color":"","created_at":"","updated_at":""},{"id":"p","name":"b","description":"","slots_json":"[]","color":"","created_at":"","updated_at":""}]})";
    // This replaces the whole file without reading the old one, so it works although load_presets
    // has just failed on the same file.
    ASSERT_EQ(h_.call("write_presets", json{{"presetsJson", two_same}}.dump()).json, "null");
    EXPECT_EQ(preset_file().rfind("{\n  \"version\": 3,", 0), 0u);  // the version as given
    ASSERT_TRUE(h_.call("update_preset", R"({"id":"p","name":"c","description":"","slotsJson":"[]","color":""})").ok);
    auto presets = json::parse(h_.call("load_presets").text());
    // With a repeated id an update changes the first match only: a becomes c while b stays.
    EXPECT_EQ(presets[0]["name"], "c");
    EXPECT_EQ(presets[1]["name"], "b");
    // A delete, unlike an update, takes out every entry with the id, so both go in one call.
    ASSERT_TRUE(h_.call("delete_preset", R"({"id":"p"})").ok);
    EXPECT_EQ(h_.call("load_presets").text(), "[]");

    ASSERT_EQ(h_.call("clear_presets").json, "null");
    // Clearing writes a new empty file with version 2, whatever version the file had before.
    EXPECT_EQ(preset_file(), "{\n  \"version\": 2,\n  \"voreinstellungen\": []\n}");
}
