/*
 * Exercises the autosave copy and the list of recent projects, both kept as text files in the
 * application's data directory. TempDataHome gives each test a data home of its own, so it is made
 * before the first call. Saving creates a missing directory and stores the text without parsing
 * it. A failed write leaves the earlier content in place.
 */
#include <gtest/gtest.h>

#include "project/autosave.hpp"
#include "project/recent_projects.hpp"
#include "store_test_support.hpp"

namespace gp = glowmere::project;
namespace gt = glowmere::test;

TEST(Autosave, WritesTextUnchangedAndReportsItsPath) {
    gt::TempDataHome home;
    auto before = gp::check_project_autosave();
    ASSERT_TRUE(before.ok());
    EXPECT_FALSE(before->has_value());

    // not JSON: written unchanged all the same; the missing directory is created
    auto path = gp::project_autosave("{not json\n");
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, home.file("autosave.glowmere").string());
    EXPECT_EQ(gt::read_file(home.file("autosave.glowmere")), "{not json\n");

    auto found = gp::check_project_autosave();
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->value_or(""), *path);

    ASSERT_TRUE(gp::delete_project_autosave().ok());
    EXPECT_FALSE(std::filesystem::exists(home.file("autosave.glowmere")));
    EXPECT_FALSE(gp::check_project_autosave()->has_value());
    EXPECT_TRUE(gp::delete_project_autosave().ok());  // nothing to delete is fine
}

TEST(Autosave, FailedWriteKeepsThePreviousCopy) {
    gt::TempDataHome home;
    ASSERT_TRUE(gp::project_autosave("{\"old\":1}").ok());
    {
        // The inner scope ends the simulated full disk before the file is read again.
        gt::SimulatedFullDisk full;
        auto result = gp::project_autosave("{\"new\":2}");
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Autosave konnte nicht geschrieben werden: File too large");
    }
    EXPECT_EQ(gt::read_file(home.file("autosave.glowmere")), "{\"old\":1}");
    // no temporary files left behind
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.app_dir()), {}), 1);
}

TEST(Autosave, DirectoryThatCannotBeCreated) {
    gt::TempDataHome home;
    gt::write_file(home.root() / "blocker", "x");
    ::setenv("XDG_DATA_HOME", (home.root() / "blocker").c_str(), 1);
    // The data home now names a regular file, so no directory can be made below it.
    auto result = gp::project_autosave("{}");
    ASSERT_FALSE(result.ok());
    // rfind with start 0 can match only at the very beginning, so this tests how the text starts
    // and leaves the system's reason after it open.
    EXPECT_EQ(result.error().rfind("Verzeichnis konnte nicht erstellt werden: ", 0), 0u) << result.error();
}

TEST(RecentProjects, MissingFileGivesEmptyListAndTextRoundTrips) {
    gt::TempDataHome home;
    EXPECT_EQ(gp::load_recent_projects().value(), "[]");
    ASSERT_TRUE(gp::save_recent_projects("not json at all").ok());  // directory created on the way
    EXPECT_EQ(gp::load_recent_projects().value(), "not json at all");
}

TEST(RecentProjects, InvalidUtf8AndFailedWrite) {
    gt::TempDataHome home;
    // The byte 0xFF occurs nowhere in valid UTF-8. Reading refuses it, although the content does
    // not have to be JSON.
    gt::write_file(home.file("letzte_projekte.json"), "[\"\xff\"]");
    auto bad = gp::load_recent_projects();
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Datei konnte nicht gelesen werden: stream did not contain valid UTF-8");

    gt::write_file(home.file("letzte_projekte.json"), "[1]");
    {
        gt::SimulatedFullDisk full;
        auto result = gp::save_recent_projects("[2]");
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Datei konnte nicht geschrieben werden: File too large");
    }
    EXPECT_EQ(gp::load_recent_projects().value(), "[1]");
}
