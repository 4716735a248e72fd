/*
 * Checks the parts used to read a slot snapshot: the mapping from a key to a field, and the
 * readers that turn an already parsed member into an effect definition or a parameter map. The
 * reader tests parse a text, pass the tree or one of its members on, and compare the result with a
 * sample or the error with its exact message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/effect_definition_json.hpp"
#include "effects/effect_definition_samples.hpp"
#include "effects/slot_snapshot_fields.hpp"
#include "json/reader.hpp"

namespace fx = glowmere::effects;
namespace json = glowmere::json;

TEST(SlotSnapshotFields, KeyNamesAndTheGermanAlias) {
    EXPECT_EQ(fx::visit_slot_snapshot_field("effect_definition"), fx::SlotSnapshotField::EffectDefinition);
    EXPECT_EQ(fx::visit_slot_snapshot_field("effekt_definition"), fx::SlotSnapshotField::EffectDefinition);
    EXPECT_EQ(fx::visit_slot_snapshot_field("parameter"), fx::SlotSnapshotField::Parameter);
    EXPECT_EQ(fx::visit_slot_snapshot_field("target_fixture_ids"), fx::SlotSnapshotField::TargetFixtureIds);
    // An unknown key is skipped rather than reported as an error. The match is exact: one extra
    // "s" or a capital letter is enough to miss.
    EXPECT_EQ(fx::visit_slot_snapshot_field("parameters"), fx::SlotSnapshotField::Skip);
    EXPECT_EQ(fx::visit_slot_snapshot_field("Effect_definition"), fx::SlotSnapshotField::Skip);
    // A key given as raw bytes must map to the same field as the text.
    const std::vector<std::uint8_t> bytes = {'p', 'a', 'r', 'a', 'm', 'e', 't', 'e', 'r'};
    EXPECT_EQ(fx::visit_slot_snapshot_field(bytes), fx::SlotSnapshotField::Parameter);
}

TEST(SlotSnapshotFields, MemberReadersWorkOnBufferedValues) {
    // The sample is written to compact JSON and read back below, so the definition makes a full
    // round trip under the German key.
    const std::string snapshot =
        "{\"effekt_definition\": " + fx::effect_definition_to_compact_json(fx::testing::builtin_minimal()) +
        R"(, "parameter": {"speed": {"Float": 1}, "speed": {"Integer": 2}}})";
    auto tree = json::parse(snapshot);
    ASSERT_TRUE(tree.ok());
    auto definition = fx::content_next_value_effect_definition(*tree->find("effekt_definition"));
    ASSERT_TRUE(definition.ok()) << definition.error().to_string();
    EXPECT_EQ(*definition, fx::testing::builtin_minimal());
    auto map = fx::content_next_value_parameter_map(*tree->find("parameter"));
    ASSERT_TRUE(map.ok()) << map.error().to_string();
    ASSERT_EQ(map->size(), 1u);
    // The later "speed" wins together with its tag, so the result is the integer 2 and not a
    // double.
    EXPECT_EQ(map->at("speed"), fx::ParameterValue(std::int64_t{2}));

    // Both "b" and "c" are bad; the message is the one for "b", so reading ends at the first bad
    // entry.
    auto bad = json::parse(R"({"a": {"Float": 1}, "b": {"Float": "x"}, "c": {"nope": 1}})");
    auto failed = fx::content_next_value_parameter_map(*bad);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "invalid type: string \"x\", expected f64");
}

TEST(SlotSnapshotFields, DefinitionMayBeGivenPositionally) {
    // Lists stand in for objects here, with members identified by position: version, id, metadata,
    // parameters, computation, capabilities. The computation stays an object and has "model" as
    // its last key, so the model need not come first. The author list holds just the name, and the
    // members after it may be left out.
    auto tree = json::parse(R"(["1.0", "regenbogen",
        ["Rainbow", ["Glowmere"], "Animated rainbow gradient", null, "1.0.0", [], null, null, null,
         "2024-01-01T00:00:00+00:00", "2024-01-01T00:00:00+00:00"],
        [], {"effect_id": "regenbogen", "model": "BuiltIn"},
        ["Animated", true, false, false, null, []]])");
    ASSERT_TRUE(tree.ok());
    auto definition = fx::content_next_value_effect_definition(*tree);
    ASSERT_TRUE(definition.ok()) << definition.error().to_string();
    EXPECT_EQ(*definition, fx::testing::builtin_minimal());

    // The outer list is stricter than the author list: with 2 of its 6 elements it is refused.
    auto short_form = json::parse(R"(["1.0", "regenbogen"])");
    EXPECT_EQ(fx::content_next_value_effect_definition(*short_form).error().message,
              "invalid length 2, expected struct EffectDefinition with 6 elements");
}
