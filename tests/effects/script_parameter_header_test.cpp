// The "@params:" header of a Lua script and the start values it gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/script_parameter_header.hpp"

namespace fx = glowmere::effects;

namespace {

// A single list entry without the brackets, so the tests can join several with commas and put the
// list around them.
const std::string kSpeed =
    R"({"id":"speed","name":"Speed","param_type":{"type":"Float","config":{"default":1.5,"min":0,"max":5,"step":0.1}},"automatable":true})";
const std::string kCount =
    R"({"id":"count","name":"Count","param_type":{"type":"Integer","config":{"default":4,"min":1,"max":9,"step":1}},"automatable":false})";

// Reduces the definitions to their ids in list order, so a case can state its expectation as plain
// strings.
std::vector<std::string> ids(const std::vector<fx::ParameterDefinition>& definitions) {
    std::vector<std::string> out;
    for (const auto& d : definitions) out.push_back(d.id);
    return out;
}

}  // namespace

// The marker may stand anywhere in the first line, but a later line does not count. A header that
// cannot be used gives an empty list, not an error.
TEST(ScriptParameterHeader, WhereTheHeaderIsRead) {
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> expected;
    };
    // Spaces and a carriage return after the list are tolerated. A lone object without brackets is
    // valid JSON but still counts as no header.
    const std::vector<Case> cases = {
        {"first line", "-- @params: [" + kSpeed + "," + kCount + "]\nfunction render() end", {"speed", "count"}},
        {"no leading comment needed", "@params:[" + kSpeed + "]", {"speed"}},
        {"text before the marker", "--x y @params:   [" + kSpeed + "]   \nfunction render() end", {"speed"}},
        {"carriage return line end", "-- @params: [" + kSpeed + "]\r\nfunction render() end", {"speed"}},
        {"second line is not read", "-- effect\n-- @params: [" + kSpeed + "]\n", {}},
        {"invalid JSON", "-- @params: [{\"id\":\n", {}},
        {"not a list", "-- @params: " + kSpeed + "\n", {}},
        {"empty list", "-- @params: []", {}},
        {"no marker", "function render() end", {}},
        {"empty script", "", {}},
    };
    // A failing row does not stop the loop, and the row's description names it in the output.
    for (const auto& c : cases) EXPECT_EQ(ids(fx::read_script_parameter_header(c.source)), c.expected) << c.what;
}

TEST(ScriptParameterHeader, StartValuesByType) {
    // The pieces are joined into one long first line; a line break between them would end the
    // header early and cut the JSON. Each raw piece brings its own leading comma.
    const std::string header =
        "-- @params: [" + kSpeed + "," + kCount +
        R"(,{"id":"on","name":"On","param_type":{"type":"Boolean","config":{"default":true}},"automatable":false})"
        R"(,{"id":"tint","name":"Tint","param_type":{"type":"Color","config":{"default":[1,0,0,1]}},"automatable":true})"
        R"(,{"id":"mode","name":"Mode","param_type":{"type":"Enum","config":{"default":"Sinus","options":[{"value":"Sinus","label":"Sinus"}]}},"automatable":false})"
        R"(,{"id":"at","name":"At","param_type":{"type":"Point2D","config":{"default":[0.5,0.5]}},"automatable":false})"
        R"(,{"id":"pal","name":"Pal","param_type":{"type":"ColorPalette","config":{"default":[]}},"automatable":false})"
        "]\nfunction render() end";
    const auto definitions = fx::read_script_parameter_header(header);
    // The point and the palette are read as definitions like the others. They drop out only in the
    // next step, where the start values are formed.
    ASSERT_EQ(definitions.size(), 7u);
    const auto values = fx::parameter_start_values(definitions);
    EXPECT_EQ(values.size(), 5u);  // no start value for the point and the palette
    EXPECT_EQ(values.at("speed"), fx::ParameterValue(1.5));
    // The default 4 has to arrive as a 64-bit integer; a double 4.0 would not compare equal,
    // because the value type is part of the comparison.
    EXPECT_EQ(values.at("count"), fx::ParameterValue(std::int64_t{4}));
    EXPECT_EQ(values.at("on"), fx::ParameterValue(true));
    // The default lists r, g, b and a. The two members it does not give are filled with 0 and 0.5,
    // as for a colour value without "w" and "ct".
    EXPECT_EQ(values.at("tint"), fx::ParameterValue(fx::LinRgba{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(values.at("mode"), fx::ParameterValue(fx::EnumValue{"Sinus"}));
    EXPECT_FALSE(values.contains("at"));
    EXPECT_FALSE(values.contains("pal"));
}

TEST(ScriptParameterHeader, LaterIdReplacesEarlier) {
    const std::string again =
        R"({"id":"speed","name":"Speed","param_type":{"type":"Float","config":{"default":3.0,"min":0,"max":5,"step":0.1}},"automatable":true})";
    // Both entries carry the id "speed", with defaults 1.5 and 3.0. The check covers reading and
    // forming the start values together, so it does not matter which of the two steps drops the
    // earlier entry.
    const auto values =
        fx::parameter_start_values(fx::read_script_parameter_header("-- @params: [" + kSpeed + "," + again + "]"));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.at("speed"), fx::ParameterValue(3.0));
}
