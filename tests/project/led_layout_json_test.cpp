/*
 * Checks how the LED layout is read from and written to JSON. Reading is lenient about form:
 * missing keys get defaults, English key names and arrays in field order are accepted, and unknown
 * keys are skipped. Writing uses the German keys, and its indented output must read back to an
 * equal layout. Wrong types, ranges, lengths and duplicate fields are refused with the exact
 * message and position.
 */
#include <gtest/gtest.h>

#include "project/led_layout_json.hpp"

namespace gp = glowmere::project;

namespace {

// Returns a marker on success, so a text that should have been refused fails the comparison
// instead of reaching error().
std::string error_of(std::string_view text) {
    auto r = gp::deserialize_led_layout(text);
    return r.ok() ? std::string("<ok>") : r.error();
}

// A failed read is recorded with the parser's message, and an empty layout is returned so that the
// test can go on without dereferencing a failed result.
gp::LedLayout read(std::string_view text) {
    auto r = gp::deserialize_led_layout(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? *r : gp::LedLayout{};
}

}  // namespace

TEST(LedLayoutJson, DefaultsAndCanvas) {
    auto empty = read("{}");
    EXPECT_TRUE(empty.fixture_positionen.empty());
    EXPECT_TRUE(empty.vorschau_sichtbar);
    EXPECT_FALSE(empty.canvas.has_value());
    // An explicit null means the same as a missing key: no canvas at all.
    EXPECT_FALSE(read(R"({"canvas":null})").canvas.has_value());

    auto canvas = read(R"({"canvas":{}})").canvas;
    ASSERT_TRUE(canvas.has_value());
    // An empty object, unlike null, does create a canvas, 100 by 100 with no padding and no
    // placements.
    EXPECT_EQ(*canvas, (gp::CanvasConfig{100, 100, 0, {}}));

    // Placement b uses the array form with two values, so its rotation falls back to 0. Key a
    // comes twice, which a map accepts although a repeated struct field is refused.
    auto placed =
        read(R"({"canvas":{"platzierungen":{"a":{"x":-3,"y":2},"b":[3,4],"a":{"x":5,"y":6,"rotation":90}}}})");
    EXPECT_EQ(placed.canvas->platzierungen.at("a"), (gp::CanvasPlatzierung{5, 6, 90}));  // later entry wins
    EXPECT_EQ(placed.canvas->platzierungen.at("b"), (gp::CanvasPlatzierung{3, 4, 0}));
}

TEST(LedLayoutJson, EnglishKeysReadAndGermanKeysWritten) {
    // Both English keys fill the same fields as the German ones. The unknown key holds nested
    // values, so skipping it must consume a whole array and not just one token.
    auto layout = read(R"({"fixture_positions":{"f1":{"x":0,"y":0.5}},"preview_visible":false,"unknown":[1,{"x":2}]})");
    EXPECT_EQ(layout.fixture_positionen.at("f1"), (gp::FixturePosition{0.0, 0.5}));
    EXPECT_FALSE(layout.vorschau_sichtbar);
    std::string out;
    glowmere::json::Writer w(out, glowmere::json::Layout::Compact);
    write_value(w, layout);
    // The x read as the integer 0 comes out as 0.0 because the field is floating point. A missing
    // canvas is written as null rather than left out.
    EXPECT_EQ(out, R"({"fixture_positionen":{"f1":{"x":0.0,"y":0.5}},"vorschau_sichtbar":false,"canvas":null})");

    // The array gives the fields in the order they are written: positions, visibility, canvas.
    auto array_form = read(R"([{}, false, null])");
    EXPECT_FALSE(array_form.vorschau_sichtbar);
    EXPECT_FALSE(array_form.canvas.has_value());
}

TEST(LedLayoutJson, CanvasCompactAndIndented) {
    gp::CanvasConfig canvas{20, 10, 2, {{"m", {-1, 7, 270}}}};
    EXPECT_EQ(gp::serialize_canvas_config_compact(canvas),
              R"({"breite":20,"hoehe":10,"polsterung":2,"platzierungen":{"m":{"x":-1,"y":7,"rotation":270}}})");
    gp::LedLayout layout;
    layout.canvas = canvas;
    std::string out;
    glowmere::json::Writer w(out, glowmere::json::Layout::Indented);
    write_value(w, layout);
    EXPECT_EQ(
        out,
        "{\n  \"fixture_positionen\": {},\n  \"vorschau_sichtbar\": true,\n  \"canvas\": {\n    \"breite\": 20,\n"
        "    \"hoehe\": 10,\n    \"polsterung\": 2,\n    \"platzierungen\": {\n      \"m\": {\n        \"x\": -1,\n"
        "        \"y\": 7,\n        \"rotation\": 270\n      }\n    }\n  }\n}");
    // Reading the indented text back must give an equal layout, including the negative x and the
    // rotation.
    EXPECT_EQ(read(out), layout);
}

TEST(LedLayoutJson, Refusals) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The column is where the reader notices the problem. A missing field is reported at the
    // closing brace of its object, so y is missed at column 39. A duplicate is reported at the end
    // of the second key, before its value: preview_visible ends at column 43, and the message uses
    // the German name because both keys stand for one field.
    const Case cases[] = {
        {R"({"canvas":{"platzierungen":{"a":{"x":1.5,"y":0}}}})",
         "invalid type: floating point `1.5`, expected i32 at line 1 column 40"},
        {R"({"canvas":{"platzierungen":{"a":{"x":1,"y":0,"rotation":70000}}}})",
         "invalid value: integer `70000`, expected u16 at line 1 column 61"},
        {R"({"canvas":{"platzierungen":{"a":{"x":1}}}})", "missing field `y` at line 1 column 39"},
        {R"({"canvas":{"platzierungen":{"a":{}}}})", "missing field `x` at line 1 column 34"},
        {R"({"fixture_positionen":{"a":{"x":1}}})", "missing field `y` at line 1 column 34"},
        {R"({"canvas":{"platzierungen":{"a":[1]}}})",
         "invalid length 1, expected struct CanvasPlatzierung with 3 elements at line 1 column 35"},
        {R"({"fixture_positionen":{"a":[1]}})",
         "invalid length 1, expected struct FixturePosition with 2 elements at line 1 column 30"},
        {R"({"vorschau_sichtbar":true,"preview_visible":false})",
         "duplicate field `vorschau_sichtbar` at line 1 column 43"},
        {R"({"fixture_positions":{},"fixture_positionen":{}})",
         "duplicate field `fixture_positionen` at line 1 column 44"},
        {R"({"canvas":{"breite":-1}})", "invalid value: integer `-1`, expected u32 at line 1 column 22"},
        {R"({"canvas":5})", "invalid type: integer `5`, expected struct CanvasConfig at line 1 column 11"},
        {R"({"fixture_positionen":[]})", "invalid type: sequence, expected a map at line 1 column 23"},
        {R"({"vorschau_sichtbar":1})", "invalid type: integer `1`, expected a boolean at line 1 column 22"},
        {R"({"fixture_positionen":{"a":{"x":"0","y":0}}})",
         "invalid type: string \"0\", expected f64 at line 1 column 35"},
        {"true", "invalid type: boolean `true`, expected struct LedLayout at line 1 column 4"},
        {R"({"canvas":{"platzierungen":{"a":[1,2,3,4]}}})", "trailing characters at line 1 column 40"},
    };
    // The input is printed on a mismatch, since the cases have no names.
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}
