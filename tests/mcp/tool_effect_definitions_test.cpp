/*
 * Checks the two kinds of effect definition that the MCP tools build: one for a built-in effect,
 * compared as a complete JSON text, and one around a Lua source, compared field by field because
 * its id is new on every call.
 */
#include <gtest/gtest.h>

#include "effects/effect_definition_json.hpp"
#include "mcp/tool_effect_definitions.hpp"

namespace fx = glowmere::effects;
using namespace glowmere::mcp;

TEST(McpEffectDefinitions, BuiltInByAnyId) {
    // The id is taken as given: it comes back as the id, the name, the computation's effect_id and
    // the end of the description.
    const auto d = mcp_builtin_effect_definition("gibtsnicht");
    // Written down from the definition table, members in their JSON order.
    EXPECT_EQ(fx::effect_definition_to_pretty_json(d),
              R"({
  "hfx_version": "1.0.0",
  "id": "gibtsnicht",
  "metadata": {
    "name": "gibtsnicht",
    "author": {
      "name": "Glowmere",
      "store_id": null,
      "url": null
    },
    "description": "Built-in effect: gibtsnicht",
    "detailed_description": null,
    "version": "1.0.0",
    "tags": [],
    "license": "MIT",
    "preview_image": null,
    "preview_animation": null,
    "created_at": "2025-01-01T00:00:00Z",
    "updated_at": "2025-01-01T00:00:00Z"
  },
  "parameter": [],
  "computation": {
    "model": "BuiltIn",
    "effect_id": "gibtsnicht"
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
})");
}

TEST(McpEffectDefinitions, AroundAScript) {
    const auto d = mcp_script_effect_definition("Glow", "function render() end", {});
    // 36 characters is a UUID with its hyphens. Index 14 (8 + 1 + 4 + 1) holds the version digit,
    // and 4 stands for a random one.
    EXPECT_EQ(d.id.size(), 36u);
    EXPECT_EQ(d.id[14], '4');
    EXPECT_EQ(d.metadata.name, "Glow");
    EXPECT_EQ(d.metadata.author.name, "MCP");
    EXPECT_EQ(d.metadata.description, "Lua script effect via MCP");
    EXPECT_EQ(d.metadata.tags, (std::vector<std::string>{"lua", "mcp"}));
    EXPECT_FALSE(d.metadata.license.has_value());
    EXPECT_FALSE(d.metadata.created_at.empty());
    // The two times need the same length, not the same value.
    EXPECT_EQ(d.metadata.created_at.size(), d.metadata.updated_at.size());
    const auto* lua = std::get_if<fx::LuaComputation>(&d.computation);
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(lua->source_code, "function render() end");
    // An empty source is accepted too, and the same name does not lead to the same id.
    EXPECT_NE(mcp_script_effect_definition("Glow", "", {}).id, d.id);
}
