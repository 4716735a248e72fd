/*
 * Checks the preset store against a real file in a temporary data home. Reading turns the older
 * version 1 form into version 2 and tries to write the result back; adding, updating and deleting
 * read the file, change the list and write it whole. Many checks compare the exact bytes on disk,
 * because what a failed operation leaves there matters as much as its message. The write functions
 * report a failure, whereas the rewrite after a conversion stays silent.
 */
#include <gtest/gtest.h>

#include "project/preset_store.hpp"
#include "store_test_support.hpp"

namespace gp = glowmere::project;
namespace gt = glowmere::test;

namespace {

using gt::error_of;
using gt::golden;

// Spelled out as the name expected on disk; a store using another name would not find the files
// placed here.
const char* kFileName = "voreinstellungen.json";

class PresetStore : public ::testing::Test {
protected:
    gt::TempDataHome home;
    std::filesystem::path file() const { return home.file(kFileName); }
    // Writes past the store, so a test can place older, newer or broken text that the store itself
    // would not produce.
    void put(const std::string& text) { gt::write_file(file(), text); }
};

// A version above the 2 that the store writes for a new file, with an unknown key x in the preset.
// The compact layout also differs from the store's indented output, so any rewrite would show.
const std::string kVersion3 =
    R"({"version":3,"voreinstellungen":[{"id":"p1","name":"A","description":"","slots_json":"[]","color":"#fff","created_at":"2020-01-01T00:00:00+00:00","updated_at":"2020-01-01T00:00:00+00:00","sequence_json":"{\"id\":\"s\"}","x":1}]})";

}  // namespace

TEST_F(PresetStore, NoFileReadsEmptyAndFirstAddCreatesIt) {
    auto empty = gp::read_presets_file();
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, (gp::PresetCollection{2, {}}));
    // Reading must not even create the directory; the first add does that.
    EXPECT_FALSE(std::filesystem::exists(home.app_dir()));
    EXPECT_EQ(gp::load_presets_json().value(), "[]");

    auto id = gp::add_preset_entry("Look", "beschreibung", R"([{"x":1}])", "#123456", std::nullopt);
    ASSERT_TRUE(id.ok()) << id.error();
    ASSERT_EQ(id->size(), 36u);
    // In a UUID of groups 8-4-4-4-12 the character at index 14 is the version digit, and 4 marks a
    // random one.
    EXPECT_EQ((*id)[14], '4');
    auto stored = gp::read_presets_file().value();
    EXPECT_EQ(stored.version, 2u);
    ASSERT_EQ(stored.voreinstellungen.size(), 1u);
    const auto& p = stored.voreinstellungen[0];
    EXPECT_EQ(p.id, *id);
    // A new preset carries the same time in both fields.
    EXPECT_EQ(p.created_at, p.updated_at);
    EXPECT_FALSE(p.sequence_json.has_value());
    // Only the list is returned, without the version. slots_json stays a string, so its quotes are
    // escaped, and a missing sequence is written as null.
    EXPECT_EQ(
        gp::load_presets_json().value(),
        R"([{"id":")" + *id +
            R"(","name":"Look","description":"beschreibung","slots_json":"[{\"x\":1}]","color":"#123456","created_at":")" +
            p.created_at + R"(","updated_at":")" + p.updated_at + R"(","sequence_json":null}])");
}

TEST_F(PresetStore, OlderFormIsConvertedAndRewritten) {
    put(golden("presets_v1.json"));
    auto read = gp::read_presets_file();
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->voreinstellungen.size(), 2u);
    EXPECT_EQ(read->version, 2u);
    EXPECT_EQ(read->voreinstellungen[0].id, "old-1");
    // The old effect text is put into the slots as it stands, even where it is not JSON. The
    // conversion therefore does not fail on it, but the resulting slots_json need not parse.
    EXPECT_EQ(read->voreinstellungen[1].slots_json,
              R"([{"effekt_definition":not json,"parameter":{},"target_fixture_ids":null}])");
    // A mere read has changed the file: the converted form replaces the old one.
    EXPECT_EQ(gt::read_file(file()), golden("presets_v1_converted.json"));
}

