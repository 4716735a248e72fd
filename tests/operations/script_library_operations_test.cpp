// The script library behind the doors: what it keeps comes back, and its
// refusal reaches the caller as Refused with the store's own text.

#include "operations/script_library_operations.hpp"

#include <gtest/gtest.h>

#include "support/data_home.hpp"

namespace operations = glowmere::operations;
using operations::ErrorKind;

TEST(ScriptLibraryOperations, SavedScriptsAreListedAndAMissingOneIsRefused) {
    glowmere::testing::DataHome home;
    auto id = operations::save_script_to_library({"Glow", "soft", "function render() end", "[]"});
    ASSERT_TRUE(id);
    EXPECT_NE(operations::load_script_library()->find("\"Glow\""), std::string::npos);
    auto missing = operations::delete_script_from_library("nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), operations::operation_error(ErrorKind::Refused, "Skript mit ID 'nope' nicht gefunden"));
}
