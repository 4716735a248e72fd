// The project files behind the doors: the recent list and the autosave
// round-trip, and an unreadable project is Refused with the file's own text.

#include "operations/project_file_operations.hpp"

#include <gtest/gtest.h>

#include "support/data_home.hpp"

namespace operations = glowmere::operations;
using operations::ErrorKind;

TEST(ProjectFileOperations, RecentListAndAutosaveRoundTrip) {
    glowmere::testing::DataHome home;
    EXPECT_EQ(*operations::load_recent_projects(), "[]");
    ASSERT_TRUE(operations::save_recent_projects(R"(["/a.glowmere"])"));
    EXPECT_EQ(*operations::load_recent_projects(), R"(["/a.glowmere"])");

    EXPECT_EQ(*operations::check_project_autosave(), std::nullopt);
    auto saved = operations::project_autosave("{}");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*operations::check_project_autosave(), *saved);
    ASSERT_TRUE(operations::delete_project_autosave());
    EXPECT_EQ(*operations::check_project_autosave(), std::nullopt);

    auto missing = operations::load_project(home.dir() / "missing.glowmere");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::Refused);
    EXPECT_FALSE(missing.error().detail.empty());
}
