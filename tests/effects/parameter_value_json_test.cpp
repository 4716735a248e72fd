/*
 * Checks the JSON form of single parameter values and of maps from id to value. A value is an
 * object with one member, whose key names the variant. There are three ways out, compact text,
 * indented text and a `json::Value` tree, and one way in, the general reader. The tests pin the
 * exact text of the output and the exact errors of the reader, then join the two in round trips.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/parameter_value_json.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fx = glowmere::effects;
namespace json = glowmere::json;

namespace {

// The parameter type does the work: passing 2.5 or a point builds a `ParameterValue` at the call,
// which is returned unchanged.
fx::ParameterValue value(fx::ParameterValue v) { return v; }

}  // namespace

TEST(ParameterValueJson, CompactFormOfEveryVariant) {
    struct Case {
        fx::ParameterValue value;
        std::string compact;
    };
    // 2.0 keeps its fraction, so a float stays recognisable in the text. NaN and infinity have no
    // JSON number and become null; the reader refuses null for a Float, so these values cannot be
    // read back. Colour channels are written as floats, which gives 0.1 for 0.1f.
    const std::vector<Case> cases = {
        {std::int64_t{-7}, R"({"Integer":-7})"},
        {2.5, R"({"Float":2.5})"},
        {2.0, R"({"Float":2.0})"},
        {std::numeric_limits<double>::quiet_NaN(), R"({"Float":null})"},
        {std::numeric_limits<double>::infinity(), R"({"Float":null})"},
        {true, R"({"Boolean":true})"},
        {fx::LinRgba{0.1f, 0.25f, 1.0f, 1.0f, 0.0f, 0.5f},
         R"({"Color":{"r":0.1,"g":0.25,"b":1.0,"a":1.0,"w":0.0,"ct":0.5}})"},
        {fx::ColorPalette{{0.5, fx::LinRgba{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}}},
         R"({"ColorPalette":[{"position":0.5,"color":{"r":1.0,"g":0.0,"b":0.0,"a":1.0,"w":0.0,"ct":0.5}}]})"},
        {fx::ColorPalette{}, R"({"ColorPalette":[]})"},
        {fx::EnumValue{"spiegeln \"ja\""}, R"({"Enum":"spiegeln \"ja\""})"},
        {fx::Point2D{0.5, -1.0}, R"({"Point2D":[0.5,-1.0]})"},
        {fx::Curve{{0.0, 0.0}, {1.0, 0.75}}, R"({"Curve":[[0.0,0.0],[1.0,0.75]]})"},
        {fx::Curve{}, R"({"Curve":[]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fx::parameter_value_to_compact_json(c.value), c.compact);
    }
}

TEST(ParameterValueJson, IndentedFormPutsTheMemberOnItsOwnLine) {
    EXPECT_EQ(fx::parameter_value_to_pretty_json(value(2.5)), "{\n  \"Float\": 2.5\n}");
    EXPECT_EQ(fx::parameter_value_to_pretty_json(value(fx::Point2D{1.0, 2.0})),
              "{\n  \"Point2D\": [\n    1.0,\n    2.0\n  ]\n}");
    EXPECT_EQ(fx::parameter_value_to_pretty_json(value(fx::Curve{})), "{\n  \"Curve\": []\n}");
}

TEST(ParameterValueJson, ValueFormWidensColourChannels) {
    // In the tree the channels are doubles, so 0.1f shows its exact error as 0.10000000149011612,
    // where the direct text form has 0.1. The keys also come out sorted, `a` before `r`, instead
    // of in channel order. Text from the two paths is therefore not interchangeable byte for byte.
    const json::Value v = fx::parameter_value_to_json_value(fx::LinRgba{0.1f, 0.25f, 0.5f, 1.0f, 0.0f, 0.5f});
    EXPECT_EQ(json::to_text(v, json::Layout::Compact),
              R"({"Color":{"a":1.0,"b":0.5,"ct":0.5,"g":0.25,"r":0.10000000149011612,"w":0.0}})");
    EXPECT_EQ(json::to_text(fx::parameter_value_to_json_value(std::int64_t{3}), json::Layout::Compact),
              R"({"Integer":3})");
    // The empty braces give a default colour: every channel is 0.0 except the colour temperature,
    // which is 0.5.
    EXPECT_EQ(json::to_text(fx::parameter_value_to_json_value(fx::ColorPalette{{0.0, {}}}), json::Layout::Compact),
              R"({"ColorPalette":[{"color":{"a":0.0,"b":0.0,"ct":0.5,"g":0.0,"r":0.0,"w":0.0},"position":0.0}]})");
    EXPECT_EQ(json::to_text(fx::parameter_value_to_json_value(std::numeric_limits<double>::quiet_NaN()),
                            json::Layout::Compact),
              R"({"Float":null})");
}

TEST(ParameterValueJson, GeneralReaderAccepts) {
    struct Case {
        std::string text;
        fx::ParameterValue expected;
    };
    // A Float takes integers too. In a colour only `w` and `ct` may be missing, giving 0 and 0.5;
    // unknown keys are skipped and 2.5 is not clamped. The smallest 64-bit integer is accepted
    // although its digits without the sign exceed the largest positive value.
    const std::vector<Case> cases = {
        {R"({"Float": 3})", 3.0},
        {R"({"Integer": -9223372036854775808})", std::numeric_limits<std::int64_t>::min()},
        {R"({"Boolean": false})", false},
        {R"({"Color": {"r": 1, "g": 0, "b": 0, "a": 1}})", fx::LinRgba{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}},
        {R"({"Color": {"ct": 0.9, "name": "rot", "w": 0.25, "a": 1, "b": 0, "g": 0, "r": 2.5}})",
         fx::LinRgba{2.5f, 0.0f, 0.0f, 1.0f, 0.25f, 0.9f}},
        {R"({"ColorPalette": []})", fx::ColorPalette{}},
        {R"({"ColorPalette": [{"color": {"r": 0, "g": 1, "b": 0, "a": 1}, "position": 0.5}]})",
         fx::ColorPalette{{0.5, fx::LinRgba{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f}}}},
        {R"({"Enum": "links"})", fx::EnumValue{"links"}},
        {R"({"Point2D": [1, -2.5]})", fx::Point2D{1.0, -2.5}},
        {R"({"Curve": []})", fx::Curve{}},
        {R"({"Curve": [[0, 1], [0.5, 0.25]]})", fx::Curve{{0.0, 1.0}, {0.5, 0.25}}},
    };
    for (const Case& c : cases) {
        auto parsed = fx::parse_parameter_value_document(c.text);
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(ParameterValueJson, GeneralReaderRefuses) {
    struct Case {
        std::string text;
        std::string error;
    };
    // An Integer is judged by how it is written: 3.0 and 1e3 are whole numbers but count as
    // floating point, and the message shows the second as 1000.0. The column is the end of the
    // number, 12 + 3 = 15. `w` may be left out of a colour but must not be null. A bare `"Float"`
    // names a variant without carrying a value, so it is refused as well.
    const std::vector<Case> cases = {
        {R"({"Integer": 3.0})", "invalid type: floating point `3.0`, expected i64 at line 1 column 15"},
        {R"({"Integer": 1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 15"},
        {R"({"Integer": 9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 31"},
        {R"({"Float": "2"})", "invalid type: string \"2\", expected f64 at line 1 column 13"},
        {R"({"Float": null})", "invalid type: null, expected f64 at line 1 column 14"},
        {R"({"Color": {"r": 1, "g": 0, "b": 0}})", "missing field `a` at line 1 column 34"},
        {R"({"Color": {"r": 1, "g": 0, "b": 0, "a": 1, "w": null}})",
         "invalid type: null, expected f32 at line 1 column 52"},
        {R"({"Point2D": [1]})", "invalid length 1, expected a tuple of size 2 at line 1 column 15"},
        {R"({"Point2D": [1, 2, 3]})", "trailing characters at line 1 column 20"},
        {R"({"ColorPalette": [{"color": {"r": 0, "g": 0, "b": 0, "a": 1}}]})",
         "missing field `position` at line 1 column 61"},
        {R"({"ColorPalette": [{"position": 0}]})", "missing field `color` at line 1 column 33"},
        {R"("Float")", "invalid type: unit variant, expected newtype variant at line 1 column 7"},
        {R"(null)", "expected value at line 1 column 1"},
        {R"({})", "expected value at line 1 column 2"},
        {R"({"float": 1})",
         "unknown variant `float`, expected one of `Integer`, `Float`, `Boolean`, "
         "`Color`, `ColorPalette`, `Enum`, `Point2D`, `Curve` at line 1 column 8"},
    };
    for (const Case& c : cases) {
        auto parsed = fx::parse_parameter_value_document(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
    // A second member is a fault too.
    EXPECT_FALSE(fx::parse_parameter_value_document(R"({"Float": 1, "Integer": 2})").ok());
}

TEST(ParameterValueJson, EveryVariantRoundTrips) {
    // These values would show rounding or clamping: floats and doubles without an exact binary
    // form, colour channels outside 0 to 1, and a character of two UTF-8 bytes. NaN cannot be
    // here, since it is written as null and never equals itself.
    const std::vector<fx::ParameterValue> values = {
        std::int64_t{42},
        -0.125,
        true,
        fx::LinRgba{0.1f, 0.2f, 0.3f, 0.4f, 1.5f, -0.5f},
        fx::ColorPalette{{0.0, {0.1f, 0.2f, 0.3f, 1.0f, 0.0f, 0.5f}}, {1.0, {}}},
        fx::EnumValue{"\xC3\xBC"},
        fx::Point2D{1e-9, 123456.789},
        fx::Curve{{0.0, 0.0}, {0.3, 0.7}},
    };
    for (const auto& v : values) {
        auto compact = fx::parse_parameter_value_document(fx::parameter_value_to_compact_json(v));
        ASSERT_TRUE(compact.ok()) << compact.error();
        EXPECT_EQ(*compact, v);
        auto pretty = fx::parse_parameter_value_document(fx::parameter_value_to_pretty_json(v));
        ASSERT_TRUE(pretty.ok()) << pretty.error();
        EXPECT_EQ(*pretty, v);
    }
}

TEST(ParameterValueJson, ParameterMapLaterIdWins) {
    // `speed` appears twice; the later 2 replaces the 1, so three members give two entries.
    auto map = fx::parse_parameter_map(R"({"speed": {"Float": 1}, "farbe": {"Enum": "rot"}, "speed": {"Float": 2}})");
    ASSERT_TRUE(map.ok()) << map.error();
    ASSERT_EQ(map->size(), 2u);
    EXPECT_EQ(map->at("speed"), fx::ParameterValue(2.0));
    EXPECT_TRUE(fx::parse_parameter_map("{}")->empty());
    EXPECT_EQ(fx::parse_parameter_map("null").error(), "invalid type: null, expected a map at line 1 column 4");
    // One bad value fails the whole map, even after a good entry. The column counts from the start
    // of the full text: 35 characters precede `true`, which ends at 39.
    EXPECT_EQ(fx::parse_parameter_map(R"({"a": {"Float": 1}, "b": {"Float": true}})").error(),
              "invalid type: boolean `true`, expected f64 at line 1 column 39");

    // Written as one object and read back.
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    fx::serialize_parameter_map(w, *map);
    // The maps are compared, not the texts, so the order in which the entries were written does
    // not matter.
    auto again = fx::parse_parameter_map(out);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, *map);
}
