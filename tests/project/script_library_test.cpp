/*
 * Exercises the script library, a JSON file that is read, changed and written back by the save,
 * update and delete calls. The calls take no path, so the tests depend on the temporary data home
 * to place the file. Results are checked through the returned values and through the exact file
 * content. An error must leave the file as it was, whether it comes from an unknown id, malformed
 * content or a failed write.
 */
#include <gtest/gtest.h>

#include "project/script_library.hpp"
#include "store_test_support.hpp"

namespace gp = glowmere::project;
namespace gt = glowmere::test;

namespace {

using gt::error_of;

// The library calls find the file through the data home, so home has to exist before the first of
// them runs.
class ScriptLibraryStore : public ::testing::Test {
protected:
    gt::TempDataHome home;
    std::filesystem::path file() const { return home.file("skript_bibliothek.json"); }
    void put(const std::string& text) { gt::write_file(file(), text); }
};

// Covers several cases at once: a version other than 1, an unknown key, one script as an object
// and one as an array of seven values, and the same id "s1" twice.
const std::string kTwoScripts =
    R"({"version":7,"skripte":[)"
    R"({"id":"s1","name":"A","description":"","source_code":"function render() end","parameter_json":"[]","created_at":"2020-01-01T00:00:00+00:00","updated_at":"2020-01-01T00:00:00+00:00","extra":1},)"
    R"(["s1","B","","","[]","c","u"]]})";

}  // namespace

TEST_F(ScriptLibraryStore, FirstSaveCreatesVersionOneFile) {
    // A missing file counts as an empty library, and loading does not create it.
    EXPECT_EQ(gp::load_script_library().value(), "[]");
    EXPECT_FALSE(std::filesystem::exists(file()));
    auto id = gp::save_script_to_library("Welle", "sanft", "-- @params: []\nfunction render() end", "[]");
    ASSERT_TRUE(id.ok()) << id.error();
    // 36 characters is the length of a UUID in text form with its hyphens.
    EXPECT_EQ(id->size(), 36u);
    auto lib = gp::read_script_library().value();
    EXPECT_EQ(lib.version, 1u);
    ASSERT_EQ(lib.skripte.size(), 1u);
    const auto& s = lib.skripte[0];
    // A new script gets the same time in both fields; an update later moves just updated_at.
    EXPECT_EQ(s.created_at, s.updated_at);
    EXPECT_EQ(
        gt::read_file(file()),
        "{\n  \"version\": 1,\n  \"skripte\": [\n    {\n      \"id\": \"" + *id +
            "\",\n      \"name\": \"Welle\",\n      \"description\": \"sanft\",\n      \"source_code\": \"-- @params: "
            "[]\\nfunction render() end\",\n      \"parameter_json\": \"[]\",\n      \"created_at\": \"" +
            s.created_at + "\",\n      \"updated_at\": \"" + s.updated_at + "\"\n    }\n  ]\n}");
    // Loading returns the bare script array in compact form, without the version wrapper that the
    // file has.
    EXPECT_EQ(
        gp::load_script_library().value(),
        R"([{"id":")" + *id +
            R"(","name":"Welle","description":"sanft","source_code":"-- @params: []\nfunction render() end","parameter_json":"[]","created_at":")" +
            s.created_at + R"(","updated_at":")" + s.updated_at + R"("}])");
}

TEST_F(ScriptLibraryStore, UpdateKeepsVersionIdAndCreation) {
    put(kTwoScripts);
    // Ids are compared with case, so "S1" does not match "s1".
    auto unknown = gp::update_script_in_library("S1", "x", "", "", "[]");
    EXPECT_EQ(unknown.ok() ? "" : unknown.error(), "Skript mit ID 'S1' nicht gefunden");
    // A rewrite would change the layout and drop the extra key, so equal text shows that the file
    // was not written.
    EXPECT_EQ(gt::read_file(file()), kTwoScripts);

    ASSERT_TRUE(gp::update_script_in_library("s1", "Neu", "d", "src", "[1]").ok());
    auto lib = gp::read_script_library().value();
    EXPECT_EQ(lib.version, 7u);
    EXPECT_EQ(lib.skripte[0].name, "Neu");  // the first of the two with that id
    EXPECT_EQ(lib.skripte[0].created_at, "2020-01-01T00:00:00+00:00");
    // Compares strings. The stamps start with the year and go down to smaller units, so text order
    // follows time order.
    EXPECT_GT(lib.skripte[0].updated_at, lib.skripte[0].created_at);
    EXPECT_EQ(lib.skripte[1].name, "B");
    // The unknown key was ignored on reading and is gone once the library is written again.
    EXPECT_EQ(gt::read_file(file()).find("extra"), std::string::npos);
}

