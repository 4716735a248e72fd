/*
 * Checks how timeline segments are read from JSON and written back. Test documents are put
 * together from a fixed set of members, one of which can be swapped, renamed or dropped, and then
 * go through deserialize_segment_list as a list. Accepted segments are compared field by field and
 * written out again with serialize_segment; refused ones are matched by the start of their error
 * message. The value form built by segments_to_json_value is checked separately, because it orders
 * keys differently from the direct writer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/timeline/segment_json.hpp"
#include "json/writer.hpp"
#include "timeline_samples.hpp"

using namespace glowmere;
using namespace glowmere::engine;

namespace {

// This text has to describe the same effect as timeline_test::rainbow_definition(), because the
// first test compares the parsed result with it. A change to one needs the same change in the
// other.
constexpr const char* kDefinition =
    R"({"hfx_version":"1.0","id":"regenbogen","metadata":{"name":"Rainbow","author":{"name":"Glowmere"},)"
    R"("description":"Animated rainbow gradient","version":"1.0.0","tags":[],)"
    R"("created_at":"2024-01-01T00:00:00+00:00","updated_at":"2024-01-01T00:00:00+00:00"},"parameter":[],)"
    R"("computation":{"model":"BuiltIn","effect_id":"regenbogen"},)"
    R"("capabilities":{"category":"Animated","animated":true,"audio_reactive":false,"composite":false,"dimensions":[]}})";

constexpr const char* kTransition =
    R"({"fade_in_ms":0,"fade_out_ms":0,"fade_in_easing":"Linear","fade_out_easing":"Linear"})";

// The twelve required members; `replace` swaps one member's text for another
// (or removes it when `to` is empty).
std::string segment_doc(const std::string& from = "", const std::string& to = "", const std::string& extra = "") {
    std::vector<std::string> members = {
        R"("id":"s1")",
        R"("label":"One")",
        std::string(R"("effect_definition":)") + kDefinition,
        R"("start_ms":1000)",
        R"("end_ms":2000)",
        R"("track":0)",
        R"("blend_mode":"Normal")",
        R"("opacity":1.0)",
        std::string(R"("transition":)") + kTransition,
        R"("parameter":{})",
        R"("automations":[])",
        R"("color":"#6366f1")",
    };
    std::string out = "{";
    bool first = true;
    for (auto& m : members) {
        // rfind with position 0 tests for a prefix. With the quotes and colon included, "id"
        // matches the segment's own id, but not the one nested in the definition, whose member
        // starts with another key.
        if (!from.empty() && m.rfind("\"" + from + "\":", 0) == 0) {
            // Skipping before `first` is cleared keeps the commas right: with "id" removed,
            // "label" becomes the opening member and gets no comma in front.
            if (to.empty()) continue;
            // The replacement is a complete member including its key, so it can rename the field
            // as well as change its value.
            m = to;
        }
        out += (first ? "" : ",") + m;
        first = false;
    }
    // `extra` is appended as it stands and therefore has to bring its own leading comma.
    return out + extra + "}";
}

std::string list_of(const std::string& segment) { return "[" + segment + "]"; }

}  // namespace

TEST(SegmentJson, RequiredMembersOnlyReadAndWriteAllFifteen) {
    auto list = deserialize_segment_list(list_of(segment_doc()));
    // Stopping here matters, as the lines below dereference the list, which holds a value only on
    // success.
    ASSERT_TRUE(list.ok()) << list.error().to_string();
    ASSERT_EQ(list->size(), 1u);
    const SequenceSegment& s = (*list)[0];
    EXPECT_FALSE(s.target_fixture_ids.has_value());
    EXPECT_FALSE(s.loop_dauer_ms.has_value());
    EXPECT_FALSE(s.track_id.has_value());
    EXPECT_EQ(s.effect_definition, timeline_test::rainbow_definition());

    std::string out;
    json::Writer w(out, json::Layout::Indented);
    serialize_segment(w, s);
    // The direct writer keeps a fixed member order. The three optional members were absent from
    // the input and still come out, as null at the very end: twelve read, fifteen written.
    const std::string tail =
        "  \"start_ms\": 1000,\n  \"end_ms\": 2000,\n  \"track\": 0,\n  \"blend_mode\": \"Normal\",\n"
        "  \"opacity\": 1.0,\n  \"transition\": {\n    \"fade_in_ms\": 0,\n    \"fade_out_ms\": 0,\n"
        "    \"fade_in_easing\": \"Linear\",\n    \"fade_out_easing\": \"Linear\"\n  },\n  \"parameter\": {},\n"
        "  \"automations\": [],\n  \"color\": \"#6366f1\",\n  \"target_fixture_ids\": null,\n"
        "  \"loop_dauer_ms\": null,\n  \"track_id\": null\n}";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // Only the head and the tail of the text are pinned; the definition between them is already
    // covered by the comparison above.
    EXPECT_EQ(out.rfind("{\n  \"id\": \"s1\",\n  \"label\": \"One\",\n  \"effect_definition\": {\n", 0), 0u) << out;
}

TEST(SegmentJson, AcceptsAndRefusesByTheReadingRules) {
    struct Case {
        std::string text;
        std::string error;  // empty: accepted
    };
    const std::string alias = std::string(R"("effekt_definition":)") + kDefinition;
    // Some cases work in pairs. Supplying both spellings of the definition counts as a duplicate,
    // while the alias alone is fine. 4294967295 is the largest u32 and passes, 4294967296 is one
    // more and fails. An integer 1 is taken for the floating-point opacity, but 1500.0 is refused
    // for the integer start_ms, although it has no fraction. Null is accepted for the three
    // optional members and refused for label, opacity and parameter. Variant names are
    // case-sensitive, and unknown members are skipped whatever they contain.
    const std::vector<Case> cases = {
        {segment_doc("effect_definition", alias), ""},
        {segment_doc("", "", "," + alias), "duplicate field `effect_definition`"},
        {segment_doc("transition", R"("transition":{"fade_in_ms":0,"fade_out_ms":0,"fade_in_easing":"Linear"})"),
         "missing field `fade_out_easing`"},
        {segment_doc("transition", ""), "missing field `transition`"},
        {segment_doc("color", ""), "missing field `color`"},
        {segment_doc("start_ms", R"("start_ms":1500.0)"), "invalid type: floating point"},
        {segment_doc("start_ms", R"("start_ms":-1)"), "invalid value: integer `-1`, expected u64"},
        {segment_doc("track", R"("track":4294967296)"), "invalid value: integer `4294967296`, expected u32"},
        {segment_doc("track", R"("track":4294967295)"), ""},
        {segment_doc("opacity", R"("opacity":1)"), ""},
        {segment_doc("opacity", R"("opacity":null)"), "invalid type: null, expected f64"},
        {segment_doc("blend_mode", R"("blend_mode":"normal")"),
         "unknown variant `normal`, expected one of `Normal`, `Additive`, `Multiply`, `Screen`, `Overlay`, "
         "`Maximum`, `Minimum`"},
        {segment_doc(
             "transition",
             R"("transition":{"fade_in_ms":0,"fade_out_ms":0,"fade_in_easing":"easeIn","fade_out_easing":"Linear"})"),
         "unknown variant `easeIn`"},
        {segment_doc("", "", R"(,"loop_dauer_ms":null,"track_id":null,"target_fixture_ids":null)"), ""},
        {segment_doc("label", R"("label":null)"), "invalid type: null, expected a string"},
        {segment_doc("parameter", R"("parameter":null)"), "invalid type: null, expected a map"},
        {segment_doc("parameter", R"("parameter":{"speed":{"float":1}})"), "unknown variant `float`"},
        {segment_doc("automations", R"("automations":[{"parameter_id":"x"}])"), "missing field `keyframes`"},
        {segment_doc("effect_definition", R"("effect_definition":{"id":"x"})"), "missing field"},
        {segment_doc("start_ms", R"("start_ms":5000)"), ""},  // start after end is read as it is
        {segment_doc("", "", R"(,"selected":{"a":[1,null]},"z":null)"), ""},
    };
    for (const auto& c : cases) {
        auto result = deserialize_segment_list(list_of(c.text));
        if (c.error.empty()) {
            // The conditional avoids asking a successful result for its error, since the message
            // expression names both outcomes.
            EXPECT_TRUE(result.ok()) << c.text << "\n" << (result.ok() ? "" : result.error().to_string());
        } else {
            ASSERT_FALSE(result.ok()) << c.text;
            // Only the beginning has to match, so a case can give a short form such as "missing
            // field" and leave out the name or position that follows.
            EXPECT_EQ(result.error().message.rfind(c.error, 0), 0u) << c.text << "\n" << result.error().message;
        }
    }
}

TEST(SegmentJson, OptionalMembersAndTheAliasReadAsDocumented) {
    auto list = deserialize_segment_list(
        list_of(segment_doc("effect_definition", std::string(R"("effekt_definition":)") + kDefinition,
                            R"(,"loop_dauer_ms":0,"target_fixture_ids":[],"track_id":"t1","extra":1)")));
    ASSERT_TRUE(list.ok()) << list.error().to_string();
    const SequenceSegment& s = (*list)[0];
    EXPECT_EQ(s.loop_dauer_ms, std::optional<std::uint64_t>(0));  // 0 is present
    // An empty list is present and must stay distinct from an absent one, just like the 0 above.
    EXPECT_EQ(s.target_fixture_ids, std::optional<FixtureIdList>(FixtureIdList{}));
    EXPECT_EQ(s.track_id, std::optional<std::string>("t1"));
    EXPECT_EQ(s.opacity, 1.0);

    // Written back under "effect_definition", without the unknown key.
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    serialize_segment(w, s);
    EXPECT_NE(out.find("\"effect_definition\":{"), std::string::npos);
    EXPECT_EQ(out.find("effekt"), std::string::npos);
    EXPECT_EQ(out.find("extra"), std::string::npos);
    // The closing brace in the pattern proves that these three come last and that nothing follows
    // them.
    EXPECT_NE(out.find(R"("target_fixture_ids":[],"loop_dauer_ms":0,"track_id":"t1"})"), std::string::npos) << out;
}

TEST(SegmentJson, ListsReadInOrderAndFailWhole) {
    auto empty = deserialize_segment_list("[]");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());

    const std::string good = segment_doc();
    const std::string second = segment_doc("id", R"("id":"s2")");
    auto two = deserialize_segment_list("[" + good + "," + second + "]");
    ASSERT_TRUE(two.ok());
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[1].id, "s2");

    // The first and third segments are valid, yet the missing id in the second makes the whole
    // call fail, so a caller does not get a partial list.
    auto bad = deserialize_segment_list("[" + good + "," + segment_doc("id", "") + "," + good + "]");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "missing field `id`");
    // An object at the top level is refused; the reader wants an array.
    EXPECT_FALSE(deserialize_segment_list("{}").ok());
}

TEST(SegmentJson, TransitionReadsFromTextAndTree) {
    auto t = deserialize_segment_transition(
        R"({"fade_out_easing":"EaseOutCubic","fade_in_ms":10,"fade_out_ms":20,"fade_in_easing":"EaseInOut","x":[]})");
    ASSERT_TRUE(t.ok()) << t.error().to_string();
    // The input gives its members in another order and adds an unknown one. The expected struct is
    // positional: both durations first, then both easings.
    EXPECT_EQ(*t, (SegmentTransition{10, 20, Easing::EaseInOut, Easing::EaseOutCubic}));
    EXPECT_FALSE(
        deserialize_segment_transition(R"({"fade_in_ms":10,"fade_out_ms":20,"fade_in_easing":"Linear"})").ok());
}

TEST(SegmentJson, ValueFormListsKeysInByteOrder) {
    auto s = timeline_test::segment("s", 0, 10);
    s.parameter.emplace("zeta", std::int64_t{1});
    s.parameter.emplace("alpha", true);
    // In byte order capitals sort before small letters, so "Beta" precedes "alpha" in the text
    // expected below, even though it was inserted last.
    s.parameter.emplace("Beta", effects::EnumValue{"x"});
    const std::string text = json::to_text(segments_to_json_value(std::vector{s}), json::Layout::Compact);
    // A key that is a prefix of another comes first, hence "track" before "track_id"; "transition"
    // follows because 'n' is greater than 'c'.
    const std::vector<std::string> keys = {
        "\"automations\"", "\"blend_mode\"", "\"color\"",     "\"effect_definition\"",
        "\"end_ms\"",      "\"id\"",         "\"label\"",     "\"loop_dauer_ms\"",
        "\"opacity\"",     "\"parameter\"",  "\"start_ms\"",  "\"target_fixture_ids\"",
        "\"track\"",       "\"track_id\"",   "\"transition\""};
    std::size_t at = 0;
    // Each search starts where the previous key was found, which skips the keys nested in the
    // definition. "id" needs its own starting point, after "end_ms", because the search position
    // is then the same but spelled out for the one key that the definition also holds.
    for (const auto& key : keys) {
        // Top-level members only: the definition nests its own keys.
        const std::size_t found = text.find(key + ":", key == "\"id\"" ? text.find("\"end_ms\"") : at);
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GE(found, at) << key;
        at = found;
    }
    EXPECT_NE(text.find(R"("parameter":{"Beta":{"Enum":"x"},"alpha":{"Boolean":true},"zeta":{"Integer":1}})"),
              std::string::npos)
        << text;
    // Nested objects are sorted too: fade_in_easing comes before fade_in_ms here, whereas the
    // direct writer puts both durations first.
    EXPECT_NE(
        text.find(
            R"("transition":{"fade_in_easing":"Linear","fade_in_ms":0,"fade_out_easing":"Linear","fade_out_ms":0})"),
        std::string::npos);
    // An absent loop length appears as null, and a whole-number opacity keeps its decimal point.
    EXPECT_NE(text.find(R"("loop_dauer_ms":null,"opacity":1.0,)"), std::string::npos);
}