TEST_F(PresetStore, VersionOneWithEmptyListIsRewrittenAsVersionTwo) {
    // The list is empty, so nothing in it tells the two forms apart; the version number alone has
    // to trigger the rewrite.
    put(R"({"version":1,"voreinstellungen":[]})");
    EXPECT_EQ(gp::read_presets_file().value(), (gp::PresetCollection{2, {}}));
    EXPECT_EQ(gt::read_file(file()), "{\n  \"version\": 2,\n  \"voreinstellungen\": []\n}");
}

TEST_F(PresetStore, FailedRewriteAfterConversionIsSilent) {
    put(golden("presets_v1.json"));
    {
        // The full disk lasts for this block. The read still succeeds with both converted presets,
        // and the file keeps its old form, ready to be converted again on the next read.
        gt::SimulatedFullDisk full;
        auto read = gp::read_presets_file();
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->voreinstellungen.size(), 2u);
    }
    EXPECT_EQ(gt::read_file(file()), golden("presets_v1.json"));
}

TEST_F(PresetStore, NewerVersionKeptAndUnknownKeysDropped) {
    put(kVersion3);
    auto read = gp::read_presets_file().value();
    EXPECT_EQ(read.version, 3u);
    EXPECT_EQ(read.voreinstellungen.at(0).sequence_json, std::optional<std::string>(R"({"id":"s"})"));
    ASSERT_TRUE(gp::add_preset_entry("B", "", "[]", "#000", std::string_view("{}")).ok());
    const std::string text = gt::read_file(file());
    // The add keeps the higher version number instead of lowering it to 2. rfind with position 0
    // only matches at the start of the text.
    EXPECT_EQ(text.rfind("{\n  \"version\": 3,\n", 0), 0u);
    // The file is written from the parsed presets, so a key the reader skipped is lost with the
    // first change.
    EXPECT_EQ(text.find("\"x\""), std::string::npos);
    EXPECT_EQ(gp::read_presets_file().value().voreinstellungen.at(1).sequence_json, std::optional<std::string>("{}"));
}

TEST_F(PresetStore, ReadErrors) {
    // An empty file is an error, unlike a missing one, which reads as an empty collection.
    put("");
    EXPECT_EQ(error_of(gp::read_presets_file()),
              "Voreinstellungen-JSON ungueltig: EOF while parsing a value at line 1 column 0");
    // Whitespace alone is reported at the end of the text, here after the two blanks of the second
    // line.
    put(" \n  ");
    EXPECT_EQ(error_of(gp::read_presets_file()),
              "Voreinstellungen-JSON ungueltig: EOF while parsing a value at line 2 column 2");
    put("5");
    EXPECT_EQ(error_of(gp::read_presets_file()),
              "Voreinstellungen-JSON ungueltig: invalid type: integer `5`, expected struct PresetCollectionV1 at line "
              "1 column 1");
    put("{}");
    EXPECT_EQ(error_of(gp::read_presets_file()),
              "Voreinstellungen-JSON ungueltig: missing field `version` at line 1 column 2");
    // current presets under version 1: the older form's reader speaks
    put(R"({"version":1,"voreinstellungen":[{"id":"p","name":"n","description":"","slots_json":"[]","color":"","created_at":"","updated_at":""}]})");
    const auto message = error_of(gp::read_presets_file());
    EXPECT_EQ(
        message.rfind("Voreinstellungen-JSON ungueltig: missing field `effekt_definition_json` at line 1 column ", 0),
        0u)
        << message;
    // The byte 0xFF cannot occur in UTF-8. The text is refused before it is parsed, hence the
    // message about reading and not the one about invalid JSON.
    put("{\"version\":2,\"voreinstellungen\":[\"\xff\"]}");
    EXPECT_EQ(error_of(gp::read_presets_file()),
              "Voreinstellungen konnten nicht gelesen werden: stream did not contain valid UTF-8");
    // every operation reports the read error and writes nothing
    EXPECT_EQ(error_of(gp::add_preset_entry("a", "", "[]", "", std::nullopt)),
              "Voreinstellungen konnten nicht gelesen werden: stream did not contain valid UTF-8");
}

