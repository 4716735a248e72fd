// A set-up that fails ends the process with the start-up panic.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/run.hpp"
#include "support/temp_dir.hpp"

TEST(RunDeathTest, AMenuThatCannotBeBuiltEndsTheProcessWithStatus101) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const glowmere::testing::TempDir home("glowmere-run");
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);

    glowmere::app::RunOptions options;
    options.arguments = {"glowmere"};
    options.build_menu = []() -> glowmere::util::Result<glowmere::platform::MenuBar> {
        return glowmere::util::Err(std::string("menu item `projekt_neu` could not be built"));
    };
    // Uncaught, the panic ends the process through the terminate handler.
    EXPECT_EXIT(
        {
            try {
                glowmere::app::run_with(options);
            } catch (...) {
                std::terminate();
            }
        },
        testing::ExitedWithCode(101),
        "Fehler beim Starten der Anwendung: Setup\\(\"menu item `projekt_neu` could not be built\"\\)");
}
