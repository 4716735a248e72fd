/*
 * Checks how lists of parameter definitions are read from JSON and written back, in a compact and
 * an indented form. In a definition, `param_type` is a tagged object: `type` names the kind and
 * `config` holds that kind's fields. The reader tests compare either the parsed structs or the
 * exact error message with its column. Accepted texts are also written and parsed again, to show
 * that nothing is lost on the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/parameter_definition_json.hpp"

namespace fx = glowmere::effects;

namespace {

// One definition as a JSON array, so it goes through the list reader.
std::string wrap(const std::string& param_type, const std::string& rest = R"("automatable": true)") {
    // The text before `param_type` is 40 characters long, so the argument starts at column 41. The
    // expected error columns rest on that: changing this prefix shifts them in every wrapped case.
    return R"([{"id": "p", "name": "P", "param_type": )" + param_type + ", " + rest + "}]";
}

}  // namespace

TEST(ParameterDefinitionJson, FloatConfigTakesIntegersAndIsWrittenWithFractions) {
    // One text serves both kinds. Under Float the integer 1 becomes 1.0 and is written as `1.0`;
    // under Integer it stays 1.
    const std::string config = R"({"default": 1, "min": 0, "max": 10, "step": 1})";
    auto floats = fx::parse_parameter_definitions(wrap(R"({"type": "Float", "config": )" + config + "}"));
    ASSERT_TRUE(floats.ok()) << floats.error();
    ASSERT_EQ(floats->size(), 1u);
    const auto& d = (*floats)[0];
    EXPECT_EQ(d.description, std::nullopt);
    EXPECT_EQ(d.group, std::nullopt);
    EXPECT_EQ(d.param_type, fx::ParameterType(fx::FloatConfig{1.0, 0.0, 10.0, 1.0, std::nullopt}));
    // Absent optional fields are written as explicit nulls: the input has no `description`,
    // `group` or `unit`, the output has all three.
    EXPECT_EQ(fx::parameter_definitions_to_compact_json(*floats),
              R"([{"id":"p","name":"P","description":null,"group":null,"param_type":{"type":)"
              R"("Float","config":{"default":1.0,"min":0.0,"max":10.0,"step":1.0,"unit":null}},)"
              R"("automatable":true}])");

    // The same configuration under Integer; a fraction there is refused.
    auto ints = fx::parse_parameter_definitions(wrap(R"({"type": "Integer", "config": )" + config + "}"));
    ASSERT_TRUE(ints.ok()) << ints.error();
    EXPECT_EQ((*ints)[0].param_type, fx::ParameterType(fx::IntegerConfig{1, 0, 10, 1, std::nullopt}));
    // Column 85 is the last character of `1.5`: 40 for the prefix, 42 up to the number, 3 for the
    // number itself.
    auto fraction = fx::parse_parameter_definitions(
        wrap(R"({"type": "Integer", "config": {"default": 1.5, "min": 0, "max": 10, "step": 1}})"));
    EXPECT_EQ(fraction.error(), "invalid type: floating point `1.5`, expected i64 at line 1 column 85");
}

// Object keys have no fixed order, so `config` can arrive before the reader knows which kind it
// belongs to. Both orders must give equal results, and the unknown key `x` is skipped in both.
TEST(ParameterDefinitionJson, ConfigMayComeBeforeType) {
    auto type_first = fx::parse_parameter_definitions(
        wrap(R"({"type": "Enum", "x": 1, "config": {"default": "a", "options": [{"value": "a", "label": "A"}]}})"));
    auto config_first = fx::parse_parameter_definitions(
        wrap(R"({"config": {"options": [{"label": "A", "value": "a"}], "default": "a"}, "x": 1, "type": "Enum"})"));
    ASSERT_TRUE(type_first.ok()) << type_first.error();
    ASSERT_TRUE(config_first.ok()) << config_first.error();
    EXPECT_EQ(*type_first, *config_first);
    EXPECT_EQ((*type_first)[0].param_type, fx::ParameterType(fx::EnumConfig{"a", {fx::EnumOption{"a", "A"}}}));
}

TEST(ParameterDefinitionJson, AcceptedForms) {
    struct Case {
        std::string param_type;
        fx::ParameterType expected;
    };
    // Keys of another kind, like `options` under Float, are ignored, and a null `unit` equals a
    // missing one. Values are not checked against each other: the Enum default `nirgends` is
    // accepted although the option list is empty.
    const std::vector<Case> cases = {
        {R"({"type": "Float", "config": {"default": 0.5, "min": 0, "max": 1, "step": 0.1, "unit": "Hz", "options": []}})",
         fx::FloatConfig{0.5, 0.0, 1.0, 0.1, "Hz"}},
        {R"({"type": "Integer", "config": {"default": 2, "min": -5, "max": 9, "step": 1, "unit": null}})",
         fx::IntegerConfig{2, -5, 9, 1, std::nullopt}},
        {R"({"type": "Boolean", "config": {"default": true}})", fx::BooleanConfig{true}},
        {R"({"type": "Color", "config": {"default": [1, 0.5, 0, 1]}})", fx::ColorConfig{{1.0, 0.5, 0.0, 1.0}}},
        {R"({"type": "ColorPalette", "config": {"default": []}})", fx::ColorPaletteConfig{}},
        {R"({"type": "ColorPalette", "config": {"default": [{"color": [0, 0, 1, 1], "position": 0.25}]}})",
         fx::ColorPaletteConfig{{fx::ColorStopDef{0.25, {0.0, 0.0, 1.0, 1.0}}}}},
        {R"({"type": "Enum", "config": {"default": "nirgends", "options": []}})", fx::EnumConfig{"nirgends", {}}},
        {R"({"type": "Point2D", "config": {"default": [0.5, -2]}})", fx::Point2DConfig{fx::Point2D{0.5, -2.0}}},
        {R"({"type": "Curve", "config": {"default": []}})", fx::CurveConfig{}},
        {R"({"type": "Curve", "config": {"default": [[0, 0], [1, 0.5]]}})", fx::CurveConfig{{{0.0, 0.0}, {1.0, 0.5}}}},
    };
    for (const Case& c : cases) {
        auto parsed = fx::parse_parameter_definitions(wrap(c.param_type));
        ASSERT_TRUE(parsed.ok()) << c.param_type << ": " << parsed.error();
        EXPECT_EQ((*parsed)[0].param_type, c.expected) << c.param_type;
        // Written and read back: equal.
        auto again = fx::parse_parameter_definitions(fx::parameter_definitions_to_compact_json(*parsed));
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(*again, *parsed);
    }
}

// Arrays of fixed length fail in two ways. A short one fails at its closing bracket, where the
// count is known; a long one fails at the first extra element, so the point `[1, 2, 3]` is refused
// at the 3, column 90. An empty array as `config` is judged by its length, whereas null is refused
// for its type.
TEST(ParameterDefinitionJson, Refusals) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The column tells where the reader noticed the fault. A missing field shows only at the
    // closing brace: `{"type": "Float"}` has 17 characters, so 40 + 17 = 57. A repeated key is
    // reported as soon as it has been read again, here at 40 + 26 = 66. Kind names are
    // case-sensitive, so `float` is unknown.
    const std::vector<Case> cases = {
        {wrap(R"({"type": "Float", "config": {"default": 1, "min": 0, "max": 10}})"),
         "missing field `step` at line 1 column 103"},
        {wrap(R"({"type": "Integer", "config": {"default": 2.0, "min": 0, "max": 1, "step": 1}})"),
         "invalid type: floating point `2.0`, expected i64 at line 1 column 85"},
        {wrap(R"({"type": "Color", "config": {"default": [1, 0, 0]}})"),
         "invalid length 3, expected an array of length 4 at line 1 column 89"},
        {wrap(R"({"type": "Color", "config": {"default": [1, 0, 0, 1, 1]}})"),
         "trailing characters at line 1 column 94"},
        {wrap(R"({"type": "Point2D", "config": {"default": [1, 2, 3]}})"), "trailing characters at line 1 column 90"},
        {wrap(R"({"type": "float", "config": {}})"),
         "unknown variant `float`, expected one of `Integer`, `Float`, `Boolean`, `Color`, "
         "`ColorPalette`, `Enum`, `Point2D`, `Curve` at line 1 column 56"},
        {wrap(R"({"type": "Float", "config": null})"),
         "invalid type: null, expected struct FloatConfig at line 1 column 72"},
        {wrap(R"({"type": "Float", "config": []})"),
         "invalid length 0, expected struct FloatConfig with 5 elements at line 1 column 70"},
        {wrap(R"({"type": "Float"})"), "missing field `config` at line 1 column 57"},
        {wrap(R"({"config": {}})"), "missing field `type` at line 1 column 54"},
        {wrap(R"({"type": "Boolean", "type": "Boolean", "config": {"default": true}})"),
         "duplicate field `type` at line 1 column 66"},
        {wrap(R"({"type": "Boolean", "config": {"default": true}})", R"("x": 1)"),
         "missing field `automatable` at line 1 column 97"},
        {wrap(R"({"type": "Enum", "config": {"default": "a", "options": [{"value": "a"}]}})"),
         "missing field `label` at line 1 column 110"},
        {wrap(R"({"type": "ColorPalette", "config": {"default": [{"color": [0, 0, 0, 1]}]}})"),
         "missing field `position` at line 1 column 111"},
        {R"({"id": "p"})", "invalid type: map, expected a sequence at line 1 column 1"},
    };
    for (const Case& c : cases) {
        auto parsed = fx::parse_parameter_definitions(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
}

TEST(ParameterDefinitionJson, ListsKeepOrderAndRepeatedIds) {
    // Blanks around and inside the brackets are accepted, and an empty list is a result, not an
    // error.
    auto empty = fx::parse_parameter_definitions(" [ ] ");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
    const std::string b =
        R"({"id": "b", "name": "B", "param_type": {"type": "Boolean", "config": {"default": false}}, "automatable": false})";
    const std::string a =
        R"({"id": "a", "name": "A", "description": null, "group": "Timing", "param_type": {"type": "Boolean", "config": {"default": true}}, "automatable": true})";
    // Ids need not be unique here: b, a, b gives three entries in text order, and the third equals
    // the first. A caller that looks up by id has to settle duplicates itself.
    auto list = fx::parse_parameter_definitions("[" + b + "," + a + "," + b + "]");
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].id, "b");
    EXPECT_EQ((*list)[1].id, "a");
    EXPECT_EQ((*list)[1].group, "Timing");
    EXPECT_EQ((*list)[2], (*list)[0]);
}

TEST(ParameterDefinitionJson, IndentedListLayout) {
    // The values stand in the order id, name, description, group, parameter type, automatable.
    std::vector<fx::ParameterDefinition> defs = {
        {"farbe", "Farbe", "Grundfarbe", "Color", fx::ColorConfig{{1.0, 0.0, 0.0, 1.0}}, true}};
    std::string out;
    fx::serialize_parameter_definition_pretty(defs, out);
    // Each nesting level adds two spaces, and even the four colour numbers get a line each. The
    // comparison is exact, so a newline after the last bracket would fail it.
    EXPECT_EQ(out,
              "[\n"
              "  {\n"
              "    \"id\": \"farbe\",\n"
              "    \"name\": \"Farbe\",\n"
              "    \"description\": \"Grundfarbe\",\n"
              "    \"group\": \"Color\",\n"
              "    \"param_type\": {\n"
              "      \"type\": \"Color\",\n"
              "      \"config\": {\n"
              "        \"default\": [\n"
              "          1.0,\n"
              "          0.0,\n"
              "          0.0,\n"
              "          1.0\n"
              "        ]\n"
              "      }\n"
              "    },\n"
              "    \"automatable\": true\n"
              "  }\n"
              "]");
    // An empty list stays `[]`, with no line break between the brackets.
    std::string empty;
    fx::serialize_parameter_definition_pretty({}, empty);
    EXPECT_EQ(empty, "[]");
}