TEST_F(PresetStore, UpdateAndDelete) {
    put(kVersion3);
    // Ids are compared with regard to case, so P1 does not find p1.
    auto wrong_case = gp::update_preset_entry("P1", "x", "", "[]", "", std::nullopt);
    EXPECT_EQ(wrong_case.ok() ? "" : wrong_case.error(), "Preset mit ID 'P1' nicht gefunden");
    // The bytes are unchanged, so the failed update did not write the file at all.
    EXPECT_EQ(gt::read_file(file()), kVersion3);

    ASSERT_TRUE(gp::update_preset_entry("p1", "Neu", "d", "[1]", "#abc", std::nullopt).ok());
    auto p = gp::read_presets_file().value().voreinstellungen.at(0);
    EXPECT_EQ(p.name, "Neu");
    EXPECT_EQ(p.slots_json, "[1]");
    EXPECT_FALSE(p.sequence_json.has_value());  // the show became a look
    EXPECT_EQ(p.created_at, "2020-01-01T00:00:00+00:00");
    // Comparing the texts works because both times use the same year-first form, where text order
    // is time order.
    EXPECT_GT(p.updated_at, p.created_at);

    auto unknown = gp::delete_preset_entry("nope");
    EXPECT_EQ(unknown.ok() ? "" : unknown.error(), "Preset mit ID 'nope' nicht gefunden");
    ASSERT_TRUE(gp::add_preset_entry("B", "", "[]", "", std::nullopt).ok());
    ASSERT_TRUE(gp::delete_preset_entry("p1").ok());
    auto left = gp::read_presets_file().value().voreinstellungen;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "B");
}

TEST_F(PresetStore, WritePresetsAndClear) {
    // The text is parsed before anything is stored. The field is missed at the closing brace,
    // column 13.
    auto bad = gp::write_presets_json(R"({"version":2})");
    EXPECT_EQ(bad.ok() ? "" : bad.error(),
              "Preset-JSON ungueltig: missing field `voreinstellungen` at line 1 column 13");
    // A preset may also come as an array in field order. Seven values end at updated_at, and the
    // optional sequence may be left out.
    ASSERT_TRUE(gp::write_presets_json(R"({"version":2,"voreinstellungen":[["i","n","d","[]","c","a","b"]]})").ok());
    EXPECT_EQ(gp::read_presets_file().value().voreinstellungen.at(0).id, "i");
    ASSERT_TRUE(gp::clear_presets().ok());
    // Clearing writes an empty collection instead of deleting the file.
    EXPECT_EQ(gt::read_file(file()), "{\n  \"version\": 2,\n  \"voreinstellungen\": []\n}");
}

TEST_F(PresetStore, FailedWritesKeepThePreviousFile) {
    put(kVersion3);
    // Stays in force until the test ends, so all four operations meet the failing write.
    gt::SimulatedFullDisk full;
    const std::string expected = "Voreinstellungen konnten nicht geschrieben werden: File too large";
    EXPECT_EQ(error_of(gp::add_preset_entry("a", "", "[]", "", std::nullopt)), expected);
    auto update = gp::update_preset_entry("p1", "x", "", "[]", "", std::nullopt);
    EXPECT_EQ(update.ok() ? "" : update.error(), expected);
    auto del = gp::delete_preset_entry("p1");
    EXPECT_EQ(del.ok() ? "" : del.error(), expected);
    auto clear = gp::clear_presets();
    EXPECT_EQ(clear.ok() ? "" : clear.error(), expected);
    // Four failed writes leave the old bytes intact. Truncating the file in place before writing
    // would already have lost them.
    EXPECT_EQ(gt::read_file(file()), kVersion3);
}
