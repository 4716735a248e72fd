/*
 * Checks how a parsed JSON object of tagged values, such as {"speed":{"Float":2.5}}, becomes a
 * parameter map, and which error comes back when it does not. The helper parses the text and hands
 * the tree to the reader; the tests then look at the map, or at an error that tells a non-object
 * apart from a bad entry.
 */
#include "effects/parameter_value_object.hpp"

#include <gtest/gtest.h>

#include "json/reader.hpp"

namespace fx = glowmere::effects;
namespace json = glowmere::json;

namespace {

// The text must be valid JSON, because the tree is dereferenced right after the check.
glowmere::util::Result<fx::ParameterMap, fx::ParameterObjectError> read(const char* text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return fx::read_parameter_value_object(*parsed);
}

}  // namespace

TEST(ParameterValueObject, ReadsEveryEntry) {
    auto map = read(R"({"speed":{"Float":2.5},"on":{"Boolean":true},"n":{"Integer":-3},"undeclared":{"Enum":"x"}})");
    ASSERT_TRUE(map.ok());
    ASSERT_EQ(map->size(), 4u);
    EXPECT_EQ(std::get<double>(map->at("speed")), 2.5);
    EXPECT_EQ(std::get<bool>(map->at("on")), true);
    EXPECT_EQ(std::get<std::int64_t>(map->at("n")), -3);
    EXPECT_TRUE(read("{}").ok());
    EXPECT_TRUE(read("{}")->empty());
}

TEST(ParameterValueObject, RefusesNonObjects) {
    for (const char* text : {"[]", "null", "1", "\"x\"", "[{\"Float\":1}]"}) {
        auto map = read(text);
        ASSERT_FALSE(map.ok()) << text;
        EXPECT_TRUE(map.error().not_an_object) << text;
    }
}

TEST(ParameterValueObject, TheBadEntryWhoseKeySortsFirstDecides) {
    // "b" stands first in the text, "a" sorts first.
    auto map = read(R"({"b":{"Integer":1.5},"a":{"Enum":5},"c":{"Float":1}})");
    // Both "a" and "b" are bad: 5 is no string and 1.5 is no integer. The Enum text below shows
    // that "a" was reported.
    ASSERT_FALSE(map.ok());
    EXPECT_FALSE(map.error().not_an_object);
    EXPECT_EQ(map.error().value_error, "Enum-Wert muss ein String sein");
}

TEST(ParameterValueObject, ARepeatedKeyCountsOnceWithItsLaterValue) {
    auto map = read(R"({"a":{"Float":1},"a":{"Float":2}})");
    ASSERT_TRUE(map.ok());
    EXPECT_EQ(std::get<double>(map->at("a")), 2.0);
    // The earlier, bad value is not looked at.
    auto overridden = read(R"({"a":{"Nope":1},"a":{"Float":3}})");
    ASSERT_TRUE(overridden.ok());
    EXPECT_EQ(std::get<double>(overridden->at("a")), 3.0);
}
