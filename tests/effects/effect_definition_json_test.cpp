/*
 * Checks the JSON form of an effect definition in both directions, against two golden files and
 * definitions built by hand. Most tests take a fixture's text, alter it with `replace_once` where
 * needed, parse it, and compare the resulting definition or the exact error text. Output is
 * compared as whole strings, so key order, blanks and number forms all count. Each test builds its
 * own data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/effect_definition_json.hpp"
#include "effects/effect_definition_samples.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fx = glowmere::effects;
namespace json = glowmere::json;
using fx::testing::read_fixture;

namespace {

// Replaces the one occurrence of `from` in `text`.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    // Replaces the first match without looking for a second, so `from` must be long enough to be
    // unique: `"name"` alone occurs in both the metadata and the author.
    const auto at = text.find(from);
    // EXPECT, because ASSERT needs a function returning void. A miss fails the test and returns
    // the text unchanged; without the npos check below, `replace` would throw.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// The expected values are built without the parser, so a mistake made alike by reader and writer
// cannot cancel out as it could in a round trip.
TEST(EffectDefinitionJson, GoldenFilesReadToTheirDefinitions) {
    auto minimal = fx::parse_effect_definition(read_fixture("builtin_minimal.hfx"));
    ASSERT_TRUE(minimal.ok()) << minimal.error();
    EXPECT_EQ(*minimal, fx::testing::builtin_minimal());

    auto full = fx::parse_effect_definition(read_fixture("lua_full.hfx"));
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(*full, fx::testing::lua_full());
}

TEST(EffectDefinitionJson, WritingGivesTheGoldenBytes) {
    for (auto [name, definition] : {std::pair{"builtin_minimal.hfx", fx::testing::builtin_minimal()},
                                    std::pair{"lua_full.hfx", fx::testing::lua_full()}}) {
        const std::string golden = read_fixture(name);
        ASSERT_FALSE(golden.empty()) << name;
        std::string written;
        fx::serialize_effect_definition_pretty(definition, written);
        EXPECT_EQ(written, golden) << name;
        // The document ends at its closing brace, without a final newline.
        EXPECT_EQ(written.back(), '}');
        // Read and written again: byte-identical.
        auto reread = fx::parse_effect_definition(written);
        ASSERT_TRUE(reread.ok()) << reread.error();
        EXPECT_EQ(fx::effect_definition_to_pretty_json(*reread), golden) << name;
    }
}

TEST(EffectDefinitionJson, NestedWritingContinuesAtTheWritersDepth) {
    // Inside a sequence the document stands two levels deep: every line after
    // the first gains four blanks.
    std::string out;
    json::Writer w(out, json::Layout::Indented, 2);
    fx::serialize_effect_definition_pretty(w, fx::testing::builtin_minimal());
    std::string expected = read_fixture("builtin_minimal.hfx");
    // An insertion adds no newline, so searching on from `at + 1` visits each line break once.
    for (std::size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 1)) {
        expected.insert(at + 1, "    ");
    }
    EXPECT_EQ(out, expected);
}

// Keys keep their declared order, and absent optionals are written as null rather than left out.
// The blanks in `Animated rainbow gradient` belong to a string and stay.
TEST(EffectDefinitionJson, CompactFormHasNoWhitespace) {
    const std::string compact = fx::effect_definition_to_compact_json(fx::testing::builtin_minimal());
    EXPECT_EQ(compact, R"({"hfx_version":"1.0","id":"regenbogen","metadata":{"name":"Rainbow","author":)"
                       R"({"name":"Glowmere","store_id":null,"url":null},"description":"Animated rainbow )"
                       R"(gradient","detailed_description":null,"version":"1.0.0","tags":[],"license":null,)"
                       R"("preview_image":null,"preview_animation":null,"created_at":"2024-01-01T00:00:00+)"
                       R"(00:00","updated_at":"2024-01-01T00:00:00+00:00"},"parameter":[],"computation":)"
                       R"({"model":"BuiltIn","effect_id":"regenbogen"},"capabilities":{"category":)"
                       R"("Animated","animated":true,"audio_reactive":false,"composite":false,)"
                       R"("min_leds":null,"dimensions":[]}})");
}

// Unlike the text writers, the value form sorts members at every depth: `effect_id` moves ahead of
// `model`, and `preview_animation` ahead of `preview_image`, as `a` sorts before `i`.
TEST(EffectDefinitionJson, JsonValueFormSortsKeysByteWise) {
    const json::Value value = fx::effect_definition_to_json_value(fx::testing::builtin_minimal());
    EXPECT_EQ(json::to_text(value, json::Layout::Compact),
              R"({"capabilities":{"animated":true,"audio_reactive":false,"category":"Animated",)"
              R"("composite":false,"dimensions":[],"min_leds":null},"computation":{"effect_id":)"
              R"("regenbogen","model":"BuiltIn"},"hfx_version":"1.0","id":"regenbogen",)"
              R"("metadata":{"author":{"name":"Glowmere","store_id":null,"url":null},)"
              R"("created_at":"2024-01-01T00:00:00+00:00","description":"Animated rainbow )"
              R"(gradient","detailed_description":null,"license":null,"name":"Rainbow",)"
              R"("preview_animation":null,"preview_image":null,"tags":[],"updated_at":)"
              R"("2024-01-01T00:00:00+00:00","version":"1.0.0"},"parameter":[]})");
    // Parameter definitions inside the value form keep the same value forms.
    const json::Value full = fx::effect_definition_to_json_value(fx::testing::lua_full());
    // Index 1 is `tempo`, so this relies on the parameter order in `lua_full()`. Its whole-number
    // floats keep their fraction (`10.0`, `0.0`). The pointer refers into `full`, which must
    // outlive it.
    const json::Value* first = &full.find("parameter")->items()[1];
    EXPECT_EQ(json::to_text(*first, json::Layout::Compact),
              R"({"automatable":true,"description":null,"group":null,"id":"tempo","name":"Tempo",)"
              R"("param_type":{"config":{"default":0.1,"max":10.0,"min":0.0,"step":0.05,)"
              R"("unit":"Hz"},"type":"Float"}})");
}

TEST(EffectDefinitionJson, KeysInAnyOrderAndUnknownKeysAnywhere) {
    // `effect_id` and the other variant's `source_code` come before `model`, so the reader cannot
    // rely on knowing the variant when it meets them. The unknown keys include nested values that
    // must be skipped whole, and optionals such as `store_id` and `license` are left out.
    const std::string shuffled = R"({
  "extra_top": {"a": [1, {"b": null}]},
  "capabilities": {"dimensions": [], "min_leds": null, "composite": false, "audio_reactive": false,
                   "animated": true, "category": "Animated", "future": 1},
  "computation": {"effect_id": "regenbogen", "source_code": "ignored", "model": "BuiltIn", "x": []},
  "parameter": [],
  "metadata": {"updated_at": "2024-01-01T00:00:00+00:00", "created_at": "2024-01-01T00:00:00+00:00",
               "tags": [], "version": "1.0.0", "description": "Animated rainbow gradient",
               "author": {"url": null, "name": "Glowmere", "avatar": "x"}, "name": "Rainbow",
               "rating": 5},
  "id": "regenbogen",
  "hfx_version": "1.0"
}
  )";
    auto parsed = fx::parse_effect_definition(shuffled);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, fx::testing::builtin_minimal());
    // Written back in declared order, `model` first, without the unknown keys.
    EXPECT_EQ(fx::effect_definition_to_pretty_json(*parsed), read_fixture("builtin_minimal.hfx"));
}

TEST(EffectDefinitionJson, LuaModelDropsTheOtherVariantsMember) {
    // `effect_id` stays in the text behind the new members, so the object holds members of both
    // variants and `model` alone decides.
    const std::string text = replace_once(read_fixture("builtin_minimal.hfx"), R"("model": "BuiltIn",)",
                                          R"("model": "Lua", "source_code": "x = 1",)");
    auto parsed = fx::parse_effect_definition(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->computation, fx::ComputationModel(fx::LuaComputation{"x = 1"}));
    const std::string written = fx::effect_definition_to_compact_json(*parsed);
    // The closing brace straight after `source_code` shows that `effect_id` was not carried into
    // the output.
    EXPECT_NE(written.find(R"("computation":{"model":"Lua","source_code":"x = 1"})"), std::string::npos);
}

TEST(EffectDefinitionJson, MinLedsZeroAndNullAreDistinct) {
    auto zero = fx::parse_effect_definition(
        replace_once(read_fixture("builtin_minimal.hfx"), R"("min_leds": null)", R"("min_leds": 0)"));
    ASSERT_TRUE(zero.ok()) << zero.error();
    EXPECT_EQ(zero->capabilities.min_leds, std::uint64_t{0});
    // This is 2^64 - 1, the largest u64. A double has 53 bits of precision and would round it to
    // 2^64, so the number must not pass through one.
    auto largest = fx::parse_effect_definition(replace_once(read_fixture("builtin_minimal.hfx"), R"("min_leds": null)",
                                                            R"("min_leds": 18446744073709551615)"));
    ASSERT_TRUE(largest.ok()) << largest.error();
    EXPECT_EQ(largest->capabilities.min_leds, UINT64_MAX);
    // Takes out the whole line with its comma; `dimensions` still follows, so the JSON stays
    // valid.
    auto absent =
        fx::parse_effect_definition(replace_once(read_fixture("builtin_minimal.hfx"), "    \"min_leds\": null,\n", ""));
    ASSERT_TRUE(absent.ok()) << absent.error();
    EXPECT_EQ(absent->capabilities.min_leds, std::nullopt);
}

TEST(EffectDefinitionJson, AbsentOptionalsReadAsNone) {
    std::string text = read_fixture("builtin_minimal.hfx");
    for (const char* line :
         {"      \"store_id\": null,\n", "    \"detailed_description\": null,\n", "    \"license\": null,\n",
          "    \"preview_image\": null,\n", "    \"preview_animation\": null,\n"}) {
        text = replace_once(text, line, "");
    }
    // With `store_id` and `url` gone, `name` is the author's last member and must lose its comma,
    // as JSON allows none before a closing brace.
    text = replace_once(text, "\"name\": \"Glowmere\",", "\"name\": \"Glowmere\"");
    text = replace_once(text, "      \"url\": null\n", "");
    auto parsed = fx::parse_effect_definition(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, fx::testing::builtin_minimal());
}

// Every refusal with its text and position (lines and columns of the golden
// file's layout).
TEST(EffectDefinitionJson, RefusalsNameTheFaultAndItsPosition) {
    const std::string base = read_fixture("builtin_minimal.hfx");
    // One change to the golden text and the complete message it must give.
    struct Case {
        std::string from;
        std::string to;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"("hfx_version": "1.0")", R"("x_version": "1.0")", "missing field `hfx_version` at line 34 column 1"},
        {R"(  "id": "regenbogen",)", "  \"id\": \"a\",\n  \"id\": \"b\",", "duplicate field `id` at line 4 column 6"},
        {R"("model": "BuiltIn")", R"("model": "x")",
         "unknown variant `x`, expected `BuiltIn` or `Lua` at line 23 column 16"},
        {R"("model": "BuiltIn")", R"("model": "builtin")",
         "unknown variant `builtin`, expected `BuiltIn` or `Lua` at line 23 column 22"},
        {"    \"model\": \"BuiltIn\",\n", "", "missing field `model` at line 24 column 3"},
        {R"("model": "BuiltIn",)", R"("model": "BuiltIn", "model": "BuiltIn",)",
         "duplicate field `model` at line 23 column 31"},
        {R"("model": "BuiltIn")", R"("model": "Lua")", "missing field `source_code` at line 25 column 3"},
        {R"("category": "Animated")", R"("category": "tool")",
         "unknown variant `tool`, expected one of `Static`, `Animated`, `Reactive`, "
         "`Composite`, `Tool` at line 27 column 22"},
        {R"("min_leds": null)", R"("min_leds": -1)", "invalid value: integer `-1`, expected u64 at line 31 column 18"},
        {R"("min_leds": null)", R"("min_leds": 1.5)",
         "invalid type: floating point `1.5`, expected u64 at line 31 column 19"},
        {R"("min_leds": null)", R"("min_leds": 8.0)",
         "invalid type: floating point `8.0`, expected u64 at line 31 column 19"},
        {R"("dimensions": [])", R"("dimensions": ["strip1d"])",
         "unknown variant `strip1d`, expected `Strip1D` or `Matrix2D` at line 32 column 28"},
        {"    \"min_leds\": null,\n    \"dimensions\": []", "    \"min_leds\": null",
         "missing field `dimensions` at line 32 column 3"},
        {R"("parameter": [])", R"("parameters": [])", "missing field `parameter` at line 34 column 1"},
        {R"("animated": true)", R"("animated": "true")",
         "invalid type: string \"true\", expected a boolean at line 28 column 22"},
        {R"("version": "1.0.0")", R"("version": 1)",
         "invalid type: integer `1`, expected a string at line 13 column 16"},
        {R"("tags": [])", R"("tags": {})", "invalid type: map, expected a sequence at line 14 column 13"},
        {"    \"author\": {\n      \"name\": \"Glowmere\",\n      \"store_id\": null,\n"
         "      \"url\": null\n    },",
         "    \"author\": null,", "invalid type: null, expected struct AuthorInfo at line 6 column 18"},
        {"\n}", "\n} {}", "trailing characters at line 34 column 3"},
        {"\n}", "\n}\n\"x\"", "trailing characters at line 35 column 1"},
    };
    for (const Case& c : cases) {
        // Each case starts again from `base`, so the changes do not add up.
        auto parsed = fx::parse_effect_definition(replace_once(base, c.from, c.to));
        ASSERT_FALSE(parsed.ok()) << c.to;
        EXPECT_EQ(parsed.error(), c.error) << c.to;
    }
    // Blanks and newlines after the document are fine.
    EXPECT_TRUE(fx::parse_effect_definition(base + " \n\t\r\n").ok());
    // Nothing has been read yet, hence column 0; columns within a line count from 1.
    EXPECT_EQ(fx::parse_effect_definition("").error(), "EOF while parsing a value at line 1 column 0");
}

// These members are plain strings whose form is not checked, so an empty version and the word
// `gestern` come back unchanged. Their type still counts: the refusals above include an integer
// `version`.
TEST(EffectDefinitionJson, AnyTextIsAcceptedForVersionsAndTimeStamps) {
    std::string text = read_fixture("builtin_minimal.hfx");
    text = replace_once(text, R"("hfx_version": "1.0")", R"("hfx_version": "")");
    text = replace_once(text, R"("version": "1.0.0")", R"("version": "")");
    text = replace_once(text, R"("created_at": "2024-01-01T00:00:00+00:00")", R"("created_at": "gestern")");
    auto parsed = fx::parse_effect_definition(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->hfx_version, "");
    EXPECT_EQ(parsed->metadata.created_at, "gestern");
}

TEST(EffectDefinitionJson, ModelAndDimensionNamesAreExact) {
    auto parse = [](const char* text) { return json::parse(text).value(); };
    EXPECT_EQ(fx::visit_layout_dimensions_name(parse(R"("Matrix2D")")).value(), fx::EffectDimension::Matrix2D);
    EXPECT_FALSE(fx::visit_layout_dimensions_name(parse(R"("matrix2d")")).ok());
    EXPECT_EQ(fx::visit_computation_model_tag(parse(R"("Lua")")).value(), fx::ComputationModelTag::Lua);
    // The visitor is called directly on a parsed value, so its message lacks the line and column
    // that `parse_effect_definition` reports for the same fault.
    EXPECT_EQ(fx::visit_computation_model_tag(parse(R"("lua")")).error().message,
              "unknown variant `lua`, expected `BuiltIn` or `Lua`");
}

// Edits the copy in a list element, a parameter and the text inside the variant. If any of these
// shared storage with `source`, the last comparison would show the edit.
TEST(EffectDefinitionJson, CloneSharesNothing) {
    const fx::EffectDefinition source = fx::testing::lua_full();
    fx::EffectDefinition copy = fx::clone_effect_definition(source);
    EXPECT_EQ(copy, source);
    copy.metadata.tags[0] = "anders";
    copy.parameter[0].name = "anders";
    std::get<fx::LuaComputation>(copy.computation).source_code.clear();
    EXPECT_EQ(source, fx::testing::lua_full());
}
