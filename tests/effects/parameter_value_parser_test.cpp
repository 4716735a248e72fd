/*
 * Runs JSON texts through the parser for a single tagged parameter value and compares the typed
 * result or the exact German error text. The two large tests are tables: the helper turns a row's
 * text into a JSON tree, passes it on, and the loop compares the outcome with the row. The
 * rejected rows go from the outer shape through the number of keys and the tag down to the
 * payload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/parameter_value_parser.hpp"
#include "json/reader.hpp"

namespace fx = glowmere::effects;
namespace json = glowmere::json;

namespace {

glowmere::util::Result<fx::ParameterValue> parse(const std::string& text) {
    auto tree = json::parse(text);
    EXPECT_TRUE(tree.ok()) << text;
    return fx::parse_parameter_value(*tree);
}

}  // namespace

TEST(ParameterValueParser, Accepts) {
    struct Case {
        std::string text;
        // The comparison covers the held type as well as the number, so an Integer 7 stored as a
        // double would fail.
        fx::ParameterValue expected;
    };
    // The last two numbers of a colour are "w" and "ct". A row that leaves them out gets 0 and
    // 0.5, and an unknown member such as "x" is ignored.
    const std::vector<Case> cases = {
        {R"({"Integer": 7})", std::int64_t{7}},
        {R"({"Integer": -3})", std::int64_t{-3}},
        {R"({"Float": 2})", 2.0},
        {R"({"Float": -0.5e1})", -5.0},
        {R"({"Boolean": true})", true},
        {R"({"Enum": "nicht geprueft"})", fx::EnumValue{"nicht geprueft"}},
        {R"({"Color": {"r": 1, "g": 0.5, "b": 0, "a": 1}})", fx::LinRgba{1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f}},
        // A white given as text counts as absent; nothing is clamped.
        {R"({"Color": {"r": 2.5, "g": 0, "b": 0, "a": 1, "w": "hell", "ct": 0.75, "x": 1}})",
         fx::LinRgba{2.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.75f}},
        {R"({"Point2D": [0.25, -4]})", fx::Point2D{0.25, -4.0}},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.text);
        // This has to stop the test, since the next line dereferences the result.
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(ParameterValueParser, GermanErrorTexts) {
    struct Case {
        std::string text;
        std::string error;
    };
    // An Integer must be written without fraction or exponent, so 7.0 and 1e3 are refused although
    // they are whole numbers. 18446744073709551615 is 2^64 - 1 and does not fit a signed 64-bit
    // value. Tags are case-sensitive, and a missing colour channel gives the same text as one of
    // the wrong type.
    const std::vector<Case> cases = {
        {R"([1])", "Parameterwert muss ein JSON-Objekt sein"},
        {R"("Float")", "Parameterwert muss ein JSON-Objekt sein"},
        {R"({})", "Parameterwert muss genau einen Schluessel haben, hat aber 0"},
        {R"({"Float": 1, "Integer": 2})", "Parameterwert muss genau einen Schluessel haben, hat aber 2"},
        {R"({"float": 1})",
         "Unbekannter Parameterwert-Typ: 'float'. Erlaubt: Integer, Float, Boolean, Color, Enum, Point2D"},
        {R"({"ColorPalette": []})",
         "Unbekannter Parameterwert-Typ: 'ColorPalette'. Erlaubt: Integer, Float, Boolean, Color, Enum, Point2D"},
        {R"({"Curve": []})",
         "Unbekannter Parameterwert-Typ: 'Curve'. Erlaubt: Integer, Float, Boolean, Color, Enum, Point2D"},
        {R"({"Integer": 7.0})", "Integer-Wert muss eine Ganzzahl sein"},
        {R"({"Integer": 1e3})", "Integer-Wert muss eine Ganzzahl sein"},
        {R"({"Integer": 18446744073709551615})", "Integer-Wert muss eine Ganzzahl sein"},
        {R"({"Integer": "7"})", "Integer-Wert muss eine Ganzzahl sein"},
        {R"({"Float": "2"})", "Float-Wert muss eine Zahl sein"},
        {R"({"Boolean": 1})", "Boolean-Wert muss ein Boolean sein"},
        {R"({"Enum": 3})", "Enum-Wert muss ein String sein"},
        {R"({"Color": [1, 0, 0, 1]})", "Color muss ein Objekt mit r, g, b, a sein"},
        {R"({"Color": {"g": 0, "b": 0, "a": 1}})", "Color: 'r' fehlt oder ist keine Zahl"},
        {R"({"Color": {"r": 1, "g": "0", "b": 0, "a": 1}})", "Color: 'g' fehlt oder ist keine Zahl"},
        {R"({"Color": {"r": 1, "g": 0, "a": 1}})", "Color: 'b' fehlt oder ist keine Zahl"},
        {R"({"Color": {"r": 1, "g": 0, "b": 0, "a": null}})", "Color: 'a' fehlt oder ist keine Zahl"},
        {R"({"Point2D": {"x": 1}})", "Point2D-Wert muss ein Array mit [x, y] sein"},
        {R"({"Point2D": [1, 2, 3]})", "Point2D-Wert muss genau 2 Elemente haben"},
        {R"({"Point2D": ["1", 2]})", "Point2D: x-Wert muss eine Zahl sein"},
        {R"({"Point2D": [1, "2"]})", "Point2D: y-Wert muss eine Zahl sein"},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
}

TEST(ParameterValueParser, RepeatedKeyCountsOnceAndTheLastWins) {
    // The argument is a JSON value: an object holds each key once.
    auto parsed = parse(R"({"Float": 1, "Float": 2})");
    // The two "Float" keys have become one before the parser counts them, so this passes where
    // "Float" next to "Integer" is refused for having 2 keys.
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, fx::ParameterValue(2.0));
}
