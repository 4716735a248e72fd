/*
 * Builds the definition that wraps a Lua script and compares its indented JSON with a fixed text,
 * including key order and null members. The id and the time stamps change from run to run, so they
 * are first checked against patterns and then put into the expected text in place of its markers.
 */
#include "effects/scripted_effect_definition.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "effects/effect_definition_json.hpp"

namespace fx = glowmere::effects;

namespace {

// The whole indented text with the id and the two time stamps put in by hand.
constexpr const char* kExpected = R"({
  "hfx_version": "1.0.0",
  "id": "<id>",
  "metadata": {
    "name": "Glut",
    "author": {
      "name": "User",
      "store_id": null,
      "url": null
    },
    "description": "Warmes Gluehen",
    "detailed_description": null,
    "version": "1.0.0",
    "tags": [
      "skript"
    ],
    "license": null,
    "preview_image": null,
    "preview_animation": null,
    "created_at": "<now>",
    "updated_at": "<now>"
  },
  "parameter": [],
  "computation": {
    "model": "Lua",
    "source_code": "function render() end"
  },
  "capabilities": {
    "category": "Animated",
    "animated": true,
    "audio_reactive": false,
    "composite": false,
    "min_leds": null,
    "dimensions": [
      "Strip1D"
    ]
  }
})";

}  // namespace

TEST(ScriptedEffectDefinition, HasTheFixedValuesAroundTheScript) {
    // The braces give name, author, description and tags; the empty last argument becomes the
    // empty "parameter" list.
    auto d =
        fx::scripted_effect_definition({"Glut", "User", "Warmes Gluehen", {"skript"}}, "function render() end", {});
    // A random (version 4) UUID in lower case: the third group starts with 4, the fourth with 8,
    // 9, a or b.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(d.id, uuid)) << d.id;
    // RFC 3339 in UTC, offset written +00:00, a fraction of 3, 6 or 9 digits only when not zero.
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)");
    EXPECT_TRUE(std::regex_match(d.metadata.created_at, stamp)) << d.metadata.created_at;
    // The two stamps must be equal, because the template below fills both markers from created_at.
    EXPECT_EQ(d.metadata.created_at, d.metadata.updated_at);

    std::string text;
    fx::serialize_effect_definition_pretty(d, text);
    std::string expected = kExpected;
    expected.replace(expected.find("<id>"), 4, d.id);
    // Each pass replaces the first marker still left, so the second pass reaches "updated_at".
    for (int i = 0; i < 2; ++i) expected.replace(expected.find("<now>"), 5, d.metadata.created_at);
    EXPECT_EQ(text, expected);
}

TEST(ScriptedEffectDefinition, EveryDefinitionGetsItsOwnId) {
    // Both calls get the same input, so an id derived from the content would repeat here.
    auto a = fx::scripted_effect_definition({"A", "User", "", {"lua"}}, "", {});
    auto b = fx::scripted_effect_definition({"A", "User", "", {"lua"}}, "", {});
    EXPECT_NE(a.id, b.id);
}
