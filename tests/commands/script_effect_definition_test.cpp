// Each way a script arrives labels its definition in its own way; the script
// itself is kept as given.

#include "commands/script_effect_definition.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace commands = glowmere::commands;
namespace effects = glowmere::effects;

// Builds definitions through the two script entry points, live and effect file, and compares the
// metadata of each with a table row. The live form is tried without and with a name, so the first
// row pins the fallback name. All rows pass the same source text, which must come back unchanged
// inside the computation.
TEST(ScriptEffectDefinition, EachArrivalKeepsItsLabelsAndTheScript) {
    struct Case {
        effects::EffectDefinition definition;
        std::string name, author, description;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {commands::live_script_definition(std::nullopt, "src", {}),
         "Custom Lua Script",
         "User",
         "Custom Lua Script Effect",
         {"lua"}},
        {commands::live_script_definition("Glow", "src", {}), "Glow", "User", "Custom Lua Script Effect", {"lua"}},
        {commands::effect_file_script_definition("Glow", "soft light", "src", {}),
         "Glow",
         "User",
         "soft light",
         {"skript"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "/" + c.author);
        const auto& m = c.definition.metadata;
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(m.author.name, c.author);
        EXPECT_EQ(m.description, c.description);
        EXPECT_EQ(m.tags, c.tags);
        const auto* lua = std::get_if<effects::LuaComputation>(&c.definition.computation);
        // Stops the test when the computation holds another alternative, since get_if then returns
        // null and the next line dereferences it.
        ASSERT_NE(lua, nullptr);
        EXPECT_EQ(lua->source_code, "src");
        EXPECT_FALSE(m.created_at.empty());
        EXPECT_FALSE(m.updated_at.empty());
    }
}
