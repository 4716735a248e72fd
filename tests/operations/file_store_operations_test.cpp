// The file stores behind the doors: what they keep comes back, and a store's
// refusal reaches the caller as Refused with the store's own text.

#include <gtest/gtest.h>

#include "operations/preset_operations.hpp"
#include "operations/project_file_operations.hpp"
#include "operations/script_library_operations.hpp"
#include "operations/store_outcome.hpp"
#include "support/data_home.hpp"

namespace operations = glowmere::operations;
namespace util = glowmere::util;
using operations::ErrorKind;

// Checks how store results become operation results, then takes presets, scripts, recent projects
// and the autosave through saving, reading back and deleting. The store operations take neither
// services nor a folder, so each of those tests creates its DataHome before the first call and
// starts with empty stores. Lists come back as JSON text and are compared or searched as such.
TEST(StoreOutcome, AStoreErrorBecomesRefusedWithItsText) {
    EXPECT_EQ(operations::from_store(util::Result<std::string>("kept")).value(), "kept");
    EXPECT_EQ(operations::from_store(util::Result<std::string>(util::Err(std::string("disk full")))).error(),
              operations::operation_error(ErrorKind::Refused, "disk full"));
    EXPECT_TRUE(operations::from_store(util::Status(util::Unit{})));
    EXPECT_EQ(operations::from_store(util::Status(util::Err(std::string("no")))).error().kind, ErrorKind::Refused);
}

TEST(PresetOperations, AddedPresetsAreListedAndAMissingOneIsRefused) {
    glowmere::testing::DataHome home;
    // A store that holds nothing yet reads as an empty JSON array, not as an error.
    EXPECT_EQ(*operations::load_presets(), "[]");
    auto id = operations::add_preset({"Warm", "evening", "[]", "#ff8800", std::nullopt});
    ASSERT_TRUE(id);
    const auto listed = *operations::load_presets();
    // The quotes belong to the search, so an id that is merely part of a longer string does not
    // count as listed.
    EXPECT_NE(listed.find("\"" + *id + "\""), std::string::npos);
    EXPECT_NE(listed.find("\"Warm\""), std::string::npos);

    ASSERT_TRUE(operations::delete_preset(*id));
    // Deleting the same id a second time is refused, so a caller that repeats a delete must expect
    // an error.
    auto missing = operations::delete_preset(*id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), operations::operation_error(ErrorKind::Refused, "Preset mit ID '" + *id + "' nicht gefunden"));
    // The only preset is already gone at this point, so clearing an empty store has to succeed as
    // well.
    ASSERT_TRUE(operations::clear_presets());
    EXPECT_EQ(*operations::load_presets(), "[]");
}

TEST(ScriptLibraryOperations, SavedScriptsAreListedAndAMissingOneIsRefused) {
    glowmere::testing::DataHome home;
    auto id = operations::save_script_to_library({"Glow", "soft", "function render() end", "[]"});
    ASSERT_TRUE(id);
    EXPECT_NE(operations::load_script_library()->find("\"Glow\""), std::string::npos);
    auto missing = operations::delete_script_from_library("nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), operations::operation_error(ErrorKind::Refused, "Skript mit ID 'nope' nicht gefunden"));
}

TEST(ProjectFileOperations, RecentListAndAutosaveRoundTrip) {
    glowmere::testing::DataHome home;
    EXPECT_EQ(*operations::load_recent_projects(), "[]");
    ASSERT_TRUE(operations::save_recent_projects(R"(["/a.glowmere"])"));
    EXPECT_EQ(*operations::load_recent_projects(), R"(["/a.glowmere"])");

    // The star unwraps the result and leaves an optional: having no autosave is a success with
    // nullopt, not a refusal.
    EXPECT_EQ(*operations::check_project_autosave(), std::nullopt);
    auto saved = operations::project_autosave("{}");
    ASSERT_TRUE(saved);
    // What saving returned is what the check must report, so a caller can keep either one.
    EXPECT_EQ(*operations::check_project_autosave(), *saved);
    ASSERT_TRUE(operations::delete_project_autosave());
    EXPECT_EQ(*operations::check_project_autosave(), std::nullopt);

    auto missing = operations::load_project(home.dir() / "missing.glowmere");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::Refused);
    // Only the presence of a text is required here, not its wording.
    EXPECT_FALSE(missing.error().detail.empty());
}
