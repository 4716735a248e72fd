// The definition a built-in effect is started from: fixed labels, no
// parameters of its own, an animated 1-D effect, whatever the id.

#include "operations/builtin_effect_definition.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace effects = glowmere::effects;
namespace operations = glowmere::operations;

TEST(BuiltinEffectDefinition, FixedLabelsAndTheIdAsGiven) {
    // One function serves every id, even an unknown or an empty one. Whether the effect exists has
    // to be found out later, by whoever makes it.
    for (const char* id : {"feuer", "no-such-effect", ""}) {
        const auto d = operations::builtin_effect_definition(id);
        // get_if gives null when the variant holds another kind of computation, so the assertion
        // has to come before the id is read.
        const auto* computation = std::get_if<effects::BuiltInComputation>(&d.computation);
        ASSERT_NE(computation, nullptr) << id;
        EXPECT_EQ(computation->effect_id, id);  // neither looked up nor checked
        EXPECT_EQ(d.metadata.author.name, "Glowmere");
        // This prefix is German, while the definition made for MCP says "Built-in effect: ". The
        // two texts must stay apart. With the empty id the description ends in the colon and the
        // space.
        EXPECT_EQ(d.metadata.description, std::string("Eingebauter Effekt: ") + id);
        EXPECT_EQ(d.id, id);
        EXPECT_EQ(d.metadata.name, id);
        EXPECT_EQ(d.metadata.version, "1.0.0");
        EXPECT_EQ(d.metadata.license, "MIT");
        EXPECT_TRUE(d.metadata.tags.empty());
        EXPECT_EQ(d.metadata.created_at, "2025-01-01T00:00:00Z");
        EXPECT_EQ(d.metadata.updated_at, "2025-01-01T00:00:00Z");
        EXPECT_EQ(d.capabilities.category, effects::EffectCategory::Animated);
        EXPECT_FALSE(d.capabilities.audio_reactive);
        EXPECT_FALSE(d.capabilities.composite);
        EXPECT_FALSE(d.capabilities.min_leds.has_value());
        EXPECT_TRUE(d.parameter.empty());
        EXPECT_TRUE(d.capabilities.animated);
        EXPECT_EQ(d.capabilities.dimensions,
                  (std::vector<effects::EffectDimension>{effects::EffectDimension::Strip1D}));
    }
}