TEST_F(ScriptLibraryStore, DeleteRemovesEveryMatch) {
    put(kTwoScripts);
    auto unknown = gp::delete_script_from_library("zz");
    EXPECT_EQ(unknown.ok() ? "" : unknown.error(), "Skript mit ID 'zz' nicht gefunden");
    EXPECT_EQ(gt::read_file(file()), kTwoScripts);
    // Unlike the update, which changes the first match, deletion removes both scripts with this
    // id. The emptied file stays and keeps version 7.
    ASSERT_TRUE(gp::delete_script_from_library("s1").ok());
    EXPECT_EQ(gt::read_file(file()), "{\n  \"version\": 7,\n  \"skripte\": []\n}");
}

TEST_F(ScriptLibraryStore, MalformedFileFailsEveryCommand) {
    put(R"({"skripte":[]})");
    const std::string missing_version = "Bibliothek-JSON ungueltig: missing field `version` at line 1 column 14";
    EXPECT_EQ(error_of(gp::load_script_library()), missing_version);
    // Saving reads the existing library first, so it fails on the same error and cannot overwrite
    // a file it did not understand.
    EXPECT_EQ(error_of(gp::save_script_to_library("a", "", "", "")), missing_version);
    auto del = gp::delete_script_from_library("x");
    EXPECT_EQ(del.ok() ? "" : del.error(), missing_version);
    EXPECT_EQ(gt::read_file(file()), R"({"skripte":[]})");  // never replaced by an empty library

    // Six values where seven are needed. Column 49 is the bracket that closes the inner array.
    put(R"({"version":1,"skripte":[["a","b","c","d","e","f"]]})");
    EXPECT_EQ(
        error_of(gp::load_script_library()),
        "Bibliothek-JSON ungueltig: invalid length 6, expected struct SavedScript with 7 elements at line 1 column 49");
    put(R"([1])");
    EXPECT_EQ(error_of(gp::load_script_library()),
              "Bibliothek-JSON ungueltig: invalid length 1, expected struct ScriptLibrary with 2 elements at line 1 "
              "column 3");
    put(R"({"version":1,"skripte":[]} 1)");
    EXPECT_EQ(error_of(gp::load_script_library()),
              "Bibliothek-JSON ungueltig: trailing characters at line 1 column 28");
    // E2 82 is the start of a three-byte UTF-8 character whose last byte is absent, so reading
    // fails before parsing.
    put("{\"version\":1,\"skripte\":[],\"x\":\"\xe2\x82\"}");
    EXPECT_EQ(error_of(gp::load_script_library()),
              "Bibliothek konnte nicht gelesen werden: stream did not contain valid UTF-8");
}

TEST_F(ScriptLibraryStore, FailedWritesKeepThePreviousFile) {
    put(kTwoScripts);
    // Set up after put(), so that the starting file is written without the fault. It stays in
    // force for the three calls below.
    gt::SimulatedFullDisk full;
    const std::string expected = "Bibliothek konnte nicht geschrieben werden: File too large";
    EXPECT_EQ(error_of(gp::save_script_to_library("a", "", "", "")), expected);
    auto update = gp::update_script_in_library("s1", "x", "", "", "");
    EXPECT_EQ(update.ok() ? "" : update.error(), expected);
    auto del = gp::delete_script_from_library("s1");
    EXPECT_EQ(del.ok() ? "" : del.error(), expected);
    EXPECT_EQ(gt::read_file(file()), kTwoScripts);
}
