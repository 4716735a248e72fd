/*
 * Fixes the JSON form of automations in both directions. Text goes through
 * deserialize_automations; keyframes go out either through a streaming json::Writer or as a value
 * tree turned into text. The two outputs differ in field order: the stream writes time_ms, value,
 * easing and then the optionals, while the tree's keys come out alphabetically, so each is
 * compared with its own string. Refused input is recognised by how its error message begins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/timeline/automation_json.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "timeline_samples.hpp"

using namespace glowmere;
using namespace glowmere::engine;

namespace {

// The text is pasted between the brackets as it is, so it may also be several keyframes joined by
// commas.
std::string automation(const std::string& keyframe) {
    return R"([{"parameter_id":"speed","keyframes":[)" + keyframe + "]}]";
}

constexpr const char* kPlain = R"({"time_ms": 500, "value": {"Float": 0.5}, "easing": "Linear"})";

}  // namespace

TEST(AutomationJson, PlainKeyframeReadsWithoutOptionalsAndIsWrittenWithoutThem) {
    auto list = deserialize_automations(automation(kPlain));
    ASSERT_TRUE(list.ok()) << list.error().to_string();
    const Keyframe& k = (*list)[0].keyframes[0];
    EXPECT_EQ(k, timeline_test::keyframe(500, 0.5));
    EXPECT_FALSE(k.interp || k.out_tangent || k.in_tangent);

    std::string out;
    json::Writer w(out, json::Layout::Indented);
    serialize_automations(w, *list);
    EXPECT_EQ(out,
              "[\n  {\n    \"parameter_id\": \"speed\",\n    \"keyframes\": [\n      {\n        \"time_ms\": 500,\n"
              "        \"value\": {\n          \"Float\": 0.5\n        },\n        \"easing\": \"Linear\"\n      }\n"
              "    ]\n  }\n]");
    EXPECT_EQ(json::to_text(automations_to_json_value(*list), json::Layout::Compact),
              R"([{"keyframes":[{"easing":"Linear","time_ms":500,"value":{"Float":0.5}}],"parameter_id":"speed"}])");
}

// out_tangent is left unset and must not appear at all, not even as null. The integer 3 keeps its
// own tag, Integer, and the whole number 0.0 keeps its decimal point.
TEST(AutomationJson, BezierKeyframeWritesItsOptionalsInOrder) {
    Keyframe k = timeline_test::keyframe(1000, std::int64_t{3}, Easing::EaseOut);
    k.interp = KeyframeInterp::Bezier;
    k.in_tangent = Tangent{-0.5, 0.0};
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    serialize_keyframe(w, k);
    EXPECT_EQ(out,
              R"({"time_ms":1000,"value":{"Integer":3},"easing":"EaseOut","interp":"bezier","in_tangent":[-0.5,0.0]})");
    EXPECT_EQ(json::to_text(keyframe_to_json_value(k), json::Layout::Compact),
              R"({"easing":"EaseOut","in_tangent":[-0.5,0.0],"interp":"bezier","time_ms":1000,"value":{"Integer":3}})");
    // JSON has no not-a-number, so the value becomes null inside its Float tag; the field itself
    // stays.
    k.value = std::nan("");
    EXPECT_NE(json::to_text(keyframe_to_json_value(k), json::Layout::Compact).find(R"("value":{"Float":null})"),
              std::string::npos);
}

TEST(AutomationJson, AcceptsAndRefusesByTheReadingRules) {
    struct Case {
        std::string keyframe;
        // Empty means the keyframe must be accepted; otherwise the message has to start with this
        // text.
        std::string error;
    };
    // An explicit null counts as absent for the optionals, and an unknown key such as selected is
    // ignored, but a repeated key is refused. A tangent of one number fails on its length, whereas
    // one of three fails as trailing characters after the second.
    const std::vector<Case> cases = {
        {R"({"time_ms":500,"value":{"Float":0.5}})", "missing field `easing`"},
        {R"({"time_ms":500,"value":{"Float":0.5},"interp":"bezier"})", "missing field `easing`"},
        {R"({"time_ms":500,"value":{"Float":0.5},"easing":"Linear","interp":"Bezier"})",
         "unknown variant `Bezier`, expected `easing` or `bezier`"},
        {R"({"time_ms":500,"value":{"Float":0.5},"easing":"Linear","interp":null})", ""},
        {R"({"time_ms":500,"value":{"Float":0.5},"easing":"Linear","out_tangent":[0.25]})",
         "invalid length 1, expected a tuple of size 2"},
        {R"({"time_ms":500,"value":{"Float":0.5},"easing":"Linear","out_tangent":[0.1,0.2,0.3]})",
         "trailing characters"},
        {R"({"time_ms":500,"value":{"Float":0.5},"easing":"Linear","out_tangent":null,"in_tangent":null})", ""},
        {R"({"time_ms":500,"value":{"Float":0.5},"easing":"Linear","in_tangent":[1,"x"]})",
         "invalid type: string \"x\", expected f64"},
        {R"({"time_ms":-1,"value":{"Float":0.5},"easing":"Linear"})", "invalid value: integer `-1`, expected u64"},
        {R"({"time_ms":2.5,"value":{"Float":0.5},"easing":"Linear"})", "invalid type: floating point"},
        {R"({"time_ms":1,"value":"Float","easing":"Linear"})", "invalid type: unit variant"},
        {R"({"time_ms":1,"value":{"Float":1},"easing":"Linear","easing":"Linear"})", "duplicate field `easing`"},
        {R"({"time_ms":1,"value":{"Float":1},"easing":"Linear","selected":true})", ""},
    };
    for (const auto& c : cases) {
        auto result = deserialize_automations(automation(c.keyframe));
        if (c.error.empty()) {
            EXPECT_TRUE(result.ok()) << c.keyframe << "\n" << (result.ok() ? "" : result.error().to_string());
        } else {
            ASSERT_FALSE(result.ok()) << c.keyframe;
            // rfind with position 0 can match only at the very start, so this tests a prefix:
            // "invalid type: floating point" passes whatever the message says after it.
            EXPECT_EQ(result.error().message.rfind(c.error, 0), 0u) << c.keyframe << "\n" << result.error().message;
        }
    }
}

TEST(AutomationJson, AutomationsKeepDocumentOrder) {
    // An empty keyframe list is valid, a missing one is an error.
    auto empty = deserialize_automations(R"([{"parameter_id":"speed","keyframes":[]}])");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE((*empty)[0].keyframes.empty());
    auto missing = deserialize_automations(R"([{"parameter_id":"speed"}])");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "missing field `keyframes`");

    auto unsorted = deserialize_automations(automation(
        R"({"time_ms":1000,"value":{"Float":1},"easing":"Linear"},{"time_ms":0,"value":{"Float":0},"easing":"Linear"},)"
        R"({"time_ms":500,"value":{"Float":0.5},"easing":"Linear"})"));
    ASSERT_TRUE(unsorted.ok());
    std::vector<std::uint64_t> times;
    for (const auto& k : (*unsorted)[0].keyframes) times.push_back(k.time_ms);
    // The times stay 1000, 0, 500: reading neither sorts nor refuses them, so code that needs
    // ascending times can't count on it here.
    EXPECT_EQ(times, (std::vector<std::uint64_t>{1000, 0, 500}));

    // The parsed-tree reader gives the same.
    auto tree = json::parse(automation(kPlain));
    ASSERT_TRUE(tree.ok());
    auto from_tree = deserialize_automations(*tree);
    ASSERT_TRUE(from_tree.ok());
    EXPECT_EQ(*from_tree, *deserialize_automations(automation(kPlain)));
}
