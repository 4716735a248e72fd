/*
 * Feeds JSON text to the readers of cue lists and slot snapshots and compares either the records
 * or the exact error text with its position. An action is a look with slots or a show with a
 * sequence, and kind decides which of these fields is read. Records are accepted as objects or as
 * arrays with the fields in order. The refused texts are kept on one line, so that the expected
 * column can be worked out from a marker inside the text.
 */
#include <gtest/gtest.h>

#include "project/cue.hpp"

namespace gp = glowmere::project;

namespace {

const std::string kDef =
    R"({"hfx_version":"1.0","id":"regenbogen","metadata":{"name":"Rainbow","author":{"name":"G"},"description":"d","version":"1.0.0","tags":[],"created_at":"c","updated_at":"u"},"parameter":[],"computation":{"model":"BuiltIn","effect_id":"regenbogen"},"capabilities":{"category":"Animated","animated":true,"audio_reactive":false,"composite":false,"dimensions":[]}})";

std::string look(const std::string& slots) { return R"({"kind":"look","slots":)" + slots + "}"; }

std::string error_of(std::string_view text) {
    auto r = gp::deserialize_cue_list(text);
    return r.ok() ? std::string("<ok>") : r.error();
}

// "<message> at line 1 column <last byte of marker>"
std::string at(const std::string& text, const std::string& message, const std::string& marker) {
    // find counts from 0 and columns count from 1, so offset plus marker length is the column of
    // the marker's last byte: in [5] the marker 5 lies at offset 1, which gives column 2. The
    // first occurrence counts, so a marker must not appear earlier in the text.
    return message + " at line 1 column " + std::to_string(text.find(marker) + marker.size());
}

}  // namespace

TEST(CueList, LookAndShowRead) {
    // The first cue has kind after slots, the key effekt_definition and the unknown keys x and y,
    // which are skipped. The second is a show, so its slots value 5 is ignored although it is no
    // list. The third is written as arrays, its action as kind followed by slots.
    const std::string text =
        R"([{"number":"1","action":{"slots":[{"effekt_definition":)" + kDef +
        R"(,"parameter":{"speed":{"Float":2.5}},"x":[1]}],"kind":"look"},"y":null},)"
        R"({"number":"2","label":"Finale","action":{"kind":"show","slots":5,"sequence":{"id":"s","label":"Show","duration_ms":1000,"segments":[],"loop_active":true,"tracks":[]}}},)"
        R"(["3","Leer",["look",[]]]])";
    auto cues = gp::deserialize_cue_list(text);
    ASSERT_TRUE(cues.ok()) << cues.error();
    ASSERT_EQ(cues->size(), 3u);
    const auto& first = (*cues)[0];
    EXPECT_EQ(first.number, "1");
    EXPECT_EQ(first.label, "");
    EXPECT_EQ(first.action.kind, gp::CueAction::Kind::Look);
    ASSERT_EQ(first.action.slots.size(), 1u);
    EXPECT_EQ(first.action.slots[0].effect_definition.id, "regenbogen");
    EXPECT_EQ(std::get<double>(first.action.slots[0].parameter.at("speed")), 2.5);
    EXPECT_FALSE(first.action.slots[0].target_fixture_ids.has_value());
    EXPECT_EQ((*cues)[1].action.kind, gp::CueAction::Kind::Show);
    EXPECT_EQ((*cues)[1].action.sequence.id, "s");
    EXPECT_TRUE((*cues)[1].action.sequence.loop_active);
    EXPECT_EQ((*cues)[2].label, "Leer");
    EXPECT_TRUE((*cues)[2].action.slots.empty());
    EXPECT_TRUE(gp::deserialize_cue_list(" [] ").value().empty());
}

TEST(CueList, SlotSnapshotTargets) {
    // null targets mean no value, while [] stays a present but empty list, and the two must not be
    // merged. The third slot is an array of definition, parameter and targets.
    auto slots = gp::deserialize_slot_snapshot_list("[{\"effect_definition\":" + kDef +
                                                    ",\"target_fixture_ids\":null},{\"effect_definition\":" + kDef +
                                                    ",\"target_fixture_ids\":[]},[" + kDef + ",{},[\"a\"]]]");
    ASSERT_TRUE(slots.ok()) << slots.error();
    ASSERT_EQ(slots->size(), 3u);
    EXPECT_FALSE((*slots)[0].target_fixture_ids.has_value());
    EXPECT_TRUE((*slots)[0].parameter.empty());
    ASSERT_TRUE((*slots)[1].target_fixture_ids.has_value());
    EXPECT_TRUE((*slots)[1].target_fixture_ids->empty());
    EXPECT_EQ((*slots)[2].target_fixture_ids, std::optional<std::vector<std::string>>({"a"}));
}

TEST(CueList, Refusals) {
    // Both spellings fill the same field, so the second key counts as a duplicate and is reported
    // as effect_definition.
    const std::string both = R"([{"number":"1","action":)" +
                             look("[{\"effect_definition\":" + kDef + ",\"effekt_definition\":" + kDef + "}]") + "}]";
    const std::string neither = R"([{"number":"1","action":)" + look(R"([{"parameter":{}}])") + "}]";
    struct Case {
        std::string text;
        std::string message;
        std::string marker;
    };
    // A missing field is certain only when its record ends, so those markers reach to the closing
    // brace. A duplicate is reported at the end of the repeated key, before its value is read.
    const std::vector<Case> cases = {
        {R"([{"number":1,"action":{"kind":"look","slots":[]}}])", "invalid type: integer `1`, expected a string", "1"},
        {R"([{"label":"x","action":{"kind":"look","slots":[]}}])", "missing field `number`", "]}}"},
        {R"([{"number":"1"}])", "missing field `action`", R"("1"})"},
        {R"([{"number":"1","action":{"kind":"Look","slots":[]}}])", "unknown variant `Look`, expected `look` or `show`",
         R"("Look")"},
        {R"([{"number":"1","action":{"kind":5,"slots":[]}}])", "invalid type: integer `5`, expected variant identifier",
         "5"},
        {R"([{"number":"1","action":{"slots":[]}}])", "missing field `kind`", "[]}"},
        {R"([{"number":"1","action":{"kind":"look","kind":"look","slots":[]}}])", "duplicate field `kind`",
         R"("look","kind")"},
        {R"([{"number":"1","action":{"kind":"show","slots":[]}}])", "missing field `sequence`", "[]}"},
        {R"([{"number":"1","action":{"kind":"look"}}])", "missing field `slots`", R"("look"})"},
        {R"([{"number":"1","action":{"kind":"look","slots":[],"slots":[]}}])", "duplicate field `slots`",
         R"([],"slots")"},
        {R"([{"number":"1","action":"look"}])",
         "invalid type: string \"look\", expected internally tagged enum CueAction", R"("look")"},
        {R"([{"number":"1","action":{"kind":"show","sequence":7}}])",
         "invalid type: integer `7`, expected struct Sequence", "7"},
        {both, "duplicate field `effect_definition`", R"(,"effekt_definition")"},
        {neither, "missing field `effect_definition`", "{}}"},
        {R"([5])", "invalid type: integer `5`, expected struct Cue", "5"},
        {R"({})", "invalid type: map, expected a sequence", "{"},
        {R"([] [])", "trailing characters", "] ["},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), at(c.text, c.message, c.marker)) << c.text;
}
