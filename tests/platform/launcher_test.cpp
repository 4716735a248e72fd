/*
 * Checks the command that shows a file's folder and the starting of detached programs. The first
 * test compares argument lists and runs nothing, while the others really spawn.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/launcher.hpp"
#include "support/temp_dir.hpp"

using namespace glowmere::platform;

TEST(Launcher, RevealOpensTheFolderOfTheFile) {
    EXPECT_EQ(reveal_command("/home/a/.local/share/x/app.log"),
              (std::vector<std::string>{"xdg-open", "/home/a/.local/share/x"}));
    EXPECT_EQ(reveal_command("/tmp/a b/$(rm -rf x)/app.log"),
              (std::vector<std::string>{"xdg-open", "/tmp/a b/$(rm -rf x)"}));
}

TEST(Launcher, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    const glowmere::testing::TempDir temp("glowmere-launch");
    const std::filesystem::path& dir = temp.path();
    // A name a shell would split and expand; `touch` must create it literally.
    const std::filesystem::path target = dir / "a b;touch injected $(touch expanded)";
    ASSERT_TRUE(spawn_detached({"touch", target.string()}).ok());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A successful spawn does not mean that `touch` is done, so the file is polled for, up to ten
    // seconds.
    while (!std::filesystem::exists(target) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(std::filesystem::exists(target));
    // A shell would have run the second `touch` in the working directory, so that place is checked
    // as well as the temporary one.
    EXPECT_FALSE(std::filesystem::exists("injected"));
    EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
    EXPECT_FALSE(std::filesystem::exists("expanded"));
}

TEST(Launcher, AProgramThatCannotBeStartedGivesTheSystemText) {
    auto result = spawn_detached({"glowmere-no-such-program-here"});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "No such file or directory");
    // An empty argument list names no program and must come back as an error.
    EXPECT_FALSE(spawn_detached({}).ok());
}
