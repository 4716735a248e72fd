/*
 * Checks values built in memory: object members stay in key order with one entry per key, and
 * integers and floats keep their kind while converting where the range allows.
 */
#include <gtest/gtest.h>

#include "json/value.hpp"

namespace json = glowmere::json;

TEST(JsonValue, BuiltObjectsKeepKeysSortedAndReplaceOnSet) {
    auto o = json::Value::object();
    o.set("b", json::Value::integer(1));
    o.set("a", json::Value::integer(2));
    o.set("B", json::Value::integer(3));
    o.set("b", json::Value::string("x"));
    ASSERT_EQ(o.members().size(), 3u);
    // Order is by byte, so "B" (0x42) comes before "a" (0x61). Four set calls leave three members
    // because the second "b" replaces the first.
    EXPECT_EQ(o.members()[0].key, "B");
    EXPECT_EQ(o.members()[1].key, "a");
    EXPECT_EQ(o.members()[2].key, "b");
    EXPECT_EQ(o.find("b")->as_string(), "x");
    EXPECT_EQ(o.find("c"), nullptr);
}

TEST(JsonValue, NumberKindsAndConversions) {
    EXPECT_EQ(json::Value::integer(-5).as_i64(), -5);
    EXPECT_FALSE(json::Value::integer(-5).as_u64().has_value());
    EXPECT_TRUE(json::Value::integer(-5).is_negative_integer());
    EXPECT_EQ(json::Value::unsigned_integer(UINT64_MAX).as_u64(), UINT64_MAX);
    // The largest unsigned value lies above the signed range, so the conversion yields nothing
    // instead of wrapping to -1.
    EXPECT_FALSE(json::Value::unsigned_integer(UINT64_MAX).as_i64().has_value());
    EXPECT_EQ(json::Value::integer(7).as_f64(), 7.0);
    EXPECT_TRUE(json::Value::floating(7).is_float());
    // Equality looks at kind and value: 1 and 1.0 differ, positive 7 built
    // either way is the same.
    EXPECT_NE(json::Value::integer(1), json::Value::floating(1));
    EXPECT_EQ(json::Value::integer(7), json::Value::unsigned_integer(7));
}
