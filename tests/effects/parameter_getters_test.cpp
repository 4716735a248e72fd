/*
 * Looks up parameters by id through typed getters and checks which stored variants each one
 * accepts. A missing id and a value of the wrong variant both give an empty optional, so callers
 * cannot tell them apart. The remaining tests cover replacing values in the map and lookups that
 * must not allocate.
 */
#include <gtest/gtest.h>

#include "effects/parameter_getters.hpp"
#include "support/allocation_counter.hpp"

namespace fx = glowmere::effects;

namespace {

// `std::int64_t{3}` and `3.0` pick different variants for the same number, which lets the tests
// tell the integer and float getters apart. The colour's last two channels lie outside 0 to 1 on
// purpose, to expose clamping.
fx::ParameterMap sample_map() {
    fx::ParameterMap map;
    fx::insert_parameter_value(map, "int", std::int64_t{3});
    fx::insert_parameter_value(map, "float", 2.5);
    fx::insert_parameter_value(map, "float_whole", 3.0);
    fx::insert_parameter_value(map, "bool", true);
    fx::insert_parameter_value(map, "color", fx::LinRgba{0.1f, 0.2f, 0.3f, 1.0f, 1.7f, -0.25f});
    fx::insert_parameter_value(map, "enum", fx::EnumValue{"links"});
    return map;
}

}  // namespace

// An integer is widened to double, 3 to 3.0. The reverse is refused by `param_get_i64`, even for a
// whole 3.0.
TEST(ParameterGetters, F64AcceptsFloatAndIntegerOnly) {
    const auto map = sample_map();
    EXPECT_EQ(fx::param_get_f64(map, "int"), 3.0);
    EXPECT_EQ(fx::param_get_f64(map, "float"), 2.5);
    EXPECT_EQ(fx::param_get_f64(map, "bool"), std::nullopt);
    EXPECT_EQ(fx::param_get_f64(map, "color"), std::nullopt);
    EXPECT_EQ(fx::param_get_f64(map, "missing"), std::nullopt);
}

TEST(ParameterGetters, OtherGettersTakeTheirOwnVariantOnly) {
    const auto map = sample_map();
    EXPECT_EQ(fx::param_get_i64(map, "int"), 3);
    EXPECT_EQ(fx::param_get_i64(map, "float_whole"), std::nullopt);
    EXPECT_EQ(fx::param_get_bool(map, "bool"), true);
    EXPECT_EQ(fx::param_get_bool(map, "int"), std::nullopt);
    EXPECT_EQ(fx::param_get_enum(map, "enum"), "links");
    EXPECT_EQ(fx::param_get_enum(map, "int"), std::nullopt);
    // White and colour temperature come back exactly as stored, out of range or not.
    auto color = fx::param_get_color(map, "color");
    ASSERT_TRUE(color.has_value());
    EXPECT_EQ(color->w, 1.7f);
    EXPECT_EQ(color->ct, -0.25f);
    EXPECT_EQ(fx::param_get_color(map, "float"), std::nullopt);
}

TEST(ParameterGetters, IdsCompareAsWholeTexts) {
    const auto map = sample_map();
    EXPECT_EQ(fx::param_get_f64(map, "Float"), std::nullopt);
    EXPECT_EQ(fx::param_get_f64(map, "float "), std::nullopt);
}

TEST(ParameterMap, InsertReplacesEarlierValue) {
    fx::ParameterMap map;
    fx::insert_parameter_value(map, "speed", std::int64_t{1});
    // Replacing may also change the variant, here from integer to float.
    fx::insert_parameter_value(map, "speed", 2.0);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("speed"), fx::ParameterValue(2.0));

    // `parameter_map_insert` also hands back the value it displaced: nothing for the new id, then
    // the 2.0 stored above.
    EXPECT_EQ(fx::parameter_map_insert(map, "farbe", true), std::nullopt);
    EXPECT_EQ(fx::parameter_map_insert(map, "speed", std::int64_t{3}), fx::ParameterValue(2.0));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("speed"), fx::ParameterValue(std::int64_t{3}));
}

TEST(ParameterGetters, LookupsAllocateNothing) {
    fx::ParameterMap map;
    // Longer than any short-string buffer, so a temporary key would allocate.
    const std::string long_id = "geschwindigkeit_der_zweiten_welle";
    fx::insert_parameter_value(map, long_id, 1.5);
    // Read after the insert, which may allocate itself.
    const long before = glowmere::testing::allocation_count();
    double sum = 0.0;
    for (int i = 0; i < 100; ++i) {
        // The three lookups cover a hit, a missing id and a wrong variant. Only the hit adds to
        // the sum, so 100 rounds give 100 * 1.5 = 150.
        sum += fx::param_get_f64(map, long_id).value_or(0.0);
        sum += fx::param_get_f64(map, "noch_ein_ziemlich_langer_parameter").value_or(0.0);
        sum += fx::param_get_enum(map, long_id).has_value() ? 1.0 : 0.0;
    }
    EXPECT_EQ(glowmere::testing::allocation_count(), before);
    EXPECT_EQ(sum, 150.0);
}
