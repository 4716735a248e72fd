/*
 * Saves and loads project files in a temporary directory and compares the written text with golden
 * files, and the reader's errors with exact messages and columns. Saving parses the project,
 * stamps a new saved_at and writes a normalised form, while loading checks the text and hands it
 * back untouched. Because the stamp changes with each save, mask_saved_at replaces it before a
 * golden comparison. The last test skips the disk and feeds the reader directly.
 */
#include <gtest/gtest.h>

#include <regex>

#include "project/project_file.hpp"
#include "project/project_io.hpp"
#include "store_test_support.hpp"

namespace gp = glowmere::project;
namespace gt = glowmere::test;

namespace {

using gt::golden;

// The smallest project used here: a version and the four metadata fields. Its saved_at lies far in
// the past, so a save that kept it would be noticed. Tests also extend this text by removing the
// final brace.
const std::string kMinimal =
    R"({"format_version":1,"metadata":{"name":"Demo","created_at":"2025-01-31T09:15:02+00:00","saved_at":"2000-01-01T00:00:00+00:00","studio_version":"0.1.0"}})";

// Replaces the saved_at value by the placeholder after checking its form.
std::string mask_saved_at(std::string text) {
    // Group 1 is the value. The single space after the colon matches the indented layout that
    // saving writes, not the compact form of kMinimal.
    static const std::regex saved_at(R"re("saved_at": "([^"]*)")re");
    // Accepts whole seconds or a fraction of exactly 3, 6 or 9 digits, and requires the UTC offset
    // to be written as +00:00, not Z.
    static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(text, m, saved_at));
    // EXPECT_TRUE does not stop the function, so without this return the code below would go on
    // with an empty match.
    if (m.empty()) return text;
    EXPECT_TRUE(std::regex_match(m[1].str(), stamp)) << m[1].str();
    return std::regex_replace(text, saved_at, R"("saved_at": "<SAVED_AT>")");
}

// Gives the reader's message, or "<ok>" for accepted text, so that an unexpected success shows up
// as a plain string mismatch.
std::string reader_error(std::string_view text) {
    auto r = gp::deserialize_project_file(text);
    return r.ok() ? std::string("<ok>") : r.error();
}

// GoogleTest builds a new fixture object for each test, so files written by one test are not seen
// by another.
class ProjectFileTest : public ::testing::Test {
protected:
    gt::TempDataHome home;
    std::filesystem::path path(const std::string& name) { return home.root() / name; }
};

}  // namespace

TEST_F(ProjectFileTest, MinimalProjectSavedWithAllTwelveKeys) {
    ASSERT_TRUE(gp::save_project(kMinimal, path("p.glowmere")).ok());
    const std::string saved = gt::read_file(path("p.glowmere"));
    EXPECT_EQ(mask_saved_at(saved), golden("project_minimal_saved.json"));
    EXPECT_EQ(saved.find("2000-01-01"), std::string::npos);  // saved_at replaced
}

TEST_F(ProjectFileTest, FullProjectDropsUnknownKeysAndSortsGenericValues) {
    ASSERT_TRUE(gp::save_project(golden("project_full_input.json"), path("full.glowmere")).ok());
    EXPECT_EQ(mask_saved_at(gt::read_file(path("full.glowmere"))), golden("project_full_saved.json"));
}

TEST_F(ProjectFileTest, PassedThroughValuesKeepEachKeyOnceWithItsLaterValue) {
    std::string project = kMinimal;
    // Removes the closing brace of kMinimal so that more keys can follow; the appended text brings
    // its own brace.
    project.pop_back();
    project += R"(,"cues":[{"b":1,"a":2,"b":3}],"voreinstellungen":[{"id":"x","name":"n","id":"y"}]})";
    ASSERT_TRUE(gp::save_project(project, path("dup.glowmere")).ok());
    const std::string saved = gt::read_file(path("dup.glowmere"));
    // The input order is b=1, a=2, b=3. The output has a=2 and then b=3: keys are sorted, and the
    // later of two equal keys wins.
    EXPECT_NE(saved.find("\"cues\": [\n    {\n      \"a\": 2,\n      \"b\": 3\n    }\n  ]"), std::string::npos)
        << saved;
    // The same rule for presets: id is first "x", then "y", and a single id with "y" is left.
    EXPECT_NE(saved.find("\"voreinstellungen\": [\n    {\n      \"id\": \"y\",\n      \"name\": \"n\"\n    }\n  ]"),
              std::string::npos)
        << saved;
}

TEST_F(ProjectFileTest, LoadReturnsTextUnchangedAndChecksTheVersion) {
    // Outer whitespace, an unusual key order and the unknown key x would not survive parsing and
    // writing again. Equality therefore shows that load returns the file's own text.
    const std::string v1 =
        "  {\"selected_segment_id\": 1, \"metadata\":{\"name\":\"a\",\"created_at\":\"b\",\"saved_at\":\"c\","
        "\"studio_version\":\"d\"},\"format_version\":1,\"x\":[]}\n\t";
    gt::write_file(path("v1.glowmere"), v1);
    EXPECT_EQ(gp::load_project(path("v1.glowmere")).value(), v1);

    // Version 0 passes because the check has just an upper limit. The metadata is given as an
    // array, whose four values are taken by position.
    gt::write_file(path("v0.glowmere"), R"({"format_version":0,"metadata":["a","b","c","d"]})");
    EXPECT_TRUE(gp::load_project(path("v0.glowmere")).ok());

    const std::string v2 = golden("project_full_input.json");  // version 2
    gt::write_file(path("v2.glowmere"), v2);
    auto refused = gp::load_project(path("v2.glowmere"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Nicht unterstuetzte Format-Version: 2. Maximal unterstuetzt: 1");
    // saving does not check the version
    EXPECT_TRUE(gp::save_project(v2, path("v2-saved.glowmere")).ok());
}

TEST_F(ProjectFileTest, LoadErrors) {
    auto missing = gp::load_project(path("nope.glowmere"));
    EXPECT_EQ(missing.ok() ? "" : missing.error(), "Datei konnte nicht gelesen werden: No such file or directory");
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 is an ordinary "(" and no continuation
    // byte. The refusal comes from reading the file, before any JSON error.
    gt::write_file(path("bad-utf8.glowmere"), "{\"a\":\"\xC3\x28\"}");
    auto utf8 = gp::load_project(path("bad-utf8.glowmere"));
    EXPECT_EQ(utf8.ok() ? "" : utf8.error(), "Datei konnte nicht gelesen werden: stream did not contain valid UTF-8");
    // An empty file can be read, so this is a parse error. No byte was consumed, hence column 0.
    gt::write_file(path("empty.glowmere"), "");
    auto empty = gp::load_project(path("empty.glowmere"));
    EXPECT_EQ(empty.ok() ? "" : empty.error(), "Ungueltige Projektdatei: EOF while parsing a value at line 1 column 0");
}

TEST_F(ProjectFileTest, SaveErrorsLeaveTheOldFile) {
    // The project is checked before the file is opened for writing, so refused input creates no
    // file. Column 2 is the closing brace, where the missing field is noticed.
    auto invalid = gp::save_project("{}", path("x.glowmere"));
    EXPECT_EQ(invalid.ok() ? "" : invalid.error(),
              "Ungueltige Projektdatei: missing field `format_version` at line 1 column 2");
    EXPECT_FALSE(std::filesystem::exists(path("x.glowmere")));

    // Saving does not create parent directories; it reports the system error instead.
    auto no_dir = gp::save_project(kMinimal, path("missing-dir/x.glowmere"));
    EXPECT_EQ(no_dir.ok() ? "" : no_dir.error(), "Datei konnte nicht geschrieben werden: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(path("missing-dir")));

    gt::write_file(path("keep.glowmere"), "old content");
    {
        // Limited to this block so that the simulated fault ends before the old file is read back.
        // "File too large" is the system text for EFBIG.
        gt::SimulatedFullDisk full;
        auto result = gp::save_project(kMinimal, path("keep.glowmere"));
        EXPECT_EQ(result.ok() ? "" : result.error(), "Datei konnte nicht geschrieben werden: File too large");
    }
    EXPECT_EQ(gt::read_file(path("keep.glowmere")), "old content");
}

TEST(ProjectFileReader, Refusals) {
    const std::string meta = R"("metadata":{"name":"a","created_at":"b","saved_at":"c","studio_version":"d"})";
    // One refused text with its message. The column is worked out from the marker instead of being
    // counted by hand, so changing the shared metadata does not shift any expected number.
    struct Case {
        std::string text;
        std::string message;
        std::string marker;  // the error stands at its last byte
    };
    // Example for the first row: in {"x":1} the marker "1}" starts at offset 5 and is 2 long, so
    // the expected column is 7, the closing brace. Missing fields are reported at the end of their
    // object, wrong values at the value itself.
    const std::vector<Case> cases = {
        {R"({"x":1})", "missing field `format_version`", "1}"},
        {R"({"format_version":1,"metadata":{"name":"a","saved_at":"c"}})", "missing field `created_at`", R"("c"})"},
        {R"({"format_version":1.0,)" + meta + "}", "invalid type: floating point `1.0`, expected u32", "1.0"},
        {R"({"format_version":-1,)" + meta + "}", "invalid value: integer `-1`, expected u32", "-1"},
        {R"({"format_version":1,)" + meta + R"(,"effect":null})",
         "invalid type: null, expected struct EffectConfiguration", "null"},
        {R"({"format_version":1,)" + meta + R"(,"effect":[]})",
         "invalid length 0, expected struct EffectConfiguration with 3 elements", "[]"},
        {R"({"format_version":1,)" + meta + R"(,"metadata":{}})", "duplicate field `metadata`", R"(},"metadata")"},
        {R"({"format_version":1,)" + meta + R"(,"target_fps":60.5})",
         "invalid type: floating point `60.5`, expected u32", "60.5"},
        {R"({"format_version":1,)" + meta + R"(,"audio_settings":{"gain":"x"}})",
         "invalid type: string \"x\", expected f32", R"("x")"},
        {R"({"format_version":1,)" + meta + R"(,"audio_settings":{"agc":1}})",
         "invalid type: integer `1`, expected a boolean", R"("agc":1)"},
        {R"({"format_version":1,)" + meta + R"(,"ui_state":{"zoom_level":null}})", "invalid type: null, expected f64",
         "null"},
        {R"({"format_version":1,)" + meta + R"(,"cues":null})", "invalid type: null, expected a sequence", "null"},
        {R"({"format_version":1,)" + meta + R"(,"sequences":{}})", "invalid type: map, expected a sequence",
         R"("sequences":{)"},
        {R"({"format_version":1,)" + meta + R"(,"effect":{"parameter":[]}})", "invalid type: sequence, expected a map",
         "["},
        {R"({"format_version":1,)" + meta + R"(,"led_layout":null})", "invalid type: null, expected struct LedLayout",
         "null"},
        {R"({"format_version":1,)" + meta + "} x", "trailing characters", "x"},
        {"[1]", "invalid length 1, expected struct ProjectFile with 12 elements", "]"},
        {R"([1,["a"]])", "invalid length 1, expected struct ProjectMetadata with 4 elements", R"("a"])"},
        {R"("text")", "invalid type: string \"text\", expected struct ProjectFile", R"("text")"},
    };
    for (const auto& c : cases) {
        // Finds the first occurrence, so a marker must not also appear earlier in the text, for
        // instance inside the metadata.
        const auto at = c.text.find(c.marker);
        // A marker that is not found would give npos, and the sum below would wrap round to a
        // meaningless column.
        ASSERT_NE(at, std::string::npos) << c.marker;
        // a marker that starts with '[' or '{' marks the opening bracket itself
        const bool opening = c.marker == "{" || c.marker == "[";
        const auto column = opening ? at + 1 : at + c.marker.size();
        EXPECT_EQ(reader_error(c.text), c.message + " at line 1 column " + std::to_string(column)) << c.text;
    }
    EXPECT_EQ(reader_error(""), "EOF while parsing a value at line 1 column 0");
    // Null is allowed for this field, unlike for cues, effect or led_layout in the table above.
    auto accepted = gp::deserialize_project_file(R"({"format_version":1,)" + meta + R"(,"active_sequence_id":null})");
    EXPECT_TRUE(accepted.ok());
}
