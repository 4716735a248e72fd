// The preset store behind the doors: what it keeps comes back, and its
// refusal reaches the caller as Refused with the store's own text.

#include "operations/preset_operations.hpp"

#include <gtest/gtest.h>

#include "support/data_home.hpp"

namespace operations = glowmere::operations;
using operations::ErrorKind;

TEST(PresetOperations, AddedPresetsAreListedAndAMissingOneIsRefused) {
    glowmere::testing::DataHome home;
    EXPECT_EQ(*operations::load_presets(), "[]");
    auto id = operations::add_preset({"Warm", "evening", "[]", "#ff8800", std::nullopt});
    ASSERT_TRUE(id);
    const auto listed = *operations::load_presets();
    EXPECT_NE(listed.find("\"" + *id + "\""), std::string::npos);
    EXPECT_NE(listed.find("\"Warm\""), std::string::npos);

    ASSERT_TRUE(operations::delete_preset(*id));
    auto missing = operations::delete_preset(*id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              operations::operation_error(ErrorKind::Refused, "Preset mit ID '" + *id + "' nicht gefunden"));
    ASSERT_TRUE(operations::clear_presets());
    EXPECT_EQ(*operations::load_presets(), "[]");
}
